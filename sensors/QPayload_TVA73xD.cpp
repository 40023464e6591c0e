#include "QPayload_TVA73xD.h"

QPayload_TVA73xD::QPayload_TVA73xD(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (!claim(payload, 11))
        return;
    // The lowest 4 bits carry no data; the division truncates toward zero.
    for (int32_t& value : raw_accel)
        value = read_i24_le(payload) / 16;
    const int16_t code = read_i16_le(payload);
    temperature = code != 0 ? code - 2048 : 0.0;
}

void QPayload_TVA73xD::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

void QPayload_TVA73xD::scale_temperature(double scale)
{
    temperature = temperature * scale;
}

QString QPayload_TVA73xD::to_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(80);
    append_data_row(row, separator, row_end, time, {accel, 3}, {}, {}, &temperature);
    return row;
}

QString QPayload_TVA73xD::to_calibration_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(112);
    append_calibration_row(row, separator, row_end, time, accel, nullptr, &temperature);
    return row;
}

bool QPayload_TVA73xD::has_calibration_row() const
{
    return true;
}
