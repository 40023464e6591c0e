#pragma once

namespace io {

// Where the reader's bytes come from.
class ByteSourceBase
{
public:
    // Stores up to desired bytes at target; returns how many, 0 at the end of the source.
    virtual int fill(char* target, int desired) = 0;
    virtual ~ByteSourceBase() = default;
};

}  // namespace io
