#include "QPayload_TVA6xxD.h"

QPayload_TVA6xxD::QPayload_TVA6xxD(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (claim(payload, 6))
        read_i16_triad(payload, raw_accel);
}

void QPayload_TVA6xxD::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

QString QPayload_TVA6xxD::to_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(64);
    append_data_row(row, separator, row_end, time, {accel, 3}, {}, {}, nullptr);
    return row;
}

QString QPayload_TVA6xxD::to_calibration_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(112);
    append_calibration_row(row, separator, row_end, time, accel, nullptr, nullptr);
    return row;
}

bool QPayload_TVA6xxD::has_calibration_row() const
{
    return true;
}
