/*
 * Reads one ADC channel with its sample times, then converts it to acceleration for views and text
 * rows. decode() fills raw_accel and times but not accel, so scale() has to follow each decode()
 * before view() or rows() gives current values.
 */
#include "AnalogAxisBlock.h"

#include "CsvRows.h"

void AnalogAxisBlock::scale_accel(double scale)
{
    SampleBlock::scale_adc(raw_accel, scale, accel);
}

void AnalogAxisBlock::decode(const std::vector<uint8_t>& payload, uint64_t& cursor, double time, int sample_rate)
{
    SampleBlock::read_adc_channel(payload, cursor, raw_accel);
    SampleBlock::stamp_to_last(time, sample_rate, times, samples);
}

void AnalogAxisBlock::rows(QByteArray& out, char separator, char row_end) const
{
    CsvRows rows(out, separator, row_end);
    for (std::size_t i = 0; i < samples; ++i)
        rows.add({times[i], accel[i]});
}

void AnalogAxisBlock::scale(const QPayload::Scales& scales)
{
    scale_accel(scales.accel);
}

void AnalogAxisBlock::view(QPayload::Samples& view) const
{
    view.times = times;
    view.count = int(samples);
    view.accel[0] = accel;
}
