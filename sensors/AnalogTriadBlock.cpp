/*
 * Reads three ADC channels that share one set of sample times, and scales them for views, rows and
 * calibration rows. decode() leaves accel as it was, so scale() has to run after it and before the
 * output functions.
 */
#include "AnalogTriadBlock.h"

#include "CsvRows.h"

void AnalogTriadBlock::scale_accel(double scale)
{
    for (std::size_t a = 0; a < 3; ++a)
        SampleBlock::scale_adc(raw_accel[a], scale, accel[a]);
}

void AnalogTriadBlock::decode(const std::vector<uint8_t>& payload, uint64_t& cursor, double time, int sample_rate)
{
    // The channels follow one another in the payload, not interleaved: the shared cursor carries
    // the position from one read to the next.
    for (auto& axis : raw_accel)
        SampleBlock::read_adc_channel(payload, cursor, axis);
    SampleBlock::stamp_to_last(time, sample_rate, times, samples);
}

void AnalogTriadBlock::rows(QByteArray& out, char separator, char row_end) const
{
    CsvRows::triad_rows(out, {times, accel[0], accel[1], accel[2], nullptr, samples}, separator, row_end);
}

void AnalogTriadBlock::calibration_rows(QByteArray& out, char separator, char row_end) const
{
    CsvRows::triad_calibration_rows(out, {times, accel[0], accel[1], accel[2], nullptr, samples}, separator,
                                    row_end);
}

void AnalogTriadBlock::scale(const QPayload::Scales& scales)
{
    scale_accel(scales.accel);
}

void AnalogTriadBlock::view(QPayload::Samples& view) const
{
    view.times = times;
    view.count = int(samples);
    for (std::size_t a = 0; a < 3; ++a)
        view.accel[a] = accel[a];
}
