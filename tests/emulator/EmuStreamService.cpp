#include "EmuStreamService.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

#include "EmuBoard.h"
#include "EmuRegisterFileService.h"
#include "EmuSensorService.h"

namespace {

// How one field of a block is put on the wire.
enum class Coding {
    i16_le,  // two's complement, low byte first
    i16_be,  // two's complement, high byte first
    i24_le,  // 24-bit two's complement, low byte first
    u16_le,
    adc24,   // ADC word: unsigned 24-bit code, low byte first, then a spare byte
    i32_le,      // 32-bit two's complement, low byte first
    i32_halves,  // 32-bit two's complement as its upper int16 LE, then its lower half LE
};

struct Field
{
    Coding coding;
    int factor;  // wire value = code x factor
};

struct Layout
{
    int type;
    QList<Field> fields;  // of one sample
    int samples = 1;      // per block; the most a type 16 block holds
    bool channel_major = false;
    int word_bits = 16;   // the IMUs' word size
};

const Field plain{Coding::i16_le, 1};
const Field word{Coding::i32_le, 1};
const Field halves{Coding::i32_halves, 1};
const Field unsigned16{Coding::u16_le, 1};
const Field adc{Coding::adc24, 1};
constexpr int64_t adc_midpoint = int64_t(1) << 22;

// The block layouts, after the 11-byte header. The IMUs (20 to 23) have one layout of 16-bit
// and one of 32-bit words (type 20: the same bytes for every model, which the model code
// tells how to read). The type 16 temperature is a 12-bit value in the upper bits of its word.
const QList<Layout>& layouts()
{
    static const QList<Layout> table = {
        {2, {plain, plain, plain}},
        {3, {plain, plain, plain}},
        {4, {plain, plain, plain}},
        {5, {plain, plain, plain}},
        {6, {plain, plain, plain}},
        {7, {{Coding::i24_le, 16}, {Coding::i24_le, 16}, {Coding::i24_le, 16}, plain}},
        {8, {plain, plain, plain, plain}},
        {9, {{Coding::i16_be, 16}, {Coding::i16_be, 16}, {Coding::i16_be, 16}}},
        {10, {{Coding::i16_be, 16}, {Coding::i16_be, 16}, {Coding::i16_be, 16}}},
        {11, {{Coding::i16_le, 4}, {Coding::i16_le, 4}, {Coding::i16_le, 4}, {Coding::i16_le, 4}, {Coding::i16_le, 4}}},
        {12, {plain, {Coding::i16_le, 64}}},
        {13, {plain, plain, plain}},
        {21, {plain, plain, plain, plain, plain, plain, plain}},
        {22, {plain, plain, plain, plain, plain, plain, plain}},
        {23, {plain, plain, plain, plain, plain, plain, plain}},
        {24, {plain, plain, plain, {Coding::u16_le, 1}}},
        {20, {plain, plain, plain, plain, plain, plain, unsigned16}},
        {20, {word, word, word, word, word, word, unsigned16}, 1, false, 32},
        {21, {word, word, word, word, word, word, plain}, 1, false, 32},
        {22, {halves, halves, halves, halves, halves, halves, plain}, 1, false, 32},
        {23, {word, word, word, word, word, word, plain}, 1, false, 32},
        {15, {plain, plain, plain}, 60},
        {16, {plain, plain, plain, {Coding::i16_le, 16}}, 60},
        {27, {adc, adc}, 64, true},
        {28, {adc}, 64, true},
        {29, {adc}, 64, true},
        {30, {adc, adc, adc, adc}, 64, true},
        {31, {adc, adc, adc}, 64, true},
        {32, {adc, adc, adc}, 64, true},
        {33, {adc, adc, adc, adc}, 64, true},
    };
    return table;
}

// The layout of a type for a word size; types with one layout ignore the size.
const Layout* layout_of(int type, int word_bits = 16)
{
    const Layout* found = nullptr;
    for (const Layout& layout : layouts()) {
        if (layout.type != type)
            continue;
        if (layout.word_bits == word_bits)
            return &layout;
        if (!found)
            found = &layout;
    }
    return found;
}

// Where an IMU keeps its burst word size: the register and the bit set for 32-bit words.
bool burst_register(int type, uint16_t& address, int& bit)
{
    if (type == 22) {
        address = 0x34;
        bit = 15;
        return true;
    }
    if (type >= 20 && type <= 23) {
        address = 0x60;
        bit = 9;
        return true;
    }
    return false;
}

// Codes a field can carry.
void field_range(const Field& field, int64_t& low, int64_t& high)
{
    switch (field.coding) {
    case Coding::i24_le:
        low = -(int64_t(1) << 23);
        high = (int64_t(1) << 23) - 1;
        break;
    case Coding::u16_le:
        low = 0;
        high = 0xFFFF;
        break;
    case Coding::adc24:
        low = 0;
        high = (int64_t(1) << 24) - 1;
        break;
    case Coding::i32_le:
    case Coding::i32_halves:
        low = std::numeric_limits<int32_t>::min();
        high = std::numeric_limits<int32_t>::max();
        break;
    default:
        low = -32768;
        high = 32767;
        break;
    }
    low /= field.factor;
    high /= field.factor;
}

void append_field(QByteArray& bytes, const Field& field, int32_t code)
{
    const uint32_t wire = uint32_t(int64_t(code) * field.factor);
    switch (field.coding) {
    case Coding::i16_le:
    case Coding::u16_le:
        bytes += char(wire & 0xFF);
        bytes += char((wire >> 8) & 0xFF);
        break;
    case Coding::i16_be:
        bytes += char((wire >> 8) & 0xFF);
        bytes += char(wire & 0xFF);
        break;
    case Coding::i24_le:
        bytes += char(wire & 0xFF);
        bytes += char((wire >> 8) & 0xFF);
        bytes += char((wire >> 16) & 0xFF);
        break;
    case Coding::adc24:
        bytes += char(wire & 0xFF);
        bytes += char((wire >> 8) & 0xFF);
        bytes += char((wire >> 16) & 0xFF);
        // The spare byte carries something, which a decoder must not take for data.
        bytes += char(0x5A ^ (wire & 0xFF));
        break;
    case Coding::i32_le:
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((wire >> shift) & 0xFF);
        break;
    case Coding::i32_halves:
        bytes += char((wire >> 16) & 0xFF);
        bytes += char((wire >> 24) & 0xFF);
        bytes += char(wire & 0xFF);
        bytes += char((wire >> 8) & 0xFF);
        break;
    }
}

}  // namespace

EmuStreamService::EmuStreamService(EmuBoard& owner)
    : EmuPacedStream(owner)
{
}

EmuPacedStream::Pace EmuStreamService::pace_of(const Stream& stream)
{
    Pace pace;
    pace.rate_hz = stream.rate_hz;
    pace.count = stream.count;
    pace.start_ticks = stream.start_ticks;
    return pace;
}

int EmuStreamService::channel_count(int type)
{
    const Layout* layout = layout_of(type);
    return layout ? int(layout->fields.size()) : 0;
}

bool EmuStreamService::code_range(int type, int channel, int data_bits, int64_t& low, int64_t& high)
{
    const Layout* layout = layout_of(type, data_bits);
    if (!layout || channel < 0 || channel >= layout->fields.size())
        return false;
    field_range(layout->fields[channel], low, high);
    return true;
}

int EmuStreamService::block_samples(const Stream& stream)
{
    const Layout* layout = layout_of(stream.type);
    if (!layout)
        return 0;
    if (stream.type == 16 && stream.samples > 0)
        return std::min(stream.samples, layout->samples);
    return layout->samples;
}

int EmuStreamService::sample_index(const Stream& stream, int block, int sample)
{
    return (stream.first_index + block) * block_samples(stream) + sample;
}

int32_t EmuStreamService::ramp_code(int type, int index, int channel, int data_bits)
{
    const Layout* layout = layout_of(type, data_bits);
    if (!layout || channel < 0 || channel >= layout->fields.size())
        return 0;
    int64_t low = 0, high = 0;
    field_range(layout->fields[channel], low, high);
    // Channels start apart, on both sides of zero (of the midpoint for ADC codes), and rise by
    // 37 codes per sample.
    const int64_t center = layout->fields[channel].coding == Coding::adc24 ? adc_midpoint : 0;
    const int64_t start = center + (channel % 2 == 0 ? 1 : -1) * 250 * (channel + 1);
    const int64_t span = high - low + 1;
    const int64_t offset = ((start + int64_t(index) * 37 - low) % span + span) % span;
    return int32_t(low + offset);
}

uint64_t EmuStreamService::block_ticks(const Stream& stream, int index)
{
    return sample_ticks(pace_of(stream), index);
}

QByteArray EmuStreamService::block_payload(int type, uint16_t rate_code, uint64_t ticks, uint8_t status,
                                           const QList<int32_t>& codes, int data_bits)
{
    const Layout* layout = layout_of(type, data_bits);
    if (!layout)
        return QByteArray();
    const qsizetype channels = layout->fields.size();
    const qsizetype samples = codes.size() / channels;
    const bool whole = codes.size() % channels == 0 &&
                       (type == 16 ? samples >= 1 && samples <= layout->samples : samples == layout->samples);
    if (!whole)
        return QByteArray();
    QByteArray payload;
    EmuFrame::append_u16(payload, rate_code);
    for (int i = 0; i < 8; ++i)
        payload += char((ticks >> (8 * i)) & 0xFF);
    payload += char(status);
    const auto put = [&](qsizetype sample, qsizetype c) {
        append_field(payload, layout->fields[c], codes[sample * channels + c]);
    };
    if (layout->channel_major) {
        for (qsizetype c = 0; c < channels; ++c)
            for (qsizetype i = 0; i < samples; ++i)
                put(i, c);
    } else {
        for (qsizetype i = 0; i < samples; ++i)
            for (qsizetype c = 0; c < channels; ++c)
                put(i, c);
    }
    return payload;
}

QByteArray EmuStreamService::ramp_payload(const Stream& stream, int index)
{
    const int bits = stream.data_bits == 32 ? 32 : 16;
    QList<int32_t> codes;
    const int channels = channel_count(stream.type);
    const int samples = block_samples(stream);
    for (int i = 0; i < samples; ++i) {
        const int sample = sample_index(stream, index, i);
        if (stream.codes) {
            codes << stream.codes(sample, bits);
            continue;
        }
        for (int c = 0; c < channels; ++c)
            codes << ramp_code(stream.type, sample, c, bits);
    }
    return block_payload(stream.type, stream.rate_code, block_ticks(stream, index), stream.status, codes, bits);
}

QList<EmuService::Request> EmuStreamService::requests() const
{
    return {{'S', 'P'}, {'S', 'S'}};
}

void EmuStreamService::handle(const EmuFrame& request)
{
    if (request.payload.isEmpty())
        return;
    const auto value = uint8_t(request.payload[0]);
    if (request.sub == 'P')
        pin_states = value;
    else
        adc_rate_code = value;
}

uint8_t EmuStreamService::pins() const
{
    std::lock_guard lock(board.mutex());
    return pin_states;
}

uint16_t EmuStreamService::rate_code() const
{
    std::lock_guard lock(board.mutex());
    return adc_rate_code;
}

void EmuStreamService::set_rate_code(uint16_t code)
{
    std::lock_guard lock(board.mutex());
    adc_rate_code = code;
}

bool EmuStreamService::start(const Stream& stream)
{
    if (channel_count(stream.type) == 0 || stream.count < 0)
        return false;
    std::lock_guard lock(board.mutex());
    current = stream;
    pin_states = stream.status;
    adc_rate_code = stream.rate_code;
    return EmuPacedStream::start(pace_of(stream));
}

void EmuStreamService::send_sample(int index, uint64_t)
{
    Stream now = current;
    now.status = pin_states;
    now.rate_code = adc_rate_code;
    // An IMU sends the burst word size its registers hold at this moment.
    uint16_t address = 0;
    int bit = 0;
    if (now.data_bits == 0 && burst_register(now.type, address, bit)) {
        const std::optional<uint16_t> value = board.register_file().value(address);
        now.data_bits = value && (*value >> bit) & 1 ? 32 : 16;
    }
    board.sensor().before_block();
    const QByteArray payload = ramp_payload(now, index);
    if (block_observer)
        block_observer(payload);
    board.send('S', 0xE2, payload);
}

void EmuStreamService::set_block_observer(std::function<void(const QByteArray&)> observer)
{
    std::lock_guard lock(board.mutex());
    block_observer = std::move(observer);
}
