/*
 * Answers current-measurement requests and, while a measurement runs, sends readings unasked. The
 * mode, the period and the time in next_report decide together whether a reading is due; a
 * next_report of Clock::time_point::max() means none is. handle() and set_report_period() arm that
 * time, and tick() moves it on or disarms it.
 */
#include "EmuCurrentService.h"

#include "EmuBoard.h"
#include "EmuSystemService.h"

EmuCurrentService::EmuCurrentService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuCurrentService::requests() const
{
    return {{'c', 0xCA}};
}

void EmuCurrentService::handle(const EmuFrame& request)
{
    const uint8_t asked = request.payload.isEmpty() ? 0 : uint8_t(request.payload[0]);
    QByteArray reply;
    if (asked == 0) {
        reply += char(measuring() ? 0 : measurement_mode);
        EmuFrame::append_u32(reply, measuring() ? current_na : 0);
    } else {
        measurement_mode = asked;
        reply += char(asked);
        EmuFrame::append_u32(reply, 0);
        // A newly taken mode starts a full period from now, even if a reading was about to fall
        // due; mode 1 disarms the reports.
        next_report = measuring() && report_ms > 0 ? Clock::now() + std::chrono::milliseconds(report_ms)
                                                   : Clock::time_point::max();
    }
    board.send('c', 0xCA, reply);
}

EmuService::Clock::time_point EmuCurrentService::next_tick() const
{
    return next_report;
}

void EmuCurrentService::tick(Clock::time_point now)
{
    // The boot loader measures nothing.
    if (!measuring() || report_ms <= 0 || board.system().mode() == 1) {
        // Once disarmed here, reports resume only after a mode request or set_report_period() arms
        // them again.
        next_report = Clock::time_point::max();
        return;
    }
    // A reading of the series resistor wanders by a few uA.
    static const int wander_na[] = {0, 2100, -1400, 3200, -2600, 900, -3100, 1700};
    // Signed 64-bit arithmetic lets the sum fall below zero before it is clamped: 1000 nA with a
    // wander of -1400 gives -400, sent as 0.
    const int64_t reading = int64_t(current_na) + wander_na[reports++ % 8];
    QByteArray reply;
    reply += char(0);
    EmuFrame::append_u32(reply, uint32_t(std::max<int64_t>(0, reading)));
    board.send('c', 0xCA, reply);
    // Counted from this tick, not from the missed due time, so a late tick causes no burst of
    // catch-up readings.
    next_report = now + std::chrono::milliseconds(report_ms);
}

void EmuCurrentService::set_current(uint32_t nanoamps)
{
    std::lock_guard lock(board.mutex());
    current_na = nanoamps;
}

void EmuCurrentService::set_report_period(int milliseconds)
{
    std::lock_guard lock(board.mutex());
    report_ms = std::max(0, milliseconds);
    next_report = measuring() && report_ms > 0 ? Clock::now() + std::chrono::milliseconds(report_ms)
                                               : Clock::time_point::max();
    board.reschedule();
}

uint8_t EmuCurrentService::mode() const
{
    std::lock_guard lock(board.mutex());
    return measurement_mode;
}
