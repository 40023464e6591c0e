#pragma once

#include "QPayloadImuTriads.h"

// Sample block of type 22 (IMU): accel x, y, z, gyro x, y, z, int16 LE temperature.
class QPayload_TVI460 : public QPayloadImuTriads
{
    Q_OBJECT

public:
    QPayload_TVI460(const std::vector<uint8_t>& payload, uint8_t data_bits, int type);

    void scale_temperature(double scale, double offset);
    void apply_scales(const Scales& scales) override;

    int16_t raw_temperature = 0;
};
