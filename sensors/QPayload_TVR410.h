#pragma once

#include "QPayload.h"

// Sample block of type 10: angular accel x, y, z as int16 BE words of 12 significant bits.
class QPayload_TVR410 : public QPayload
{
    Q_OBJECT

public:
    QPayload_TVR410(const std::vector<uint8_t>& payload, int type);

    void scale_angular_accel(double scale);
    void apply_scales(const Scales& scales) override;
    Samples sample_view() const override;

    void append_csv(QByteArray& out, char separator, char row_end) const override;

    int16_t raw_angular_accel[3] = {};
    double angular_accel[3] = {};
};
