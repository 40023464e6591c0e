#pragma once

#include "AnalogTriadBlock.h"

// Samples of a three-axis analog accelerometer with temperature: the channels x, y, z and
// temperature of 64 ADC words each, the header time stamping the last sample. Shared by the
// decoders of the families with this block.
class AnalogTriadTemperatureBlock : public AnalogTriadBlock
{
public:
    static constexpr std::size_t block_size = 4 * SampleBlock::adc_channel_size;

    // temperature = code * scale + offset: the temperature channel is not centred.
    void scale_temperature(double scale, double offset);

    double temperature[samples] = {};
    uint32_t raw_temperature[samples] = {};

protected:
    // Reads the four channels at `cursor`, which the caller has checked the payload holds.
    void decode(const std::vector<uint8_t>& payload, uint64_t& cursor, double time, int sample_rate);
    void scale(const QPayload::Scales& scales);
    void view(QPayload::Samples& view) const;
    // Rows of time, the three axes and temperature.
    void rows(QByteArray& out, char separator, char row_end) const;
    // Calibration rows: time, the three axes and the temperature once per axis.
    void calibration_rows(QByteArray& out, char separator, char row_end) const;
};
