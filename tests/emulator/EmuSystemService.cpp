/*
 * Answers host requests for firmware text, board mode and battery from stored values, which the
 * setters change for later replies. Setters and getters lock the board's mutex; handle() does not,
 * since the board calls it with that mutex held.
 */
#include "EmuSystemService.h"

#include "EmuBoard.h"

EmuSystemService::EmuSystemService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuSystemService::requests() const
{
    return {{'M', 'B'}, {0xFF, 0x18}, {'M', 'b'}};
}

void EmuSystemService::handle(const EmuFrame& request)
{
    if (request.cmd == 'M' && request.sub == 'B') {
        board.send('M', 'B', firmware_text);
    } else if (request.cmd == 0xFF && request.sub == 0x18) {
        board.send(0xFF, 0x18, QByteArray(1, char(board_mode)));
    } else if (request.cmd == 'M' && request.sub == 'b') {
        // State goes first, then percent: the initial 1 and 100 are sent as bytes 0x01 0x64.
        QByteArray payload;
        payload += char(battery_state);
        payload += char(battery_percent);
        board.send('M', 'b', payload);
    }
}

void EmuSystemService::set_firmware(const QByteArray& text)
{
    std::lock_guard lock(board.mutex());
    firmware_text = text;
}

void EmuSystemService::set_mode(uint8_t mode)
{
    std::lock_guard lock(board.mutex());
    board_mode = mode;
}

void EmuSystemService::set_battery(uint8_t state, uint8_t percent)
{
    // One lock spans both writes, so no reply pairs a new state with an old percent.
    std::lock_guard lock(board.mutex());
    battery_state = state;
    battery_percent = percent;
}

QByteArray EmuSystemService::firmware() const
{
    std::lock_guard lock(board.mutex());
    return firmware_text;
}

uint8_t EmuSystemService::mode() const
{
    std::lock_guard lock(board.mutex());
    return board_mode;
}
