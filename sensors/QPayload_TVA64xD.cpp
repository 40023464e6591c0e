/*
 * Claims 6 bytes, three 2-byte words, before reading the accel triad.
 */
#include "QPayload_TVA64xD.h"

QPayload_TVA64xD::QPayload_TVA64xD(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTriad(payload, type)
{
    if (claim(payload, 6))
        read_i16_triad(payload, raw_accel);
}
