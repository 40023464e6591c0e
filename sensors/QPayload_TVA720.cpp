#include "QPayload_TVA720.h"

QPayload_TVA720::QPayload_TVA720(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (claim(payload, 6))
        read_i16_triad(payload, raw_accel);
}

void QPayload_TVA720::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

QString QPayload_TVA720::to_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(64);
    append_data_row(row, separator, row_end, time, {accel, 3}, {}, {}, nullptr);
    return row;
}

QString QPayload_TVA720::to_calibration_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(112);
    append_calibration_row(row, separator, row_end, time, accel, nullptr, nullptr);
    return row;
}

bool QPayload_TVA720::has_calibration_row() const
{
    return true;
}
