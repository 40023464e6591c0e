/*
 * Builds wire frames byte by byte and supplies the checksum and little-endian helpers that payload
 * code and the parser share. Multi-byte values are shifted in and out one byte at a time, so the
 * host machine's byte order has no effect.
 */
#include "EmuFrame.h"

QByteArray EmuFrame::encode(uint8_t cmd, uint8_t sub, const QByteArray& payload)
{
    if (payload.size() > max_payload)
        return QByteArray();
    const auto length = static_cast<uint16_t>(payload.size());
    // The 8 extra bytes are sync pair, cmd, sub, length and checksum, two for each pair.
    QByteArray frame(8 + payload.size(), Qt::Uninitialized);
    char* out = frame.data();
    out[0] = char(0xAA);
    out[1] = char(0xBB);
    out[2] = char(cmd);
    out[3] = char(sub);
    out[4] = char(length & 0xFF);
    out[5] = char(length >> 8);
    std::copy(payload.cbegin(), payload.cend(), out + 6);
    // Starts past the sync pair; the 4 covers cmd, sub and length. For 97 01 with payload 02 the
    // sum is 97+01+01+00+02 = 9B, sent as 9B 00.
    const uint16_t checksum = sum(out + 2, 4 + payload.size());
    out[6 + payload.size()] = char(checksum & 0xFF);
    out[7 + payload.size()] = char(checksum >> 8);
    return frame;
}

uint16_t EmuFrame::sum(const char* data, qsizetype size)
{
    uint32_t total = 0;
    for (qsizetype i = 0; i < size; ++i)
        total += static_cast<uint8_t>(data[i]);
    return static_cast<uint16_t>(total & 0xFFFF);
}

void EmuFrame::append_u16(QByteArray& bytes, uint16_t value)
{
    bytes += char(value & 0xFF);
    bytes += char(value >> 8);
}

void EmuFrame::append_u32(QByteArray& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char((value >> shift) & 0xFF);
}

uint32_t EmuFrame::read_u32(const QByteArray& bytes, qsizetype position)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        const qsizetype at = position + i;
        // Goes from the highest byte down, so bytes 34 12 at position 0 read as 0x00001234.
        value = value << 8 | (at < bytes.size() ? uint8_t(bytes[at]) : 0u);
    }
    return value;
}

void EmuFrame::corrupt_checksum(QByteArray& frame)
{
    // XOR with a nonzero constant is certain to change the byte; a second call restores it.
    if (frame.size() >= 2)
        frame[frame.size() - 2] = char(frame[frame.size() - 2] ^ 0x5A);
}

QByteArray EmuFrame::describe() const
{
    QByteArray text = QByteArray::number(cmd, 16).rightJustified(2, '0') + ' '
                      + QByteArray::number(sub, 16).rightJustified(2, '0') + " ["
                      + QByteArray::number(payload.size()) + "]";
    if (!payload.isEmpty())
        text += ' ' + payload.toHex(' ');
    return text.toUpper();
}
