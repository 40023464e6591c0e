#pragma once

#include <QList>

#include <cstdint>
#include <functional>

#include "QPayload.h"

// What each channel of a sensor type's sample block means, learnt from the program's own
// decoder: one block with a channel moved off its base code shows which quantity it carries
// and at what scale and offset. A physical reading then turns into the codes that decode to
// it, so the emulated sensor reads the same at any range the host sets.
class EmuChannelMap
{
public:
    enum class Quantity { None, Accel, Gyro, AngularAccel, Temperature, Adc };
    struct Channel
    {
        Quantity quantity = Quantity::None;
        int axis = 0;
        double slope = 0;   // physical units per code
        double offset = 0;  // physical value at code 0
        int64_t low = 0, high = 0;
        double noise = 2;   // codes, one standard deviation
    };
    // Physical values: accelerations m/s2, rates deg/s, angular accelerations rad/s2, degC.
    struct Values
    {
        double accel[3] = {};
        double gyro[3] = {};
        double angular_accel[3] = {};
        double temperature = 25;
    };

    // Empty (no channels) when the type has no layout or no decoder.
    static EmuChannelMap probe(int type, int data_bits, int model_code, const QPayload::Scales& scales);

    bool empty() const { return channels.isEmpty(); }
    // The codes of one sample in block order; `normal(c)` gives a standard normal number for
    // channel c's noise.
    QList<int32_t> codes(const Values& values, const std::function<double(int)>& normal) const;

    QList<Channel> channels;
};
