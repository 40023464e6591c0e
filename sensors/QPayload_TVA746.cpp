#include "QPayload_TVA746.h"

QPayload_TVA746::QPayload_TVA746(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (claim(payload, block_size))
        decode(payload, cursor, time, sample_rate);
}
