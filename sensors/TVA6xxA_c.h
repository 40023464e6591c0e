#pragma once

#include "QSensors.h"

// TVA6xx(A) analog three-axis accelerometers TVA671, TVA673, TVA676 and TVA679, one range
// each; two pins drive the self test.
class TVA6xxA_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA6xxA_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;

    // The self-test setting on pin bits 0 and 1, shared with TVA652_c: its options, and the
    // pin byte for an option.
    static void add_self_test_options(QSensors& sensor);
    static void write_self_test_pins(QSensors& sensor, int code, uint8_t pins);
};
