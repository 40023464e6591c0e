/*
 * Pure bit arithmetic on register values: with_field() clears a field through mask() and inserts
 * what reduced_field() leaves of the typed number.
 */
#include "RegisterBits.h"

uint16_t RegisterBits::mask(int first_bit, int last_bit)
{
    uint32_t bits = 0;
    for (int bit = first_bit < 0 ? 0 : first_bit; bit <= last_bit && bit < 16; ++bit)
        bits |= 1u << bit;
    return uint16_t(bits);
}

bool RegisterBits::fits(uint32_t value, int bits)
{
    if (bits <= 0)
        return value == 0;
    // The test for 32 comes first because shifting a 32-bit one by 32 is undefined.
    return bits >= 32 || value < (1u << bits);
}

uint32_t RegisterBits::reduced_field(uint32_t typed, int first_bit, int last_bit)
{
    const int field_width = last_bit - first_bit + 1;
    if (field_width <= 0)
        return 0;
    if (field_width >= 32)
        return typed;
    return typed & ((1u << field_width) - 1u);
}

uint16_t RegisterBits::with_field(uint32_t register_value, int first_bit, int last_bit, uint32_t typed, int width)
{
    const uint32_t width_mask = width == 16 ? 0xFFFFu : 0xFFu;
    // Reducing before the shift keeps excess bits out of higher fields: 9 typed into bits 4..6
    // becomes 1, then 0x10.
    const uint32_t field = first_bit >= 0 && first_bit < 32 ? reduced_field(typed, first_bit, last_bit) << first_bit : 0;
    return uint16_t(((register_value & ~uint32_t(mask(first_bit, last_bit))) | field) & width_mask);
}

uint16_t RegisterBits::keep_read_only(uint32_t typed, uint16_t table_value, uint16_t read_only_mask)
{
    return uint16_t((typed & ~uint32_t(read_only_mask)) | (table_value & read_only_mask));
}
