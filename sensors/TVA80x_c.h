#pragma once

#include "QSensors.h"

// TVA80x digital three-axis accelerometers TVA803 and TVA806 with a temperature channel,
// streaming up to 60 samples per block over the board's I2S path: thirteen power modes, three
// ranges per part, a self test, a board-timer sample rate, an I2S data rate and three filters.
class TVA80x_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVA80x_c(const QString& model);

    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_sample_rate(uint8_t index) override;
    void apply_data_rate(uint8_t index) override;
    void apply_high_pass_filter(int code) override;
    void apply_high_pass_filter_path(uint8_t index) override;
    void apply_low_pass_filter(int code) override;
};
