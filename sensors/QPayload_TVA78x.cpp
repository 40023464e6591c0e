#include "QPayload_TVA78x.h"

QPayload_TVA78x::QPayload_TVA78x(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTriad(payload, type)
{
    if (!claim(payload, 6))
        return;
    // 12 significant bits in the upper bits; the division truncates toward zero, so -8 is 0.
    for (int16_t& value : raw_accel)
        value = static_cast<int16_t>(read_i16_be(payload) / 16);
}
