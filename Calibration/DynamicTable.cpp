/*
 * Keeps keys and values in two parallel vectors, reads them by linear interpolation and thins them
 * out to a wanted size. insert() sorts after each new point, and interpolate() relies on that
 * order when it looks up the segment for x. shrink() uses both to try out smaller tables.
 */
#include "DynamicTable.h"

#include <cmath>
#include <iostream>
#include <utility>

#include "TableRules.h"

template <typename T>
DynamicTable<T>::DynamicTable(double tolerance, bool verbose, double first_parameter, double second_parameter)
    : tolerance(tolerance), verbose(verbose), first_parameter(first_parameter), second_parameter(second_parameter)
{
}

template <typename T>
bool DynamicTable<T>::insert(double key, const T& value)
{
    if (TableRules::key_within(keys.data(), keys.size(), key, tolerance))
        return false;
    keys.push_back(key);
    values.push_back(value);
    TableRules::sort_by_key(keys.data(), values.data(), keys.size());
    return true;
}

template <typename T>
T DynamicTable<T>::interpolate(double x) const
{
    const std::size_t count = keys.size();
    if (count == 0)
        return T();
    // One point has no segment to interpolate in, so its value holds for every x.
    if (count < 2)
        return values[0];
    const std::size_t lo = TableRules::segment(keys.data(), count, x);
    return values[lo] + (values[lo + 1] - values[lo]) / (keys[lo + 1] - keys[lo]) * (x - keys[lo]);
}

template <typename T>
T DynamicTable<T>::value_at(double x) const
{
    return interpolate(x);
}

template <typename T>
void DynamicTable<T>::shrink(uint64_t n)
{
    // Each round measures its error against this starting table, not against the previous round's,
    // so the loss from earlier removals still counts.
    const std::vector<double> reference_keys = keys;
    const std::vector<T> reference_values = values;
    if (verbose)
        std::cout << '\n' << "size before shrinking = " << keys.size();
    while (keys.size() > n) {
        std::size_t removed = 0;
        double least = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            DynamicTable candidate(tolerance, false, first_parameter, second_parameter);
            for (std::size_t k = 0; k < keys.size(); ++k)
                candidate.insert(keys[k], values[k]);
            candidate.keys.erase(candidate.keys.begin() + static_cast<std::ptrdiff_t>(i));
            candidate.values.erase(candidate.values.begin() + static_cast<std::ptrdiff_t>(i));
            double sum = 0;
            for (std::size_t k = 0; k < reference_keys.size(); ++k) {
                // Dropping the middle of (0, 0), (1, 1), (2, 5) gives 2.5 at key 1, a difference
                // of -1.5.
                const double d = reference_values[k] - candidate.interpolate(reference_keys[k]);
                sum += d * d;
            }
            const double error = std::sqrt(sum);
            // On a tie the point with the smallest key goes.
            if (i == 0 || error < least) {
                least = error;
                removed = i;
            }
        }
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(removed));
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(removed));
    }
    if (verbose)
        std::cout << '\n' << "size after shrinking = " << keys.size();
}

// The member bodies live here, so a table of another value type needs its own such line to link.
template class DynamicTable<double>;
