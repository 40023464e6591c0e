#pragma once

#include "QPayloadAccelTemperature.h"

// Sample block of type 8: accel x, y, z and temperature, int16 LE words.
class QPayload_TVA76x : public QPayloadAccelTemperature<int16_t>
{
    Q_OBJECT

public:
    QPayload_TVA76x(const std::vector<uint8_t>& payload, int type);

    void scale_temperature(double scale, double offset);
    void apply_scales(const Scales& scales) override;
};
