#include "QPayload_TVA69x.h"

QPayload_TVA69x::QPayload_TVA69x(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (claim(payload, 6))
        read_i16_triad(payload, raw_accel);
}

void QPayload_TVA69x::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}
