#pragma once

#include "QPayloadAccelTemperature.h"

// An IMU block: 32-bit accel and gyro triads and a temperature. The families differ in the
// order and coding of the words and in the temperature, which they read and scale themselves.
// No Q_OBJECT, like its bases.
class QPayloadImuTriads : public QPayloadAccelTemperature<int32_t>
{
public:
    void scale_gyro(double scale);
    // Both triads; the temperature's setter is the family's.
    void apply_scales(const Scales& scales) override;

    double gyro[3] = {};
    int32_t raw_gyro[3] = {};

protected:
    QPayloadImuTriads(const std::vector<uint8_t>& payload, int type);

    const double* row_gyro() const override;
};
