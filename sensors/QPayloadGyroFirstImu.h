#pragma once

#include "QPayloadImuTriads.h"

// The IMU blocks that send gyro x, y, z, then accel x, y, z (words after the data bits), then
// an int16 LE temperature scaled without offset. No Q_OBJECT, like its bases.
class QPayloadGyroFirstImu : public QPayloadImuTriads
{
public:
    void scale_temperature(double scale);
    void apply_scales(const Scales& scales) override;

    int16_t raw_temperature = 0;

protected:
    QPayloadGyroFirstImu(const std::vector<uint8_t>& payload, uint8_t data_bits, int type);
};
