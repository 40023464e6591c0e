/*
 * Turns a description of a recording into the byte stream of a file. The recording is first
 * reduced to three stream descriptions, each with a rate, a count and a start time;
 * for_each_message() merges them and passes each message to a sink, and bytes() supplies a sink
 * that frames and appends them. All functions are static and keep nothing between calls, so equal
 * recordings go through the same steps.
 */
#include "EmuRecordFile.h"

#include <QFile>

#include <cmath>
#include <limits>

#include "EmuFrame.h"
#include "EmuInterruptStreamService.h"
#include "EmuMagnetStreamService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"

namespace {

struct FamilyType
{
    const char* name;
    int type;
};

// The family names the board reports, with the type code that sets the block layout.
constexpr FamilyType family_types[] = {
    {"TVA6xx(D)", 2}, {"TVA720", 6},  {"TVA64x(D)", 3}, {"TVA647", 4},    {"TVA69x", 5},
    {"TVA73x(D)", 7}, {"TVA76x", 8},  {"TVA78x", 9},    {"TVR410", 10},   {"TVA770", 11},
    {"TVA3xx", 24},   {"TVA655", 15}, {"TVA80x", 16},   {"TVGxxx", 12},   {"TVGx5x", 13},
    {"TVI73x", 20},   {"TVI81x", 21}, {"TVI94x", 23},   {"TVI460", 22},   {"TVG37x", 27},
    {"TVA21x", 28},   {"TVI208", 29}, {"TVA6xx(A)", 31}, {"TVA652", 32},  {"TVA73x(A)", 30},
    {"TVA746", 33},
};

int count_of(double duration_s, double rate_hz)
{
    // The negated tests also catch NaN, which gives an empty stream.
    if (!(rate_hz > 0) || !(duration_s > 0))
        return 0;
    // The small addition keeps a product that lands just under a whole number from losing a
    // sample: 0.29 s at 100 Hz computes as 28.999999999999996 and must give 29.
    const double count = std::floor(duration_s * rate_hz + 1e-9);
    // Converting a double beyond the int range is undefined behaviour, so large counts are capped
    // first.
    return count < double(std::numeric_limits<int>::max()) ? int(count) : std::numeric_limits<int>::max();
}

EmuPacedStream::Pace pace(double duration_s, double rate_hz, uint64_t start_ticks)
{
    EmuPacedStream::Pace result;
    result.rate_hz = rate_hz;
    // A count of 0 means no samples to the merge below, whereas EmuPacedStream::tick() takes 0 as
    // sending without end.
    result.count = count_of(duration_s, rate_hz);
    result.start_ticks = start_ticks;
    return result;
}

}  // namespace

int EmuRecordFile::type_of(const QString& family, const QString& model)
{
    for (const FamilyType& entry : family_types) {
        if (family != QLatin1String(entry.name))
            continue;
        // Both names of this family build the same class; the one model apart has its own type.
        if (entry.type == 3 || entry.type == 4)
            return model == QLatin1String("TVA647") ? 4 : 3;
        return entry.type;
    }
    return 0;
}

int EmuRecordFile::block_type(const Recording& recording)
{
    // An explicit type wins over the family, so a recording can combine any family name with
    // another block layout.
    if (recording.type != 0)
        return recording.type;
    // value(0) yields an empty string for an empty model list, so type_of() then goes by the
    // family alone.
    return type_of(recording.family, recording.models.value(0));
}

EmuStreamService::Stream EmuRecordFile::block_stream(const Recording& recording)
{
    EmuStreamService::Stream stream;
    stream.type = block_type(recording);
    stream.rate_hz = recording.rate_hz;
    stream.count = count_of(recording.duration_s, recording.rate_hz);
    stream.start_ticks = recording.start_ticks;
    stream.rate_code = recording.rate_code;
    stream.status = recording.block_status;
    stream.samples = recording.block_samples;
    return stream;
}

EmuPacedStream::Pace EmuRecordFile::interrupt_pace(const Recording& recording)
{
    return pace(recording.duration_s, recording.interrupt_rate_hz, recording.start_ticks);
}

EmuPacedStream::Pace EmuRecordFile::magnet_pace(const Recording& recording)
{
    return pace(recording.duration_s, recording.magnet_rate_hz, recording.start_ticks);
}

bool EmuRecordFile::for_each_message(const Recording& recording, const MessageSink& sink)
{
    const EmuStreamService::Stream blocks = block_stream(recording);
    // Checked before the sink is first called, so a refusal leaves no partial output. A recording
    // without blocks passes even if its family has no known type.
    if (blocks.count > 0 && EmuStreamService::channel_count(blocks.type) == 0)
        return false;
    const EmuPacedStream::Pace interrupts = interrupt_pace(recording);
    const EmuPacedStream::Pace magnets = magnet_pace(recording);

    if (recording.sensor_report) {
        const QByteArray report = EmuSensorService::report_payload(
            recording.sensor_status, {{recording.family, recording.models}});
        if (report.isEmpty())
            return false;
        sink('S', 0xDE, report);
    }

    int block = 0, interrupt = 0, magnet = 0;
    // Stands for the time of a finished stream: being the largest value, it loses every comparison
    // with a stream that still has samples, and the merge ends when all three show it.
    constexpr uint64_t none = std::numeric_limits<uint64_t>::max();
    for (;;) {
        const uint64_t block_time = block < blocks.count ? EmuStreamService::block_ticks(blocks, block) : none;
        const uint64_t interrupt_time =
            interrupt < interrupts.count ? EmuPacedStream::sample_ticks(interrupts, interrupt) : none;
        const uint64_t magnet_time = magnet < magnets.count ? EmuPacedStream::sample_ticks(magnets, magnet) : none;
        if (block_time == none && interrupt_time == none && magnet_time == none)
            return true;
        // Only the next sample of each stream is compared, which suffices because times within a
        // stream do not run backwards. The <= tests settle ties: with interrupts at 200 Hz and
        // magnetometer samples at 100 Hz, interrupt sample 2 and magnetometer sample 1 both fall
        // 1000 ticks after the start, and the interrupt sample goes first.
        if (block_time <= interrupt_time && block_time <= magnet_time) {
            sink('S', 0xE2, EmuStreamService::ramp_payload(blocks, block));
            ++block;
        } else if (interrupt_time <= magnet_time) {
            sink('S', 0xCC,
                 EmuInterruptStreamService::payload(interrupt_time, EmuInterruptStreamService::levels(interrupt)));
            ++interrupt;
        } else {
            sink('m', 0x10, EmuMagnetStreamService::payload(magnet_time, EmuMagnetStreamService::sample(magnet)));
            ++magnet;
        }
    }
}

QByteArray EmuRecordFile::bytes(const Recording& recording)
{
    QByteArray file;
    const bool complete = for_each_message(recording, [&file](uint8_t cmd, uint8_t sub, const QByteArray& payload) {
        file += EmuFrame::encode(cmd, sub, payload);
    });
    return complete ? file : QByteArray();
}

QByteArray EmuRecordFile::bytes(const QList<Recording>& parts, bool detached)
{
    QByteArray file;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray part = bytes(parts[i]);
        // One part without bytes empties the whole result, whether it was refused or simply holds
        // neither report nor samples.
        if (part.isEmpty())
            return QByteArray();
        // The report names the sensor of the part before, the one being removed, so the first part
        // has none.
        if (detached && i > 0)
            file += EmuFrame::encode('S', 0xDE,
                                     EmuSensorService::report_payload(4, {{parts[i - 1].family, parts[i - 1].models}}));
        file += part;
    }
    return file;
}

bool EmuRecordFile::write(const QString& path, const Recording& recording)
{
    const QByteArray content = bytes(recording);
    QFile file(path);
    // flush() counts towards the result because QFile buffers writes, and an error such as a full
    // disk may only show there.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size() &&
           file.flush();
}
