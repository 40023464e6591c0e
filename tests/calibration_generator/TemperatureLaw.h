#pragma once

#include <cmath>

// The sensor's temperature over a recording: from start towards end with a time constant
// (0: it stays at start). Biases and scale factors follow it from the reference temperature.
struct TemperatureLaw
{
    double start = 25;
    double end = 25;
    double time_constant = 0;  // s
    double reference = 25;

    double at(double t) const
    {
        if (time_constant <= 0)
            return start;
        return end + (start - end) * std::exp(-t / time_constant);
    }
};
