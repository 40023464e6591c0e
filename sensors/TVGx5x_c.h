#pragma once

#include "QSensors.h"

// TVGx5x digital gyroscopes: TVG252 and TVG258 (two rate axes) and TVG157 (one). The board
// reports the fitted model; another choice goes to the board, whose next report rebuilds this.
class TVGx5x_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVGx5x_c(const QString& model);

    void apply_operating_mode(uint8_t index, uint8_t pins) override;
    void apply_accel_range(uint8_t index, uint8_t pins) override;
    void apply_self_test(int code, uint8_t pins) override;
    void apply_temperature(uint8_t index) override;
};
