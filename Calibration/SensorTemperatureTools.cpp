// Temperature tools of a sensor triad that no calibration flow calls.

#include <algorithm>
#include <cmath>
#include <iostream>

#include "DynamicTable.h"
#include "Sensor.h"

namespace {

// A sample's weight in a bin: the sum of w_m over the rings |T - centre| < 0.5 m + 0.25 it
// falls in.
double bin_weight(double distance)
{
    // The rings are nested, so their weights add up: a distance of 0.6 misses only the first ring
    // and gets 0.8226 + 0.4578 + 0.1724 + 0.0439 = 1.4967. From 2.25 on the sum is 0.
    static const double w[5] = {1, 0.8226, 0.4578, 0.1724, 0.0439};
    double sum = 0;
    for (int m = 0; m < 5; ++m)
        if (distance < 0.5 * m + 0.25)
            sum += w[m];
    return sum;
}

constexpr double bin_width = 0.5;

}  // namespace

// For each axis, smooths corrected over temperature into a table, shifts the table to meet
// reference_bias at the reference temperature, keeps it in offset_tables and subtracts the
// interpolated offsets. corrected changes in place, so a second call starts from already reduced
// values.
void Sensor::pwl_temperature_calibration(std::ostream& log, bool print)
{
    const std::string kind_name = kind_text();
    if (print)
        log << '\n' << kind_name << " (" << name << ")" << " PWL temperature calibration" << std::endl;
    const std::size_t n = std::min(temperature.size(), corrected.size());
    Triad shifts;
    for (int a = 0; a < 3; ++a) {
        if (n == 0)
            break;
        double lo = component(temperature[0], a), hi = lo;
        for (std::size_t i = 0; i < n; ++i) {
            lo = std::min(lo, component(temperature[i], a));
            hi = std::max(hi, component(temperature[i], a));
        }
        DynamicTable<double> table(0.0, print);
        // With an infinite bound the loop condition could hold forever.
        if (std::isfinite(lo) && std::isfinite(hi))
            for (double k = 0; lo + k * bin_width <= hi; ++k) {
                const double centre = lo + k * bin_width;
                double W = 0, t = 0, v = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    const double T = component(temperature[i], a);
                    const double w = bin_weight(std::fabs(T - centre));
                    W += w;
                    t += w * T;
                    v += w * component(corrected[i], a);
                }
                // A centre with no sample nearer than 2.25 is skipped, which avoids 0 / 0: samples
                // at 20 and 30 alone leave out the centres 22.5 to 27.5.
                if (!(W > 0))
                    continue;
                log << t / W << "," << centre << "," << v / W << "," << W << std::endl;
                table.insert(t / W, v / W);
            }
        table.shrink(10);
        const double reference = double(coefficient_set[a]);
        // Added to the whole table, this makes its value at the reference equal reference_bias:
        // 0.30 there and a bias of 0.10 give -0.20.
        const double shift = component(reference_bias, a) - table.value_at(reference);
        component(shifts, a) = shift;
        Table<float, 10ull>& offsets = offset_tables[a];
        // Pairs from an earlier call must not mix with the new ones.
        offsets.count = 0;
        for (std::size_t k = 0; k < table.size(); ++k)
            offsets.insert(table.keys[k], static_cast<float>(table.values[k] + shift));
        for (std::size_t i = 0; i < n; ++i) {
            // raw takes the value from before the subtraction, so the copy comes first; n does not
            // account for raw's length.
            if (i < raw.size())
                component(raw[i], a) = component(corrected[i], a);
            component(corrected[i], a) -=
                double(offsets.interpolate(component(temperature[i], a) - reference));
        }
    }
    if (print) {
        log << kind_name << " Offset = " << to_text(shifts) << std::endl;
        log << "norm(" << kind_name << " Offset) = " << norm(shifts) << std::endl;
    }
}

void Sensor::print_coefficients(std::ostream& out) const
{
    const int k = kind();
    const char* word = k == 1 ? "Accl" : k == 2 ? "Gyro" : "Mgnt";
    const char* unit = k == 1 ? "m/s2" : k == 2 ? "rad/s" : "1";
    // Groups of three floats, printed in another order than stored. The nine from 24 on, which
    // add_sensor_records writes for kind 2, are not printed.
    const float* c = coefficient_set;
    auto line = [&](const char* label, const float* v, const std::string& tail) {
        out << word << label << v[0] << ", " << v[1] << ", " << v[2] << ", " << tail << std::endl;
    };
    line(" Bias, ", c + 3, unit);
    line(" Scale, ", c + 9, "--");
    line(" X Axis Non - Orthogonality, ", c + 15, "--");
    line(" Y Axis Non - Orthogonality, ", c + 18, "--");
    line(" Z Axis Non - Orthogonality, ", c + 21, "--");
    line(" Reference Temperature, ", c + 0, "degC");
    line(" Bias Temperature Change Slope, ", c + 6, std::string(unit) + " / degC");
    line(" Scale Temperature Change Slope, ", c + 12, "1 / degC");
}
