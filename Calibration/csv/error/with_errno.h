#pragma once

namespace io {
namespace error {

// The system's error number of a failed file operation; 0 when there is none.
class with_errno
{
public:
    virtual ~with_errno() = default;
    void set_errno(int value) { errno_value = value; }

    int errno_value = 0;
};

}  // namespace error
}  // namespace io
