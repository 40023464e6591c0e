#pragma once

#include "QPayloadAccelTemperature.h"

// Sample block of type 24: accel x, y, z as int16 LE words, then a uint16 LE temperature.
class QPayload_TVA3xx : public QPayloadAccelTemperature<int16_t>
{
    Q_OBJECT

public:
    QPayload_TVA3xx(const std::vector<uint8_t>& payload, int type);

    void scale_temperature(double scale);
    void apply_scales(const Scales& scales) override;
};
