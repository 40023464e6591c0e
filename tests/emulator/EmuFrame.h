#pragma once

#include <QByteArray>

#include <cstdint>

// One frame as the board sees it on the wire:
// 0xAA 0xBB, cmd, sub, 16-bit little-endian length, payload,
// 16-bit little-endian sum of every byte from cmd to the last payload byte.
// Written here from the wire format alone, so that the emulator checks the program's own
// frame code instead of sharing its faults.
struct EmuFrame
{
    static constexpr int max_payload = 0xFFFF;

    uint8_t cmd = 0;
    uint8_t sub = 0;
    QByteArray payload;

    // The whole frame; empty when the payload does not fit the 16-bit length.
    static QByteArray encode(uint8_t cmd, uint8_t sub, const QByteArray& payload = QByteArray());
    QByteArray encoded() const { return encode(cmd, sub, payload); }

    // Sum of the bytes, modulo 65536.
    static uint16_t sum(const char* data, qsizetype size);

    // Spoils the checksum of an encoded frame (its last two bytes).
    static void corrupt_checksum(QByteArray& frame);

    // Little-endian fields of payloads. read_u32 gives 0 for bytes past the end.
    static void append_u16(QByteArray& bytes, uint16_t value);
    static void append_u32(QByteArray& bytes, uint32_t value);
    static uint32_t read_u32(const QByteArray& bytes, qsizetype position);

    // "cmd sub [length] payload" in hexadecimal, for logs and test messages.
    QByteArray describe() const;

    bool operator==(const EmuFrame& other) const
    {
        return cmd == other.cmd && sub == other.sub && payload == other.payload;
    }
    bool operator!=(const EmuFrame& other) const { return !(*this == other); }
};
