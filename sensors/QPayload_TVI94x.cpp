#include "QPayload_TVI94x.h"

QPayload_TVI94x::QPayload_TVI94x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type)
    : QPayloadImuTriads(payload, type)
{
    if (read_imu_triads(payload, gyro_first_word(data_bits), raw_gyro, raw_accel))
        raw_temperature = read_i16_le(payload);
}

void QPayload_TVI94x::scale_temperature(double scale)
{
    temperature = raw_temperature * scale;
}
