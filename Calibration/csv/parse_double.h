#pragma once

#include <array>
#include <climits>

#include "error/no_digit.h"

namespace io {

namespace detail {

// 10^-k as the digit loop builds it, by dividing by 10 once per digit: k = 1, 2, ...
// Taken from a table, the divisions no longer chain from one digit to the next.
constexpr int fraction_table_size = 40;

constexpr std::array<double, fraction_table_size> make_fraction_scales()
{
    std::array<double, fraction_table_size> scales{};
    double scale = 1;
    for (int k = 0; k < fraction_table_size; ++k) {
        scale = scale / 10;
        scales[k] = scale;
    }
    return scales;
}

inline constexpr std::array<double, fraction_table_size> fraction_scales = make_fraction_scales();

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace detail

// Signed exponent digits (after the 'e'), saturating: the first digit that would pass
// INT_MAX in magnitude ends the parse with +-INT_MAX, the rest of the field unread. The
// negative side stops at -INT_MAX too, so that the exponent can always be negated. Empty: 0.
inline int parse_exponent(const char*& p)
{
    int x = 0;
    if (*p == '-') {
        ++p;
        for (; *p != '\0'; ++p) {
            if (!detail::is_digit(*p))
                throw error::no_digit();
            const int d = *p - '0';
            if (x < (-INT_MAX + d) / 10)
                return -INT_MAX;
            x = x * 10 - d;
        }
    } else {
        if (*p == '+')
            ++p;
        for (; *p != '\0'; ++p) {
            if (!detail::is_digit(*p))
                throw error::no_digit();
            const int d = *p - '0';
            if (x > (INT_MAX - d) / 10)
                return INT_MAX;
            x = x * 10 + d;
        }
    }
    return x;
}

// A sign, digits, a decimal point ('.' or ','), digits, an exponent: built digit by digit in
// double arithmetic, no locale. An empty field is 0, a lone '-' is -0. Anything else throws
// error::no_digit (without the column, file and line, which the caller adds).
inline double parse_double(const char* p)
{
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    double v = 0;
    for (; detail::is_digit(*p); ++p)
        v = v * 10 + (*p - '0');
    if (*p == '.' || *p == ',') {
        ++p;
        double scale = detail::fraction_scales[detail::fraction_table_size - 1];
        for (int k = 0; detail::is_digit(*p); ++p, ++k) {
            if (k < detail::fraction_table_size) {
                v = v + (*p - '0') * detail::fraction_scales[k];
            } else {
                scale = scale / 10;
                v = v + (*p - '0') * scale;
            }
        }
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        int e = parse_exponent(p);
        // Zero stays zero whatever the exponent (0 times an overflowed power would be NaN).
        if (e != 0 && v != 0) {
            double base = 10;
            if (e < 0) {
                base = 0.1;
                e = -e;
            }
            while (e != 1) {
                if (e % 2 == 0) {
                    base = base * base;
                    e /= 2;
                } else {
                    v = v * base;
                    e -= 1;
                }
            }
            v = v * base;
        }
    } else if (*p != '\0') {
        throw error::no_digit();
    }
    return negative ? -v : v;
}

}  // namespace io
