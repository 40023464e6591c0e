/*
 * Answers two dongle requests from state that tests change through locking setters; handle() takes
 * no lock itself because the board calls it with the mutex held.
 */
#include "EmuBleService.h"

#include "EmuBoard.h"

EmuBleService::EmuBleService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuBleService::requests() const
{
    return {{'b', 'f'}, {'b', 0xBB}};
}

void EmuBleService::handle(const EmuFrame& request)
{
    if (request.sub == 'f') {
        board.send('b', 'f', firmware_text);
    } else {
        // Once set, this stays set: a later refusal does not take the dongle out of boot mode.
        boot_mode = boot_mode || boot_accepted;
        board.send('b', 0xBB, QByteArray(1, char(boot_accepted ? 1 : 0)));
    }
}

void EmuBleService::set_firmware(const QByteArray& text)
{
    std::lock_guard lock(board.mutex());
    firmware_text = text;
}

void EmuBleService::set_boot_accepted(bool accepted)
{
    std::lock_guard lock(board.mutex());
    boot_accepted = accepted;
}

bool EmuBleService::in_boot_mode() const
{
    std::lock_guard lock(board.mutex());
    return boot_mode;
}
