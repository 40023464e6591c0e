#pragma once

#include "EmuService.h"

// The sensor's registers as the board serves them. For now: the rate of the register-values
// stream ('S','U'), which the board stores and reports back.
class EmuRegisterService : public EmuService
{
public:
    explicit EmuRegisterService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    uint8_t update_rate() const;  // Hz: 0 (never), 1, 2, 5, 10
    void set_update_rate(uint8_t rate);

private:
    uint8_t rate = 0;
};
