/*
 * Passes the payload to QPayloadAdcBlock, which claims and decodes the one-axis block.
 */
#include "QPayload_TVA21x.h"

QPayload_TVA21x::QPayload_TVA21x(const std::vector<uint8_t>& payload, int type)
    : QPayloadAdcBlock(payload, type)
{
}
