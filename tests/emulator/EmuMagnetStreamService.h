#pragma once

#include <QByteArray>

#include <cstdint>

#include "EmuPacedStream.h"

// The board magnetometer's samples ('m',0x10), 12 bytes: a 32-bit board time (the count of
// 10 us, wrapping), raw x, y, z and temperature as signed 16-bit words. Sample i carries
// sample(i): a ramp per channel on both sides of zero.
class EmuMagnetStreamService : public EmuPacedStream
{
public:
    struct Sample
    {
        int16_t x = 0, y = 0, z = 0, temperature = 0;
    };

    explicit EmuMagnetStreamService(EmuBoard& board);

    static Sample sample(int index);
    static QByteArray payload(uint64_t ticks, const Sample& sample);

protected:
    void send_sample(int index, uint64_t ticks) override;
};
