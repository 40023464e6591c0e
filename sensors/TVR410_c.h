#pragma once

#include "QSensors.h"

// TVR410 three-axis angular accelerometer (one fixed range).
class TVR410_c : public QSensors
{
    Q_OBJECT

public:
    TVR410_c();

    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
