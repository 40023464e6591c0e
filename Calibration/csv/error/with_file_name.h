#pragma once

#include "copy_cut.h"

namespace io {
namespace error {

// The file an error is about, cut to 255 characters.
class with_file_name
{
public:
    virtual ~with_file_name() = default;
    void set_file_name(const char* text)
    {
        copy_cut(file_name, text);
    }

    char file_name[256] = {};
};

}  // namespace error
}  // namespace io
