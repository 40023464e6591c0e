#include "QPayload_TVA73xA.h"

QPayload_TVA73xA::QPayload_TVA73xA(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (claim(payload, block_size))
        decode(payload, cursor, time, sample_rate);
}
