#include "CsvNumber.h"

#include <algorithm>
#include <charconv>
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

char* CsvNumber::write_fixed(char* out, double value, int decimals)
{
    const double magnitude = std::fabs(value);
    // Large values, NaN and infinities are rare in samples: Qt formats them.
    if (!(magnitude < 1e8) || decimals < 0 || decimals > max_fast_decimals)
        return nullptr;
    // At most 18 digits: 8 before the point and 10 after.
    char digits[20];
    const char* digits_end = std::to_chars(digits, digits + sizeof digits, scaled_magnitude(magnitude, decimals)).ptr;
    const int count = static_cast<int>(digits_end - digits);

    // As Qt writes it: a value below zero keeps its sign even when it rounds to zero; -0.0
    // has none.
    if (value < 0)
        *out++ = '-';
    const int whole = count - decimals;
    if (whole > 0) {
        std::memcpy(out, digits, static_cast<size_t>(whole));
        out += whole;
    } else {
        *out++ = '0';
    }
    if (decimals == 0)
        return out;
    *out++ = '.';
    for (int k = whole; k < 0; ++k)
        *out++ = '0';
    const int fraction = std::min(count, decimals);
    std::memcpy(out, digits_end - fraction, static_cast<size_t>(fraction));
    return out + fraction;
}

void CsvNumber::append_fixed(QString& out, double value, int decimals)
{
    char text[fast_room];
    if (const char* end = write_fixed(text, value, decimals))
        out.append(QLatin1StringView(text, end - text));
    else
        out += QString::number(value, 'f', decimals);
}

void CsvNumber::append_fixed(QByteArray& out, double value, int decimals)
{
    char text[fast_room];
    if (const char* end = write_fixed(text, value, decimals))
        out.append(text, end - text);
    else
        out += QString::number(value, 'f', decimals).toLatin1();
}

QString CsvNumber::fixed(double value, int decimals)
{
    QString text;
    append_fixed(text, value, decimals);
    return text;
}
