#pragma once

#include "QSensors.h"

// TVA746 analog three-axis accelerometers with a temperature channel, TVA746B and TVA746C:
// the pins and settings of the TVA73x(A) parts, with ranges of their own.
class TVA746_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA746_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
