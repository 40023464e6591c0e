#pragma once

#include <QByteArray>

#include "QPayload.h"
#include "SampleBlock.h"

// Samples of a one-axis analog accelerometer: one channel of 64 ADC words, the header time
// stamping the last sample. Shared by the decoders of the families with this block.
class AnalogAxisBlock
{
public:
    static constexpr std::size_t samples = SampleBlock::adc_samples;
    static constexpr std::size_t block_size = SampleBlock::adc_channel_size;
    static constexpr bool has_calibration_rows = false;

    void scale_accel(double scale);

    double times[samples] = {};
    uint32_t raw_accel[samples] = {};
    double accel[samples] = {};

protected:
    // Reads the block at `cursor`, which the caller has checked the payload holds.
    void decode(const std::vector<uint8_t>& payload, uint64_t& cursor, double time, int sample_rate);
    void scale(const QPayload::Scales& scales);
    void view(QPayload::Samples& view) const;
    // Rows of time and acceleration.
    void rows(QByteArray& out, char separator, char row_end) const;
};
