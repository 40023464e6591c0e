#pragma once

#include "QPayload.h"
#include "SampleBlock.h"

// Sample block of type 27 (analog single-axis gyroscope): the rate channel, then the temperature
// channel, 64 ADC words each. The header time stamps the last sample.
class QPayload_TVG37x : public QPayload
{
    Q_OBJECT

public:
    static constexpr std::size_t samples = SampleBlock::adc_samples;

    QPayload_TVG37x(const std::vector<uint8_t>& payload, int type);

    void scale_rate(double scale);
    void scale_temperature(double scale, double offset);
    void apply_scales(const Scales& scales) override;
    Samples sample_view() const override;

    // The time column is written in the general format with 6 significant digits.
    void append_csv(QByteArray& out, char separator, char row_end) const override;

    double times[samples] = {};
    uint32_t raw_rate[samples] = {};
    double rate[samples] = {};
    double temperature[samples] = {};
    uint32_t raw_temperature[samples] = {};
};
