#pragma once

#include <cstring>

#include "base.h"
#include "with_file_name.h"
#include "with_file_line.h"
#include "with_column_name.h"
#include "with_column_content.h"

namespace io {
namespace error {

// A field that is no real number (sign, digits, a decimal point, an exponent).
class no_digit : public base,
                 public with_file_name,
                 public with_file_line,
                 public with_column_name,
                 public with_column_content
{
public:
    void compose_message() const noexcept override
    {
        write_message("The field \"%s\" is not a real number in column \"%s\" in file \"%s\" in line %d.",
                      column_content, column_name, file_name, file_line);
    }
};

}  // namespace error
}  // namespace io
