/*
 * Plays the board's side of calibration requests from a state byte, a file and an identity kept in
 * memory. handle() takes no lock itself, while the four accessors lock the board's mutex before
 * touching the same fields.
 */
#include "EmuCalibrationService.h"

#include "EmuBoard.h"

EmuCalibrationService::EmuCalibrationService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuCalibrationService::requests() const
{
    return {{0x97, 0x00}, {0x97, 0x01}, {0x97, 0x02}, {0x97, 's'}};
}

void EmuCalibrationService::handle(const EmuFrame& request)
{
    switch (request.sub) {
    case 0x00:
        if (!request.payload.isEmpty()) {
            stored_file = request.payload;
            calibration_state = 2;
            board.send(0x97, 0x00);
        } else if (!stored_file.isEmpty()) {
            // With neither a payload nor a stored file nothing is sent, so the host gets silence
            // instead of an empty acknowledgement.
            board.send(0x97, 0x00, stored_file);
        }
        break;
    case 0x01:
        board.send(0x97, 0x01, QByteArray(1, char(calibration_state)));
        break;
    case 0x02:
        stored_file.clear();
        calibration_state = 0;
        board.send(0x97, 0x02);
        break;
    default:
        // Of the requests listed above, only 's' reaches this branch.
        sensor_identity = request.payload;
        break;
    }
}

void EmuCalibrationService::set_file(const QByteArray& file)
{
    std::lock_guard lock(board.mutex());
    // Unlike an upload through handle(), this leaves the state alone, so set_state() must be
    // called separately.
    stored_file = file;
}

QByteArray EmuCalibrationService::file() const
{
    std::lock_guard lock(board.mutex());
    return stored_file;
}

QByteArray EmuCalibrationService::identity() const
{
    std::lock_guard lock(board.mutex());
    return sensor_identity;
}

void EmuCalibrationService::set_state(uint8_t state)
{
    std::lock_guard lock(board.mutex());
    calibration_state = state;
}
