#pragma once

#include <cmath>
#include <cstddef>
#include <utility>

// What the temperature tables share: the refusal of a near key, the re-sort after an insert
// and the choice of the interpolation segment.
class TableRules
{
public:
    // Whether any of the count keys lies within tolerance of key.
    static bool key_within(const double* keys, std::size_t count, double key, double tolerance)
    {
        for (std::size_t i = 0; i < count; ++i)
            if (std::fabs(key - keys[i]) <= tolerance)
                return true;
        return false;
    }

    // Selection sort of keys with their values: for each position the smallest key at or after
    // it, a later key replacing the candidate only when strictly smaller (the first of equal
    // keys stays), swapped in with its value. On keys already in order (no NaN) that sort makes
    // no swap, so an insert at the end costs a single pass.
    template <typename V>
    static void sort_by_key(double* keys, V* values, std::size_t count)
    {
        bool ordered = true;
        for (std::size_t i = 1; i < count && ordered; ++i)
            ordered = keys[i - 1] <= keys[i];
        if (ordered)
            return;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t smallest = i;
            for (std::size_t j = i + 1; j < count; ++j)
                if (keys[j] < keys[smallest])
                    smallest = j;
            if (smallest != i) {
                std::swap(keys[i], keys[smallest]);
                std::swap(values[i], values[smallest]);
            }
        }
    }

    // The segment of x among count >= 2 keys: the last one, moved down while its first key
    // lies above x, so the end segments extend beyond the keys.
    static std::size_t segment(const double* keys, std::size_t count, double x)
    {
        std::size_t lo = count - 2;
        while (lo > 0 && keys[lo] > x)
            --lo;
        return lo;
    }
};
