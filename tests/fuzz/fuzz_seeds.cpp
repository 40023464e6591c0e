// Writes the seed corpora of the fuzz targets from the emulated board's own encoders: its
// replies, sensor reports, register messages, sample blocks of every layout it has, interrupt
// and magnetometer samples, and record files. Each target gets DIR/seeds/<target>/ and an empty
// DIR/work/<target>/ for what a run finds on top of them.
//
//     fuzz_seeds DIR

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>

#include "EmuFrame.h"
#include "EmuInterruptStreamService.h"
#include "EmuMagnetStreamService.h"
#include "EmuRecordFile.h"
#include "EmuRegisterFileService.h"
#include "EmuRegisterService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "FuzzFamilies.h"

namespace {

// A message before framing. framed() wraps it for the parser corpus; the board message corpus
// writes command, sub-command and payload bare behind a case byte.
struct Message
{
    uint8_t cmd;
    uint8_t sub;
    QByteArray payload;
};

// Returns the encoded number as its own array, so that payloads can be put together with + inside
// the initializer lists.
QByteArray u32(uint32_t value)
{
    QByteArray bytes;
    EmuFrame::append_u32(bytes, value);
    return bytes;
}

// One message of every kind the board sends that needs no sensor, with plausible payloads.
QList<Message> board_replies()
{
    // A pattern instead of zeros: byte i is the low byte of i * 7, so byte 37 is 259 - 256 = 3. As
    // 7 is odd, 256 bytes in a row hold each byte value once.
    QByteArray flash_block(1024, '\0');
    for (int i = 0; i < flash_block.size(); ++i)
        flash_block[i] = char(i * 7);
    // The order matters: main() takes the interrupt sample as entry 3 and the magnetometer sample
    // as entry 7. A row inserted before them shifts both without any compile error, so add new
    // rows further down or adjust those indexes.
    return {
        {'M', 'B', "TXB 5.0"},
        {'M', 'b', QByteArray::fromHex("0150")},
        {'S', 'U', QByteArray::fromHex("0a")},
        {'S', 0xCC, EmuInterruptStreamService::payload(1000000, 0x03)},
        {'b', 'f', "BLE 1.2"},
        {'b', 0xBB, QByteArray::fromHex("01")},
        {'c', 0xCA, QByteArray::fromHex("00") + u32(123456)},
        {'m', 0x10, EmuMagnetStreamService::payload(100000, {100, -200, 300, 40})},
        {'m', 'A', QByteArray::fromHex("010e000101")},
        {'m', 'D', QByteArray::fromHex("31")},
        {'m', 'P', QByteArray::fromHex("01")},
        {'m', 'R', QByteArray::fromHex("03")},
        {'m', 'S', QByteArray::fromHex("00")},
        {'m', 'T', QByteArray::fromHex("01")},
        {'m', 'Q', QByteArray()},
        {'s', 0xCD, QByteArray::fromHex("01") + u32(200)},
        {'s', 0xCD, QByteArray::fromHex("04") + "REC001.klr"},
        {'s', 0xCE, QByteArray::fromHex("00")},
        {'s', 0xCF, "REC001.klr\tREC002.klr\t\tlast"},
        {'s', 0xF6, QByteArray::fromHex("01")},
        {'s', 0xF7, u32(3) + "record file bytes"},
        {'s', 0xF8, QByteArray::fromHex("01") + u32(4096)},
        {'s', 0xF9, QByteArray::fromHex("01")},
        {'s', 0xFA, QByteArray::fromHex("01") + "REC003.klr"},
        {'s', 0xFB, QByteArray::fromHex("01")},
        {'s', 0xFC, QByteArray::fromHex("01") + u32(10) + u32(20) + u32(30) + u32(40)},
        {'s', 0xFD, QByteArray::fromHex("01")},
        {'s', 0xFE, QByteArray::fromHex("00")},
        {'s', 0xFF, QByteArray::fromHex("01") + u32(8192)},
        {0x97, 0x00, QByteArray()},
        {0x97, 0x00, "calibration settings file"},
        {0x97, 0x01, QByteArray::fromHex("01")},
        {0x97, 0x02, QByteArray()},
        {0xFF, 0x13, flash_block},
        {0xFF, 0x15, QByteArray::fromHex("4142434400000000")},
        {0xFF, 0x16, QByteArray()},
        {0xFF, 0x17, QByteArray()},
        {0xFF, 0x18, QByteArray::fromHex("03")},
    };
}

// The messages that belong to one family: its report, its register messages, its blocks.
QList<Message> family_messages(const FuzzFamilies::Family& family)
{
    const QString name = QString::fromLatin1(family.name);
    QList<Message> messages;
    messages.append({'S', 0xDE, EmuSensorService::report_payload(0, {{name, {QString::fromLatin1(family.model)}}})});
    messages.append({'S', 'A', QByteArray::fromHex("01")});
    const QList<EmuRegisterService::Register> table = EmuRegisterFileService::family_table(name);
    // Both widths are tried for each family, and a width that yields an empty payload adds no
    // message.
    for (int width : {8, 16}) {
        QList<uint16_t> values;
        // One value for each register of the table, in table order, whatever the register's own
        // width; values_payload() receives the two lists side by side.
        for (const EmuRegisterService::Register& reg : table)
            values.append(reg.default_value);
        const QByteArray payload = EmuRegisterFileService::values_payload(table, values, width);
        if (!payload.isEmpty())
            messages.append({'S', uint8_t(width == 16 ? 0xE4 : 0xE1), payload});
    }
    // The sub-command follows the width of the single register here, so a table with both widths
    // gives a mix of 0xE3 and 0xE0.
    for (const EmuRegisterService::Register& reg : table)
        messages.append({'S', uint8_t(reg.width == 16 ? 0xE3 : 0xE0), EmuRegisterService::structure_payload(reg)});
    EmuStreamService::Stream stream;
    stream.type = FuzzFamilies::type_of(family);
    stream.status = 0x03;
    // A family whose type has no channels sends no sample blocks, so it contributes just its
    // report and register messages.
    if (EmuStreamService::channel_count(stream.type) > 0)
        for (int block : {0, 7})
            messages.append({'S', 0xE2, EmuStreamService::ramp_payload(stream, block)});
    return messages;
}

// One target's corpus. Constructing it empties both of the target's folders, add() writes numbered
// seeds, and ok() tells at the end whether they were all written.
class Corpus
{
public:
    Corpus(const QString& root, const QString& target)
        : seeds(root + QStringLiteral("/seeds/") + target)
    {
        // Removed before it is made again; otherwise a shorter corpus would leave higher-numbered
        // seeds of an earlier run behind. If the folder cannot be made, opening the first seed in
        // add() fails and ok() reports it.
        QDir(seeds).removeRecursively();
        QDir().mkpath(seeds);
        const QString work = root + QStringLiteral("/work/") + target;
        // This also deletes what earlier fuzz runs found for the target, so inputs worth keeping
        // must be copied elsewhere before the seeds are written again.
        QDir(work).removeRecursively();
        QDir().mkpath(work);
    }

    void add(const QByteArray& bytes)
    {
        // Names run seed-0000, seed-0001 and so on. The counter moves on even when the write
        // fails, so a later seed does not reuse the name.
        QFile file(QStringLiteral("%1/seed-%2").arg(seeds).arg(count++, 4, 10, QLatin1Char('0')));
        // The flag is not reset, so one failed or short write spoils the whole corpus while the
        // remaining seeds are still written.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            failed = true;
    }

    // An empty corpus counts as a failure too, for example when the loop that fills it found no
    // family.
    bool ok() const { return !failed && count > 0; }

private:
    QString seeds;
    int count = 0;
    bool failed = false;
};

// Frames are joined back to back with nothing between them, as they would arrive on a byte stream.
QByteArray framed(const QList<Message>& messages)
{
    QByteArray bytes;
    for (const Message& m : messages)
        bytes += EmuFrame::encode(m.cmd, m.sub, m.payload);
    return bytes;
}

// Gives one short recording for each buildable family that has channels, then two that name no
// family and leave most settings at their defaults.
QList<EmuRecordFile::Recording> recordings()
{
    QList<EmuRecordFile::Recording> list;
    for (const FuzzFamilies::Family& family : FuzzFamilies::buildable()) {
        const int type = FuzzFamilies::type_of(family);
        if (EmuStreamService::channel_count(type) == 0)
            continue;
        EmuRecordFile::Recording r;
        r.family = QString::fromLatin1(family.name);
        r.models = {QString::fromLatin1(family.model)};
        r.duration_s = 0.05;
        // Types that pack several samples into a block get the lower rate. Over 0.05 s, 40 Hz
        // spans 2 periods and 400 Hz spans 20, which keeps the files small.
        r.rate_hz = EmuStreamService::block_samples({type}) > 1 ? 40 : 400;
        r.block_status = 0x01;
        r.interrupt_rate_hz = 200;
        r.magnet_rate_hz = 100;
        list.append(r);
    }
    // Covers a file without a sensor report that still has magnetometer samples.
    EmuRecordFile::Recording no_report;
    no_report.sensor_report = false;
    no_report.duration_s = 0.05;
    no_report.magnet_rate_hz = 100;
    list.append(no_report);
    // Only the rate is changed, to 0; the report setting stays at its default.
    EmuRecordFile::Recording report_only;
    report_only.rate_hz = 0;
    list.append(report_only);
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage, 1 a corpus that could not be written, 0 success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QList<Message> replies = board_replies();
    const QList<FuzzFamilies::Family>& families = FuzzFamilies::buildable();
    // Collects the result of each block below. A failed corpus does not stop the later ones; the
    // exit code is decided at the end.
    bool ok = true;

    {
        // The chunking byte first, then a stream of frames; one with noise and a spoilt frame.
        Corpus corpus(root, QStringLiteral("fuzz_parser"));
        // Byte 0 makes the target's first chunk 1 + 0 % 64 = 1 byte long; the following ones are
        // 11 and 81 bytes. Bit 6 is clear, so no payload bounds are set.
        corpus.add(QByteArray(1, char(0)) + framed(replies));
        QByteArray spoilt = EmuFrame::encode('M', 'b', QByteArray::fromHex("0150"));
        EmuFrame::corrupt_checksum(spoilt);
        // The noise and the spoilt frame come first and intact frames follow, so the seed also
        // exercises how the parser finds its way back to a good frame.
        const QByteArray damaged = QByteArray::fromHex("00aa11aaaabb") + spoilt + EmuFrame::encode('M', 'B') +
                                   EmuFrame::encode('S', 0xE2, QByteArray(300, '\xaa'));
        corpus.add(QByteArray(1, char(5)) + damaged);
        // 0x45 % 64 is 5 again, so the chunks are the same as in the seed before, and only bit 6
        // differs. The target then bounds 'S', 0xE2 to (0x53 ^ 0xE2) & 0x3F = 49 bytes, well below
        // the 300 sent here.
        corpus.add(QByteArray(1, char(0x40 | 5)) + damaged);  // with bounds
        for (const FuzzFamilies::Family& family : families)
            corpus.add(QByteArray(1, char(17)) + framed(family_messages(family)));
        ok = ok && corpus.ok();
    }
    {
        // Kind byte (bit 0: 16-bit, bit 1: structure), u16 length, payload; one family a seed.
        Corpus corpus(root, QStringLiteral("fuzz_registry"));
        for (const QString& name : EmuRegisterFileService::families()) {
            QByteArray bytes;
            const QList<EmuRegisterService::Register> table = EmuRegisterFileService::family_table(name);
            QList<uint16_t> values;
            // Flipping bits with a nonzero constant makes each value differ from its default: 0x00
            // becomes 0x5A. A mix-up of the two fields then shows in the stored value.
            for (const EmuRegisterService::Register& reg : table)
                values.append(uint16_t(reg.default_value ^ 0x5A));
            // Appends to the family's one byte string, in the layout the registry target reads:
            // kind, little-endian length, payload.
            auto add = [&bytes](uint8_t kind, const QByteArray& payload) {
                bytes += char(kind);
                EmuFrame::append_u16(bytes, uint16_t(payload.size()));
                bytes += payload;
            };
            // Values go in before structures, because a structure message only completes an entry
            // that exists and does not add one. The other way round the structures would find an
            // empty map.
            for (int width : {8, 16}) {
                const QByteArray payload = EmuRegisterFileService::values_payload(table, values, width);
                if (!payload.isEmpty())
                    add(width == 16 ? 1 : 0, payload);
            }
            // Kind 3 is structure plus 16-bit, kind 2 structure with 8-bit.
            for (const EmuRegisterService::Register& reg : table)
                add(reg.width == 16 ? 3 : 2, EmuRegisterService::structure_payload(reg));
            corpus.add(bytes);
        }
        ok = ok && corpus.ok();
    }
    {
        // Case byte (bit 0 a detected sensor, then the family), cmd, sub, payload.
        Corpus corpus(root, QStringLiteral("fuzz_board_message"));
        auto add = [&corpus](uint8_t scenario, const Message& m) {
            // A message with an empty payload gives exactly three bytes, the least the target
            // accepts.
            corpus.add(QByteArray(1, char(scenario)) + char(m.cmd) + char(m.sub) + m.payload);
        };
        for (const Message& m : replies)
            add(0, m);
        for (int i = 0; i < families.size(); ++i) {
            for (const Message& m : family_messages(families[i])) {
                // The shift binds tighter than the or: family 3 gives 1 | 6 = 7, and the target
                // reads bit 0 as detected and 7 >> 1 = 3 as the index. Both sides index the same
                // buildable() list, so the numbers agree.
                add(uint8_t(1 | i << 1), m);
                // The same message once more with no sensor detected, since sample blocks and
                // register messages can arrive in that state too.
                add(0, m);
            }
            add(uint8_t(1 | i << 1), replies[3]);  // an interrupt sample
            add(uint8_t(1 | i << 1), replies[7]);  // a magnetometer sample
        }
        ok = ok && corpus.ok();
    }
    {
        // Type code, then word size / model / mode, then the payload of one block.
        Corpus corpus(root, QStringLiteral("fuzz_sensor_data"));
        // Walks the type codes themselves rather than the buildable families, and skips codes
        // without channels.
        for (int type = 0; type < 36; ++type) {
            if (EmuStreamService::channel_count(type) == 0)
                continue;
            EmuStreamService::Stream stream;
            stream.type = type;
            stream.status = 0x05;
            // Two mode bytes times two block numbers give four seeds for each type.
            for (uint8_t mode : {uint8_t(0x00), uint8_t(0x80)})
                for (int block : {0, 3})
                    corpus.add(QByteArray(1, char(type)) + char(mode) + EmuStreamService::ramp_payload(stream, block));
        }
        ok = ok && corpus.ok();
    }
    {
        // These seeds have no leading case byte: the target writes its whole input to disk as the
        // record file.
        Corpus corpus(root, QStringLiteral("fuzz_record_file"));
        for (const EmuRecordFile::Recording& r : recordings())
            corpus.add(EmuRecordFile::bytes(r));
        ok = ok && corpus.ok();
    }
    if (!ok) {
        std::fprintf(stderr, "fuzz_seeds: could not write every corpus under %s\n", argv[1]);
        return 1;
    }
    std::printf("fuzz_seeds: corpora written under %s\n", argv[1]);
    return 0;
}
