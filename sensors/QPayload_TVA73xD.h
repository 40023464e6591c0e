#pragma once

#include "QPayloadAccelTemperature.h"

// Sample block of type 7: accel x, y, z as 24-bit LE words of 20 significant bits, then an
// int16 LE temperature.
class QPayload_TVA73xD : public QPayloadAccelTemperature<int32_t>
{
    Q_OBJECT

public:
    QPayload_TVA73xD(const std::vector<uint8_t>& payload, int type);

    void scale_temperature(double scale);
    void apply_scales(const Scales& scales) override;
};
