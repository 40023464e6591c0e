/*
 * Hands payload and type to the base constructor; no decoding is added here.
 */
#include "QPayload_TVA73xA.h"

QPayload_TVA73xA::QPayload_TVA73xA(const std::vector<uint8_t>& payload, int type)
    : QPayloadAdcBlock(payload, type)
{
}
