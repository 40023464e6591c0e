#pragma once

#include "QPayload.h"

// Sample block of type 13 (two-axis gyroscope): rate x, y and temperature, int16 LE words.
class QPayload_TVGx5x : public QPayload
{
    Q_OBJECT

public:
    QPayload_TVGx5x(const std::vector<uint8_t>& payload, int type);

    void scale_rate(double scale);
    void apply_scales(const Scales& scales) override;
    Samples sample_view() const override;
    void scale_temperature(double scale, double offset);

    void append_csv(QByteArray& out, char separator, char row_end) const override;

    double temperature = 0;
    double rate[2] = {};
    int16_t raw_rate[2] = {};
    int16_t raw_temperature = 0;
};
