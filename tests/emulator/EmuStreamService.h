#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

#include "EmuPacedStream.h"

// The sensor-data stream: one sample block per message ('S',0xE2), sent by the board on its
// own at a chosen rate once started. Each payload is the 11-byte header (u16 rate code, u64
// time in units of 10 us, status byte) and the block of the sensor type's layout, encoded
// here from the wire layouts, field by field. The samples are a known ramp: block i carries
// ramp_code(i, c) in channel c, and its time is block_ticks(stream, i).
//
// A channel's code is the number the field holds before the fixed steps of its layout: a
// 12-bit field sent left-aligned in 16 bits (types 9, 10) carries code x 16, a 20-bit field in
// 24 bits (type 7) code x 16, the words of type 11 code x 4, the type 12 temperature code x 64.
// Fixed offsets of a layout (the temperatures of types 7 and 11, the ADC of type 11) are not
// applied here: they are the decoder's.
class EmuStreamService : public EmuPacedStream
{
public:
    struct Stream
    {
        int type = 2;              // sensor type code: the block layout
        double rate_hz = 800;      // blocks per second of board time and of sending
        int count = 0;             // blocks to send; 0 sends until stop()
        uint64_t start_ticks = 0;  // board time of block 0, in units of 10 us
        int first_index = 0;       // ramp index of block 0
        uint16_t rate_code = 0;
        uint8_t status = 0;        // status byte of every block (interrupt lines, pins)
    };

    explicit EmuStreamService(EmuBoard& board);

    // Starts sending (a stream already running is replaced). False, and nothing sent, when
    // the type has no layout here or the rate is not positive. samples_sent() counts blocks.
    bool start(const Stream& stream);

    // Channels of a type's block, in block order; 0 when the type has no layout here
    // (multi-sample layouts, and type 20, whose layout follows the model).
    static int channel_count(int type);
    // The code channel `channel` of block `index` carries: a ramp per channel, kept within
    // the field's range.
    static int32_t ramp_code(int type, int index, int channel);
    static uint64_t block_ticks(const Stream& stream, int index);
    // A payload from explicit codes (one per channel, each within its field's range); empty
    // when the type has no layout or the count of codes is wrong.
    static QByteArray block_payload(int type, uint16_t rate_code, uint64_t ticks, uint8_t status,
                                    const QList<int32_t>& codes);
    // Block `index` of a stream, as sent.
    static QByteArray ramp_payload(const Stream& stream, int index);

protected:
    void send_sample(int index, uint64_t ticks) override;

private:
    static Pace pace_of(const Stream& stream);

    Stream current;
};
