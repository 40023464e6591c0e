#pragma once

#include <cstddef>
#include <cstring>

namespace io {
namespace error {

// Copies text into a fixed field, cut to the field's size less one, always NUL-terminated.
template <std::size_t N>
void copy_cut(char (&field)[N], const char* text)
{
    const std::size_t length = strnlen(text, N - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace error
}  // namespace io
