#include "QPayload_TVI73x.h"

QPayload_TVI73x::QPayload_TVI73x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type, int model_code)
    : QPayloadImuTriads(payload, type)
{
    Word word;
    if (model_code >= 30 && model_code <= 32)
        word = Word::int16_plain;  // TVI731 parts: plain int16 codes whatever the data bits
    else if (model_code >= 33 && model_code <= 35)
        word = gyro_first_word(data_bits);  // TVI736 parts
    else
        return;  // no layout for other parts: everything stays 0
    if (!read_imu_triads(payload, word, raw_gyro, raw_accel))
        return;
    raw_temperature = read_u16_le(payload);
    temperature = raw_temperature;
}

void QPayload_TVI73x::scale_temperature(double scale)
{
    temperature = temperature * scale;
}

void QPayload_TVI73x::apply_scales(const Scales& scales)
{
    QPayloadImuTriads::apply_scales(scales);
    scale_temperature(scales.temperature);
}
