#pragma once

namespace io {
namespace error {

// The 1-based line an error is about; -1 while not known.
class with_file_line
{
public:
    virtual ~with_file_line() = default;
    void set_file_line(int value) { file_line = value; }

    int file_line = -1;
};

}  // namespace error
}  // namespace io
