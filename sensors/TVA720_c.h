#pragma once

#include "QSensors.h"

// TVA720 digital three-axis accelerometer, +-1 to +-8 g. A single part: picking a model
// changes nothing.
class TVA720_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA720_c(const QString& model);

    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
