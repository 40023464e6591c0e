/*
 * Passes its arguments to the gyro-first IMU base; nothing is decoded here.
 */
#include "QPayload_TVI81x.h"

QPayload_TVI81x::QPayload_TVI81x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type)
    : QPayloadGyroFirstImu(payload, data_bits, type)
{
}
