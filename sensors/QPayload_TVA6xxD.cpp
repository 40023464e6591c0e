#include "QPayload_TVA6xxD.h"

QPayload_TVA6xxD::QPayload_TVA6xxD(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (claim(payload, 6))
        read_i16_triad(payload, raw_accel);
}

void QPayload_TVA6xxD::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}
