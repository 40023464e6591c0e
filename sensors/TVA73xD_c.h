#pragma once

#include "QSensors.h"

// TVA73x(D) digital accelerometers TVA732, TVA735, TVA738 and TVA749 with temperature and
// three interrupt lines; the board's timer and the sensor's data-ready rate are one field.
class TVA73xD_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA73xD_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
    void apply_data_rate(uint8_t index) override;
};
