#pragma once

#include <cstdint>

// Bit-field arithmetic of the register map's edits, in the register's width (8 or 16 bits).
class RegisterBits
{
public:
    // Bits first_bit..last_bit, both included; bits past 15 select nothing.
    static uint16_t mask(int first_bit, int last_bit);
    // The register value with the field's bits replaced by `typed` modulo 2^(field width).
    static uint16_t with_field(uint32_t register_value, int first_bit, int last_bit, uint32_t typed, int width);
    // Whether `value` has no bit set at or above bit `bits`: a typed number wider than its
    // register or field would reach the sensor cut to a value the user never chose.
    static bool fits(uint32_t value, int bits);
    // The field's value within `typed` reduced modulo 2^(field width).
    static uint32_t reduced_field(uint32_t typed, int first_bit, int last_bit);
    // A typed register value whose read-only bits are taken from the table's value.
    static uint16_t keep_read_only(uint32_t typed, uint16_t table_value, uint16_t read_only_mask);
};
