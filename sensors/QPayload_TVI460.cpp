#include "QPayload_TVI460.h"

QPayload_TVI460::QPayload_TVI460(const std::vector<uint8_t>& payload, uint8_t data_bits, int type)
    : QPayloadImuTriads(payload, type)
{
    // 16-bit words with 16 data bits, else 32-bit words sent as two int16 halves, upper first.
    const Word word = data_bits == 16 ? Word::int16_scaled : Word::int32_halves;
    if (read_imu_triads(payload, word, raw_accel, raw_gyro))
        raw_temperature = read_i16_le(payload);
}

void QPayload_TVI460::scale_temperature(double scale, double offset)
{
    temperature = raw_temperature * scale + offset;
}

void QPayload_TVI460::apply_scales(const Scales& scales)
{
    QPayloadImuTriads::apply_scales(scales);
    scale_temperature(scales.temperature, scales.temperature_offset);
}
