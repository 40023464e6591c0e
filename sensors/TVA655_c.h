#pragma once

#include "QSensors.h"

// TVA655 digital three-axis accelerometer streaming 60-sample blocks over the board's I2S
// path: one range, and per axis a self test and a filter register holding high-pass, IIR and
// low-pass settings.
class TVA655_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA655_c(const QString& model);

    // Codes hold the X option index in bits 0-3, Y in bits 4-7, Z in bits 8-11.
    void apply_self_test(int code, uint8_t pins) override;
    void apply_high_pass_filter(int code) override;
    void apply_low_pass_filter(int code) override;
    void apply_iir_filter(int code) override;
};
