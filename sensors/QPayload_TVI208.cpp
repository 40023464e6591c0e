/*
 * Hands payload and type to the ADC block base; nothing else happens here.
 */
#include "QPayload_TVI208.h"

QPayload_TVI208::QPayload_TVI208(const std::vector<uint8_t>& payload, int type)
    : QPayloadAdcBlock(payload, type)
{
}
