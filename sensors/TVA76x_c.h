/*
 * Declares the overrides that turn a chosen option index into a register write, and the part
 * selection that swaps in a part's model code and ranges.
 */
#pragma once

#include "QSensors.h"

// TVA76x digital accelerometers TVA764 and TVA767 with temperature.
class TVA76x_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA76x_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
