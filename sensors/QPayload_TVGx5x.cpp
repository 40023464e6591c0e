/*
 * Decodes two rates and a temperature, keeping the raw words so that scaling can be repeated with
 * other factors. The scaled values feed both the CSV row and the view, and stay 0 until
 * apply_scales() runs.
 */
#include "QPayload_TVGx5x.h"

QPayload_TVGx5x::QPayload_TVGx5x(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (!claim(payload, 6))
        return;
    for (int16_t& value : raw_rate)
        value = read_i16_le(payload);
    raw_temperature = read_i16_le(payload);
}

void QPayload_TVGx5x::scale_rate(double scale)
{
    scale_values(raw_rate, scale, rate);
}

void QPayload_TVGx5x::scale_temperature(double scale, double offset)
{
    // The offset is added after scaling, so a raw word of 0 gives the offset itself.
    temperature = raw_temperature * scale + offset;
}

void QPayload_TVGx5x::append_csv(QByteArray& out, char separator, char row_end) const
{
    append_data_row(out, separator, row_end, time, {}, {}, {rate, 2}, &temperature);
}

void QPayload_TVGx5x::apply_scales(const Scales& scales)
{
    scale_rate(scales.gyro);
    scale_temperature(scales.temperature, scales.temperature_offset);
}

QPayload::Samples QPayload_TVGx5x::sample_view() const
{
    Samples view = one_sample();
    // Only two gyro entries are set; the third stays as one_sample() left it.
    view.gyro[0] = &rate[0];
    view.gyro[1] = &rate[1];
    view.temperature = &temperature;
    return view;
}
