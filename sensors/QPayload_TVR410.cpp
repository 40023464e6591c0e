/*
 * Decodes three big-endian angular accel words and scales them from the raw copy, so scaling may
 * be repeated. Output shows zeros until apply_scales() has run or when the claim fails.
 */
#include "QPayload_TVR410.h"

QPayload_TVR410::QPayload_TVR410(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (!claim(payload, 6))
        return;
    // 12 significant bits in the upper bits; the division truncates toward zero, so -8 is 0.
    for (int16_t& value : raw_angular_accel)
        value = static_cast<int16_t>(read_i16_be(payload) / 16);
}

void QPayload_TVR410::scale_angular_accel(double scale)
{
    scale_values(raw_angular_accel, scale, angular_accel);
}

void QPayload_TVR410::append_csv(QByteArray& out, char separator, char row_end) const
{
    // Only the angular accel group is filled; nullptr stands for the temperature this block does
    // not have.
    append_data_row(out, separator, row_end, time, {}, {angular_accel, 3}, {}, nullptr);
}

void QPayload_TVR410::apply_scales(const Scales& scales)
{
    scale_angular_accel(scales.angular_accel);
}

QPayload::Samples QPayload_TVR410::sample_view() const
{
    Samples view = one_sample();
    point_at(view.angular_accel, angular_accel);
    return view;
}
