#include "QPayload_TVI94x.h"

QPayload_TVI94x::QPayload_TVI94x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type)
    : QPayload(payload, type)
{
    // 32-bit words with 32 data bits, else 16-bit words in units of the 32-bit word's LSB.
    const Word word = data_bits == 32 ? Word::int32_plain : Word::int16_scaled;
    if (!claim(payload, 6 * word_size(word) + 2))
        return;
    read_triad(payload, word, raw_gyro);
    read_triad(payload, word, raw_accel);
    raw_temperature = read_i16_le(payload);
}

void QPayload_TVI94x::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

void QPayload_TVI94x::scale_gyro(double scale)
{
    scale_values(raw_gyro, scale, gyro);
}

void QPayload_TVI94x::scale_temperature(double scale)
{
    temperature = raw_temperature * scale;
}
