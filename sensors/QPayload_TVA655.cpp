/*
 * Unpacks a block of interleaved accel samples into one array per axis, stamps them from the
 * header time, and serves rows and views from those arrays. The accel values stay 0 until
 * scale_accel() has run.
 */
#include "QPayload_TVA655.h"

#include "CsvRows.h"
#include "SampleBlock.h"

QPayload_TVA655::QPayload_TVA655(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (!claim(payload, samples * sample_size))
        return;
    // Words arrive as x, y, z per sample, so the sample loop must be the outer one; y of sample 2
    // sits 14 bytes into the block.
    for (std::size_t i = 0; i < samples; ++i)
        for (auto& axis : raw_accel)
            axis[i] = read_i16_le(payload);
    SampleBlock::stamp_from_first(time, sample_rate, times, samples);
}

// A raw word of 100 with scale 0.5 gives 12.5.
void QPayload_TVA655::scale_accel(double scale)
{
    // The words hold four LSBs per unit of the sensor's scale.
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t i = 0; i < samples; ++i)
            accel[a][i] = static_cast<double>(raw_accel[a][i]) * scale * 0.25;
}

void QPayload_TVA655::append_csv(QByteArray& out, char separator, char row_end) const
{
    CsvRows::triad_rows(out, {times, accel[0], accel[1], accel[2], nullptr, samples}, separator, row_end);
}

void QPayload_TVA655::append_calibration_csv(QByteArray& out, char separator, char row_end) const
{
    CsvRows::triad_calibration_rows(out, {times, accel[0], accel[1], accel[2], nullptr, samples}, separator,
                                    row_end);
}

void QPayload_TVA655::apply_scales(const Scales& scales)
{
    scale_accel(scales.accel);
}

QPayload::Samples QPayload_TVA655::sample_view() const
{
    Samples view;
    view.times = times;
    view.count = int(samples);
    point_at(view.accel, accel);
    return view;
}
