#pragma once

#include <QByteArray>

#include "QPayload.h"
#include "SampleBlock.h"

// Samples of a three-axis analog accelerometer: the channels x, y, z of 64 ADC words each, the
// header time stamping the last sample. Shared by the decoders of the families with this block.
class AnalogTriadBlock
{
public:
    static constexpr std::size_t samples = SampleBlock::adc_samples;
    static constexpr std::size_t block_size = 3 * SampleBlock::adc_channel_size;
    static constexpr bool has_calibration_rows = true;

    void scale_accel(double scale);

    double times[samples] = {};
    uint32_t raw_accel[3][samples] = {};
    double accel[3][samples] = {};

protected:
    // Reads the three channels at `cursor`, which the caller has checked the payload holds.
    void decode(const std::vector<uint8_t>& payload, uint64_t& cursor, double time, int sample_rate);
    void scale(const QPayload::Scales& scales);
    void view(QPayload::Samples& view) const;
    // Rows of time and the three axes.
    void rows(QByteArray& out, char separator, char row_end) const;
    // Calibration rows: time, the three axes and 0 in the three temperature columns.
    void calibration_rows(QByteArray& out, char separator, char row_end) const;
};
