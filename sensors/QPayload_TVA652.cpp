/*
 * Leaves claiming and decoding of the three-axis block to QPayloadAdcBlock.
 */
#include "QPayload_TVA652.h"

QPayload_TVA652::QPayload_TVA652(const std::vector<uint8_t>& payload, int type)
    : QPayloadAdcBlock(payload, type)
{
}
