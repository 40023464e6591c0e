#pragma once

#include "QSensors.h"

// TVG37x analog gyroscopes TVG371, TVG374, TVG376 and TVG379, sampled by the board's ADC in
// blocks of 64; self test through the board's sensor-control pins.
class TVG37x_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVG37x_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
