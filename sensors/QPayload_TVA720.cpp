#include "QPayload_TVA720.h"

QPayload_TVA720::QPayload_TVA720(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (claim(payload, 6))
        read_i16_triad(payload, raw_accel);
}

void QPayload_TVA720::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}
