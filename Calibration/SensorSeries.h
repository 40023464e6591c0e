#pragma once

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <vector>

#include "Triad.h"

// Series operations of sensor triads: decimation, the centred moving statistics of the static
// detection, the temperature smoothing and the convergence spread of the magnetometer fit.

inline double divided(double sum, double count)
{
    return sum / count;
}

inline Triad divided(const Triad& sum, double count)
{
    return {sum.x / count, sum.y / count, sum.z / count};
}

// Means of consecutive blocks of d elements; a short last block is averaged as it is, so the
// result has ceil(count / d) elements. d = 0 gives an empty result.
template <typename T>
std::vector<T> block_average(const std::vector<T>& series, std::size_t d)
{
    std::vector<T> result;
    if (d == 0)
        return result;
    result.reserve(series.size() / d + 1);
    for (std::size_t c = 0; c < series.size(); c += d) {
        const std::size_t end = std::min(c + d, series.size());
        T sum = series[c];
        for (std::size_t i = c + 1; i < end; ++i)
            sum += series[i];
        result.push_back(divided(sum, double(end - c)));
    }
    return result;
}

// Per axis over samples i - w/2 .. i + w/2 - 1: the population standard deviation (0 when the
// variance E[x^2] - E[x]^2 is not positive), and the largest minus the smallest value.
Triad window_sd(const std::vector<Triad>& x, std::size_t i, std::size_t w);
Triad window_range(const std::vector<Triad>& x, std::size_t i, std::size_t w);

// One entry per sample: the window statistic where the whole window fits, the first such
// entry copied before it and the last one after it. Needs more than w samples (else empty).
std::vector<Triad> moving_sd_series(const std::vector<Triad>& x, std::size_t w);
std::vector<Triad> moving_range_series(const std::vector<Triad>& x, std::size_t w);

// Per axis, the smallest difference between two distinct values of the series: the code step of
// a sensor that reads in codes (0 when the axis holds a single value).
Triad smallest_steps(const std::vector<Triad>& x);

// Normal-kernel (1 degree) smoothing of values against temperature, at the grid lo, lo + s,
// ... below hi. A grid point with no weight at all is left out.
void kernel_smooth(const std::vector<double>& temperatures, const std::vector<double>& values, double step,
                   std::vector<double>& smoothed_temperatures, std::vector<double>& smoothed_values);

// Single-precision population SD of the first m entries of a history (m = n, or every entry
// when n is 0 or not below the count); 0 when the variance is not positive or there is none.
template <std::size_t N>
float history_sd(const float (&history)[N], std::size_t count, std::size_t n = 0)
{
    std::size_t m = (n == 0 || n >= count) ? count : n;
    if (m > N)
        m = N;
    if (m == 0)
        return 0.0f;
    float sum = 0, squares = 0;
    for (std::size_t i = 0; i < m; ++i) {
        sum += history[i];
        squares += history[i] * history[i];
    }
    const float mean = sum / float(m);
    const float variance = squares / float(m) - mean * mean;
    return variance > 0 ? std::sqrt(variance) : 0.0f;
}

// Symmetric smoothing kernels of up to eleven samples, the longest that fits at each sample.
Triad smooth_sample(const std::vector<Triad>& x, std::size_t i);
std::vector<Triad> smooth_triads(const std::vector<Triad>& x);
