#pragma once

#include "QSensors.h"

// TVI208 analog single-axis inertial part: one range, a self-test pin.
class TVI208_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVI208_c(const QString& model);

    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
