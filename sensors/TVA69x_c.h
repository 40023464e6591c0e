#pragma once

#include "QSensors.h"

// TVA69x digital three-axis accelerometers (TVA692, TVA694), +-2 to +-16 g at a fixed 10-bit
// resolution. Its rate options run lowest first.
class TVA69x_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA69x_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
