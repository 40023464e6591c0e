/*
 * Decodes two ADC channels of equal length, stamps their samples and keeps the raw words beside
 * the scaled values. Scaling reads the raw arrays, so it can be repeated with other scales. CSV
 * output and the view use the scaled arrays, which hold zeros until then.
 */
#include "QPayload_TVG37x.h"

#include "CsvRows.h"

QPayload_TVG37x::QPayload_TVG37x(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    // Both channels are claimed together, so a short block is never half decoded.
    if (!claim(payload, 2 * SampleBlock::adc_channel_size))
        return;
    // Both reads share cursor, so their order must match the payload: rate first.
    SampleBlock::read_adc_channel(payload, cursor, raw_rate);
    SampleBlock::read_adc_channel(payload, cursor, raw_temperature);
    SampleBlock::stamp_to_last(time, sample_rate, times, samples);
}

void QPayload_TVG37x::scale_rate(double scale)
{
    SampleBlock::scale_adc(raw_rate, scale, rate);
}

void QPayload_TVG37x::scale_temperature(double scale, double offset)
{
    SampleBlock::scale_adc_temperature(raw_temperature, scale, offset, temperature);
}

void QPayload_TVG37x::append_csv(QByteArray& out, char separator, char row_end) const
{
    CsvRows rows(out, separator, row_end);
    // The row count is fixed; a refused block still gives all its rows, with time 0.
    for (std::size_t i = 0; i < samples; ++i)
        rows.add(QByteArray::number(times[i]), {rate[i], temperature[i]});
}

void QPayload_TVG37x::apply_scales(const Scales& scales)
{
    scale_rate(scales.gyro);
    scale_temperature(scales.temperature, scales.temperature_offset);
}

QPayload::Samples QPayload_TVG37x::sample_view() const
{
    Samples view;
    view.times = times;
    view.count = int(samples);
    view.gyro[0] = rate;
    view.temperature = temperature;
    return view;
}
