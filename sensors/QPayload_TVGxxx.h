#pragma once

#include "QPayload.h"

// Sample block of type 12 (single-axis gyroscope): rate and temperature, int16 LE words.
class QPayload_TVGxxx : public QPayload
{
    Q_OBJECT

public:
    QPayload_TVGxxx(const std::vector<uint8_t>& payload, int type);

    void scale_temperature(double scale, double offset);
    void scale_rate(double scale);
    void apply_scales(const Scales& scales) override;
    Samples sample_view() const override;

    void append_csv(QByteArray& out, char separator, char row_end) const override;

    double temperature = 0;
    double rate = 0;
    int16_t raw_rate = 0;
    int16_t raw_temperature = 0;
};
