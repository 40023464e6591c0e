#pragma once

#include "QPayload.h"

// Sample block of type 16: as many 8-byte samples as the payload holds after the header, at
// most 60 (the first 60 of a longer block); each sample is accel x, y, z as int16 LE words and
// a 12-bit temperature in the upper bits of an int16 LE word. The header time stamps the first
// sample.
class QPayload_TVA80x : public QPayload
{
    Q_OBJECT

public:
    static constexpr std::size_t max_samples = 60;
    static constexpr std::size_t sample_size = 8;

    QPayload_TVA80x(const std::vector<uint8_t>& payload, int type);

    void scale_accel(double scale);
    void scale_temperature(double scale);
    void apply_scales(const Scales& scales) override;
    // As many samples as the block holds; the newest temperature shown is the first sample's.
    Samples sample_view() const override;

    void append_csv(QByteArray& out, char separator, char row_end) const override;
    void append_calibration_csv(QByteArray& out, char separator, char row_end) const override;
    bool has_calibration_row() const override { return true; }

    // Only the first `count` entries of each array are written.
    int16_t raw_accel[3][max_samples] = {};
    int16_t raw_temperature[max_samples] = {};
    double accel[3][max_samples] = {};
    double temperature[max_samples] = {};
    double times[max_samples] = {};
    uint8_t count = 0;
};
