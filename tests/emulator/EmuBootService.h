#pragma once

#include <QByteArray>

#include "EmuService.h"

// The board's boot loader: boot mode and restart (each answered with the board-mode reply
// 0xFF,0x18, 0 "entering boot" or 3 "entering normal"), erase, write and confirm (answered
// 0xFF,0x16 acknowledgement, or 0xFF,0x17 refusal for a request outside the flash or not
// holding what it announces), the board ID (0xFF,0x15, u32) and read-back (0xFF,0x13: the
// request's address and size, then the flash bytes).
class EmuBootService : public EmuService
{
public:
    static constexpr uint32_t flash_base = 0x08100000;
    static constexpr uint32_t flash_size = 0x100000;

    explicit EmuBootService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    void set_board_id(uint32_t id);
    QByteArray flash(uint32_t address, uint32_t size) const;
    bool confirmed() const;

private:
    bool in_flash(uint32_t address, uint32_t size) const;
    void acknowledge(bool done);

    QByteArray memory = QByteArray(int(flash_size), char(0xFF));
    uint32_t board_id = 0x12345678;
    bool update_confirmed = false;
};
