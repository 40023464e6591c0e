/*
 * Adds a temperature channel to the three-axis block. decode(), scale() and view() run the base
 * version for the axes first and then do the same for temperature. decode() fills the raw words
 * and scale() turns them into the values that the row functions print, so scaling has to come
 * between reading and output.
 */
#include "AnalogTriadTemperatureBlock.h"

#include "CsvRows.h"

void AnalogTriadTemperatureBlock::scale_temperature(double scale, double offset)
{
    SampleBlock::scale_adc_temperature(raw_temperature, scale, offset, temperature);
}

void AnalogTriadTemperatureBlock::decode(const std::vector<uint8_t>& payload, uint64_t& cursor, double time,
                                         int sample_rate)
{
    // Moves the cursor past x, y and z, so the temperature words must be read second.
    AnalogTriadBlock::decode(payload, cursor, time, sample_rate);
    SampleBlock::read_adc_channel(payload, cursor, raw_temperature);
}

void AnalogTriadTemperatureBlock::rows(QByteArray& out, char separator, char row_end) const
{
    CsvRows::triad_rows(out, {times, accel[0], accel[1], accel[2], temperature, samples}, separator, row_end);
}

void AnalogTriadTemperatureBlock::calibration_rows(QByteArray& out, char separator, char row_end) const
{
    CsvRows::triad_calibration_rows(out, {times, accel[0], accel[1], accel[2], temperature, samples}, separator,
                                    row_end);
}

void AnalogTriadTemperatureBlock::scale(const QPayload::Scales& scales)
{
    AnalogTriadBlock::scale(scales);
    scale_temperature(scales.temperature, scales.temperature_offset);
}

void AnalogTriadTemperatureBlock::view(QPayload::Samples& view) const
{
    AnalogTriadBlock::view(view);
    // A pointer into this block, not a copy: the view must not outlive it.
    view.temperature = temperature;
}
