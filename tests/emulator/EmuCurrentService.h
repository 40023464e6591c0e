#pragma once

#include "EmuService.h"

// The board's current measurement ('c',0xCA). A mode byte of 0 asks for the state: while a
// measurement runs the board answers state 0 with the current in nA, otherwise with the mode
// it is in. The current is 850 uA until set. Any other mode (1 stop, 2..7 the measurement kinds) is taken and echoed with a
// current of 0.
//
// With a report period set, a running measurement also sends its reading (state 0 and the
// current) on its own every period, as a board does while it measures; the reading wanders a
// few uA around the set current. Without one (the default) the board answers only when asked.
class EmuCurrentService : public EmuService
{
public:
    explicit EmuCurrentService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;
    Clock::time_point next_tick() const override;
    void tick(Clock::time_point now) override;

    void set_current(uint32_t nanoamps);
    // Milliseconds between the readings of a running measurement; 0 sends none.
    void set_report_period(int milliseconds);
    uint8_t mode() const;

private:
    bool measuring() const { return measurement_mode >= 2 && measurement_mode <= 7; }

    uint8_t measurement_mode = 1;  // stopped
    uint32_t current_na = 850000;  // a sensor's few hundred uA
    int report_ms = 0;
    unsigned reports = 0;
    Clock::time_point next_report = Clock::time_point::max();
};
