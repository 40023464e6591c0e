/*
 * Decodes an accel triad and an unsigned temperature, then scales both through apply_scales().
 */
#include "QPayload_TVA3xx.h"

QPayload_TVA3xx::QPayload_TVA3xx(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTemperature(payload, type)
{
    // Three 2-byte accel words plus the 2-byte temperature make 8 bytes.
    if (!claim(payload, 8))
        return;
    read_i16_triad(payload, raw_accel);
    temperature = read_u16_le(payload);
}

void QPayload_TVA3xx::scale_temperature(double scale)
{
    temperature = temperature * scale;
}

void QPayload_TVA3xx::apply_scales(const Scales& scales)
{
    QPayloadAccelTemperature::apply_scales(scales);
    scale_temperature(scales.temperature);
}
