#pragma once

#include "QSensors.h"

// TVA21x analog single-axis accelerometers TVA213, TVA215, TVA217, TVA218 and TVA219, one
// range each; a pin switches standby, another the self test.
class TVA21x_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA21x_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;

    // The self-test setting on pin bit 0, shared with TVI208_c: its options, and the pin byte
    // for an option.
    static void add_self_test_options(QSensors& sensor);
    static void write_self_test_pin(QSensors& sensor, int code, uint8_t pins);
};
