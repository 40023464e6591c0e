#include "QPayload_TVA78x.h"

QPayload_TVA78x::QPayload_TVA78x(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (!claim(payload, 6))
        return;
    // 12 significant bits in the upper bits; the division truncates toward zero, so -8 is 0.
    for (int16_t& value : raw_accel)
        value = static_cast<int16_t>(read_i16_be(payload) / 16);
}

void QPayload_TVA78x::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

QString QPayload_TVA78x::to_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(64);
    append_data_row(row, separator, row_end, time, {accel, 3}, {}, {}, nullptr);
    return row;
}

QString QPayload_TVA78x::to_calibration_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(112);
    append_calibration_row(row, separator, row_end, time, accel, nullptr, nullptr);
    return row;
}

bool QPayload_TVA78x::has_calibration_row() const
{
    return true;
}
