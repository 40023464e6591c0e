#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Steps shared by the decoders whose sensor-data message carries many samples: the per-sample
// times derived from the header time and the sample rate, and the channel blocks of the analog
// families, which the board samples with a 24-bit ADC.
class SampleBlock
{
public:
    static constexpr std::size_t adc_samples = 64;
    static constexpr std::size_t adc_word_size = 4;
    static constexpr std::size_t adc_channel_size = adc_samples * adc_word_size;
    // The code of a zero input: an ADC sample spans +-2^22 counts around it.
    static constexpr double adc_midscale = 4194304.0;

    // The header time stamps the first sample: times[i] = time + i / sample_rate.
    static void stamp_from_first(double time, int sample_rate, double* times, std::size_t count);
    // The header time stamps the last sample: times[i] = time - (count - 1 - i) / sample_rate.
    static void stamp_to_last(double time, int sample_rate, double* times, std::size_t count);

    // Reads one channel of 64 ADC words at `cursor` and moves the cursor past it. Each word is
    // an unsigned 24-bit little-endian code followed by an unused byte. The caller has made sure
    // that the payload holds the channel.
    static void read_adc_channel(const std::vector<uint8_t>& payload, uint64_t& cursor,
                                 uint32_t (&raw)[adc_samples]);

    // An ADC signal channel: value = (code - 2^22) * scale.
    static void scale_adc(const uint32_t (&raw)[adc_samples], double scale, double (&out)[adc_samples]);
    // An ADC temperature channel, not centred: value = code * scale + offset.
    static void scale_adc_temperature(const uint32_t (&raw)[adc_samples], double scale, double offset,
                                      double (&out)[adc_samples]);

private:
    static double step(int sample_rate);
};
