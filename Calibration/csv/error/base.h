#pragma once

#include <cstdarg>
#include <cstdio>
#include <exception>

namespace io {
namespace error {

// Root of the reader's errors. The message is composed into a fixed buffer when asked for,
// from the fields the mixins carry, and cut to 255 characters.
class base : public std::exception
{
public:
    ~base() override = default;
    const char* what() const noexcept override
    {
        compose_message();
        return error_message_buffer;
    }
    virtual void compose_message() const noexcept = 0;

protected:
    // The message, cut to the buffer (cutting is intended: names can be long).
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void write_message(const char* format, ...) const noexcept
    {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(error_message_buffer, sizeof(error_message_buffer), format, arguments);
        va_end(arguments);
    }

    mutable char error_message_buffer[256] = {};
};

}  // namespace error
}  // namespace io
