/*
 * Paces samples against a steady start time: start() resets the counter, next_tick() reports when
 * the next sample is due, and tick() hands each due sample to the subclass. Everything hangs on
 * the count already sent, which is both the next index and the basis of its due time.
 */
#include "EmuPacedStream.h"

#include <cmath>
#include <mutex>

#include "EmuBoard.h"

EmuPacedStream::EmuPacedStream(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuPacedStream::requests() const
{
    return {};
}

void EmuPacedStream::handle(const EmuFrame&) {}

bool EmuPacedStream::start(const Pace& pace)
{
    // Written as a negation so that a NaN rate is refused too.
    if (!(pace.rate_hz > 0))
        return false;
    {
        std::lock_guard lock(board.mutex());
        current = pace;
        active = true;
        sent = 0;
        started = Clock::now();
    }
    board.reschedule();
    return true;
}

void EmuPacedStream::stop()
{
    std::lock_guard lock(board.mutex());
    active = false;
}

bool EmuPacedStream::running() const
{
    std::lock_guard lock(board.mutex());
    return active;
}

int EmuPacedStream::samples_sent() const
{
    std::lock_guard lock(board.mutex());
    return sent;
}

uint64_t EmuPacedStream::sample_ticks(const Pace& pace, int index)
{
    // Computed from the index, not by adding steps, so rounding never builds up: at 300 Hz samples
    // 1 and 3 fall 333 and 1000 ticks after the start.
    return pace.start_ticks + uint64_t(std::llround(double(index) * 100000.0 / pace.rate_hz));
}

EmuService::Clock::time_point EmuPacedStream::due(int index) const
{
    return started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(index / current.rate_hz));
}

EmuService::Clock::time_point EmuPacedStream::next_tick() const
{
    if (!active)
        return Clock::time_point::max();
    return due(sent);
}

void EmuPacedStream::tick(Clock::time_point now)
{
    // Everything due by now goes out, so a late tick catches up instead of losing samples.
    while (active && due(sent) <= now) {
        send_sample(sent, sample_ticks(current, sent));
        ++sent;
        if (current.count > 0 && sent >= current.count)
            active = false;
    }
}
