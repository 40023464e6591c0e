#include "QPayload_TVI73x.h"

QPayload_TVI73x::QPayload_TVI73x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type, int model_code)
    : QPayload(payload, type)
{
    Word word;
    if (model_code >= 30 && model_code <= 32)
        word = Word::int16_plain;  // TVI731 parts: plain int16 codes whatever the data bits
    else if (model_code >= 33 && model_code <= 35)
        word = data_bits == 32 ? Word::int32_plain : Word::int16_scaled;  // TVI736 parts
    else
        return;  // no layout for other parts: everything stays 0
    if (!claim(payload, 6 * word_size(word) + 2))
        return;
    read_triad(payload, word, raw_gyro);
    read_triad(payload, word, raw_accel);
    raw_temperature = read_u16_le(payload);
    temperature = raw_temperature;
}

void QPayload_TVI73x::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

void QPayload_TVI73x::scale_gyro(double scale)
{
    scale_values(raw_gyro, scale, gyro);
}

void QPayload_TVI73x::scale_temperature(double scale)
{
    temperature = temperature * scale;
}
