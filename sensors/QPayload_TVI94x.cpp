/*
 * Passes its arguments to the gyro-first IMU base; nothing is decoded here.
 */
#include "QPayload_TVI94x.h"

QPayload_TVI94x::QPayload_TVI94x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type)
    : QPayloadGyroFirstImu(payload, data_bits, type)
{
}
