/*
 * Composes the error for a file that fopen refused, with the system's reason if errno was set.
 */
#pragma once

#include <cstring>

#include "base.h"
#include "with_file_name.h"
#include "with_errno.h"

namespace io {
namespace error {

class can_not_open_file : public base, public with_file_name, public with_errno
{
public:
    void compose_message() const noexcept override
    {
        // With 0 there is no reason to quote, so the message leaves it out.
        if (errno_value != 0)
            write_message("Can not open file \"%s\" because \"%s\".", file_name, std::strerror(errno_value));
        else
            write_message("Can not open file \"%s\".", file_name);
    }
};

}  // namespace error
}  // namespace io
