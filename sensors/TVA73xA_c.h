#pragma once

#include "QSensors.h"

// TVA73x(A) analog three-axis accelerometers with a temperature channel: TVA741B, TVA741C,
// TVA743B and TVA743C. Every part has two ranges that a pin selects; another pin switches
// standby and measurement, two pins drive the self test.
class TVA73xA_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA73xA_c(const QString& model);

    void select_model(const QString& family, const QString& model) override;
    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;

    // What TVA746_c shares: channels and the pin-driven settings (the range options come
    // with the part), and the pin byte for an option of each.
    static void setup_pins(QSensors& sensor);
    static void write_mode_pin(QSensors& sensor, uint8_t index, uint8_t pins);
    static void write_range_pin(QSensors& sensor, uint8_t index, uint8_t pins);
    static void write_self_test_pins(QSensors& sensor, int code, uint8_t pins);
};
