#pragma once

#include "QPayloadAccelTemperature.h"

// Sample block of type 11: accel x, y, z, temperature and external ADC, int16 LE words whose
// lowest 2 bits carry no data.
class QPayload_TVA770 : public QPayloadAccelTemperature<int16_t>
{
    Q_OBJECT

public:
    QPayload_TVA770(const std::vector<uint8_t>& payload, int type);

    void scale_temperature(double scale);
    void scale_external_adc(double scale);
    void apply_scales(const Scales& scales) override;
    Samples sample_view() const override;

    double external_adc = 0;
};
