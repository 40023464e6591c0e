/*
 * Fills raw_accel from six claimed bytes; a payload claim() refuses is not read.
 */
#include "QPayload_TVA720.h"

QPayload_TVA720::QPayload_TVA720(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTriad(payload, type)
{
    if (claim(payload, 6))
        read_i16_triad(payload, raw_accel);
}
