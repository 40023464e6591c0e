/*
 * Composes the error bind_columns throws for the first wanted name the header lacks, unless the
 * policy allows missing columns.
 */
#pragma once

#include <cstring>

#include "base.h"
#include "with_file_name.h"
#include "with_column_name.h"

namespace io {
namespace error {

class missing_column_in_header : public base, public with_file_name, public with_column_name
{
public:
    void compose_message() const noexcept override
    {
        write_message("Missing column \"%s\" in header of file \"%s\".", column_name, file_name);
    }
};

}  // namespace error
}  // namespace io
