/*
 * Reads the accel triad only once its 6 bytes are claimed.
 */
#include "QPayload_TVA69x.h"

QPayload_TVA69x::QPayload_TVA69x(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTriad(payload, type)
{
    if (claim(payload, 6))
        read_i16_triad(payload, raw_accel);
}
