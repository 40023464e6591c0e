#include "QPayload_TVA3xx.h"

QPayload_TVA3xx::QPayload_TVA3xx(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (!claim(payload, 8))
        return;
    read_i16_triad(payload, raw_accel);
    temperature = read_u16_le(payload);
}

void QPayload_TVA3xx::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

void QPayload_TVA3xx::scale_temperature(double scale)
{
    temperature = temperature * scale;
}

QString QPayload_TVA3xx::to_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(80);
    append_data_row(row, separator, row_end, time, {accel, 3}, {}, {}, &temperature);
    return row;
}

QString QPayload_TVA3xx::to_calibration_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(112);
    append_calibration_row(row, separator, row_end, time, accel, nullptr, &temperature);
    return row;
}

bool QPayload_TVA3xx::has_calibration_row() const
{
    return true;
}
