/*
 * Composes the error for a row with more fields than the header; one trailing comma is enough,
 * since it opens an empty field.
 */
#pragma once

#include <cstring>

#include "base.h"
#include "with_file_name.h"
#include "with_file_line.h"

namespace io {
namespace error {

class too_many_columns : public base, public with_file_name, public with_file_line
{
public:
    void compose_message() const noexcept override
    {
        write_message("Too many columns in line %d in file \"%s\".", file_line, file_name);
    }
};

}  // namespace error
}  // namespace io
