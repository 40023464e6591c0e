#include "EmuBootService.h"

#include "EmuBoard.h"
#include "EmuSystemService.h"

EmuBootService::EmuBootService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuBootService::requests() const
{
    return {{0xFF, 0x10}, {0xFF, 0x11}, {0xFF, 0x12}, {0xFF, 0x13}, {0xFF, 0x14}, {0xFF, 0x15}, {0xFF, 0x1C}};
}

bool EmuBootService::in_flash(uint32_t address, uint32_t size) const
{
    return address >= flash_base && uint64_t(address - flash_base) + size <= flash_size;
}

void EmuBootService::acknowledge(bool done)
{
    board.send(0xFF, done ? 0x16 : 0x17);
}

void EmuBootService::handle(const EmuFrame& request)
{
    const QByteArray& p = request.payload;
    const uint32_t address = EmuFrame::read_u32(p, 0);
    const uint32_t size = EmuFrame::read_u32(p, 4);
    switch (request.sub) {
    case 0x10:
        board.send(0xFF, 0x18, QByteArray(1, char(0)));
        board.system().set_mode(1);
        break;
    case 0x14:
        board.send(0xFF, 0x18, QByteArray(1, char(3)));
        board.system().set_mode(2);
        break;
    case 0x11: {
        const bool ok = p.size() >= 8 && in_flash(address, size);
        if (ok)
            memory.replace(qsizetype(address - flash_base), qsizetype(size), QByteArray(qsizetype(size), char(0xFF)));
        acknowledge(ok);
        break;
    }
    case 0x12: {
        const bool ok = p.size() >= 8 && uint64_t(p.size()) == 8 + uint64_t(size) && in_flash(address, size);
        if (ok)
            memory.replace(qsizetype(address - flash_base), qsizetype(size), p.mid(8));
        acknowledge(ok);
        break;
    }
    case 0x13: {
        if (p.size() < 8 || !in_flash(address, size) || size > uint32_t(EmuFrame::max_payload - 8)) {
            acknowledge(false);
            break;
        }
        board.send(0xFF, 0x13, p.left(8) + memory.mid(qsizetype(address - flash_base), qsizetype(size)));
        break;
    }
    case 0x15: {
        QByteArray reply;
        EmuFrame::append_u32(reply, board_id);
        board.send(0xFF, 0x15, reply);
        break;
    }
    case 0x1C:
        update_confirmed = true;
        acknowledge(true);
        break;
    default:
        break;
    }
}

void EmuBootService::set_board_id(uint32_t id)
{
    std::lock_guard lock(board.mutex());
    board_id = id;
}

QByteArray EmuBootService::flash(uint32_t address, uint32_t size) const
{
    std::lock_guard lock(board.mutex());
    if (!in_flash(address, size))
        return QByteArray();
    return memory.mid(qsizetype(address - flash_base), qsizetype(size));
}

bool EmuBootService::confirmed() const
{
    std::lock_guard lock(board.mutex());
    return update_confirmed;
}
