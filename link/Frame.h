#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Builds one frame as the board expects it. The length field has 16 bits, so a longer
// payload is refused instead of being sent with a wrapped length.
struct Frame
{
    static constexpr int max_payload = 65535;
    static constexpr int overhead = 8;  // sync bytes, cmd, sub, length, checksum

    // On success `frame` holds the whole frame; otherwise it is emptied and `error` says why.
    static bool build(uint8_t cmd, uint8_t sub, const QByteArray& payload, QByteArray& frame,
                      QString* error = nullptr);
};
