/*
 * Decodes a block of variable length into one array per channel and gives each sample a time. The
 * constructor fixes the sample count, and scaling, CSV output and the view all work within it.
 * Scaled arrays hold zeros until apply_scales() runs, so scaling comes before output.
 */
#include "QPayload_TVA80x.h"

#include "CsvRows.h"
#include "SampleBlock.h"

#include <algorithm>

QPayload_TVA80x::QPayload_TVA80x(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    // The size subtraction below is unsigned and would wrap for a payload shorter than the header.
    if (!is_complete())
        return;
    // Bytes after the last whole sample, and samples past the 60 the arrays hold, are ignored.
    const std::size_t n = std::min((payload.size() - header_size) / sample_size, max_samples);
    // Claims whole samples only: 100 bytes after the header give 12 samples and 96 claimed bytes,
    // 500 bytes give 60 samples and 480.
    claim(payload, n * sample_size);
    count = static_cast<uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (auto& axis : raw_accel)
            axis[i] = read_i16_le(payload);
        // Shifted right by 4 with the sign kept: rounds down, so FF FF gives -1.
        const int word = read_i16_le(payload);
        // Adding 15 before dividing makes negative words round down: -17 gives -(32 / 16) = -2,
        // where plain division would give -1.
        raw_temperature[i] = static_cast<int16_t>(word >= 0 ? word / 16 : -((-word + 15) / 16));
    }
    SampleBlock::stamp_from_first(time, sample_rate, times, n);
}

// Computed afresh from the raw words, so a repeated call replaces the earlier result.
void QPayload_TVA80x::scale_accel(double scale)
{
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t i = 0; i < count; ++i)
            accel[a][i] = static_cast<double>(raw_accel[a][i]) * scale;
}

void QPayload_TVA80x::scale_temperature(double scale)
{
    for (std::size_t i = 0; i < count; ++i)
        temperature[i] = static_cast<double>(raw_temperature[i]) * scale;
}

void QPayload_TVA80x::append_csv(QByteArray& out, char separator, char row_end) const
{
    CsvRows::triad_rows(out, {times, accel[0], accel[1], accel[2], temperature, count}, separator, row_end);
}

void QPayload_TVA80x::append_calibration_csv(QByteArray& out, char separator, char row_end) const
{
    CsvRows::triad_calibration_rows(out, {times, accel[0], accel[1], accel[2], temperature, count}, separator,
                                    row_end);
}

void QPayload_TVA80x::apply_scales(const Scales& scales)
{
    scale_accel(scales.accel);
    scale_temperature(scales.temperature);
}

QPayload::Samples QPayload_TVA80x::sample_view() const
{
    Samples view;
    // The view points into this object's arrays and must not outlive it.
    view.times = times;
    view.count = count;
    point_at(view.accel, accel);
    view.temperature = temperature;
    view.own_count = true;
    view.newest_temperature_first = true;
    return view;
}
