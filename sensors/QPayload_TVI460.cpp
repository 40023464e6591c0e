#include "QPayload_TVI460.h"

QPayload_TVI460::QPayload_TVI460(const std::vector<uint8_t>& payload, uint8_t data_bits, int type)
    : QPayload(payload, type)
{
    // 16-bit words with 16 data bits, else 32-bit words sent as two int16 halves, upper first.
    const Word word = data_bits == 16 ? Word::int16_scaled : Word::int32_halves;
    if (read_imu_triads(payload, word, raw_accel, raw_gyro))
        raw_temperature = read_i16_le(payload);
}

void QPayload_TVI460::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

void QPayload_TVI460::scale_gyro(double scale)
{
    scale_values(raw_gyro, scale, gyro);
}

void QPayload_TVI460::scale_temperature(double scale, double offset)
{
    temperature = raw_temperature * scale + offset;
}

QString QPayload_TVI460::to_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(128);
    append_data_row(row, separator, row_end, time, {accel, 3}, {}, {gyro, 3}, &temperature);
    return row;
}

QString QPayload_TVI460::to_calibration_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(208);
    append_calibration_row(row, separator, row_end, time, accel, gyro, &temperature);
    return row;
}

bool QPayload_TVI460::has_calibration_row() const
{
    return true;
}
