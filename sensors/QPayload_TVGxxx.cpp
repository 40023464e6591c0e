/*
 * Decodes one rate and one temperature and keeps both raw, so scaling can be repeated without
 * compounding. CSV output and the view read the scaled values, which are 0 until apply_scales()
 * runs.
 */
#include "QPayload_TVGxxx.h"

QPayload_TVGxxx::QPayload_TVGxxx(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (!claim(payload, 4))
        return;
    raw_rate = read_i16_le(payload);
    // The temperature's lowest 6 bits carry no data; the division truncates toward zero.
    raw_temperature = static_cast<int16_t>(read_i16_le(payload) / 64);
}

void QPayload_TVGxxx::scale_temperature(double scale, double offset)
{
    // A temperature word of 6400 was stored as 100; scale 0.5 and offset 25 make it 75.
    temperature = raw_temperature * scale + offset;
}

void QPayload_TVGxxx::scale_rate(double scale)
{
    rate = raw_rate * scale;
}

void QPayload_TVGxxx::append_csv(QByteArray& out, char separator, char row_end) const
{
    // The single rate is passed as an array of length 1.
    append_data_row(out, separator, row_end, time, {}, {}, {&rate, 1}, &temperature);
}

void QPayload_TVGxxx::apply_scales(const Scales& scales)
{
    scale_rate(scales.gyro);
    scale_temperature(scales.temperature, scales.temperature_offset);
}

QPayload::Samples QPayload_TVGxxx::sample_view() const
{
    Samples view = one_sample();
    view.gyro[0] = &rate;
    view.temperature = &temperature;
    return view;
}
