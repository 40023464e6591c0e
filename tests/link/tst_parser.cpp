/*
 * Feeds byte streams, valid and damaged, to a QParser and compares the messages, counters and
 * state that come out with the expected ones, and checks that Frame::build writes the bytes the
 * parser reads. Messages are turned into one-line strings, gathered by a Recorder that is
 * connected before the bytes go in, and compared as string lists. A frame is two sync bytes,
 * command, sub-command, a 16-bit length, the payload and a 16-bit sum, both low byte first. The
 * last part of the parser tests runs it on its own thread through enqueue(), where locks,
 * semaphores and a fixed shutdown order keep the shared lists consistent.
 */
#include <QtTest>

#include <QCryptographicHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSemaphore>

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Frame.h"
#include "QParser.h"

namespace {

// Pads with zeros to at least the given number of digits, so hex(0x8F, 4) is "008f".
QString hex(unsigned value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

// One line per message, so a failing comparison shows which frame differs and how.
QString describe(uint8_t cmd, uint8_t sub, unsigned length, const QByteArray& payload, unsigned checksum)
{
    // Payloads of up to 32 bytes are printed whole. Longer ones are reduced to their SHA-1, so a
    // frame of 65535 bytes still fits one readable line and any changed byte still shows.
    const QString bytes = payload.size() <= 32
        ? QString::fromLatin1(payload.toHex())
        : QStringLiteral("sha1:") + QString::fromLatin1(QCryptographicHash::hash(payload, QCryptographicHash::Sha1).toHex());
    return QStringLiteral("%1 %2 length %3 (%4 bytes) sum %5 [%6]")
        .arg(hex(cmd, 2), hex(sub, 2))
        .arg(length)
        .arg(payload.size())
        .arg(hex(checksum, 4), bytes);
}

// The payload is copied into the text, so the result stays valid after the parser clears its
// message. The length field and the real payload size are printed separately, and a mismatch
// between them makes the comparison fail.
QString describe(const QParser::Message_t& m)
{
    const QByteArray payload(reinterpret_cast<const char*>(m.payload.data()), qsizetype(m.payload.size()));
    return describe(m.cmd, m.sub, m.length, payload, m.checksum);
}

// The length is taken from the payload itself, but the checksum comes from the caller, so that a
// test can state it independently of the parser.
QString expected(uint8_t cmd, uint8_t sub, const QByteArray& payload, unsigned checksum)
{
    return describe(cmd, sub, unsigned(payload.size()), payload, checksum);
}

// Leaves out the two sync bytes in front and the two checksum bytes at the end, so the frame must
// be complete. For aabb4d4200008f00 it adds 4D, 42, 00 and 00, which gives 0x008F.
unsigned checksum_of(const QByteArray& frame)
{
    unsigned sum = 0;
    for (qsizetype i = 2; i < frame.size() - 2; ++i)
        sum += uint8_t(frame[i]);
    return sum & 0xFFFF;
}

// The result of Frame::build is not looked at here: a payload above 65535 bytes would give an
// empty array, so callers must stay within that size.
QByteArray frame(uint8_t cmd, uint8_t sub, const QByteArray& payload)
{
    QByteArray bytes;
    Frame::build(cmd, sub, payload, bytes);
    return bytes;
}

// The bytes depend only on the state of the generator passed in, so a fixed seed repeats the same
// stream on each run.
QByteArray random_bytes(QRandomGenerator& random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Collects what a parser emits, in emission order. Receivers are connected directly, so they
// run inside parse() and must copy what they keep.
struct Recorder
{
    QStringList good;
    QStringList bad;

    // The lambdas capture this and have no receiver object that would end the connection. The
    // recorder must therefore stay at its address and must still exist whenever the parser emits.
    explicit Recorder(QParser& parser)
    {
        QObject::connect(&parser, &QParser::PayloadReceived, [this](QParser::Message_t& m) { good << describe(m); });
        QObject::connect(&parser, &QParser::FramingError, [this](QParser::Message_t m) { bad << describe(m); });
    }
};

// A failing QCOMPARE returns from this function only, not from the test that called it. Callers
// that go on working afterwards have to ask QTest::currentTestFailed().
void compare_state(const QParser& actual, const QParser& reference)
{
    QCOMPARE(actual.state, reference.state);
    QCOMPARE(actual.sum, reference.sum);
    QCOMPARE(actual.byte_count, reference.byte_count);
    QCOMPARE(actual.good_frames, reference.good_frames);
    QCOMPARE(actual.error_count, reference.error_count);
    QCOMPARE(actual.message.cmd, reference.message.cmd);
    QCOMPARE(actual.message.sub, reference.message.sub);
    QCOMPARE(actual.message.length, reference.message.length);
    QCOMPARE(actual.message.checksum, reference.message.checksum);
    QVERIFY(actual.message.payload == reference.message.payload);
}

// Frames tagged with their producer and sequence number, for the thread tests.
QByteArray tagged_frame(int producer, int seq, QRandomGenerator& random)
{
    // Byte 0 is the producer and the next four are the sequence number in the machine's own byte
    // order, which tag_of() reads back in the same process. Up to 199 random bytes follow, so that
    // frame sizes vary.
    QByteArray payload;
    payload.append(char(producer));
    payload.append(reinterpret_cast<const char*>(&seq), sizeof seq);
    payload.append(random_bytes(random, random.bounded(200)));
    return frame('s', 0x01, payload);
}

struct Tag
{
    int producer;
    int seq;
};

// A payload too short to hold a tag gives -1 for both fields, which no producer uses, so the range
// check in the thread test rejects it.
Tag tag_of(const QParser::Message_t& m)
{
    Tag tag{-1, -1};
    if (m.payload.size() >= 5) {
        tag.producer = m.payload[0];
        // The number starts at offset 1, where an int need not be aligned, hence memcpy instead of
        // a cast pointer.
        std::memcpy(&tag.seq, m.payload.data() + 1, sizeof tag.seq);
    }
    return tag;
}

}  // namespace

// Qt Test pairs a slot ending in _data with the slot it is named after: the first fills a table,
// and the second runs once per row with a fresh parser made inside it.
class TestParser : public QObject
{
    Q_OBJECT

private slots:
    void edge_cases_data();
    void edge_cases();
    void resynchronises_data();
    void resynchronises();
    void split_streams_data();
    void split_streams();
    void counters_wrap_data();
    void counters_wrap();
    void queued_delivery_copies_the_message();
    void own_thread_keeps_order_from_many_producers();
    void destructor_lets_the_running_pass_finish();
    void frame_bytes_data();
    void frame_bytes();
    void frame_too_long_is_refused();
};

void TestParser::edge_cases_data()
{
    QTest::addColumn<bool>("bytewise");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("reset_at");  // reset() before this offset; -1: no reset
    QTest::addColumn<QByteArray>("sync");  // set_sync_bytes() first; empty: defaults
    QTest::addColumn<QStringList>("good");
    QTest::addColumn<QStringList>("bad");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("end_state");

    // The shortest possible frame, with an empty payload: 0x4D + 0x42 = 0x8F, stored as 8f 00.
    // Many rows append it to show that the parser is ready for a next frame.
    const QByteArray mb = QByteArray::fromHex("aabb4d4200008f00");
    const QString mb_msg = expected(0x4D, 0x42, {}, 0x008F);

    // 0xFF + 0xFF + 0x00 + 0x01 + 255 * 0xFF + 0x03 = 65539, which wraps to 3.
    QByteArray wrap_payload(255, char(0xFF));
    wrap_payload.append(char(0x03));
    // The length 256 is 0x0100 and stands as 00 01; the wrapped sum 3 stands as 03 00.
    const QByteArray wrap = QByteArray::fromHex("aabbffff0001") + wrap_payload + QByteArray::fromHex("0300");

    // 65535 is the largest payload a 16-bit length can state.
    QByteArray big_payload(65535, Qt::Uninitialized);
    for (qsizetype i = 0; i < big_payload.size(); ++i)
        big_payload[i] = char(i % 2 ? 0xBB : 0xAA);  // sync bytes inside a payload mean nothing
    big_payload[100] = char(0x01);
    const QByteArray big = frame(0x97, 0x00, big_payload);

    // A card list of 5000 names of 13 bytes: a new parser bounds no kind.
    QByteArray card_list;
    // Each name is 4 + 4 + 5 = 13 bytes because the number is filled up to four digits, so the
    // list has 65000 bytes and still fits the length field.
    for (int i = 1; i <= 5000; ++i)
        card_list += "REC_" + QByteArray::number(i).rightJustified(4, '0') + ".klr\t";
    const QByteArray card = frame('s', 0xCF, card_list);

    // Written out by hand, not through Frame::build: one payload byte, and a length whose high
    // byte is set (300 = 0x012C).
    const QByteArray one = QByteArray::fromHex("aabb4d420100079700");
    const QByteArray long_payload(300, char(0x01));
    // The sum is 0x63 + 0x07 + 0x2C + 0x01 = 0x97, plus 300 payload bytes of 1, which makes
    // 0x01C3.
    const QByteArray long_frame = QByteArray::fromHex("aabb63072c01") + long_payload + QByteArray::fromHex("c301");

    // 25 bytes are the 6 of the header and 19 of the 40 payload bytes. Without a reset the parser
    // would still want 21 payload bytes and would take the next short frame for some of them.
    const QByteArray half = frame('S', 0x10, QByteArray(40, char(0xAA))).left(25);
    // The bytes add up to 0x008F but the frame claims 0x0090, so it has to arrive through
    // FramingError with the claimed sum.
    const QByteArray bad_sum_frame = QByteArray::fromHex("aabb4d4200009000");

    struct Row
    {
        const char* name;
        QByteArray stream;
        int reset_at;
        QByteArray sync;
        QStringList good;
        QStringList bad;
        int errors;
        int end_state;
    };
    // Bytes skipped while looking for the first sync byte are no error, but a first sync byte
    // without the second counts as one. That is why the reset between sync bytes expects 0 errors:
    // without the reset, the 0xAA before the next 0xAA would count. State 8 belongs to a frame cut
    // after the first of its two checksum bytes.
    const Row rows[] = {
        {"zero-length frame", mb, -1, {}, {mb_msg}, {}, 0, 0},
        {"checksum wraps", wrap, -1, {}, {expected(0xFF, 0xFF, wrap_payload, 0x0003)}, {}, 0, 0},
        {"garbage before a frame", QByteArray::fromHex("0011bb42ff00bbbb") + mb, -1, {}, {mb_msg}, {}, 0, 0},
        {"0xAA then not 0xBB", QByteArray::fromHex("aa4d") + mb, -1, {}, {mb_msg}, {}, 1, 0},
        {"0xAA 0xAA 0xBB: the second 0xAA starts the frame", QByteArray::fromHex("aa") + mb + mb, -1, {},
         {mb_msg, mb_msg}, {}, 1, 0},
        {"wrong checksum, next frame fine", bad_sum_frame + mb, -1, {}, {mb_msg},
         {describe(0x4D, 0x42, 0, {}, 0x0090)}, 1, 0},
        {"1-byte payload", one + mb, -1, {}, {expected(0x4D, 0x42, QByteArray(1, char(0x07)), 0x0097), mb_msg}, {}, 0, 0},
        {"300-byte payload", long_frame + mb, -1, {}, {expected(0x63, 0x07, long_payload, 0x01C3), mb_msg}, {}, 0, 0},
        {"65535-byte payload", big, -1, {}, {expected(0x97, 0x00, big_payload, checksum_of(big))}, {}, 0, 0},
        {"65000-byte card list", card + mb, -1, {}, {expected('s', 0xCF, card_list, checksum_of(card)), mb_msg}, {},
         0, 0},
        {"stream ends inside a frame", mb + mb.left(7), -1, {}, {mb_msg}, {}, 0, 8},
        {"reset mid-frame", mb + half + mb, int(mb.size() + half.size()), {}, {mb_msg, mb_msg}, {}, 0, 0},
        {"reset between sync bytes", mb + QByteArray::fromHex("aa") + mb, int(mb.size()) + 1, {},
         {mb_msg, mb_msg}, {}, 0, 0},
        {"other sync bytes", mb + QByteArray::fromHex("55664d4200008f00"), -1, QByteArray::fromHex("5566"),
         {mb_msg}, {}, 0, 0},
    };

    for (const Row& row : rows) {
        // Each row runs through both entry points with the same expectations, so parse() and
        // parse_byte() cannot drift apart.
        for (bool bytewise : {false, true}) {
            QTest::addRow("%s / %s", row.name, bytewise ? "parse_byte" : "parse")
                << bytewise << row.stream << row.reset_at << row.sync << row.good << row.bad << row.errors
                << row.end_state;
        }
    }
}

void TestParser::edge_cases()
{
    QFETCH(bool, bytewise);
    QFETCH(QByteArray, stream);
    QFETCH(int, reset_at);
    QFETCH(QByteArray, sync);
    QFETCH(QStringList, good);
    QFETCH(QStringList, bad);
    QFETCH(int, errors);
    QFETCH(int, end_state);

    QParser parser;
    Recorder recorder(parser);
    if (!sync.isEmpty()) {
        parser.set_sync_bytes(uint8_t(sync[0]), uint8_t(sync[1]));
        QCOMPARE(parser.sync1, uint8_t(sync[0]));
        QCOMPARE(parser.sync2, uint8_t(sync[1]));
    }

    // The bytes are taken by value, so parse() works on an array of its own and the row's stream
    // is left alone.
    auto feed = [&](QByteArray bytes) {
        if (bytewise) {
            for (char c : bytes)
                parser.parse_byte(uint8_t(c));
        } else {
            parser.parse(bytes);
        }
    };
    if (reset_at < 0) {
        feed(stream);
    } else {
        feed(stream.left(reset_at));
        // reset() drops the frame in progress but not the running totals, so both are noted first.
        // Giving up a half-read frame this way must not count as an error either.
        const int good_before = parser.good_frames;
        const int bytes_before = parser.byte_count;
        parser.reset();
        QCOMPARE(parser.state, 0);
        QCOMPARE(parser.sum, uint16_t(0));
        QVERIFY(parser.message.payload.empty());
        QCOMPARE(parser.good_frames, good_before);
        QCOMPARE(parser.byte_count, bytes_before);
        QCOMPARE(parser.error_count, 0);
        feed(stream.mid(reset_at));
    }

    QCOMPARE(recorder.good, good);
    QCOMPARE(recorder.bad, bad);
    QCOMPARE(parser.good_frames, int(good.size()));
    QCOMPARE(parser.error_count, errors);
    // Every byte fed counts, including garbage and bytes of rejected frames.
    QCOMPARE(parser.byte_count, int(stream.size()));
    QCOMPARE(parser.state, end_state);
}

namespace {

// A one-sample sensor-data frame of a stream, numbered so that each can be told apart; no
// byte of it is a first sync byte but the first.
QByteArray sample_frame(int k)
{
    // The two hex pieces give 11 + 7 = 18 payload bytes, and 26 for the whole frame. Byte 2
    // carries k, which also moves the checksum: 0x03F1 for k = 0, 0x03F2 for k = 1.
    QByteArray payload = QByteArray::fromHex("0000000000000000000055");
    payload[2] = char(k);
    payload += QByteArray::fromHex("105500f0ff0001");
    return frame('S', 0xE2, payload);
}

QString sample_message(int k)
{
    const QByteArray bytes = sample_frame(k);
    // Cuts off the 6 header bytes and the 2 checksum bytes: 26 - 8 leaves the 18 of the payload.
    return expected('S', 0xE2, bytes.mid(6, bytes.size() - 8), checksum_of(bytes));
}

}  // namespace

void TestParser::resynchronises_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("bound");             // longest payload of the sample frames' kind; -1 none
    QTest::addColumn<QList<int>>("delivered");  // the sample frames found, in order
    QTest::addColumn<int>("held_to_the_end");   // of those, found only once the stream ends
    QTest::addColumn<int>("bad_frames");
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("ends_inside");

    const auto samples = [](int first, int last) {
        QByteArray bytes;
        for (int k = first; k <= last; ++k)
            bytes += sample_frame(k);
        return bytes;
    };
    // Changes the length field only and leaves the checksum as it was, the way a transmission
    // error would. 1024 is 0x0400 and is written as 00 04.
    const auto with_length = [](QByteArray bytes, unsigned length) {
        bytes[4] = char(length & 0xFF);
        bytes[5] = char(length >> 8);
        return bytes;
    };

    // The sample frames' own payload size, as the board object bounds the blocks of a family.
    const int block = 18;

    QByteArray strays;
    for (int k = 0; k < 5; ++k)
        strays += QByteArray::fromHex("aa") + sample_frame(k);
    // A stray byte never opens a frame, so it raises the error count by one without adding a bad
    // frame: 5 errors, 0 bad frames.
    QTest::newRow("stray 0xAA before every frame")
        << strays << block << QList<int>{0, 1, 2, 3, 4} << 0 << 0 << 5 << false;
    QTest::newRow("length hit to 0xFFFF: refused at once")
        << with_length(sample_frame(0), 0xFFFF) + samples(1, 4) << block << QList<int>{1, 2, 3, 4} << 0 << 1 << 1
        << false;
    // Unbounded, the parser would wait for 1024 payload bytes, while only 78 bytes of good frames
    // follow.
    QTest::newRow("length over the bound but far below 64 KiB: refused at once")
        << with_length(sample_frame(0), 1024) + samples(1, 3) << block << QList<int>{1, 2, 3} << 0 << 1 << 1
        << false;
    // Nothing tells the parser that the length is wrong, so it keeps collecting. Only
    // end_of_stream() makes it look for frames within what it holds, and all four come out then,
    // with no bad frame counted.
    QTest::newRow("no bound, length hit to 0xFFFF: held until the stream ends")
        << with_length(sample_frame(0), 0xFFFF) + samples(1, 4) << -1 << QList<int>{1, 2, 3, 4} << 4 << 0 << 0
        << true;
    // The 26 claimed bytes cover the 18 real ones, the 2 of the checksum and the 6 header bytes of
    // frame 1. The next two bytes, both 0, are read as the sum and do not match. Frame 1 is found
    // only because the parser searches the rejected bytes again.
    QTest::newRow("no bound, length too long by 8: the next frame inside it")
        << with_length(sample_frame(0), 18 + 8) + samples(1, 3) << -1 << QList<int>{1, 2, 3} << 0 << 1 << 1 << false;
    // The cut leaves 6 of the 18 payload bytes. The missing 12 and the checksum are taken from
    // frame 1, the sum fails, and frame 1 must be recovered from the bytes already consumed.
    QTest::newRow("frame cut short, the next frames after it")
        << sample_frame(0).left(12) + samples(1, 3) << block << QList<int>{1, 2, 3} << 0 << 1 << 1 << false;
    // The false header claims 5 payload bytes, so with the checksum it swallows the first 7 bytes
    // of frame 1. The bound does not apply, since it is set for another command.
    QTest::newRow("false sync word among the bytes before a frame")
        << QByteArray::fromHex("aabb01020500") + samples(1, 2) << block << QList<int>{1, 2} << 0 << 1 << 1 << false;
    // The bound is for the sample frames' command and sub-command only, so this length is accepted
    // and frames 2 and 3 stay hidden until the end of the stream.
    QTest::newRow("a file's frame claiming 65535 bytes, then the stream ends")
        << samples(1, 1) + QByteArray::fromHex("aabb9700ffff") + samples(2, 3) << block << QList<int>{1, 2, 3} << 2
        << 0 << 0 << true;
    QTest::newRow("stream ends inside a frame")
        << samples(1, 1) + sample_frame(2).left(10) << block << QList<int>{1} << 0 << 0 << 0 << true;
}

void TestParser::resynchronises()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, bound);
    QFETCH(QList<int>, delivered);
    QFETCH(int, held_to_the_end);
    QFETCH(int, bad_frames);
    QFETCH(int, errors);
    QFETCH(bool, ends_inside);

    QStringList want;
    for (int k : delivered)
        want << sample_message(k);

    // The same result however the stream is cut: one call, a byte per call, two calls split at
    // every offset.
    const auto check = [&](const QList<QByteArray>& chunks, const QString& how) {
        // Each way of cutting gets a new parser, since counters and state left by the previous one
        // would spoil the comparison.
        QParser parser;
        if (bound >= 0)
            parser.set_longest_payload('S', 0xE2, uint16_t(bound));
        Recorder recorder(parser);
        for (QByteArray chunk : chunks)
            parser.parse(chunk);
        const QString where = QStringLiteral("fed %1").arg(how);
        const auto found = [&] {
            return QStringLiteral(": %1 frames found, %2 wanted: ").arg(recorder.good.size()).arg(want.size()) +
                   recorder.good.join(QLatin1String(" | "));
        };
        // Before the end is announced, the held frames must be absent: a parser that guessed early
        // would fail here.
        QVERIFY2(recorder.good == want.mid(0, want.size() - held_to_the_end),
                 qPrintable(where + QStringLiteral(" (before the end)") + found()));
        // end_of_stream() returns whether a frame was still open and delivers what was hidden in
        // it. Afterwards the parser is back in state 0.
        QVERIFY2(parser.end_of_stream() == ends_inside, qPrintable(where));
        QVERIFY2(recorder.good == want, qPrintable(where + found()));
        QVERIFY2(parser.good_frames == int(want.size()), qPrintable(where));
        QVERIFY2(parser.bad_frames == bad_frames, qPrintable(where + QStringLiteral(": %1 bad frames").arg(parser.bad_frames)));
        QVERIFY2(parser.error_count == errors, qPrintable(where + QStringLiteral(": %1 errors").arg(parser.error_count)));
        // Bytes searched a second time must not be counted a second time.
        QVERIFY2(parser.byte_count == int(stream.size()), qPrintable(where));
        QVERIFY2(parser.state == 0, qPrintable(where));
    };
    check({stream}, QStringLiteral("in one call"));
    QList<QByteArray> bytes;
    for (char c : stream)
        bytes << QByteArray(1, c);
    // QVERIFY2 inside the lambda leaves only the lambda, so a failure has to be asked for before
    // the next cut is tried.
    if (!QTest::currentTestFailed())
        check(bytes, QStringLiteral("a byte per call"));
    for (qsizetype at = 1; at < stream.size() && !QTest::currentTestFailed(); ++at)
        check({stream.left(at), stream.mid(at)}, QStringLiteral("split at %1").arg(at));
}

void TestParser::split_streams_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("hostile");  // corrupted, truncated and stray bytes besides the frames
    QTest::addColumn<int>("max_chunk");

    for (quint32 seed : {1u, 2u, 3u}) {
        for (bool hostile : {false, true}) {
            // A limit of 1 makes every chunk a single byte, 9 cuts most headers somewhere, and
            // 2000 lets several frames share a chunk.
            for (int max_chunk : {1, 9, 2000}) {
                QTest::addRow("seed %u, %s, chunks up to %d", seed, hostile ? "hostile" : "clean", max_chunk)
                    << seed << hostile << max_chunk;
            }
        }
    }
}

void TestParser::split_streams()
{
    QFETCH(quint32, seed);
    QFETCH(bool, hostile);
    QFETCH(int, max_chunk);

    QRandomGenerator random(seed);
    QByteArray stream;
    QStringList sent;
    for (int n = 0; n < 300; ++n) {
        // Bytes between frames; a clean stream has no first sync byte among them.
        QByteArray garbage = random_bytes(random, random.bounded(hostile ? 40 : 12));
        // Without this, a random 0xAA between frames would count as an error or start a false
        // frame, and the clean stream could not expect exactly the frames sent.
        if (!hostile)
            garbage.replace(char(0xAA), char(0x55));
        stream += garbage;

        const int length = n == 150 ? 65535 : random.bounded(1036);
        const QByteArray payload = random_bytes(random, length);
        // The longest frame: a calibration file read back.
        const auto cmd = n == 150 ? uint8_t(0x97) : uint8_t(random.bounded(256));
        const auto sub = n == 150 ? uint8_t(0x00) : uint8_t(random.bounded(256));
        QByteArray bytes = frame(cmd, sub, payload);
        if (hostile) {
            // Three of the six values leave the frame intact, so about half of a hostile stream's
            // frames stay whole.
            switch (random.bounded(6)) {
            case 0:
                // The XOR value is 1 to 255 and never 0, so the chosen byte really changes. It may
                // be any byte, also a sync, length or checksum byte.
                bytes[random.bounded(bytes.size())] ^= char(1 + random.bounded(255));
                break;
            case 1:
                // The new size is at most one less than the old, so at least one byte is lost, and
                // possibly the whole frame.
                bytes.truncate(random.bounded(bytes.size()));
                break;
            case 2:
                bytes.prepend(char(0xAA));
                break;
            default:
                break;
            }
        }
        stream += bytes;
        // The checksum comes from a newly built frame because bytes may have been damaged by now.
        // The list holds what was meant to be sent and is compared for the clean stream only.
        sent << expected(cmd, sub, payload, checksum_of(frame(cmd, sub, payload)));
    }
    stream += QByteArray::fromHex("aabb4d42");  // and it ends inside a frame

    QParser whole;
    QParser split;
    QParser reference;  // one parse_byte() per byte
    // A hostile stream also meets bounds: half the commands take at most 500 payload bytes.
    if (hostile) {
        // All three parsers need the same bounds, or they would rightly disagree. Commands 0 to
        // 127 are bounded, so the 65535-byte frame with command 0x97 can still pass.
        for (QParser* parser : {&whole, &split, &reference})
            for (int cmd = 0; cmd < 128; ++cmd)
                for (int sub = 0; sub < 256; ++sub)
                    parser->set_longest_payload(uint8_t(cmd), uint8_t(sub), 500);
    }
    Recorder whole_seen(whole);
    QByteArray all = stream;
    whole.parse(all);

    Recorder split_seen(split);
    Recorder reference_seen(reference);
    for (qsizetype at = 0; at < stream.size();) {
        // Between 1 and max_chunk bytes, cut down to what is left, so the loop advances each time
        // and ends exactly at the end of the stream.
        const qsizetype size = std::min<qsizetype>(1 + random.bounded(max_chunk), stream.size() - at);
        QByteArray chunk = stream.mid(at, size);
        split.parse(chunk);
        for (char c : chunk)
            reference.parse_byte(uint8_t(c));
        // Comparing after each chunk, not just at the end, catches a difference in the middle of a
        // frame and tells where it began.
        compare_state(split, reference);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("state differs after the chunk at offset %1").arg(at)));
        at += size;
    }

    QCOMPARE(split_seen.good, whole_seen.good);
    QCOMPARE(split_seen.bad, whole_seen.bad);
    QCOMPARE(reference_seen.good, whole_seen.good);
    compare_state(split, whole);
    QCOMPARE(whole.byte_count, int(stream.size()));
    if (!hostile) {
        // The stream ends after both sync bytes, command and sub-command, and state 4 is where the
        // parser waits for the length.
        QCOMPARE(whole.state, 4);
        QCOMPARE(whole_seen.good, sent);
        QCOMPARE(whole.error_count, 0);
        QVERIFY(whole_seen.bad.isEmpty());
    } else {
        // How many frames survive the damage depends on the seed, so the hostile run only makes
        // sure that both outcomes occurred. Its real check is the agreement of the parsers above.
        QVERIFY(whole.error_count > 0);
        QVERIFY(whole.good_frames > 0);
    }
}

void TestParser::counters_wrap_data()
{
    QTest::addColumn<bool>("bytewise");
    QTest::newRow("parse") << false;
    QTest::newRow("parse_byte") << true;
}

void TestParser::counters_wrap()
{
    QFETCH(bool, bytewise);

    // The counters have 32 bits; at the fastest stream byte_count passes 2^31 in about half an
    // hour. They wrap around instead of overflowing, and parsing goes on as before.
    QParser parser;
    Recorder recorder(parser);
    // The third filler byte takes this counter from INT_MAX to INT_MIN, well before the first
    // frame begins.
    parser.byte_count = INT_MAX - 2;
    parser.good_frames = INT_MAX;
    parser.error_count = INT_MAX;

    // The stream is 100 filler bytes, a frame, aa 00 as the one error, and a second frame: 118
    // bytes.
    QByteArray stream = QByteArray(100, char(0x11)) + QByteArray::fromHex("aabb4d4200008f00aa00aabb4d4200008f00");
    if (bytewise) {
        for (char c : stream)
            parser.parse_byte(uint8_t(c));
    } else {
        parser.parse(stream);
    }

    // INT_MAX - 2 is the same as INT_MIN - 3 after wrapping, so 118 bytes end at INT_MIN + 115.
    // Two frames take good_frames to INT_MIN + 1, and one error takes error_count to INT_MIN.
    QCOMPARE(parser.byte_count, INT_MIN + int(stream.size()) - 3);
    QCOMPARE(parser.good_frames, INT_MIN + 1);
    QCOMPARE(parser.error_count, INT_MIN);
    QCOMPARE(recorder.good.size(), 2);
}

void TestParser::queued_delivery_copies_the_message()
{
    // The registered "QParser::Message_t&" name lets the reference signal cross threads:
    // the receiver gets its own copy, although the parser clears its message after emitting.
    QCOMPARE(QMetaType::fromName("QParser::Message_t&").id(), QMetaType::fromType<QParser::Message_t>().id());
    QCOMPARE(QMetaType::fromName("QByteArray&").id(), QMetaType::fromType<QByteArray>().id());

    QThread thread;
    QObject receiver;
    receiver.moveToThread(&thread);
    thread.start();

    QParser parser;
    QMutex mutex;
    QStringList seen;
    connect(
        &parser, &QParser::PayloadReceived, &receiver,
        [&](QParser::Message_t& m) {
            QMutexLocker lock(&mutex);
            seen << describe(m);
        },
        Qt::QueuedConnection);

    const QByteArray payload = QByteArray::fromHex("0102aabb03");
    QByteArray bytes = frame('m', 0x21, payload) + frame('m', 0x22, {});
    parser.parse(bytes);
    // The parser's own message is already empty here, whether or not the other thread has run, so
    // the texts checked below can only come from copies.
    QVERIFY(parser.message.payload.empty());

    const QStringList want{expected('m', 0x21, payload, checksum_of(frame('m', 0x21, payload))),
                           expected('m', 0x22, {}, 0x6D + 0x22)};
    // The condition is evaluated again and again until it holds or times out. The lock lives
    // inside the lambda, so the receiver can append between two tries.
    QTRY_VERIFY([&] {
        QMutexLocker lock(&mutex);
        return seen.size() == want.size();
    }());
    {
        QMutexLocker lock(&mutex);
        QCOMPARE(seen, want);
    }
    // The thread has to be stopped before the locals go: destroying a running QThread aborts the
    // program, and the receiver writes to seen and mutex.
    thread.quit();
    thread.wait();
}

void TestParser::own_thread_keeps_order_from_many_producers()
{
    constexpr int producers = 4;
    constexpr int chunks_each = 400;

    QParser parser;
    QMutex mutex;
    std::vector<Tag> seen;
    std::atomic<bool> in_parser_thread{true};
    QThread* const test_thread = QThread::currentThread();
    // With no receiver object the lambda runs directly in the thread that emits, hence the atomic
    // flag and the lock around seen.
    connect(&parser, &QParser::PayloadReceived, [&](QParser::Message_t& m) {
        if (QThread::currentThread() == test_thread)
            in_parser_thread = false;
        QMutexLocker lock(&mutex);
        seen.push_back(tag_of(m));
    });

    std::atomic<qint64> total_bytes{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        // p is captured by value because the loop changes it while the threads run; the rest is
        // shared by reference and outlives them through the joins below.
        threads.emplace_back([&, p] {
            QRandomGenerator random(100 + p);
            int seq = 0;
            QByteArray chunk;
            for (int c = 0; c < chunks_each; ++c) {
                // Whole frames per chunk, so chunks of different producers may interleave.
                chunk.clear();
                // One to three frames per chunk. seq runs on across chunks, so a lost or swapped
                // chunk leaves a gap in its producer's numbers.
                for (int k = random.bounded(1, 4); k > 0; --k)
                    chunk += tagged_frame(p, seq++, random);
                total_bytes += chunk.size();
                parser.enqueue(chunk);
                if (random.bounded(8) == 0)
                    QThread::yieldCurrentThread();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Every enqueue has returned, so any pass still needed has been started.
    QVERIFY(parser.wait(QDeadlineTimer(60000)));

    QVERIFY(in_parser_thread);
    QMutexLocker lock(&mutex);
    // next[p] is the number due from producer p. Any mixture of producers is fine, such as 0:0,
    // 1:0, 0:1, but 0:0 followed by 0:2 fails, and so does a repeated number.
    std::vector<int> next(producers, 0);
    for (const Tag& tag : seen) {
        QVERIFY(tag.producer >= 0 && tag.producer < producers);
        QCOMPARE(tag.seq, next[tag.producer]);
        ++next[tag.producer];
    }
    QCOMPARE(int(seen.size()), parser.good_frames);
    QCOMPARE(parser.error_count, 0);
    // The order check cannot notice frames missing at the very end of a producer's sequence; the
    // byte total can.
    QCOMPARE(qint64(parser.byte_count), total_bytes.load());
    QVERIFY(parser.chunks.isEmpty());
}

void TestParser::destructor_lets_the_running_pass_finish()
{
    // The receiver holds the parser's thread inside a pass while the parser is destroyed.
    // The pass must be allowed to finish its chunk (a terminated thread would stop mid-way),
    // and the chunks still queued are dropped.
    auto parser = std::make_unique<QParser>();
    QSemaphore entered;
    QSemaphore go;
    // Needs no lock: the parser's thread alone writes it, and the test reads it only after the
    // parser is destroyed.
    std::vector<Tag> seen;
    std::atomic<bool> pass_done{false};
    connect(parser.get(), &QParser::PayloadReceived, [&](QParser::Message_t& m) {
        seen.push_back(tag_of(m));
        // The first message stops the pass while the second frame of the same chunk is still
        // unread. pass_done can become true only if the pass goes on to that frame.
        if (seen.size() == 1) {
            entered.release();
            go.acquire();
        }
        if (seen.size() == 2)
            pass_done = true;
    });

    QRandomGenerator random(7);
    QByteArray first = tagged_frame(0, 0, random) + tagged_frame(0, 1, random);
    parser->enqueue(first);
    // Waiting until the receiver is inside the pass guarantees that the chunks added next stay in
    // the queue.
    QVERIFY(entered.tryAcquire(1, 60000));
    QByteArray later = tagged_frame(1, 0, random);
    parser->enqueue(later);
    parser->enqueue(later);

    // Let the receiver go once the destructor has dropped the queue.
    std::atomic<bool> queue_dropped{false};
    // The releaser needs a plain pointer, since parser itself is modified by reset() at the same
    // time.
    QParser* const raw = parser.get();
    std::thread releaser([&] {
        QDeadlineTimer guard(20000);  // keeps a broken destructor from hanging the test
        while (!guard.hasExpired()) {
            {
                QMutexLocker lock(&raw->queue_mutex);
                if (raw->chunks.isEmpty()) {
                    queue_dropped = true;
                    break;
                }
            }
            QThread::msleep(1);
        }
        // Must come after the last use of raw. The destructor waits for the pass, and the pass
        // waits for this release, so the object still exists while the loop looks at its queue.
        // After a timeout it is released too, and queue_dropped then fails the test.
        go.release();
    });
    parser.reset();  // destroys the parser
    // Joined before any check, because a failing QVERIFY returns at once and destroying a joinable
    // std::thread terminates the program.
    releaser.join();

    QVERIFY(queue_dropped);
    QVERIFY(pass_done);
    // Exactly the two frames of the first chunk: a third entry would mean that a queued chunk was
    // parsed after all.
    QCOMPARE(int(seen.size()), 2);
    QCOMPARE(seen[1].seq, 1);
}

void TestParser::frame_bytes_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty payload") << int('M') << int('B') << QByteArray() << QByteArray::fromHex("aabb4d4200008f00");
    // 0x97 + 0x03 + 0x03 + 0x00 + 0xAA + 0xBB + 0xAA = 0x02AC, written as ac 02.
    QTest::newRow("sync bytes in payload, not escaped")
        << 0x97 << 0x03 << QByteArray::fromHex("aabbaa") << QByteArray::fromHex("aabb970303" "00aabbaa" "ac02");
    QByteArray wrap_payload(255, char(0xFF));
    wrap_payload.append(char(0x03));
    QTest::newRow("checksum wraps")
        << 0xFF << 0xFF << wrap_payload << QByteArray::fromHex("aabbffff0001") + wrap_payload + QByteArray::fromHex("0300");

    // 65535 bytes of 0xFF sum to far more than 16 bits: every byte must still count.
    const QByteArray full(65535, char(0xFF));
    // The whole sum is 16712086, and its low 16 bits are 406 = 0x0196, so the frame ends in 96 01.
    const unsigned sum = (0x97 + 0x00 + 0xFF + 0xFF + 65535u * 0xFF) & 0xFFFF;
    QTest::newRow("65535-byte payload")
        << 0x97 << 0x00 << full
        << QByteArray::fromHex("aabb9700ffff") + full + QByteArray(1, char(sum & 0xFF)) + QByteArray(1, char(sum >> 8));
}

void TestParser::frame_bytes()
{
    QFETCH(int, cmd);
    QFETCH(int, sub);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, bytes);

    // Both start with text in them, to show that a successful build replaces the output instead of
    // appending to it and clears an old error.
    QByteArray built("left over");
    QString error("left over");
    QVERIFY(Frame::build(uint8_t(cmd), uint8_t(sub), payload, built, &error));
    // The 8 extra bytes are two each for sync, command with sub-command, length and checksum.
    QCOMPARE(built.size(), payload.size() + 8);
    QCOMPARE(built, bytes);
    QVERIFY(error.isEmpty());

    // What the writer builds, the parser takes back unchanged.
    QParser parser;
    Recorder recorder(parser);
    parser.parse(built);
    QCOMPARE(recorder.good, QStringList{expected(uint8_t(cmd), uint8_t(sub), payload, checksum_of(bytes))});
    QCOMPARE(parser.error_count, 0);
}

void TestParser::frame_too_long_is_refused()
{
    QByteArray built("left over");
    QString error;
    // One byte more than the length field can state. The build has to fail, empty the output, and
    // name both the size given and the limit.
    QVERIFY(!Frame::build('c', 0x01, QByteArray(65536, char(0x5A)), built, &error));
    QVERIFY(built.isEmpty());
    QVERIFY2(error.contains(QStringLiteral("65536")) && error.contains(QStringLiteral("65535")), qPrintable(error));

    // The error argument may be left out, and a refusal works the same without it.
    QVERIFY(!Frame::build('c', 0x01, QByteArray(200000, char(0x5A)), built));
    QVERIFY(built.isEmpty());
}

QTEST_MAIN(TestParser)
#include "tst_parser.moc"
