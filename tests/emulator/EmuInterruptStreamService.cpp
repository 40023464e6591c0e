/*
 * Turns each paced sample index into a 9-byte frame of time and line levels.
 */
#include "EmuInterruptStreamService.h"

#include "EmuBoard.h"

EmuInterruptStreamService::EmuInterruptStreamService(EmuBoard& owner)
    : EmuPacedStream(owner)
{
}

uint8_t EmuInterruptStreamService::levels(int index)
{
    // Index 5 gives 5 | 0xA8 = 0xAD; every 40 samples each pattern meets the extra bits once.
    return uint8_t((index % 8) | (index % 5 == 0 ? 0xA8 : 0));
}

QByteArray EmuInterruptStreamService::payload(uint64_t ticks, uint8_t levels)
{
    QByteArray bytes;
    EmuFrame::append_u32(bytes, uint32_t(ticks));
    EmuFrame::append_u32(bytes, uint32_t(ticks >> 32));
    bytes += char(levels);
    return bytes;
}

void EmuInterruptStreamService::send_sample(int index, uint64_t ticks)
{
    board.send('S', 0xCC, payload(ticks, levels(index)));
}
