#include "QPayload_TVI73x.h"

QPayload_TVI73x::QPayload_TVI73x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type, int model_code)
    : QPayload(payload, type)
{
    Word word;
    if (model_code >= 30 && model_code <= 32)
        word = Word::int16_plain;  // TVI731 parts: plain int16 codes whatever the data bits
    else if (model_code >= 33 && model_code <= 35)
        word = gyro_first_word(data_bits);  // TVI736 parts
    else
        return;  // no layout for other parts: everything stays 0
    if (!read_imu_triads(payload, word, raw_gyro, raw_accel))
        return;
    raw_temperature = read_u16_le(payload);
    temperature = raw_temperature;
}

void QPayload_TVI73x::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

void QPayload_TVI73x::scale_gyro(double scale)
{
    scale_values(raw_gyro, scale, gyro);
}

void QPayload_TVI73x::scale_temperature(double scale)
{
    temperature = temperature * scale;
}

QString QPayload_TVI73x::to_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(128);
    append_data_row(row, separator, row_end, time, {accel, 3}, {}, {gyro, 3}, &temperature);
    return row;
}

QString QPayload_TVI73x::to_calibration_csv(QChar separator, QChar row_end) const
{
    QString row;
    row.reserve(208);
    append_calibration_row(row, separator, row_end, time, accel, gyro, &temperature);
    return row;
}

bool QPayload_TVI73x::has_calibration_row() const
{
    return true;
}
