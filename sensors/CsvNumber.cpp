#include "CsvNumber.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int max_fast_decimals = 10;
constexpr uint64_t powers_of_5[max_fast_decimals + 1] = {1,      5,       25,       125,      625,    3125,
                                                         15625,  78125,   390625,   1953125,  9765625};

// The low 64 bits of the 128-bit value (high, low) shifted right by `count`.
uint64_t shift_right(uint64_t high, uint64_t low, int count)
{
    if (count == 0)
        return low;
    if (count < 64)
        return (low >> count) | (high << (64 - count));
    if (count < 128)
        return high >> (count - 64);
    return 0;
}

// |value| x 10^decimals rounded to the nearest integer, ties away from zero, computed exactly:
// a double is m x 2^e with a 53-bit integer m, so the product is m x 5^d x 2^(e + d), and
// the bit just below the cut decides the rounding (ties go up). Needs |value| < 1e8 and d <= 10, which
// keeps the result below 10^18.
uint64_t scaled_magnitude(double magnitude, int decimals)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof(bits));
    const int biased = static_cast<int>(bits >> 52);  // the sign bit is clear
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    int exponent = -1074;  // subnormal
    if (biased != 0) {
        mantissa |= uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    const int shift = exponent + decimals;

    // mantissa x 5^d as a 128-bit number, from 32-bit halves of the mantissa.
    const uint64_t power = powers_of_5[decimals];
    const uint64_t upper = (mantissa >> 32) * power;
    const uint64_t lower = (mantissa & 0xFFFFFFFFu) * power;
    const uint64_t low = (upper << 32) + lower;
    const uint64_t high = (upper >> 32) + (low < lower ? 1 : 0);

    // Below 1e8 the exponent is at most -26, so the cut is at least 16 bits.
    const int cut = -shift;
    return shift_right(high, low, cut) + (shift_right(high, low, cut - 1) & 1u);
}

}  // namespace

void CsvNumber::append_fixed(QString& out, double value, int decimals)
{
    const double magnitude = std::fabs(value);
    // Large values, NaN and infinities are rare in samples: Qt formats them.
    if (!(magnitude < 1e8) || decimals < 0 || decimals > max_fast_decimals) {
        out += QString::number(value, 'f', decimals);
        return;
    }
    uint64_t scaled = scaled_magnitude(magnitude, decimals);

    char16_t text[40];
    char16_t* end = text + 40;
    char16_t* p = end;
    for (int k = 0; k < decimals; ++k) {
        *--p = static_cast<char16_t>(u'0' + scaled % 10);
        scaled /= 10;
    }
    if (decimals > 0)
        *--p = u'.';
    do {
        *--p = static_cast<char16_t>(u'0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0);
    // As Qt writes it: a value below zero keeps its sign even when it rounds to zero; -0.0
    // has none.
    if (value < 0)
        *--p = u'-';
    out.append(reinterpret_cast<const QChar*>(p), static_cast<qsizetype>(end - p));
}

QString CsvNumber::fixed(double value, int decimals)
{
    QString text;
    append_fixed(text, value, decimals);
    return text;
}
