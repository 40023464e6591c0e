#pragma once

#include <QList>

#include <chrono>
#include <cstdint>

#include "EmuFrame.h"

class EmuBoard;

// One service of the emulated board (identity, sensor, magnetometer, ...). The board routes
// every host frame whose (cmd, sub) the service lists to its handle(), in the emulator's
// thread with the board's mutex held; the service answers through EmuBoard::send().
// Setters that tests call from their own thread take EmuBoard::mutex() as well.
//
// A service that sends on its own (a stream at some rate) says when next in next_tick(); the
// board calls tick() in its thread, with its mutex held, once that time has come. A setter
// that moves the time from another thread calls EmuBoard::reschedule().
class EmuService
{
public:
    using Clock = std::chrono::steady_clock;

    struct Request
    {
        uint8_t cmd;
        uint8_t sub;
    };

    explicit EmuService(EmuBoard& board);
    virtual ~EmuService();
    EmuService(const EmuService&) = delete;
    EmuService& operator=(const EmuService&) = delete;

    virtual QList<Request> requests() const = 0;
    virtual void handle(const EmuFrame& request) = 0;

    // Clock::time_point::max() (the default) when the service has nothing to send.
    virtual Clock::time_point next_tick() const;
    virtual void tick(Clock::time_point now);

protected:
    EmuBoard& board;
};
