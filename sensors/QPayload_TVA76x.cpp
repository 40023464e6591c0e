/*
 * Decodes accel and temperature words from eight claimed bytes, then applies the base class's
 * scales before the temperature's own.
 */
#include "QPayload_TVA76x.h"

QPayload_TVA76x::QPayload_TVA76x(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTemperature(payload, type)
{
    if (!claim(payload, 8))
        return;
    read_i16_triad(payload, raw_accel);
    temperature = read_i16_le(payload);
}

// Works in place: a second call would scale and offset the first call's result.
void QPayload_TVA76x::scale_temperature(double scale, double offset)
{
    temperature = temperature * scale + offset;
}

void QPayload_TVA76x::apply_scales(const Scales& scales)
{
    QPayloadAccelTemperature::apply_scales(scales);
    scale_temperature(scales.temperature, scales.temperature_offset);
}
