#pragma once

#include <cstddef>
#include <cstdint>

constexpr bool is_power_of_two(uint64_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// The index after i in a ring buffer of fixed capacity: masked when the capacity is a power
// of two (both rings of the magnetometer fit are), by remainder otherwise.
template <std::size_t Capacity>
constexpr std::size_t ring_next(std::size_t i)
{
    static_assert(Capacity > 0, "a ring needs room");
    if constexpr (is_power_of_two(Capacity))
        return (i + 1) & (Capacity - 1);
    else
        return (i + 1) % Capacity;
}
