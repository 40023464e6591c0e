#pragma once

#include "QPayloadGyroFirstImu.h"

// Sample block of type 23 (IMU): gyro x, y, z, accel x, y, z, int16 LE temperature.
class QPayload_TVI94x : public QPayloadGyroFirstImu
{
    Q_OBJECT

public:
    QPayload_TVI94x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type);
};
