#include "QPayload_TVA655.h"

#include "CsvRows.h"
#include "SampleBlock.h"

QPayload_TVA655::QPayload_TVA655(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (!claim(payload, samples * sample_size))
        return;
    for (std::size_t i = 0; i < samples; ++i)
        for (auto& axis : raw_accel)
            axis[i] = read_i16_le(payload);
    SampleBlock::stamp_from_first(time, sample_rate, times, samples);
}

void QPayload_TVA655::scale_accel(double scale)
{
    // The words hold four LSBs per unit of the sensor's scale.
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t i = 0; i < samples; ++i)
            accel[a][i] = static_cast<double>(raw_accel[a][i]) * scale * 0.25;
}

QString QPayload_TVA655::to_csv(QChar separator, QChar row_end) const
{
    CsvRows rows(separator, row_end);
    for (std::size_t i = 0; i < samples; ++i)
        rows.add({times[i], accel[0][i], accel[1][i], accel[2][i]});
    return rows.text();
}

QString QPayload_TVA655::to_calibration_csv(QChar separator, QChar row_end) const
{
    // No temperature channel: its three columns hold 0.
    CsvRows rows(separator, row_end);
    for (std::size_t i = 0; i < samples; ++i)
        rows.add({times[i], accel[0][i], accel[1][i], accel[2][i], 0.0, 0.0, 0.0});
    return rows.text();
}
