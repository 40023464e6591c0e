#include "QPayload_TVA652.h"

QPayload_TVA652::QPayload_TVA652(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
    if (claim(payload, block_size))
        decode(payload, cursor, time, sample_rate);
}
