/*
 * Hands the payload to QPayloadAdcBlock, whose constructor decodes all three axes.
 */
#include "QPayload_TVA6xxA.h"

QPayload_TVA6xxA::QPayload_TVA6xxA(const std::vector<uint8_t>& payload, int type)
    : QPayloadAdcBlock(payload, type)
{
}
