#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

#include "EmuPacedStream.h"

// The board magnetometer's samples ('m',0x10), 12 bytes: a 32-bit board time (the count of
// 10 us, wrapping), raw x, y, z and temperature as signed 16-bit words. Sample i carries
// sample(i): a ramp per channel on both sides of zero, unless a source gives the samples.
class EmuMagnetStreamService : public EmuPacedStream
{
public:
    struct Sample
    {
        int16_t x = 0, y = 0, z = 0, temperature = 0;
    };

    explicit EmuMagnetStreamService(EmuBoard& board);

    static Sample sample(int index);
    // What sample `index`, stamped `ticks`, carries from now on; unset: sample(index).
    using Source = std::function<Sample(int index, uint64_t ticks)>;
    void set_source(Source source);
    static QByteArray payload(uint64_t ticks, const Sample& sample);

protected:
    void send_sample(int index, uint64_t ticks) override;

private:
    Source source;
};
