#pragma once

#include <cstdint>
#include <vector>

// A growable table of a value against temperature (keys ascending), evaluated by
// piecewise-linear interpolation with the end segments extended. The temperature calibration
// fills it with smoothed points and shrinks it to the few that best keep its curve.
template <typename T>
class DynamicTable
{
public:
    DynamicTable(double tolerance = 0.0, bool verbose = false, double first_parameter = 0.001,
                 double second_parameter = 0.001);

    // Refused (false, table unchanged) when a stored key lies within the tolerance of key.
    virtual bool insert(double key, const T& value);
    // An empty table gives 0; one entry gives its value everywhere.
    virtual T interpolate(double x) const;
    // interpolate, through the table of virtual operations.
    virtual T value_at(double x) const;

    // Removes points one at a time, each time the one whose removal least changes the curve
    // the table held at the call (root of the summed squared differences at the original
    // keys; the lowest key among equal costs), until at most n remain. With verbose set, the
    // sizes before and after are written to standard output.
    void shrink(uint64_t n);

    std::size_t size() const { return keys.size(); }

    std::vector<double> keys;
    std::vector<T> values;
    double tolerance;
    bool verbose;
    // Carried along (and into shrink's working tables); nothing reads them.
    double first_parameter;
    double second_parameter;
};
