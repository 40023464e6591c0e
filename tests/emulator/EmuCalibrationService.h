#pragma once

#include "EmuService.h"

// The calibration stored on the board. For now: its state (0x97,0x01):
// 0 not calibrated, 1 calibrated for another sensor, 2 calibrated.
class EmuCalibrationService : public EmuService
{
public:
    explicit EmuCalibrationService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    void set_state(uint8_t state);

private:
    uint8_t calibration_state = 0;
};
