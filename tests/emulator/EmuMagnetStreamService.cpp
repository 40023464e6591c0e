/*
 * Turns a sample index and board time into one magnetometer frame, taking the values from the
 * installed source or else from fixed ramps that depend on the index alone.
 */
#include "EmuMagnetStreamService.h"

#include "EmuBoard.h"

#include <mutex>

namespace {

int16_t ramp(int index, int start, int step)
{
    // Kept within +-30000 so that the ramp crosses zero and never wraps.
    const int span = 60001;
    // The second modulo lifts negative remainders: z at index 135 gives -196, then 59805, so
    // 29805. Upwards, x at index 72 reaches 30295 and becomes -29706.
    const int value = ((start + 30000 + index * step) % span + span) % span - 30000;
    return int16_t(value);
}

}  // namespace

EmuMagnetStreamService::EmuMagnetStreamService(EmuBoard& owner)
    : EmuPacedStream(owner)
{
}

EmuMagnetStreamService::Sample EmuMagnetStreamService::sample(int index)
{
    return {ramp(index, 1711, 397), ramp(index, -250, 53), ramp(index, -1711, -211), ramp(index, 200, 3)};
}

QByteArray EmuMagnetStreamService::payload(uint64_t ticks, const Sample& sample)
{
    QByteArray bytes;
    // The cast keeps the low 32 bits, so the stamp wraps after about 11.9 hours.
    EmuFrame::append_u32(bytes, uint32_t(ticks));
    for (int16_t word : {sample.x, sample.y, sample.z, sample.temperature})
        EmuFrame::append_u16(bytes, uint16_t(word));
    return bytes;
}

void EmuMagnetStreamService::send_sample(int index, uint64_t ticks)
{
    board.send('m', 0x10, payload(ticks, source ? source(index, ticks) : sample(index)));
}

void EmuMagnetStreamService::set_source(Source given)
{
    std::lock_guard lock(board.mutex());
    source = std::move(given);
}
