/*
 * Forwards payload and type to the ADC block base; nothing else happens here.
 */
#include "QPayload_TVA746.h"

QPayload_TVA746::QPayload_TVA746(const std::vector<uint8_t>& payload, int type)
    : QPayloadAdcBlock(payload, type)
{
}
