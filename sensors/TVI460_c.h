#pragma once

#include "QSensors.h"

// TVI460 six-axis IMU, grades TVI460_1R to _3R by gyro range; 8000 Hz divided by the
// decimation. It starts as TVI460_1R; the user picks the grade.
class TVI460_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVI460_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_decimation(int value) override;
    void apply_data_type(uint8_t index) override;
    void apply_data_bits(uint8_t index) override;
};
