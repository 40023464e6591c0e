/*
 * Fills raw_accel from 6 claimed bytes; scaling and rows are inherited.
 */
#include "QPayload_TVA6xxD.h"

QPayload_TVA6xxD::QPayload_TVA6xxD(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTriad(payload, type)
{
    if (claim(payload, 6))
        read_i16_triad(payload, raw_accel);
}
