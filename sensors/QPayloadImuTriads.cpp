#include "QPayloadImuTriads.h"

QPayloadImuTriads::QPayloadImuTriads(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTemperature(payload, type)
{
}

void QPayloadImuTriads::scale_gyro(double scale)
{
    scale_values(raw_gyro, scale, gyro);
}

const double* QPayloadImuTriads::row_gyro() const
{
    return gyro;
}
