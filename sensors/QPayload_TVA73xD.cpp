/*
 * Decodes the accel words and temperature code in the constructor, then scales them on request.
 * The temperature is scaled in place, so a second apply_scales() would multiply it again.
 */
#include "QPayload_TVA73xD.h"

QPayload_TVA73xD::QPayload_TVA73xD(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTemperature(payload, type)
{
    if (!claim(payload, 11))
        return;
    // The lowest 4 bits carry no data; the division truncates toward zero.
    for (int32_t& value : raw_accel)
        value = read_i24_le(payload) / 16;
    const int16_t code = read_i16_le(payload);
    // Code 2148 gives 100; code 0 stays 0.0, not -2048.
    temperature = code != 0 ? code - 2048 : 0.0;
}

void QPayload_TVA73xD::scale_temperature(double scale)
{
    temperature = temperature * scale;
}

void QPayload_TVA73xD::apply_scales(const Scales& scales)
{
    QPayloadAccelTemperature::apply_scales(scales);
    scale_temperature(scales.temperature);
}
