#pragma once

#include "QSensors.h"

// TVI94x six-axis IMUs: TVI942, TVI945 and TVI948 grades; 2000 Hz divided by the decimation.
class TVI94x_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVI94x_c(const QString& model);

    void apply_decimation(int value) override;
    void apply_data_type(uint8_t index) override;
    void apply_data_bits(uint8_t index) override;
    void apply_fir_filter(uint8_t index) override;
};
