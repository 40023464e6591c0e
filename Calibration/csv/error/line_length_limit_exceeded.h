/*
 * Composes the error read_line throws for an overlong line, which it refuses whole instead of
 * returning it in pieces.
 */
#pragma once

#include <cstring>

#include "base.h"
#include "with_file_name.h"
#include "with_file_line.h"

namespace io {
namespace error {

class line_length_limit_exceeded : public base, public with_file_name, public with_file_line
{
public:
    void compose_message() const noexcept override
    {
        write_message("Line number %d in file \"%s\" exceeds the maximum length of 2^24-1.", file_line, file_name);
    }
};

}  // namespace error
}  // namespace io
