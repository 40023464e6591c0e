#pragma once

#include <cstring>

namespace io {
namespace error {

// The column an error is about, cut to 63 characters.
class with_column_name
{
public:
    virtual ~with_column_name() = default;
    void set_column_name(const char* text)
    {
        std::strncpy(column_name, text, sizeof(column_name) - 1);
        column_name[sizeof(column_name) - 1] = '\0';
    }

    char column_name[64] = {};
};

}  // namespace error
}  // namespace io
