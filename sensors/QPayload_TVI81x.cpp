#include "QPayload_TVI81x.h"

QPayload_TVI81x::QPayload_TVI81x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type)
    : QPayload(payload, type)
{
    if (read_imu_triads(payload, gyro_first_word(data_bits), raw_gyro, raw_accel))
        raw_temperature = read_i16_le(payload);
}

void QPayload_TVI81x::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

void QPayload_TVI81x::scale_gyro(double scale)
{
    scale_values(raw_gyro, scale, gyro);
}

void QPayload_TVI81x::scale_temperature(double scale)
{
    temperature = raw_temperature * scale;
}

QString QPayload_TVI81x::to_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(128);
    append_data_row(row, separator, row_end, time, {accel, 3}, {}, {gyro, 3}, &temperature);
    return row;
}

QString QPayload_TVI81x::to_calibration_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(208);
    append_calibration_row(row, separator, row_end, time, accel, gyro, &temperature);
    return row;
}

bool QPayload_TVI81x::has_calibration_row() const
{
    return true;
}
