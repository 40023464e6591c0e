#pragma once

#include "QSensors.h"

// TVA64x(D) digital three-axis accelerometers: TVA642 (+-1.5 to +-12 g) and TVA649 (+-200 g,
// one fixed range); built for the model TVA647 (+-0.5 to +-4 g) it is a sensor of its own
// type, whose ranges no model choice changes.
class TVA64xD_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA64xD_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
};
