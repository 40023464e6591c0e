#include "QPayload_TVA64xD.h"

QPayload_TVA64xD::QPayload_TVA64xD(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (claim(payload, 6))
        read_i16_triad(payload, raw_accel);
}

void QPayload_TVA64xD::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}
