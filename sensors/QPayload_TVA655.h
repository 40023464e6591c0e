#pragma once

#include "QPayload.h"

// Sample block of type 15: 60 samples at 48 kHz, each accel x, y, z as int16 LE words. The
// header time stamps the first sample.
class QPayload_TVA655 : public QPayload
{
    Q_OBJECT

public:
    static constexpr std::size_t samples = 60;
    static constexpr std::size_t sample_size = 6;

    QPayload_TVA655(const std::vector<uint8_t>& payload, int type);

    void scale_accel(double scale);
    void apply_scales(const Scales& scales) override;
    Samples sample_view() const override;

    void append_csv(QByteArray& out, char separator, char row_end) const override;
    void append_calibration_csv(QByteArray& out, char separator, char row_end) const override;
    bool has_calibration_row() const override { return true; }

    int16_t raw_accel[3][samples] = {};
    double accel[3][samples] = {};
    double times[samples] = {};
};
