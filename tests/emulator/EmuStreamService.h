#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>

#include "EmuPacedStream.h"

// The sensor-data stream: one sample block per message ('S',0xE2), sent by the board on its
// own at a chosen rate once started. Each payload is the 11-byte header (u16 rate code, u64
// time in units of 10 us, status byte) and the block of the sensor type's layout, encoded
// here from the wire layouts, field by field. The samples are a known ramp: sample k carries
// ramp_code(k, c) in channel c; block i holds samples sample_index(stream, i, 0) onwards and
// its time is block_ticks(stream, i).
//
// Blocks of many samples: 60 per block for type 15, up to 60 for type 16 (sample after
// sample, all channels of one sample together), 64 for the ADC types 27 to 33 (channel after
// channel, each sample a 4-byte word: an unsigned 24-bit code, low byte first, and a spare
// byte). The ADC codes ramp around the midpoint 2^22.
//
// IMU blocks (types 20 to 23) carry 16-bit words or 32-bit words: two's complement, low byte
// first, or for type 22 its upper int16 then its lower half. The word size follows the
// sensor's burst-control register unless the stream fixes it.
//
// The status byte carries the board's pins: start() sets them from the stream, and the host
// sets them with 'S','P'; every later block carries them. The host sets the ADC rate code
// with 'S','S', which every later block's header carries. The pace of sending stays as started.
// The sensor socket's reports that a loose contact sends go out before each block
// (EmuSensorService::set_flapping()).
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
        int samples = 0;           // type 16 only: samples per block, 1 to 60; 0 takes 60
        // IMUs (types 20 to 23): 16- or 32-bit words; 0 sends the word size the sensor's
        // burst-control register holds when each block goes out (16 without a register file).
        int data_bits = 0;
        // The codes of sample `sample` in block order, for a word size; unset: the ramp.
        std::function<QList<int32_t>(int sample, int data_bits)> codes{};
    };

    explicit EmuStreamService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    // Starts sending (a stream already running is replaced). False, and nothing sent, when
    // the type has no layout here or the rate is not positive. samples_sent() counts blocks.
    bool start(const Stream& stream);

    // Pins and ADC rate code of the blocks sent from now on.
    uint8_t pins() const;
    uint16_t rate_code() const;
    // The ADC rate code as the board starts with it, before the host sets one.
    void set_rate_code(uint16_t code);
    // Called in the board's thread, with its mutex held, with the payload of every block as it
    // goes out: what the sensor was at then is what the block was taken at.
    void set_block_observer(std::function<void(const QByteArray& payload)> observer);

    // Channels of one sample of a type's block, in block order; 0 when the type has no
    // layout here.
    static int channel_count(int type);
    // The codes channel `channel` of a type's layout can carry for a word size; false when the
    // type has no such channel.
    static bool code_range(int type, int channel, int data_bits, int64_t& low, int64_t& high);
    // Samples per block of a stream: 1, 60 or 64, the stream's own count for type 16.
    static int block_samples(const Stream& stream);
    // The ramp index of sample `sample` of block `block`.
    static int sample_index(const Stream& stream, int block, int sample);
    // The code channel `channel` of sample `index` carries: a ramp per channel, kept within
    // the field's range.
    static int32_t ramp_code(int type, int index, int channel, int data_bits = 16);
    static uint64_t block_ticks(const Stream& stream, int index);
    // A payload from explicit codes, sample after sample, one per channel (each within its
    // field's range); empty when the type has no layout or the count of codes does not fill
    // whole samples of the layout's block (1 to 60 samples for type 16).
    static QByteArray block_payload(int type, uint16_t rate_code, uint64_t ticks, uint8_t status,
                                    const QList<int32_t>& codes, int data_bits = 16);
    // Block `index` of a stream, as sent when its word size is the stream's (16 for 0).
    static QByteArray ramp_payload(const Stream& stream, int index);

protected:
    void send_sample(int index, uint64_t ticks) override;

private:
    static Pace pace_of(const Stream& stream);

    Stream current;
    std::function<void(const QByteArray&)> block_observer;
    uint8_t pin_states = 0;
    uint16_t adc_rate_code = 0;
};
