/*
 * Reads gyro, accel and then temperature from one claimed block, and scales the temperature on top
 * of the base's two triads.
 */
#include "QPayloadGyroFirstImu.h"

QPayloadGyroFirstImu::QPayloadGyroFirstImu(const std::vector<uint8_t>& payload, uint8_t data_bits, int type)
    : QPayloadImuTriads(payload, type)
{
    // The temperature read relies on the cursor that read_imu_triads() leaves behind; on false,
    // nothing was claimed and it stays 0.
    if (read_imu_triads(payload, gyro_first_word(data_bits), raw_gyro, raw_accel))
        raw_temperature = read_i16_le(payload);
}

void QPayloadGyroFirstImu::scale_temperature(double scale)
{
    temperature = raw_temperature * scale;
}

void QPayloadGyroFirstImu::apply_scales(const Scales& scales)
{
    QPayloadImuTriads::apply_scales(scales);
    scale_temperature(scales.temperature);
}
