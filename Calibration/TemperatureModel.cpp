/*
 * Condenses the calibrations of several files into one sensor's temperature model. Each file is
 * first reduced to a TriadSummary; fit_linear_temperature_model then fits weighted lines about a
 * reference temperature and moves them to 0 degC, while build_temperature_tables fills smoothed
 * tables and the matrices' intercepts. The two write different fields of the result and do not
 * depend on each other. Their slopes come from temperature_line_fit, which gives a constant when
 * the files lie too close in temperature.
 */
#include "TemperatureModel.h"

#include <algorithm>
#include <utility>

#include "DynamicTable.h"
#include "GramSchmidt.h"
#include "SensorSeries.h"
#include "SquareMatrix.h"

namespace {

// Offsets into Sensor::coefficient_set.
constexpr int reference_offset = 0;
constexpr int bias_offset = 3;
constexpr int bias_slope_offset = 6;
constexpr int scale_offset = 9;
constexpr int scale_slope_offset = 12;
// Matrices are stored row by row, so row 1, column 2 stands at 15 + 3 * 1 + 2 = 20, and the nine
// entries end just before 24.
constexpr int nonorthogonality_offset = 15;
constexpr int g_sensitivity_offset = 24;

// Axis a of every file's triad f.
template <typename F>
std::vector<double> per_file(const std::vector<TriadSummary>& files, F f)
{
    std::vector<double> out;
    out.reserve(files.size());
    for (const TriadSummary& s : files)
        out.push_back(f(s));
    return out;
}

bool is_gyroscope(const Sensor& s)
{
    return s.kind() == 2;
}

// Replaces the table's contents with a smoothed curve. The points are shrunk to 10 first because
// the table refuses an insert once it holds that many; setting count to 0 is enough to empty it,
// since entries past count are not read.
void fill_table(Table<float, 10ull>& table, const std::vector<double>& temperatures, const std::vector<double>& values)
{
    DynamicTable<double> points(0.0, false, 0.001, 0.001);
    std::vector<double> t, v;
    kernel_smooth(temperatures, values, 1.0, t, v);
    for (std::size_t i = 0; i < t.size(); ++i)
        points.insert(t[i], v[i]);
    points.shrink(10);
    table.count = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        table.insert(points.keys[i], static_cast<float>(points.values[i]));
}

}  // namespace

TriadSummary::TriadSummary(const Sensor& triad)
    : mean_temperature(triad.mean_temperature()),
      bias(triad.bias),
      scale(triad.scale),
      nonorthogonality(triad.nonorthogonality),
      g_sensitivity(triad.g_sensitivity),
      holds_temperature(std::any_of(triad.temperature.begin(), triad.temperature.end(),
                                    [](const Triad& t) { return t.x != 0 || t.y != 0 || t.z != 0; }))
{
}

LineFit weighted_line_fit(const std::vector<double>& y, const std::vector<double>& x, const std::vector<double>& w,
                          double least_spread)
{
    LineFit fit;
    // Surplus entries of the longer vectors are ignored.
    const std::size_t n = std::min({y.size(), x.size(), w.size()});
    if (n == 0)
        return fit;
    // A single point is returned whatever its weight, even 0.
    if (n == 1) {
        fit.intercept = static_cast<float>(y[0]);
        return fit;
    }
    double Sxx = 0, Sx = 0, Sw = 0, Sxy = 0, Sy = 0;
    double lowest = 0, highest = 0;
    bool seen = false;
    for (std::size_t k = 0; k < n; ++k) {
        Sxx += w[k] * x[k] * x[k];
        Sx += w[k] * x[k];
        Sw += w[k];
        Sxy += w[k] * x[k] * y[k];
        Sy += w[k] * y[k];
        // Points of zero weight add nothing to the sums, so they must not widen the spread either:
        // x of 20, 21 and 40 with the last weight 0 gives a spread of 1.
        if (w[k] != 0) {
            lowest = seen ? std::min(lowest, x[k]) : x[k];
            highest = seen ? std::max(highest, x[k]) : x[k];
            seen = true;
        }
    }
    if (!seen) {
        // No weight at all: no line is preferred; the plain mean is the finite answer.
        double sum = 0;
        for (std::size_t k = 0; k < n; ++k)
            sum += y[k];
        fit.intercept = static_cast<float>(sum / double(n));
        return fit;
    }
    fit.spread = highest - lowest;
    // The negated comparison also catches a NaN spread. With least_spread 2, temperatures 24.0 and
    // 25.5 end here and give the weighted mean of y.
    if (!(fit.spread > 0) || fit.spread < least_spread) {
        fit.intercept = static_cast<float>(Sy / Sw);
        return fit;
    }
    SquareMatrix<2> A, Q, L;
    A(0, 0) = Sxx;
    A(0, 1) = Sx;
    A(1, 0) = Sx;
    A(1, 1) = Sw;
    ql_decompose(A, Q, L);
    // Solves the normal equations A (slope, intercept) = (Sxy, Sy). With A = Q L and L lower
    // triangular, the slope comes first and the intercept follows from it. Points (0, 1) and (2,
    // 5) of weight 1 give 4 s + 2 i = 10 and 2 s + 2 i = 6, so slope 2 and intercept 1.
    const double slope = (Q(0, 0) * Sxy + Q(1, 0) * Sy) / L(0, 0);
    const double intercept = (Q(0, 1) * Sxy + Q(1, 1) * Sy) / L(1, 1) - (L(1, 0) / L(1, 1)) * slope;
    fit.slope = static_cast<float>(slope);
    fit.intercept = static_cast<float>(intercept);
    fit.slope_fitted = true;
    return fit;
}

LineFit temperature_line_fit(const std::vector<double>& y, const std::vector<double>& temperatures,
                             const std::vector<double>& w)
{
    return weighted_line_fit(y, temperatures, w, least_slope_spread);
}

void temperature_reference(Sensor& result, const std::vector<TriadSummary>& files, const std::vector<double>& w)
{
    for (int a = 0; a < 3; ++a) {
        std::vector<std::pair<double, double>> kept;  // (mean temperature, bias) of axis a
        for (std::size_t k = 0; k < files.size() && k < w.size(); ++k)
            if (w[k] > 0)
                kept.emplace_back(component(files[k].mean_temperature, a), component(files[k].bias, a));
        // Drops the coldest file until four remain: means of 20, 25, 30, 35 and 40 lose the 20 and
        // give a reference of 32.5. Each axis chooses for itself, as its temperatures may rank the
        // files differently.
        while (kept.size() > 4) {
            std::size_t lowest = 0;
            for (std::size_t k = 1; k < kept.size(); ++k)
                if (kept[k].first < kept[lowest].first)
                    lowest = k;
            kept.erase(kept.begin() + std::ptrdiff_t(lowest));
        }
        double t = 0, b = 0;
        for (const auto& [temperature, bias] : kept) {
            t += temperature;
            b += bias;
        }
        // With no file kept the sums are 0, and dividing by 1 leaves both references at 0 instead
        // of NaN.
        const double count = kept.empty() ? 1.0 : double(kept.size());
        component(result.reference_temperature, a) = t / count;
        component(result.reference_bias, a) = b / count;
    }
}

void fit_linear_temperature_model(Sensor& result, const std::vector<TriadSummary>& files,
                                  const std::vector<double>& w)
{
    // Must come first: the loop below subtracts this reference temperature and corrects this
    // reference bias.
    temperature_reference(result, files, w);
    float* set = result.coefficient_set;
    double weight_sum = 0;
    result.temperature_recorded = false;
    for (std::size_t k = 0; k < w.size(); ++k) {
        weight_sum += w[k];
        if (w[k] != 0 && k < files.size() && files[k].holds_temperature)
            result.temperature_recorded = true;
    }
    for (int a = 0; a < 3; ++a) {
        const double reference = component(result.reference_temperature, a);
        // Temperatures are taken relative to the reference, so the fitted intercepts are values at
        // the reference temperature until the last loop moves them.
        const std::vector<double> x =
            per_file(files, [&](const TriadSummary& s) { return component(s.mean_temperature, a) - reference; });
        const LineFit bias =
            temperature_line_fit(per_file(files, [&](const TriadSummary& s) { return component(s.bias, a); }), x, w);
        const LineFit scale =
            temperature_line_fit(per_file(files, [&](const TriadSummary& s) { return component(s.scale, a); }), x, w);
        set[bias_offset + a] = bias.intercept;
        set[bias_slope_offset + a] = bias.slope;
        set[scale_offset + a] = scale.intercept;
        set[scale_slope_offset + a] = scale.slope;
        // Both lines stand on the same temperatures and weights.
        result.unfitted_temperature_slopes[a] = !bias.slope_fitted;
        result.temperature_spreads[a] = bias.spread;
        // From here reference_bias holds what the warmest files' mean bias leaves over the line's
        // value at the reference temperature. It uses the intercept before the move to 0 degC.
        component(result.reference_bias, a) -= double(bias.intercept);
        for (int j = 0; j < 3; ++j) {
            double n = 0, g = 0;
            for (std::size_t k = 0; k < files.size() && k < w.size(); ++k) {
                n += w[k] * files[k].nonorthogonality(a, j);
                g += w[k] * files[k].g_sensitivity(a, j);
            }
            // Without any weight there is no mean: the matrices stay 0.
            set[nonorthogonality_offset + 3 * a + j] = weight_sum > 0 ? static_cast<float>(n / weight_sum) : 0.0f;
            // For other sensor kinds the g-sensitivity entries keep their earlier contents.
            if (is_gyroscope(result))
                set[g_sensitivity_offset + 3 * a + j] = weight_sum > 0 ? static_cast<float>(g / weight_sum) : 0.0f;
        }
    }
    for (int a = 0; a < 3; ++a) {
        const double reference = component(result.reference_temperature, a);
        // Moves the line to 0 degC: a bias of 0.5 at a reference of 30 with slope 0.01 becomes 0.5
        // - 0.01 * 30 = 0.2.
        set[bias_offset + a] =
            static_cast<float>(double(set[bias_offset + a]) - double(set[bias_slope_offset + a]) * reference);
        set[scale_offset + a] =
            static_cast<float>(double(set[scale_offset + a]) - double(set[scale_slope_offset + a]) * reference);
    }
    // Cleared only after the loop above has used it; the lines now count temperature from 0 degC,
    // and a reference left in place would no longer match them.
    result.reference_temperature = Triad();
    for (int a = 0; a < 3; ++a)
        set[reference_offset + a] = 0;
}

void build_temperature_tables(Sensor& result, const std::vector<TriadSummary>& files, const std::vector<double>& w)
{
    for (int a = 0; a < 3; ++a) {
        // Temperatures stay absolute here, unlike in the linear fit, so an intercept is already
        // the value at 0 degC. The weights enter only the matrix lines, not the tables.
        const std::vector<double> T =
            per_file(files, [&](const TriadSummary& s) { return component(s.mean_temperature, a); });
        fill_table(result.bias_tables[a], T,
                   per_file(files, [&](const TriadSummary& s) { return component(s.bias, a); }));
        fill_table(result.scale_tables[a], T,
                   per_file(files, [&](const TriadSummary& s) { return component(s.scale, a); }));
        // Lines over the same temperatures as the bias and scale: from files too close in
        // temperature their intercept at 0 degC would be a slope of noise carried 25 degC away.
        for (int j = 0; j < 3; ++j) {
            result.nonorthogonality_at_zero[3 * a + j] =
                temperature_line_fit(per_file(files, [&](const TriadSummary& s) { return s.nonorthogonality(a, j); }),
                                     T, w)
                    .intercept;
            if (is_gyroscope(result))
                result.g_sensitivity_at_zero[3 * a + j] =
                    temperature_line_fit(per_file(files, [&](const TriadSummary& s) { return s.g_sensitivity(a, j); }),
                                         T, w)
                        .intercept;
        }
    }
}
