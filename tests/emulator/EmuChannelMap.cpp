#include "EmuChannelMap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "EmuStreamService.h"

namespace {

constexpr double accel_noise = 0.005;  // m/s2, one standard deviation

// The value of each quantity in sample 0 of a decoded block, NaN where the block has none.
struct Decoded
{
    double accel[3], gyro[3], angular_accel[3], temperature, adc;
};

bool decode(int type, int data_bits, int model_code, const QPayload::Scales& scales, const QList<int32_t>& codes,
            int samples, Decoded& out)
{
    QList<int32_t> block;
    for (int i = 0; i < samples; ++i)
        block << codes;
    const QByteArray bytes = EmuStreamService::block_payload(type, 0, 0, 0, block, data_bits);
    if (bytes.isEmpty())
        return false;
    const std::vector<uint8_t> payload(bytes.begin(), bytes.end());
    const std::unique_ptr<QPayload> decoder(QPayload::create(payload, type, uint8_t(data_bits), model_code));
    if (!decoder)
        return false;
    decoder->apply_scales(scales);
    const QPayload::Samples v = decoder->sample_view();
    if (!v.times || v.count < 1)
        return false;
    const double none = std::nan("");
    for (int k = 0; k < 3; ++k) {
        out.accel[k] = v.accel[k] ? v.accel[k][0] : none;
        out.gyro[k] = v.gyro[k] ? v.gyro[k][0] : none;
        out.angular_accel[k] = v.angular_accel[k] ? v.angular_accel[k][0] : none;
    }
    out.temperature = v.temperature ? v.temperature[0] : none;
    out.adc = v.external_adc ? v.external_adc[0] : none;
    return true;
}

}  // namespace

EmuChannelMap EmuChannelMap::probe(int type, int data_bits, int model_code, const QPayload::Scales& scales)
{
    EmuChannelMap map;
    const int count = EmuStreamService::channel_count(type);
    EmuStreamService::Stream one;
    one.type = type;
    one.samples = 1;
    const int samples = EmuStreamService::block_samples(one);
    if (count == 0 || samples == 0)
        return map;

    QList<Channel> channels(count);
    QList<int32_t> base(count);
    for (int c = 0; c < count; ++c) {
        if (!EmuStreamService::code_range(type, c, data_bits, channels[c].low, channels[c].high))
            return map;
        // From zero, or the middle of an unsigned field.
        base[c] = channels[c].low < 0 ? 0 : int32_t((channels[c].low + channels[c].high) / 2);
        // A 32-bit word carries the 16-bit word's noise in its upper half.
        if (channels[c].high > (int64_t(1) << 24))
            channels[c].noise *= 65536;
    }
    Decoded at_base{};
    if (!decode(type, data_bits, model_code, scales, base, samples, at_base))
        return map;
    for (int c = 0; c < count; ++c) {
        Channel& ch = channels[c];
        const int32_t step = int32_t(std::min<int64_t>(ch.high - base[c], ch.high > (int64_t(1) << 24) ? 1 << 24 : 1000));
        // Two codes off the base: a decoder may read the base itself apart (a temperature
        // word of 0 reads as no temperature).
        QList<int32_t> near = base, far = base;
        near[c] += step / 2;
        far[c] += step;
        Decoded at_near{}, at_far{};
        if (!decode(type, data_bits, model_code, scales, near, samples, at_near) ||
            !decode(type, data_bits, model_code, scales, far, samples, at_far))
            return map;
        const auto take = [&](double before, double one, double two, Quantity quantity, int axis) {
            if (ch.quantity != Quantity::None || std::isnan(before) || std::isnan(one) || std::isnan(two) ||
                one == two)
                return;
            ch.quantity = quantity;
            ch.axis = axis;
            ch.slope = (two - one) / (step - step / 2);
            ch.offset = one - ch.slope * near[c];
            // A bench accelerometer's noise is about half a milli-g whatever its range: a coarse
            // part (a code of several milli-g) holds its code at rest, a fine one spreads over a
            // few codes.
            if (quantity == Quantity::Accel)
                ch.noise = std::min(ch.noise, accel_noise / std::abs(ch.slope));
        };
        for (int k = 0; k < 3; ++k) {
            take(at_base.accel[k], at_near.accel[k], at_far.accel[k], Quantity::Accel, k);
            take(at_base.gyro[k], at_near.gyro[k], at_far.gyro[k], Quantity::Gyro, k);
            take(at_base.angular_accel[k], at_near.angular_accel[k], at_far.angular_accel[k], Quantity::AngularAccel,
                 k);
        }
        take(at_base.temperature, at_near.temperature, at_far.temperature, Quantity::Temperature, 0);
        take(at_base.adc, at_near.adc, at_far.adc, Quantity::Adc, 0);
        if (ch.quantity == Quantity::None || ch.quantity == Quantity::Adc) {
            // Left where it reads nothing in particular: the middle of its field.
            ch.offset = double(base[c]);
            ch.slope = 0;
        }
    }
    map.channels = channels;
    return map;
}

QList<int32_t> EmuChannelMap::codes(const Values& values, const std::function<double(int)>& normal) const
{
    QList<int32_t> out;
    out.reserve(channels.size());
    for (int c = 0; c < channels.size(); ++c) {
        const Channel& ch = channels[c];
        double code = 0;
        switch (ch.quantity) {
        case Quantity::Accel:
            code = (values.accel[ch.axis] - ch.offset) / ch.slope;
            break;
        case Quantity::Gyro:
            code = (values.gyro[ch.axis] - ch.offset) / ch.slope;
            break;
        case Quantity::AngularAccel:
            code = (values.angular_accel[ch.axis] - ch.offset) / ch.slope;
            break;
        case Quantity::Temperature:
            code = (values.temperature - ch.offset) / ch.slope;
            break;
        default:
            code = ch.offset;
            break;
        }
        code += ch.noise * normal(c);
        const double clamped = std::min(double(ch.high), std::max(double(ch.low), std::round(code)));
        out << int32_t(clamped);
    }
    return out;
}
