/*
 * Emulates a boot loader on an in-memory flash array: handle() checks the ranges that requests
 * name, changes or reads the array and answers through reply(). Tests arm faults as counters per
 * sub-command or per block, which are used up one request at a time. handle() takes no lock
 * because the board calls it with the mutex held, while the public setters and getters lock for
 * themselves.
 */
#include "EmuBootService.h"

#include <algorithm>

#include "AES.h"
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

FirmwareKey EmuBootService::test_key()
{
    FirmwareKey test;
    test.key = QByteArray::fromHex("5e1f0c77a2d94b3681c0e4f29a7d3b60");
    test.iv = QByteArray::fromHex("c3a9170e5b24f86d0d91e2b47a6c3f15");
    test.mask_a = 0x6b2e91d4;
    test.mask_b = 0x1f8c35a7;
    return test;
}

bool EmuBootService::in_flash(uint32_t address, uint32_t size) const
{
    // The first test keeps the subtraction from wrapping, and the 64-bit sum does the same for a
    // huge size. Offset 0xFFFFF with size 2 gives 0x100001 and fails; size 0 passes even at the
    // very end.
    return address >= flash_base && uint64_t(address - flash_base) + size <= flash_size;
}

bool EmuBootService::take(QHash<uint8_t, int>& counts, uint8_t sub)
{
    auto it = counts.find(sub);
    if (it == counts.end() || it.value() <= 0)
        return false;
    --it.value();
    return true;
}

void EmuBootService::reply(uint8_t sub, const QByteArray& payload)
{
    // Drops are looked up by the request, not the reply: one set for 0x12 swallows its 0x16 or
    // 0x17.
    if (take(drops, current_sub))
        return;
    board.send(0xFF, sub, payload);
}

void EmuBootService::acknowledge(bool done)
{
    reply(done ? 0x16 : 0x17);
}

void EmuBootService::handle(const EmuFrame& request)
{
    current_sub = request.sub;
    // The initial -1 matches no sub-command. The setting stays armed, so the same request silences
    // the board again after set_silent(false).
    if (silent_sub == request.sub) {
        board.set_silent(true);
        return;
    }
    // A refusal bypasses reply(), so it uses up no pending drop.
    if (take(refusals, request.sub)) {
        board.send(0xFF, 0x17);
        return;
    }

    const QByteArray& p = request.payload;
    const uint32_t address = EmuFrame::read_u32(p, 0);
    const uint32_t size = EmuFrame::read_u32(p, 4);
    switch (request.sub) {
    case 0x10:
        reply(0x18, QByteArray(1, char(0)));
        board.system().set_mode(1);
        break;
    case 0x14:
        ++restarts;
        reply(0x18, QByteArray(1, char(3)));
        board.system().set_mode(2);
        break;
    case 0x11: {
        const bool ok = p.size() >= 8 && in_flash(address, size);
        if (ok) {
            const uint32_t first = (address - flash_base) / page_size;
            const uint64_t end = uint64_t(address - flash_base) + size;
            // The end is rounded up to whole pages: offset 1000 with size 100 ends at 1100, so
            // pages 0 and 1 are cleared.
            const uint32_t pages = uint32_t((end + page_size - 1) / page_size) - first;
            const qsizetype length = qsizetype(std::min<uint64_t>(uint64_t(pages) * page_size,
                                                                  flash_size - uint64_t(first) * page_size));
            memory.replace(qsizetype(first) * page_size, length, QByteArray(length, char(0xFF)));
            update_confirmed = false;
        }
        acknowledge(ok);
        break;
    }
    case 0x12: {
        // The exact length match makes the data as long as the range it replaces, so the flash
        // array keeps its size.
        const bool ok = p.size() >= 8 && uint64_t(p.size()) == 8 + uint64_t(size) && in_flash(address, size);
        if (ok) {
            QByteArray data = p.mid(8);
            // Only the page holding the first byte is looked up. The write is still acknowledged,
            // so the flipped bit shows only in the stored bytes.
            auto spoiled = spoiled_writes.find((address - flash_base) / page_size);
            if (!data.isEmpty() && spoiled != spoiled_writes.end() && spoiled.value() > 0) {
                --spoiled.value();
                data[0] = char(data[0] ^ 0x01);
            }
            memory.replace(qsizetype(address - flash_base), qsizetype(size), data);
        }
        acknowledge(ok);
        break;
    }
    case 0x13: {
        // The reply repeats address and size before the data, which takes 8 bytes of max_payload.
        if (p.size() < 8 || !in_flash(address, size) || size > uint32_t(EmuFrame::max_payload - 8)) {
            acknowledge(false);
            break;
        }
        reply(0x13, p.left(8) + memory.mid(qsizetype(address - flash_base), qsizetype(size)));
        break;
    }
    case 0x15: {
        QByteArray id;
        EmuFrame::append_u32(id, board_id);
        reply(0x15, id);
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

void EmuBootService::set_key(const FirmwareKey& value)
{
    std::lock_guard lock(board.mutex());
    key = value;
}

void EmuBootService::set_board_id(uint32_t id)
{
    std::lock_guard lock(board.mutex());
    board_id = id;
}

void EmuBootService::refuse_next(uint8_t sub, int count)
{
    std::lock_guard lock(board.mutex());
    // Replaces what is left of an earlier count instead of adding to it.
    refusals[sub] = count;
}

void EmuBootService::drop_next_replies(uint8_t sub, int count)
{
    std::lock_guard lock(board.mutex());
    drops[sub] = count;
}

void EmuBootService::corrupt_next_writes(uint32_t block, int count)
{
    std::lock_guard lock(board.mutex());
    spoiled_writes[block] = count;
}

void EmuBootService::go_silent_at(uint8_t sub)
{
    std::lock_guard lock(board.mutex());
    silent_sub = sub;
}

QByteArray EmuBootService::flash(uint32_t address, uint32_t size) const
{
    std::lock_guard lock(board.mutex());
    if (!in_flash(address, size))
        return QByteArray();
    return memory.mid(qsizetype(address - flash_base), qsizetype(size));
}

QByteArray EmuBootService::decrypted_flash(uint32_t size) const
{
    std::lock_guard lock(board.mutex());
    if (size > flash_size)
        return QByteArray();
    const uint32_t word = board_id ^ key.mask_a;
    // Low byte first: a word of 0x01020304 gives 04 03 02 01.
    const uint8_t patch[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    QByteArray plain;
    for (uint32_t at = 0; at < size; at += page_size) {
        QByteArray block = memory.mid(qsizetype(at), page_size);
        // A new AES for each page restarts the CBC chain from the IV, so pages decrypt
        // independently. For size 1500, two full pages are decrypted and the result is cut to 1500
        // bytes.
        AES aes(reinterpret_cast<const uint8_t*>(key.key.constData()), uint32_t(key.key.size()),
                reinterpret_cast<const uint8_t*>(key.iv.constData()), uint32_t(key.iv.size()), patch, 4);
        auto* data = reinterpret_cast<uint8_t*>(block.data());
        aes.cbc_decrypt(data, data, uint32_t(block.size()));
        plain.append(block);
    }
    return plain.left(qsizetype(size));
}

bool EmuBootService::confirmed() const
{
    std::lock_guard lock(board.mutex());
    return update_confirmed;
}

int EmuBootService::restart_count() const
{
    std::lock_guard lock(board.mutex());
    return restarts;
}
