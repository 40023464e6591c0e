#include "AnalogTriadTemperatureBlock.h"

#include "CsvRows.h"

void AnalogTriadTemperatureBlock::scale_temperature(double scale, double offset)
{
    SampleBlock::scale_adc_temperature(raw_temperature, scale, offset, temperature);
}

void AnalogTriadTemperatureBlock::decode(const std::vector<uint8_t>& payload, uint64_t& cursor, double time,
                                         int sample_rate)
{
    AnalogTriadBlock::decode(payload, cursor, time, sample_rate);
    SampleBlock::read_adc_channel(payload, cursor, raw_temperature);
}

QString AnalogTriadTemperatureBlock::rows(QChar separator, QChar row_end) const
{
    CsvRows out(separator, row_end);
    for (std::size_t i = 0; i < samples; ++i)
        out.add({times[i], accel[0][i], accel[1][i], accel[2][i], temperature[i]});
    return out.text();
}

QString AnalogTriadTemperatureBlock::calibration_rows(QChar separator, QChar row_end) const
{
    CsvRows out(separator, row_end);
    for (std::size_t i = 0; i < samples; ++i)
        out.add({times[i], accel[0][i], accel[1][i], accel[2][i], temperature[i], temperature[i], temperature[i]});
    return out.text();
}
