#pragma once

#include "copy_cut.h"

namespace io {
namespace error {

// The text of the field an error is about, cut to 63 characters.
class with_column_content
{
public:
    virtual ~with_column_content() = default;
    void set_column_content(const char* text)
    {
        copy_cut(column_content, text);
    }

    char column_content[64] = {};
};

}  // namespace error
}  // namespace io
