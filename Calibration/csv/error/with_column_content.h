#pragma once

#include <cstring>

namespace io {
namespace error {

// The text of the field an error is about, cut to 63 characters.
class with_column_content
{
public:
    virtual ~with_column_content() = default;
    void set_column_content(const char* text)
    {
        std::strncpy(column_content, text, sizeof(column_content) - 1);
        column_content[sizeof(column_content) - 1] = '\0';
    }

    char column_content[64] = {};
};

}  // namespace error
}  // namespace io
