/*
 * Smooths a stream of samples with a gain that configure derives from interval and cut-off.
 */
#include "LowPassFilter.h"

#include <cmath>
#include <iostream>

LowPassFilter::LowPassFilter(double fc, double dt)
{
    // The argument order is reversed between the constructor and configure.
    configure(dt, fc);
}

float LowPassFilter::update(float x)
{
    y = y + alpha * (x - y);
    return y;
}

void LowPassFilter::configure(double dt, double fc)
{
    bool usable = true;
    // Written as a negated comparison so that NaN is rejected too.
    if (!(dt > 0)) {
        std::cout << "Warning: A LowPassFilter instance has been configured with 0 s as delta time.";
        usable = false;
    }
    if (!(fc > 0)) {
        std::cout << "Warning: A LowPassFilter instance has been configured with 0 Hz as cut-off frequency.";
        usable = false;
    }
    // With fc = 1 and dt = 0.01, alpha is about 0.061.
    alpha = usable ? static_cast<float>(1 - std::exp(-2 * 3.14159265358979323846 * fc * dt)) : 0.0f;
}

float LowPassFilter::update(float x, double dt, double fc)
{
    configure(dt, fc);
    return update(x);
}
