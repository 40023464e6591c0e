#include "SampleBlock.h"

#include "LittleEndian.h"

double SampleBlock::step(int sample_rate)
{
    // Every multi-sample type has a rate of at least 125 Hz; a decoder built with a type that
    // has none stamps all its samples with the header time instead of dividing by zero.
    return sample_rate > 0 ? 1.0 / static_cast<double>(sample_rate) : 0.0;
}

void SampleBlock::stamp_from_first(double time, int sample_rate, double* times, std::size_t count)
{
    const double dt = step(sample_rate);
    for (std::size_t i = 0; i < count; ++i)
        times[i] = time + static_cast<double>(i) * dt;
}

void SampleBlock::stamp_to_last(double time, int sample_rate, double* times, std::size_t count)
{
    const double dt = step(sample_rate);
    for (std::size_t i = 0; i < count; ++i)
        times[i] = time - static_cast<double>(count - 1 - i) * dt;
}

void SampleBlock::read_adc_channel(const std::vector<uint8_t>& payload, uint64_t& cursor,
                                   uint32_t (&raw)[adc_samples])
{
    for (uint32_t& code : raw) {
        code = little_endian::u24(payload.data() + cursor);
        cursor += adc_word_size;
    }
}

void SampleBlock::scale_adc(const uint32_t (&raw)[adc_samples], double scale, double (&out)[adc_samples])
{
    for (std::size_t i = 0; i < adc_samples; ++i)
        out[i] = (static_cast<double>(raw[i]) - adc_midscale) * scale;
}

void SampleBlock::scale_adc_temperature(const uint32_t (&raw)[adc_samples], double scale, double offset,
                                        double (&out)[adc_samples])
{
    for (std::size_t i = 0; i < adc_samples; ++i)
        out[i] = static_cast<double>(raw[i]) * scale + offset;
}
