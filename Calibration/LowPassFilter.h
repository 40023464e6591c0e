#pragma once

// First-order low-pass filter in single precision: y += alpha (x - y), alpha = 1 - exp(-2 pi fc dt).
class LowPassFilter
{
public:
    LowPassFilter() = default;
    // Cut-off fc in Hz, sample interval dt in seconds; the output starts at 0.
    LowPassFilter(double fc, double dt);

    void reset(float output) { y = output; }
    float update(float x);
    // A non-positive interval or cut-off prints a warning and sets alpha to 0, so the output
    // then stays where it is.
    void configure(double dt, double fc);
    float update(float x, double dt, double fc);

    float output() const { return y; }
    float gain() const { return alpha; }

private:
    float y = 0;
    float alpha = 0;
};
