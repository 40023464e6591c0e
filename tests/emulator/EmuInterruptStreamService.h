#pragma once

#include <QByteArray>

#include <cstdint>

#include "EmuPacedStream.h"

// The interrupt-line samples ('S',0xCC): a 64-bit board time and the line levels, bit k for
// line k. Sample i carries levels(i), which walks through all eight level patterns of the three
// lines, with bits 3 to 7 set now and then (the host must ignore them).
class EmuInterruptStreamService : public EmuPacedStream
{
public:
    explicit EmuInterruptStreamService(EmuBoard& board);

    static uint8_t levels(int index);
    static QByteArray payload(uint64_t ticks, uint8_t levels);

protected:
    void send_sample(int index, uint64_t ticks) override;
};
