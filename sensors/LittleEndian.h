#pragma once

// Numbers of the board's messages and record files, which travel low byte first. Each reads
// at `bytes`; the caller has checked that the bytes are there.

#include <cstdint>

namespace little_endian {

inline uint16_t u16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t u24(const uint8_t* bytes)
{
    return uint32_t(u16(bytes)) | uint32_t(bytes[2]) << 16;
}

inline uint32_t u32(const uint8_t* bytes)
{
    return uint32_t(u16(bytes)) | uint32_t(u16(bytes + 2)) << 16;
}

}  // namespace little_endian
