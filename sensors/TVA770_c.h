/*
 * Declares one override for each of the six settings; the class has no part selection of its own,
 * so the constructor alone sets its scales and limits.
 */
#pragma once

#include "QSensors.h"

// TVA770 digital accelerometer with temperature and an external-ADC input.
class TVA770_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA770_c(const QString& model);

    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
    void apply_temperature(uint8_t index) override;
    void apply_external_adc(uint8_t index) override;
};
