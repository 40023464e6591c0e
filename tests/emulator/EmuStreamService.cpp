#include "EmuStreamService.h"

#include <algorithm>
#include <mutex>

#include "EmuBoard.h"

namespace {

// How one field of a block is put on the wire.
enum class Coding {
    i16_le,  // two's complement, low byte first
    i16_be,  // two's complement, high byte first
    i24_le,  // 24-bit two's complement, low byte first
    u16_le,
    adc24,   // ADC word: unsigned 24-bit code, low byte first, then a spare byte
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
};

const Field plain{Coding::i16_le, 1};
const Field adc{Coding::adc24, 1};
constexpr int64_t adc_midpoint = int64_t(1) << 22;

// The block layouts, after the 11-byte header. The IMU layouts (21 to 23) are those of 16-bit
// words. The type 16 temperature is a 12-bit value in the upper bits of its word.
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

const Layout* layout_of(int type)
{
    for (const Layout& layout : layouts())
        if (layout.type == type)
            return &layout;
    return nullptr;
}

// Codes a field can carry.
void code_range(const Field& field, int64_t& low, int64_t& high)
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

int32_t EmuStreamService::ramp_code(int type, int index, int channel)
{
    const Layout* layout = layout_of(type);
    if (!layout || channel < 0 || channel >= layout->fields.size())
        return 0;
    int64_t low = 0, high = 0;
    code_range(layout->fields[channel], low, high);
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
                                           const QList<int32_t>& codes)
{
    const Layout* layout = layout_of(type);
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
    QList<int32_t> codes;
    const int channels = channel_count(stream.type);
    const int samples = block_samples(stream);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            codes << ramp_code(stream.type, sample_index(stream, index, i), c);
    return block_payload(stream.type, stream.rate_code, block_ticks(stream, index), stream.status, codes);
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
    board.send('S', 0xE2, ramp_payload(now, index));
}
