#pragma once

#include <cstddef>
#include <cstdint>

#include "TableRules.h"

// A fixed table of at most Capacity (key, value) pairs, keys ascending: the bias and scale
// against temperature that a sensor triad carries and the settings file writes out. Values
// are single precision; see interpolate for the arithmetic.
template <typename T, std::size_t Capacity>
class Table
{
public:
    // Refused (false) when the table is full or a stored key lies within the tolerance.
    virtual bool insert(double key, T value)
    {
        if (count >= Capacity || TableRules::key_within(keys, count, key, tolerance))
            return false;
        keys[count] = key;
        values[count] = value;
        ++count;
        TableRules::sort_by_key(keys, values, count);
        return true;
    }

    // Piecewise-linear with the end segments extended: the value difference in T, the slope
    // divided in double and rounded to T, slope times the key offset plus the value in double,
    // rounded to T. An empty table gives 0, a single entry its value.
    virtual T interpolate(double x) const
    {
        if (count == 0)
            return T();
        if (count < 2)
            return values[0];
        const std::size_t lo = TableRules::segment(keys, count, x);
        const T difference = values[lo + 1] - values[lo];
        const T slope = static_cast<T>(static_cast<double>(difference) / (keys[lo + 1] - keys[lo]));
        return static_cast<T>(static_cast<double>(slope) * (x - keys[lo]) + static_cast<double>(values[lo]));
    }

    uint64_t count = 0;
    double keys[Capacity] = {};
    T values[Capacity] = {};
    double tolerance = 0.0;
};
