#pragma once

#include "QSensors.h"

// TVI73x six-axis IMUs: TVI731 grades (plain 16-bit samples) and TVI736 grades (16- or
// 32-bit bursts, delta outputs); 2000 Hz divided by the decimation.
class TVI73x_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVI73x_c(const QString& model);

    void apply_decimation(int value) override;
    void apply_data_type(uint8_t index) override;
    void apply_data_bits(uint8_t index) override;
    void apply_fir_filter(uint8_t index) override;
};
