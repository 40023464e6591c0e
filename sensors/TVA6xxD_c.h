#pragma once

#include "QSensors.h"

// TVA6xx(D) digital three-axis accelerometers: TVA682 and TVA685 (+-2 to +-16 g) and TVA688
// (+-200 g, one fixed range).
class TVA6xxD_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA6xxD_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
