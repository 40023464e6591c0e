/*
 * Assembles a frame in sending order: two sync bytes, command, subcommand, payload length, payload
 * and checksum, with both 16-bit fields low byte first. A payload of 300 bytes has the length
 * bytes 2C 01.
 */
#include "Frame.h"

bool Frame::build(uint8_t cmd, uint8_t sub, const QByteArray& payload, QByteArray& frame, QString* error)
{
    frame.clear();
    if (payload.size() > max_payload) {
        if (error)
            *error = QStringLiteral("Cannot send %1 bytes in one frame: the limit is %2 bytes.")
                         .arg(payload.size())
                         .arg(max_payload);
        return false;
    }
    const auto length = static_cast<uint16_t>(payload.size());
    frame.reserve(payload.size() + overhead);
    frame.append(char(0xAA));
    frame.append(char(0xBB));
    frame.append(char(cmd));
    frame.append(char(sub));
    frame.append(char(length & 0xFF));
    frame.append(char(length >> 8));
    frame.append(payload);

    // Starts at index 2 to leave out the sync bytes; the length bytes are included. Only the low
    // 16 bits are sent.
    uint32_t sum = 0;
    for (qsizetype i = 2; i < frame.size(); ++i)
        sum += static_cast<uint8_t>(frame[i]);
    frame.append(char(sum & 0xFF));
    frame.append(char((sum >> 8) & 0xFF));
    if (error)
        error->clear();
    return true;
}
