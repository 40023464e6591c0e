#pragma once

#include "EmuService.h"

// The board's current measurement ('c',0xCA). A mode byte of 0 asks for the state: while a
// measurement runs the board answers state 0 with the current in nA, otherwise with the mode
// it is in. Any other mode (1 stop, 2..7 the measurement kinds) is taken and echoed with a
// current of 0.
class EmuCurrentService : public EmuService
{
public:
    explicit EmuCurrentService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    void set_current(uint32_t nanoamps);
    uint8_t mode() const;

private:
    uint8_t measurement_mode = 1;  // stopped
    uint32_t current_na = 0;
};
