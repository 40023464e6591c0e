#pragma once

#include <cstring>

namespace io {
namespace error {

// The file an error is about, cut to 255 characters.
class with_file_name
{
public:
    virtual ~with_file_name() = default;
    void set_file_name(const char* text)
    {
        std::strncpy(file_name, text, sizeof(file_name) - 1);
        file_name[sizeof(file_name) - 1] = '\0';
    }

    char file_name[256] = {};
};

}  // namespace error
}  // namespace io
