#pragma once

// Little-endian fields of the board's payloads, shared by the board object's sources.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LittleEndian.h"

namespace txb_bytes {

using Payload = std::vector<uint8_t>;

inline void append_u16(QByteArray& bytes, uint16_t value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

inline void append_u32(QByteArray& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((value >> shift) & 0xFF));
}

// Little-endian u32 at position; the caller has checked the bounds.
inline uint32_t read_u32(const Payload& payload, std::size_t position)
{
    return little_endian::u32(payload.data() + position);
}

// Bytes from position to the end, one character per byte.
inline QString latin1_text(const Payload& payload, std::size_t position)
{
    if (position >= payload.size())
        return QString();
    return QString::fromLatin1(reinterpret_cast<const char*>(payload.data() + position),
                               qsizetype(payload.size() - position));
}

}  // namespace txb_bytes
