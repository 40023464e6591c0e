#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

#include "EmuService.h"

// A stream of small sample messages that the board sends on its own: sample i goes out
// i / rate seconds after start(), stamped with board time start_ticks + i / rate (units of
// 10 us). Subclasses say what one sample's message is. Tests add the streams they use with
// EmuBoard::add_service() and compute the expected samples with the same static functions.
class EmuPacedStream : public EmuService
{
public:
    struct Pace
    {
        double rate_hz = 100;     // samples per second of board time and of sending
        int count = 0;            // samples to send; 0 sends until stop()
        uint64_t start_ticks = 0; // board time of sample 0
    };

    explicit EmuPacedStream(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;
    Clock::time_point next_tick() const override;
    void tick(Clock::time_point now) override;

    // Starts sending (a stream already running is replaced); false when the rate is not positive.
    bool start(const Pace& pace);
    void stop();
    bool running() const;
    int samples_sent() const;  // of the stream last started

    static uint64_t sample_ticks(const Pace& pace, int index);

protected:
    // The message of sample `index`, stamped `ticks`.
    virtual void send_sample(int index, uint64_t ticks) = 0;

private:
    Clock::time_point due(int index) const;

    Pace current;
    bool active = false;
    int sent = 0;
    Clock::time_point started{};
};
