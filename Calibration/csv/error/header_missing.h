/*
 * Composes the error bind_columns throws when the file has no line at all, not even an empty one.
 */
#pragma once

#include <cstring>

#include "base.h"
#include "with_file_name.h"

namespace io {
namespace error {

class header_missing : public base, public with_file_name
{
public:
    void compose_message() const noexcept override
    {
        write_message("Header missing in file \"%s\".", file_name);
    }
};

}  // namespace error
}  // namespace io
