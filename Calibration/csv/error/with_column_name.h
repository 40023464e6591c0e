#pragma once

#include "copy_cut.h"

namespace io {
namespace error {

// The column an error is about, cut to 63 characters.
class with_column_name
{
public:
    virtual ~with_column_name() = default;
    void set_column_name(const char* text)
    {
        copy_cut(column_name, text);
    }

    char column_name[64] = {};
};

}  // namespace error
}  // namespace io
