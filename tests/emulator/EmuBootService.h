#pragma once

#include <QByteArray>
#include <QHash>

#include "EmuService.h"
#include "FirmwareKey.h"

// The board's boot loader: boot mode and restart (each answered with the board-mode reply
// 0xFF,0x18, 0 "entering boot" or 3 "entering normal"), erase, write and confirm (answered
// 0xFF,0x16 acknowledgement, or 0xFF,0x17 refusal for a request outside the flash or not
// holding what it announces), the board ID (0xFF,0x15, u32) and read-back (0xFF,0x13: the
// request's address and size, then the flash bytes).
//
// Flash map: `flash_size` bytes from `flash_base` in pages of `page_size`; an erase clears
// every page the range touches to 0xFF. The image is stored as the host writes it, encrypted
// for this board; decrypted_flash() opens it with the boot loader's key, as the board does
// before it starts the new firmware.
//
// Faults, each for a given request sub-command: refuse the next N requests (0x17, nothing
// done), drop the next N replies (the request is carried out, its reply is lost), store the
// next N writes of a block with a spoiled byte, and go silent (the whole board) when a
// request arrives.
class EmuBootService : public EmuService
{
public:
    static constexpr uint32_t flash_base = 0x08100000;
    static constexpr uint32_t flash_size = 0x100000;
    static constexpr uint32_t page_size = 1024;

    explicit EmuBootService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    // A key of the emulator's own, for tests; the boot loader starts with it.
    static FirmwareKey test_key();
    void set_key(const FirmwareKey& key);
    void set_board_id(uint32_t id);

    void refuse_next(uint8_t sub, int count);
    void drop_next_replies(uint8_t sub, int count);
    void corrupt_next_writes(uint32_t block, int count);
    void go_silent_at(uint8_t sub);

    QByteArray flash(uint32_t address, uint32_t size) const;
    // The first `size` bytes of the image, decrypted block by block.
    QByteArray decrypted_flash(uint32_t size) const;
    bool confirmed() const;
    int restart_count() const;

private:
    bool in_flash(uint32_t address, uint32_t size) const;
    void reply(uint8_t sub, const QByteArray& payload = QByteArray());
    void acknowledge(bool done);
    static bool take(QHash<uint8_t, int>& counts, uint8_t sub);

    QByteArray memory = QByteArray(int(flash_size), char(0xFF));
    FirmwareKey key = test_key();
    uint32_t board_id = 0x12345678;
    bool update_confirmed = false;
    int restarts = 0;

    QHash<uint8_t, int> refusals;
    QHash<uint8_t, int> drops;
    QHash<uint32_t, int> spoiled_writes;  // by block index
    int silent_sub = -1;
    uint8_t current_sub = 0;  // the request being answered
};
