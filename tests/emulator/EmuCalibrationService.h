#pragma once

#include "EmuService.h"

// The calibration stored on the board: its state (0x97,0x01): 0 not calibrated, 1 calibrated
// for another sensor, 2 calibrated; the settings file (0x97,0x00: a non-empty payload stores
// it, makes the state 2 and is acknowledged with an empty 0x97,0x00; an empty one asks for
// the stored file, sent back when there is one); clearing (0x97,0x02, echoed); and the sensor
// identity the host announces (0x97,'s', not answered).
class EmuCalibrationService : public EmuService
{
public:
    explicit EmuCalibrationService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    void set_state(uint8_t state);
    void set_file(const QByteArray& file);
    QByteArray file() const;
    QByteArray identity() const;

private:
    uint8_t calibration_state = 0;
    QByteArray stored_file;
    QByteArray sensor_identity;
};
