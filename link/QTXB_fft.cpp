/*
 * Hands each present axis's collected samples to its own spectrum worker, and reports completion
 * from the request flags the latest call left.
 */
#include "QTXB.h"

#include <algorithm>
#include <iterator>

#include "QSensors.h"

// --- Spectra ------------------------------------------------------------------------------

void QTXB::compute_fft()
{
    compute_fft(sensor ? sensor->sample_rate : 0.0);
}

void QTXB::compute_fft(double sample_rate)
{
    // Cleared before the sensor check, so without a sensor fft_done() returns true instead of
    // waiting on an earlier request.
    std::fill(std::begin(fft_requested), std::end(fft_requested), false);
    if (!sensor)
        return;
    struct Group
    {
        QList<double>* inputs;
        int first_worker;
        uint8_t axes;
        uint8_t count;
    };
    const Group groups[] = {
        {fft_accel, 3, sensor->accel_axes, sensor->accel_axis_count},
        {fft_angular_accel, 0, sensor->angular_accel_axes, sensor->angular_accel_axis_count},
        {fft_gyro, 6, sensor->gyro_axes, sensor->gyro_axis_count},
    };
    // The exact rate: a fractional one (12.5 Hz, 3.906 Hz) is not cut to whole hertz.
    const double rate = sample_rate;
    const uint8_t fft_mode = fft_amplitude ? 0 : 1;
    for (const Group& g : groups) {
        for (int i = 0; i < std::min<int>(g.count, 3); ++i) {
            // Bit i marks axis i: with a count of 3, gyro axes 0b101 use workers 6 and 8, and 7
            // stays unrequested.
            if (!(g.axes & (1u << i)))
                continue;
            QList<double>& input = g.inputs[i];
            fft[g.first_worker + i].compute(input, rate, int(input.size()), fft_mode);
            fft_requested[g.first_worker + i] = true;
            input.clear();
        }
    }
}

bool QTXB::fft_done() const
{
    for (int w = 0; w < 12; ++w) {
        // A worker not requested is skipped, so an absent axis cannot hold up completion.
        if (fft_requested[w] && !fft[w].done.load(std::memory_order_acquire))
            return false;
    }
    return true;
}
