#pragma once

#include "QSensors.h"

// TVI81x six-axis IMUs: TVI812 and the TVI817 grades; 2000 Hz divided by the decimation.
class TVI81x_c : public QSensors
{
    Q_OBJECT

public:
    explicit TVI81x_c(const QString& model);

    void apply_decimation(int value) override;
    void apply_data_type(uint8_t index) override;
    void apply_data_bits(uint8_t index) override;
    void apply_fir_filter(uint8_t index) override;
};
