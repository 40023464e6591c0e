#include "QPayload_TVA76x.h"

QPayload_TVA76x::QPayload_TVA76x(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (!claim(payload, 8))
        return;
    read_i16_triad(payload, raw_accel);
    temperature = read_i16_le(payload);
}

void QPayload_TVA76x::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

void QPayload_TVA76x::scale_temperature(double scale, double offset)
{
    temperature = temperature * scale + offset;
}

QString QPayload_TVA76x::to_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(80);
    append_data_row(row, separator, row_end, time, {accel, 3}, {}, {}, &temperature);
    return row;
}

QString QPayload_TVA76x::to_calibration_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(112);
    append_calibration_row(row, separator, row_end, time, accel, nullptr, &temperature);
    return row;
}

bool QPayload_TVA76x::has_calibration_row() const
{
    return true;
}
