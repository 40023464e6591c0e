#include "EmuCalibrationService.h"

#include "EmuBoard.h"

EmuCalibrationService::EmuCalibrationService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuCalibrationService::requests() const
{
    return {{0x97, 0x01}};
}

void EmuCalibrationService::handle(const EmuFrame&)
{
    board.send(0x97, 0x01, QByteArray(1, char(calibration_state)));
}

void EmuCalibrationService::set_state(uint8_t state)
{
    std::lock_guard lock(board.mutex());
    calibration_state = state;
}
