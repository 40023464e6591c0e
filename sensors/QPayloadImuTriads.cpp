/*
 * Adds a gyro triad to the accel block: the inherited row and view code picks it up through the
 * row_gyro() override.
 */
#include "QPayloadImuTriads.h"

QPayloadImuTriads::QPayloadImuTriads(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTemperature(payload, type)
{
}

void QPayloadImuTriads::scale_gyro(double scale)
{
    scale_values(raw_gyro, scale, gyro);
}

void QPayloadImuTriads::apply_scales(const Scales& scales)
{
    scale_accel(scales.accel);
    scale_gyro(scales.gyro);
}

const double* QPayloadImuTriads::row_gyro() const
{
    return gyro;
}
