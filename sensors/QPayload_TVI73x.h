#pragma once

#include "QPayloadImuTriads.h"

// Sample block of type 20 (IMU): gyro x, y, z, accel x, y, z, uint16 LE temperature; the word
// coding follows the model.
class QPayload_TVI73x : public QPayloadImuTriads
{
    Q_OBJECT

public:
    QPayload_TVI73x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type, int model_code);

    void scale_temperature(double scale);
    void apply_scales(const Scales& scales) override;

    int32_t raw_temperature = 0;
};
