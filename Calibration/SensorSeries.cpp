/*
 * Computes statistics and smoothed versions of triad series, axis by axis, without changing the
 * input. The moving series share one template that slides a window function over the samples and
 * pads both ends, so the result is as long as the input or empty. Kernel smoothing instead works
 * on scattered value and temperature pairs, and the short symmetric kernels on neighbouring
 * samples. The functions keep no state between calls.
 */
#include "SensorSeries.h"

#include <algorithm>

namespace {

Triad make(const double (&v)[3])
{
    return {v[0], v[1], v[2]};
}

template <Triad (*Statistic)(const std::vector<Triad>&, std::size_t, std::size_t)>
std::vector<Triad> moving_series(const std::vector<Triad>& x, std::size_t w)
{
    const std::size_t n = x.size();
    const std::size_t h = w / 2;
    std::vector<Triad> out;
    // Guarantees at least one full window, so out[h] exists for the padding and n - h cannot wrap.
    // For w = 30, h is 15 and 31 samples are needed; an odd w acts like the even number below it.
    if (h == 0 || n < 2 * h + 1)
        return out;
    out.resize(n);
    for (std::size_t i = h; i < n - h; ++i)
        out[i] = Statistic(x, i, w);
    for (std::size_t i = 0; i < h; ++i)
        out[i] = out[h];
    for (std::size_t i = n - h; i < n; ++i)
        out[i] = out[n - h - 1];
    return out;
}

}  // namespace

Triad smallest_steps(const std::vector<Triad>& x)
{
    double step[3] = {};
    std::vector<double> values(x.size());
    for (int a = 0; a < 3; ++a) {
        for (std::size_t i = 0; i < x.size(); ++i)
            values[i] = component(x[i], a);
        // After sorting, the smallest difference lies between neighbours: 3, 1, 1, 1.5 becomes 1,
        // 1, 1.5, 3 and gives 0.5. The values must not be NaN, which would break the sort's
        // ordering.
        std::sort(values.begin(), values.end());
        for (std::size_t i = 1; i < values.size(); ++i) {
            const double d = values[i] - values[i - 1];
            // Equal values are skipped, and a step of 0 means none found yet.
            if (d > 0 && (step[a] == 0 || d < step[a]))
                step[a] = d;
        }
    }
    return make(step);
}

// The caller keeps i >= h and i + h <= x.size(); nothing is checked here. Values 1, 1, 3, 3 have
// mean 2 and mean square 5, hence variance 1 and SD 1.
Triad window_sd(const std::vector<Triad>& x, std::size_t i, std::size_t w)
{
    const std::size_t h = w / 2;
    double sd[3];
    for (int a = 0; a < 3; ++a) {
        double sum = 0, squares = 0;
        for (std::size_t k = i - h; k < i + h; ++k) {
            const double v = component(x[k], a);
            sum += v;
            squares += v * v;
        }
        const double mean = sum / double(2 * h);
        const double variance = squares / double(2 * h) - mean * mean;
        // Rounding can push the variance of a constant window slightly below 0, where the root
        // would be NaN.
        sd[a] = variance > 0 ? std::sqrt(variance) : 0;
    }
    return make(sd);
}

Triad window_range(const std::vector<Triad>& x, std::size_t i, std::size_t w)
{
    const std::size_t h = w / 2;
    double range[3];
    for (int a = 0; a < 3; ++a) {
        double lo = component(x[i - h], a), hi = lo;
        for (std::size_t k = i - h + 1; k < i + h; ++k) {
            const double v = component(x[k], a);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        range[a] = hi - lo;
    }
    return make(range);
}

std::vector<Triad> moving_sd_series(const std::vector<Triad>& x, std::size_t w)
{
    return moving_series<window_sd>(x, w);
}

std::vector<Triad> moving_range_series(const std::vector<Triad>& x, std::size_t w)
{
    return moving_series<window_range>(x, w);
}

void kernel_smooth(const std::vector<double>& temperatures, const std::vector<double>& values, double step,
                   std::vector<double>& smoothed_temperatures, std::vector<double>& smoothed_values)
{
    // The outputs are cleared before the inputs are read, so they must be different vectors.
    smoothed_temperatures.clear();
    smoothed_values.clear();
    if (temperatures.empty() || values.size() != temperatures.size() || !(step > 0))
        return;
    const auto [lo_it, hi_it] = std::minmax_element(temperatures.begin(), temperatures.end());
    const double lo = *lo_it, hi = *hi_it;
    if (!(lo < hi))
        return;
    // From 20 to 21.2 with step 0.5 this gives 3 points: 20, 20.5 and 21. The check in the loop
    // catches a last point that rounding moves up to hi.
    const std::size_t points = static_cast<std::size_t>(std::ceil((hi - lo) / step));
    for (std::size_t p = 0; p < points; ++p) {
        const double c = lo + double(p) * step;
        if (!(c < hi))
            break;
        double W = 0, temperature_sum = 0, value_sum = 0;
        for (std::size_t i = 0; i < temperatures.size(); ++i) {
            const double d = temperatures[i] - c;
            // A sample 2 degrees away weighs exp(-2), about 0.135 of one at the point. Beyond
            // roughly 39 degrees the weight underflows to 0.
            const double w = std::exp(-d * d / 2) / 2.5066282746310002;
            W += w;
            temperature_sum += temperatures[i] * w;
            value_sum += values[i] * w;
        }
        // A point far from every sample has no weight: it would be 0 / 0.
        if (!(W > 0))
            continue;
        // Below a weight of 0.2 the point's temperature is the weighted mean as well: the
        // undivided sum would be no temperature at all.
        smoothed_temperatures.push_back(temperature_sum / W);
        smoothed_values.push_back(value_sum / W);
    }
}

// The weights of each kernel add up to its divisor, so a constant series is unchanged: 10 + 2 * (4
// - 1) = 16. Writing i + 5 < n instead of i < n - 5 avoids unsigned wrap-around on short series.
Triad smooth_sample(const std::vector<Triad>& x, std::size_t i)
{
    const std::size_t n = x.size();
    auto S = [&](std::size_t k) { return x[i - k] + x[i + k]; };
    if (i >= 5 && i + 5 < n)
        return divided(x[i] * 392 + S(1) * 280 + S(2) * 80 - S(3) * 20 - S(4) * 20 - S(5) * 4, 1024);
    if (i >= 4 && i + 4 < n)
        return divided(x[i] * 110 + S(1) * 72 + S(2) * 12 - S(3) * 8 - S(4) * 3, 256);
    if (i >= 3 && i + 3 < n)
        return divided(x[i] * 32 + S(1) * 18 - S(3) * 2, 64);
    if (i >= 2 && i + 2 < n)
        return divided(x[i] * 10 + S(1) * 4 - S(2), 16);
    return {};
}

std::vector<Triad> smooth_triads(const std::vector<Triad>& x)
{
    const std::size_t n = x.size();
    std::vector<Triad> out(n);
    // Also keeps n - 2 from wrapping; the result then holds n default triads, not the input.
    if (n < 5)
        return out;
    for (std::size_t i = 2; i < n - 2; ++i)
        out[i] = smooth_sample(x, i);
    // The two samples at either end lack the neighbours for the shortest kernel and take the
    // nearest smoothed value.
    out[0] = out[1] = out[2];
    out[n - 2] = out[n - 1] = out[n - 3];
    return out;
}
