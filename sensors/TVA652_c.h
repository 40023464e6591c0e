#pragma once

#include "QSensors.h"

// TVA652 analog three-axis accelerometer: one range, two self-test pins.
class TVA652_c : public QSensors
{
    Q_OBJECT

public:
    TVA652_c();

    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
