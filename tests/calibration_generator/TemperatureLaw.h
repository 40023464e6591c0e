#pragma once

#include <cmath>

// The sensor's temperature over a recording: from start towards end with a time constant
// (0: it stays at start). Biases and scale factors follow it from the reference temperature.
// The recorded readings of it may carry white noise and be rounded to the temperature sensor's
// codes, as a board's are; the biases and scale factors follow the temperature itself.
struct TemperatureLaw
{
    double start = 25;
    double end = 25;
    double time_constant = 0;  // s
    double reference = 25;
    double noise = 0;       // degC, standard deviation of a recorded reading
    double resolution = 0;  // degC per code of a recorded reading; 0: not rounded

    double at(double t) const
    {
        if (time_constant <= 0)
            return start;
        return end + (start - end) * std::exp(-t / time_constant);
    }
};
