#include <QtTest>

#include <chrono>
#include <limits>
#include <mutex>

#include <QProcess>
#include <QtEndian>
#include <QSerialPort>
#include <QTemporaryDir>

#include "EmuBoard.h"
#include "EmuCalibrationService.h"
#include "EmuFrame.h"
#include "EmuFrameParser.h"
#include "EmuFittedModels.h"
#include "EmuLiveSensor.h"
#include "EmuMagnetService.h"
#include "EmuRegisterFileService.h"
#include "EmuRegisterService.h"
#include "EmuSdService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "EmuSystemService.h"

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A plain serial port on the emulator, with the board's output cut into frames by the
// emulator's own parser: checks the board side without the program's transport.
struct HostPort
{
    QSerialPort port;
    EmuFrameParser parser;
    QList<EmuFrame> frames;
    QList<std::chrono::steady_clock::time_point> arrived;  // when each frame was read
    int reads = 0;
    qint64 bytes = 0;

    bool open(const QString& path)
    {
        port.setPortName(path);
        port.setBaudRate(115200);
        QObject::connect(&port, &QIODevice::readyRead, [this] {
            ++reads;
            const QByteArray chunk = port.readAll();
            bytes += chunk.size();
            frames += parser.feed(chunk);
            while (arrived.size() < frames.size())
                arrived << std::chrono::steady_clock::now();
        });
        return port.open(QIODevice::ReadWrite);
    }
    // Waits until the host has read every byte the board had written when it was called, its
    // output queue emptied: what was on its way has arrived.
    bool read_all_sent(const EmuBoard& board)
    {
        if (!board.wait_until_sent())
            return false;
        const qint64 written = board.board_byte_count();
        return QTest::qWaitFor([&] { return bytes >= written; }, 10000);
    }
    void send(uint8_t cmd, uint8_t sub, const QByteArray& payload = QByteArray())
    {
        port.write(EmuFrame::encode(cmd, sub, payload));
    }
};

// The board program as run by hand: where it is built, and a folder for its link.
struct EmulatorProgram
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/trelmo_board_emulator");
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("txb"));
    QProcess process;

    bool built() const { return QFileInfo::exists(program); }
    void start(const QStringList& arguments) { process.start(program, arguments + QStringList{link}); }
};

}  // namespace

char* toString(const EmuFrame& frame)
{
    return qstrdup(frame.describe().constData());
}

class TestEmulator : public QObject
{
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("firmware request, length 0") << int('M') << int('B') << QByteArray() << hex("AABB4D4200008F00");
        QTest::newRow("board mode probe") << 0xFF << 0x18 << QByteArray() << hex("AABBFF1800001701");
        QTest::newRow("sensor model probe") << int('S') << int('N') << QByteArray() << hex("AABB534E0000A100");
        QTest::newRow("register structure 0x0123") << int('S') << int('I') << hex("2301") << hex("AABB534902002301C200");
        QTest::newRow("sync bytes in the payload are not escaped")
            << 1 << 2 << hex("AABB") << hex("AABB01020200AABB6A01");
    }
    void encode()
    {
        QFETCH(int, cmd);
        QFETCH(int, sub);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, frame);
        QCOMPARE(EmuFrame::encode(uint8_t(cmd), uint8_t(sub), payload).toHex(' '), frame.toHex(' '));
    }

    void encode_checksum_wraps_and_length_limit()
    {
        // 0x80 + 0x7F + length 01 01 + 256 x 0xFF + 0x02 = 65539, which wraps to 3.
        QByteArray payload(256, char(0xFF));
        payload += char(0x02);
        const QByteArray frame = EmuFrame::encode(0x80, 0x7F, payload);
        QCOMPARE(frame.size(), 8 + 257);
        QCOMPARE(frame.right(2), hex("0300"));

        const QByteArray largest = EmuFrame::encode(1, 1, QByteArray(65535, 'x'));
        QCOMPARE(largest.size(), 65535 + 8);
        QCOMPARE(largest.mid(4, 2), hex("FFFF"));
        QVERIFY(EmuFrame::encode(1, 1, QByteArray(65536, 'x')).isEmpty());
    }

    void parser_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("bad");
        QTest::addColumn<int>("stray");
        const QByteArray mb = hex("AABB4D4200008F00");
        const QByteArray si = hex("AABB534902002301C200");
        QByteArray bad = si;
        EmuFrame::corrupt_checksum(bad);
        QTest::newRow("one frame") << mb << 1 << 0 << 0;
        QTest::newRow("two frames back to back") << mb + si << 2 << 0 << 0;
        QTest::newRow("noise before and between") << hex("0102") + mb + hex("FF") + si << 2 << 0 << 3;
        QTest::newRow("0xAA without 0xBB is noise") << hex("AA00") + mb << 1 << 0 << 2;
        QTest::newRow("0xAA 0xAA 0xBB still finds the frame") << hex("AA") + mb << 1 << 0 << 1;
        QTest::newRow("bad checksum, then a good frame") << bad + mb << 1 << 1 << bad.size();
        QTest::newRow("sync bytes inside a payload") << hex("AABB01020200AABB6A01") + mb << 2 << 0 << 0;
        QTest::newRow("unfinished frame at the end") << mb + si.left(7) << 1 << 0 << 0;
    }
    void parser()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, frames);
        QFETCH(int, bad);
        QFETCH(int, stray);
        // Whole, and one byte per call: the same frames and counts.
        for (const int step : {int(stream.size()), 1, 3}) {
            EmuFrameParser parser;
            QList<EmuFrame> got;
            for (qsizetype at = 0; at < stream.size(); at += step)
                got += parser.feed(stream.mid(at, step));
            QCOMPARE(got.size(), frames);
            QCOMPARE(parser.bad_checksums(), bad);
            QCOMPARE(parser.stray_bytes(), qint64(stray));
        }
    }

    void parser_round_trip()
    {
        QList<EmuFrame> sent;
        QByteArray stream;
        for (int i = 0; i < 300; ++i) {
            EmuFrame frame{uint8_t(i), uint8_t(255 - i), QByteArray(i % 37, char(0xAA + i))};
            sent.append(frame);
            stream += frame.encoded();
        }
        EmuFrameParser parser;
        QList<EmuFrame> got;
        for (qsizetype at = 0; at < stream.size(); at += 5)
            got += parser.feed(stream.mid(at, 5));
        QCOMPARE(got.size(), sent.size());
        QVERIFY(got == sent);
        QVERIFY(!parser.has_partial_frame());
    }

    // The requests a connection opens with, and the probes of a port scan, are answered with
    // the configured values in the layouts the program reads.
    void opening_requests_answered()
    {
        EmuBoard board;
        QString error;
        QVERIFY2(board.start(&error), qPrintable(error));
        board.system().set_firmware("TXB 4.12");
        board.system().set_battery(4, 57);
        QVERIFY(board.sensor().set_catalogue({{QStringLiteral("TVI73x"), {QStringLiteral("TVI735"), QStringLiteral("TVI736")}},
                                             {QStringLiteral("TVA6xx(D)"), {QStringLiteral("TVA685")}}}));
        board.magnet().set_configuration({3, 0x31, 1, 1, 0});
        board.calibration().set_state(2);

        HostPort host;
        QVERIFY(host.open(board.port_path()));
        host.send('S', 'N');
        host.send('M', 'B');
        host.send(0xFF, 0x18);
        host.send('M', 'b');
        host.send('m', 'A');
        host.send('S', 'U', hex("0A"));
        host.send(0x97, 0x01);
        QTRY_COMPARE_WITH_TIMEOUT(host.frames.size(), 7, 10000);

        const QByteArray report = hex("00") + char(21) + "TVI735\tTVI736\nTVA685\n" + char(17) + "TVI73x\tTVA6xx(D)\t";
        const QList<EmuFrame> expected = {
            {'S', 0xDE, report},        {'M', 'B', "TXB 4.12"},   {0xFF, 0x18, hex("02")},
            {'M', 'b', hex("0439")},    {'m', 'A', hex("0331010100")}, {'S', 'U', hex("0A")},
            {0x97, 0x01, hex("02")},
        };
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(host.frames[i], expected[i]);
        QCOMPARE(board.registers().update_rate(), uint8_t(10));
        QCOMPARE(board.host_frame_count(), 7);
        QCOMPARE(host.parser.bad_checksums(), 0);
        QCOMPARE(host.parser.stray_bytes(), qint64(0));
    }

    void unknown_requests_are_logged_not_answered()
    {
        EmuBoard board;
        QVERIFY(board.start());
        HostPort host;
        QVERIFY(host.open(board.port_path()));
        host.send('Z', 'z', "abc");
        host.send('M', 'B');
        QTRY_COMPARE_WITH_TIMEOUT(host.frames.size(), 1, 10000);
        QCOMPARE(host.frames[0].cmd, uint8_t('M'));
        QCOMPARE(board.host_frames().first(), (EmuFrame{'Z', 'z', "abc"}));
    }

    void faults()
    {
        EmuBoard board;
        QVERIFY(board.start());
        HostPort host;
        QVERIFY(host.open(board.port_path()));

        // Silence: the request is logged, nothing comes back.
        board.set_silent(true);
        host.send('M', 'B');
        QVERIFY(board.wait_for_host_frames(1));
        QTest::qWait(200);
        QCOMPARE(host.reads, 0);
        QCOMPARE(board.board_byte_count(), qint64(0));
        board.set_silent(false);

        // Noise before a reply, and a spoilt checksum on the first of two.
        board.set_garbage_before_replies(hex("0102030405"));
        board.corrupt_next_replies(1);
        host.send('M', 'B');
        host.send('M', 'B');
        QTRY_COMPARE_WITH_TIMEOUT(host.frames.size(), 1, 10000);
        QVERIFY(host.read_all_sent(board));
        QCOMPARE(host.frames.size(), 1);
        QCOMPARE(host.parser.bad_checksums(), 1);
        // Both noise runs and the whole spoilt frame (8 + 16 bytes) lie outside good frames.
        QCOMPARE(host.parser.stray_bytes(), qint64(5 + 24 + 5));
        board.set_garbage_before_replies(QByteArray());

        // One reply over many writes reaches the host in many reads.
        host.frames.clear();
        host.reads = 0;
        board.set_reply_split(1, 5);
        host.send('S', 'N');
        QVERIFY(board.wait_for_host_frames(4));
        QVERIFY(board.wait_until_sent());
        QTRY_COMPARE_WITH_TIMEOUT(host.frames.size(), 1, 10000);
        QCOMPARE(host.frames[0].sub, uint8_t(0xDE));
        QVERIFY2(host.reads > 5, qPrintable(QString::number(host.reads)));
    }

    // Sample blocks as the board puts them on the wire, field by field.
    void stream_blocks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int32_t>>("codes");
        QTest::addColumn<QByteArray>("block");
        QTest::newRow("int16 LE") << 2 << QList<int32_t>{16, -16, 256} << hex("1000f0ff0001");
        QTest::newRow("12 bits in int16 BE") << 9 << QList<int32_t>{2047, -2048, -1} << hex("7ff08000fff0");
        QTest::newRow("20 bits in 24, then temperature") << 7 << QList<int32_t>{1, -1, -524288, 2048}
                                                         << hex("100000f0ffff0000800008");
        QTest::newRow("words times 4") << 11 << QList<int32_t>{1, -1, 2, 3, -4} << hex("0400fcff08000c00f0ff");
        QTest::newRow("unsigned temperature") << 24 << QList<int32_t>{0, 0, 0, 65535} << hex("000000000000ffff");
        QTest::newRow("temperature times 64") << 12 << QList<int32_t>{-2, -1} << hex("feffc0ff");
        // Type 16 blocks carry as many samples as the board has, the temperature in the upper
        // 12 bits of its word.
        QTest::newRow("type 16, two samples") << 16 << QList<int32_t>{1, -1, 2, -2048, 3, 4, 5, 2047}
                                              << hex("0100ffff02000080030004000500f07f");
        QTest::newRow("type 16, 61 samples") << 16 << QList<int32_t>(4 * 61, 0) << QByteArray();
        QTest::newRow("type 15, 59 samples") << 15 << QList<int32_t>(3 * 59, 0) << QByteArray();
        QTest::newRow("type 28, 63 samples") << 28 << QList<int32_t>(63, 0) << QByteArray();
        QTest::newRow("IMU 16-bit words") << 21 << QList<int32_t>{1, -1, 2, 3, 4, 5, -2} << hex("0100ffff0200030004000500feff");
        QTest::newRow("type 20: unsigned temperature") << 20 << QList<int32_t>{1, 2, 3, 4, 5, 6, 65535}
                                                       << hex("010002000300040005000600ffff");
        QTest::newRow("no layout: no decoder either") << 14 << QList<int32_t>{1, 2, 3} << QByteArray();
        QTest::newRow("wrong number of codes") << 2 << QList<int32_t>{1, 2} << QByteArray();
    }

    // Blocks of many samples: type 15 sample after sample, the ADC types channel after
    // channel, each ADC code in three bytes, low first, and a spare byte.
    void stream_multi_sample_blocks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("adc");
        QTest::newRow("type 15") << 15 << 60 << 3 << false;
        QTest::newRow("type 27") << 27 << 64 << 2 << true;
        QTest::newRow("type 28") << 28 << 64 << 1 << true;
        QTest::newRow("type 29") << 29 << 64 << 1 << true;
        QTest::newRow("type 30") << 30 << 64 << 4 << true;
        QTest::newRow("type 31") << 31 << 64 << 3 << true;
        QTest::newRow("type 32") << 32 << 64 << 3 << true;
        QTest::newRow("type 33") << 33 << 64 << 4 << true;
    }

    void stream_multi_sample_blocks()
    {
        QFETCH(int, type);
        QFETCH(int, samples);
        QFETCH(int, channels);
        QFETCH(bool, adc);
        QCOMPARE(EmuStreamService::channel_count(type), channels);
        QList<int32_t> codes;
        for (int i = 0; i < samples; ++i)
            for (int c = 0; c < channels; ++c)
                codes << (adc ? (c << 21 | i << 8 | 0xC0) + 0x400000 : c * 1000 - i);
        const QByteArray payload = EmuStreamService::block_payload(type, 7, 5, 0, codes);
        QByteArray block;
        if (adc) {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < samples; ++i) {
                    const uint32_t code = uint32_t((c << 21 | i << 8 | 0xC0) + 0x400000);
                    block += char(code & 0xFF);
                    block += char((code >> 8) & 0xFF);
                    block += char((code >> 16) & 0xFF);
                    block += char(0x5A ^ 0xC0);
                }
        } else {
            for (int i = 0; i < samples; ++i)
                for (int c = 0; c < channels; ++c) {
                    const auto code = int16_t(c * 1000 - i);
                    block += char(code & 0xFF);
                    block += char((code >> 8) & 0xFF);
                }
        }
        QCOMPARE(payload.size(), 11 + block.size());
        QCOMPARE(payload.mid(11).toHex(), block.toHex());
        QCOMPARE(payload.left(11).toHex(), QByteArray("0700050000000000000000"));

        // The ramp of a stream runs on from block to block, sample after sample.
        EmuStreamService::Stream stream;
        stream.type = type;
        stream.first_index = 3;
        QCOMPARE(EmuStreamService::block_samples(stream), samples);
        QCOMPARE(EmuStreamService::sample_index(stream, 2, 5), 5 * samples + 5);
        QCOMPARE(EmuStreamService::ramp_code(type, 11, 0) - EmuStreamService::ramp_code(type, 10, 0), 37);
        if (adc)
            QCOMPARE(EmuStreamService::ramp_code(type, 0, 0), (1 << 22) + 250);
    }

    // IMU blocks of 32-bit words: plain words, low byte first, or (type 22) the upper int16
    // before the lower half; the temperature stays a 16-bit word.
    void stream_imu_words_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("block");
        QTest::newRow("type 21") << 21 << hex("02000100 ffffffff 00000080 ffffff7f 00000000 01000000 feff");
        QTest::newRow("type 23") << 23 << hex("02000100 ffffffff 00000080 ffffff7f 00000000 01000000 feff");
        QTest::newRow("type 22") << 22 << hex("01000200 ffffffff 00800000 ff7fffff 00000000 00000100 feff");
        QTest::newRow("type 20") << 20 << hex("02000100 ffffffff 00000080 ffffff7f 00000000 01000000 feff");
    }

    void stream_imu_words()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, block);
        const QList<int32_t> codes = {65538, -1, std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max(), 0, 1, type == 20 ? 65534 : -2};
        const QByteArray payload = EmuStreamService::block_payload(type, 0, 0, 0, codes, 32);
        QCOMPARE(payload.mid(11).toHex(), block.toHex());
        QCOMPARE(payload.size(), 37);
    }

    // Without a word size of its own, an IMU stream sends what the burst-control register
    // holds as each block goes out.
    void imu_stream_follows_its_word_size()
    {
        EmuBoard board;
        QVERIFY(board.start());
        QVERIFY(board.register_file().load_family(QStringLiteral("TVI460")));
        HostPort host;
        QVERIFY(host.open(board.port_path()));
        EmuStreamService::Stream stream;
        stream.type = 22;
        stream.rate_hz = 200;
        QVERIFY(board.stream().start(stream));
        QTRY_VERIFY_WITH_TIMEOUT(host.frames.size() >= 1, 10000);
        QCOMPARE(host.frames.first().payload.size(), 25);
        QVERIFY(board.register_file().set_value(0x34, 0x803F));
        // Blocks already on their way keep their size; once one comes in 32-bit words, all do.
        QTRY_COMPARE_WITH_TIMEOUT(host.frames.last().payload.size(), 37, 10000);
        const int first_wide = int(host.frames.size()) - 1;
        QTRY_VERIFY_WITH_TIMEOUT(host.frames.size() >= first_wide + 3, 10000);
        board.stream().stop();
        for (int i = first_wide; i < host.frames.size(); ++i)
            QCOMPARE(host.frames[i].payload.size(), 37);
    }

    // The host's pin and ADC rate commands reach the blocks sent afterwards.
    void stream_follows_pins_and_adc_rate()
    {
        EmuBoard board;
        QVERIFY(board.start());
        HostPort host;
        QVERIFY(host.open(board.port_path()));
        EmuStreamService::Stream stream;
        stream.type = 31;
        stream.rate_hz = 200;
        stream.status = 0x08;
        stream.rate_code = 3;
        QVERIFY(board.stream().start(stream));
        QTRY_VERIFY_WITH_TIMEOUT(host.frames.size() >= 2, 10000);
        QCOMPARE(host.frames[0].payload.left(2).toHex(), QByteArray("0300"));
        QCOMPARE(uint8_t(host.frames[0].payload[10]), uint8_t(0x08));
        host.send('S', 'P', hex("05"));
        host.send('S', 'S', hex("ff"));
        QTRY_COMPARE_WITH_TIMEOUT(board.stream().pins(), uint8_t(0x05), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(board.stream().rate_code(), uint16_t(0xFF), 10000);
        // Blocks already on their way keep the old code; once one has the new (set after the
        // pins), all do.
        QTRY_COMPARE_WITH_TIMEOUT(host.frames.last().payload.left(2).toHex(), QByteArray("ff00"), 10000);
        const int first_new = int(host.frames.size()) - 1;
        QTRY_VERIFY_WITH_TIMEOUT(host.frames.size() >= first_new + 3, 10000);
        board.stream().stop();
        for (int i = first_new; i < host.frames.size(); ++i) {
            const QByteArray& block = host.frames[i].payload;
            QCOMPARE(block.left(2).toHex(), QByteArray("ff00"));
            QCOMPARE(uint8_t(block[10]), uint8_t(0x05));
            QCOMPARE(block.size(), 11 + 3 * 256);
        }
    }

    void stream_blocks()
    {
        QFETCH(int, type);
        QFETCH(QList<int32_t>, codes);
        QFETCH(QByteArray, block);
        const QByteArray payload = EmuStreamService::block_payload(type, 0x0102, 1000000, 3, codes);
        if (block.isEmpty()) {
            QVERIFY(payload.isEmpty());
            QCOMPARE(EmuStreamService::channel_count(type) == 0, type == 14);
            return;
        }
        QCOMPARE(payload.toHex(), (hex("020140420f000000000003") + block).toHex());
    }

    // A started stream sends its blocks on its own, in order, at about its rate, with times
    // of the board's clock; the ramp rises by one step per block.
    void stream_paced()
    {
        EmuBoard board;
        QVERIFY(board.start());
        HostPort host;
        QVERIFY(host.open(board.port_path()));
        EmuStreamService::Stream stream;
        stream.type = 2;
        stream.rate_hz = 500;
        stream.count = 100;
        stream.start_ticks = 7;
        stream.status = 2;
        QVERIFY(!board.stream().start({5, 0}));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(board.stream().start(stream));
        QTRY_COMPARE_WITH_TIMEOUT(host.frames.size(), 100, 10000);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= 190, qPrintable(QString::number(elapsed)));
        QVERIFY(!board.stream().running());
        QCOMPARE(board.stream().samples_sent(), 100);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(host.frames[i].cmd, uint8_t('S'));
            QCOMPARE(host.frames[i].sub, uint8_t(0xE2));
            QCOMPARE(host.frames[i].payload, EmuStreamService::ramp_payload(stream, i));
        }
        // 200 ticks of 10 us apart.
        QCOMPARE(host.frames[3].payload.mid(2, 8).toHex(), QByteArray("5f02000000000000"));
        QCOMPARE(EmuStreamService::ramp_code(2, 1, 0) - EmuStreamService::ramp_code(2, 0, 0), 37);
        QTest::qWait(50);
        QCOMPARE(host.frames.size(), 100);
    }

    // The program that runs the board by hand: a link to the terminal, the board behind it.
    void emulator_program()
    {
        EmulatorProgram run;
        if (!run.built())
            QSKIP("trelmo_board_emulator is not built");
        QVERIFY(run.dir.isValid());
        const QString& link = run.link;
        QProcess& process = run.process;
        run.start({QStringLiteral("--family"), QStringLiteral("TVG37x")});
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 10000);
        QVERIFY(process.readLine().startsWith(link.toLocal8Bit() + " -> /dev/"));
        QVERIFY(QFileInfo(link).isSymLink());

        HostPort host;
        QVERIFY(host.open(link));
        host.send('S', 'N');
        QTRY_VERIFY_WITH_TIMEOUT(!host.frames.isEmpty(), 10000);
        QVERIFY(host.frames[0].payload.contains("TVG37x\t"));
        QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 10000);
        QCOMPARE(process.readLine(), QByteArray("host: 53 4E [0]\n"));
        // From the host's first frame on, the board streams by itself: the sensor's blocks at
        // the ADC's default rate of 1 kHz (64 samples of rate and temperature, 64 ms apart) and the
        // magnetometer.
        const auto of_kind = [&host](uint8_t cmd, uint8_t sub) {
            QList<EmuFrame> frames;
            for (const EmuFrame& frame : host.frames)
                if (frame.cmd == cmd && frame.sub == sub)
                    frames << frame;
            return frames;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!of_kind('m', 0x10).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(of_kind('S', 0xE2).size() >= 2, 10000);
        const QList<EmuFrame> blocks = of_kind('S', 0xE2);
        QCOMPARE(blocks[0].payload.size(), 11 + 64 * 4 * EmuStreamService::channel_count(27));
        const auto ticks = [](const EmuFrame& frame) { return qFromLittleEndian<quint64>(frame.payload.constData() + 2); };
        QCOMPARE(ticks(blocks[1]) - ticks(blocks[0]), quint64(6400));
        host.port.close();

        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // The board run by hand delays what goes each way by --link-delay's milliseconds: an answer
    // comes no sooner than twice that after its request was written.
    void emulator_program_link_delay()
    {
        EmulatorProgram run;
        if (!run.built())
            QSKIP("trelmo_board_emulator is not built");
        QVERIFY(run.dir.isValid());
        run.start({QStringLiteral("--link-delay"), QStringLiteral("40")});
        QVERIFY(run.process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(run.process.canReadLine(), 10000);
        HostPort host;
        QVERIFY(host.open(run.link));
        const auto asked = std::chrono::steady_clock::now();
        host.send('M', 'B');
        QTRY_VERIFY_WITH_TIMEOUT(!host.frames.isEmpty(), 10000);
        QCOMPARE(host.frames[0].sub, uint8_t('B'));
        QVERIFY(host.arrived[0] - asked >= std::chrono::milliseconds(80));
        host.port.close();
        run.process.terminate();
        QVERIFY(run.process.waitForFinished(10000));
        QCOMPARE(run.process.exitCode(), 0);
    }

    // The board run by hand refuses a card whose file list one frame cannot hold (13 bytes a
    // name, 65,535 bytes a frame), saying why, and makes no link.
    void emulator_program_card_files_limit_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("5042 files, one name too many") << 5042;
        QTest::newRow("9999 files") << 9999;
    }
    void emulator_program_card_files_limit()
    {
        QFETCH(int, count);
        EmulatorProgram run;
        if (!run.built())
            QSKIP("trelmo_board_emulator is not built");
        QVERIFY(run.dir.isValid());
        const QString& link = run.link;
        QProcess& process = run.process;
        run.start({QStringLiteral("--card-files"), QString::number(count)});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
                 QStringLiteral("--card-files %1: the card lists its files in one frame of at most 65535 bytes, 13 a "
                                "name: at most 5041 files\n")
                     .arg(count));
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // A card of as many names as its one file-list frame holds sends them all; one of more
    // sends the names that fit, the frame filled to its last whole name, rather than no list.
    void file_list_longer_than_a_frame_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("5041 files, as many as fit") << 5041;
        QTest::newRow("5042 files, one name too many") << 5042;
    }
    void file_list_longer_than_a_frame()
    {
        QFETCH(int, count);
        EmuBoard board;
        QVERIFY(board.start());
        board.sd().fill_files(count);
        HostPort host;
        QVERIFY(host.open(board.port_path()));
        host.send('s', 'C');
        QTRY_COMPARE_WITH_TIMEOUT(host.frames.size(), 2, 10000);
        QCOMPARE(host.frames[1].cmd, uint8_t('s'));
        QCOMPARE(host.frames[1].sub, uint8_t(0xCF));
        const QByteArray& list = host.frames[1].payload;
        QCOMPARE(list.size(), 5041 * 13);
        QCOMPARE(list.count('\t'), 5041);
        QVERIFY(list.endsWith("REC_5041.klr\t"));
    }

    // The board run by hand streams the fitted sensor from the host's first frame on, at the
    // rate its registers or its ADC rate code say, and follows what the host sets.
    void live_sensor_follows_the_host_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("samples");  // per block
        QTest::addColumn<double>("rate");  // at power-on
        QTest::addColumn<QByteArray>("write");  // sub-command and payload of the host's change
        QTest::addColumn<double>("rate_after");
        QTest::addColumn<bool>("interrupts");  // the family has interrupt lines
        // Rate register 0x2C, code 0x0A (100 Hz) to 0x0C (400 Hz).
        QTest::newRow("rate register") << "TVA6xx(D)" << 1 << 100.0 << hex("57 2c0c") << 400.0 << true;
        // Decimation register 0x64: 2000 / (1 + 1), then 2000 / (3 + 1).
        QTest::newRow("IMU decimation") << "TVI73x" << 1 << 1000.0 << hex("57 64000300") << 500.0 << true;
        // ADC rate code: 1 kHz at power-on, (3 + 1) kHz after.
        QTest::newRow("analog ADC rate") << "TVA6xx(A)" << 64 << 1000.0 << hex("53 03") << 4000.0 << false;
    }

    void live_sensor_follows_the_host()
    {
        QFETCH(QString, family);
        QFETCH(int, samples);
        QFETCH(double, rate);
        QFETCH(QByteArray, write);
        QFETCH(double, rate_after);
        QFETCH(bool, interrupts);

        EmuBoard board;
        EmuLiveSensor& live = board.add_service<EmuLiveSensor>();
        QVERIFY(live.fit(family, EmuFittedModels::of(family)));
        board.register_file().load_family(family);
        QVERIFY(board.start());
        HostPort host;
        QVERIFY(host.open(board.port_path()));
        const auto blocks = [&host] {
            QList<EmuFrame> frames;
            for (const EmuFrame& frame : host.frames)
                if (frame.cmd == 'S' && frame.sub == 0xE2)
                    frames << frame;
            return frames;
        };
        const auto last_spacing = [&blocks] {
            const QList<EmuFrame> sent = blocks();
            const auto ticks = [](const EmuFrame& f) { return qFromLittleEndian<quint64>(f.payload.constData() + 2); };
            return double(ticks(sent.last()) - ticks(sent[sent.size() - 2]));
        };

        // Nothing before the host is there.
        QTest::qWait(120);
        QCOMPARE(live.sample_rate(), 0.0);
        QVERIFY(host.frames.isEmpty());

        host.send('S', 'N');
        QTRY_COMPARE_WITH_TIMEOUT(live.sample_rate(), rate, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(blocks().size() >= 2, 10000);
        QCOMPARE(last_spacing(), 100000.0 * samples / rate);
        QCOMPARE(live.magnet_rate(), 10.0);

        host.send('S', uint8_t(write[0]), write.mid(1));
        QTRY_COMPARE_WITH_TIMEOUT(live.sample_rate(), rate_after, 10000);
        // Blocks sent at the old rate may still be on their way when the new rate shows: the
        // newest blocks come to the new spacing, and keep it.
        QTRY_COMPARE_WITH_TIMEOUT(last_spacing(), 100000.0 * samples / rate_after, 20000);
        const qsizetype before = blocks().size();
        QTRY_VERIFY_WITH_TIMEOUT(blocks().size() >= before + 2, 20000);
        QCOMPARE(last_spacing(), 100000.0 * samples / rate_after);
        const auto interrupt_samples = [&host] {
            return std::count_if(host.frames.cbegin(), host.frames.cend(),
                                 [](const EmuFrame& f) { return f.cmd == 'S' && f.sub == 0xCC; });
        };
        if (interrupts)
            QTRY_VERIFY_WITH_TIMEOUT(interrupt_samples() > 0, 10000);
        else
            QCOMPARE(interrupt_samples(), 0);
        QCOMPARE(live.interrupt_rate() > 0, interrupts);

        // The magnetometer's rate code 0x0E (80 Hz), then the magnetometer off: no more samples.
        host.send('m', 'D', hex("0e"));
        QTRY_COMPARE_WITH_TIMEOUT(live.magnet_rate(), 80.0, 10000);
        host.send('m', 'P', hex("00"));
        QTRY_COMPARE_WITH_TIMEOUT(live.magnet_rate(), 0.0, 10000);
        QVERIFY(host.read_all_sent(board));
        const auto magnet_count = [&host] {
            return std::count_if(host.frames.cbegin(), host.frames.cend(),
                                 [](const EmuFrame& f) { return f.cmd == 'm' && f.sub == 0x10; });
        };
        const auto stopped = magnet_count();
        QTest::qWait(300);
        QCOMPARE(magnet_count(), stopped);
        QCOMPARE(host.parser.bad_checksums(), 0);
    }

    // With a link delay each way, a frame of the host reaches the board (is logged and taken)
    // no sooner than the delay after it was written, and what the board sends reaches the host
    // no sooner than the delay after the board sent it, in the board's order: the board takes
    // a register write when it gets it, so the blocks it sends from then on carry the new range,
    // and its answer to a request sent behind the write comes after every block it sent before
    // it got the request and before every block after.
    void link_delay_data()
    {
        QTest::addColumn<int>("delay_ms");
        QTest::newRow("20 ms each way") << 20;
        QTest::newRow("45 ms each way") << 45;
    }

    void link_delay()
    {
        using Clock = std::chrono::steady_clock;
        QFETCH(int, delay_ms);
        const Clock::duration delay = std::chrono::milliseconds(delay_ms);
        const QString family = QStringLiteral("TVA6xx(D)");
        EmuBoard board;
        EmuLiveSensor& live = board.add_service<EmuLiveSensor>();
        QVERIFY(live.fit(family, EmuFittedModels::of(family)));
        board.register_file().load_family(family);
        board.set_link_delay(delay_ms);
        QCOMPARE(board.link_delay(), delay_ms);
        // Both in the board's thread: each block as it goes out, with the range it was taken
        // at, and each frame of the host as the board takes it, with the blocks sent by then.
        struct Block
        {
            Clock::time_point at;
            QByteArray payload;
            double scale;
        };
        struct Frame
        {
            Clock::time_point at;
            EmuFrame frame;
            qsizetype blocks_before;
        };
        std::mutex seen_mutex;
        QList<Block> blocks;
        QList<Frame> taken;
        board.stream().set_block_observer([&](const QByteArray& payload) {
            std::lock_guard lock(seen_mutex);
            blocks << Block{Clock::now(), payload, live.accel_scale()};
        });
        board.set_host_frame_observer([&](const EmuFrame& frame) {
            std::lock_guard lock(seen_mutex);
            taken << Frame{Clock::now(), frame, blocks.size()};
        });
        QVERIFY(board.start());
        HostPort host;
        QVERIFY(host.open(board.port_path()));
        const auto blocks_arrived = [&host] {
            return std::count_if(host.frames.cbegin(), host.frames.cend(),
                                 [](const EmuFrame& f) { return f.cmd == 'S' && f.sub == 0xE2; });
        };

        const Clock::time_point asked = Clock::now();
        host.send('S', 'N');
        QTRY_VERIFY_WITH_TIMEOUT(blocks_arrived() >= 20, 10000);
        // The range register 0x31 to +-8 g, and a battery request right behind it.
        const Clock::time_point written = Clock::now();
        host.send('S', 'W', hex("3102"));
        host.send('M', 'b');
        QTRY_VERIFY_WITH_TIMEOUT(board.register_file().value(0x31) == 2, 10000);
        const qsizetype arrived_then = blocks_arrived();
        QTRY_VERIFY_WITH_TIMEOUT(blocks_arrived() >= arrived_then + 20, 10000);
        board.stream().set_block_observer({});
        board.set_host_frame_observer({});

        std::lock_guard lock(seen_mutex);
        QCOMPARE(taken.size(), 3);
        QVERIFY(taken[0].at - asked >= delay);
        QVERIFY(taken[1].at - written >= delay);
        QCOMPARE(taken[1].frame, (EmuFrame{'S', 'W', hex("3102")}));
        QCOMPARE(taken[2].frame, (EmuFrame{'M', 'b', QByteArray()}));
        // The write is taken when the board gets it.
        QVERIFY(taken[1].blocks_before > 0);
        const double wide = blocks.last().scale;
        QVERIFY(wide != blocks.first().scale);
        for (qsizetype i = 0; i < blocks.size(); ++i)
            QCOMPARE(blocks[i].scale == wide, i >= taken[1].blocks_before);
        // Up: every block and the answer in the board's order, each no sooner than the delay
        // after the board sent it.
        qsizetype block = 0;
        bool answered = false;
        for (qsizetype i = 0; i < host.frames.size(); ++i) {
            const EmuFrame& frame = host.frames[i];
            if (frame.cmd == 'M' && frame.sub == 'b') {
                QCOMPARE(block, taken[2].blocks_before);
                QVERIFY(host.arrived[i] - taken[2].at >= delay);
                QVERIFY(host.arrived[i] - written >= 2 * delay);
                answered = true;
            } else if (frame.cmd == 'S' && frame.sub == 0xE2) {
                QVERIFY(block < blocks.size());
                QCOMPARE(frame.payload, blocks[block].payload);
                QVERIFY(host.arrived[i] - blocks[block].at >= delay);
                ++block;
            }
        }
        QVERIFY(answered);
        QCOMPARE(host.parser.bad_checksums(), 0);
    }

    // The register file: values at the requested rate, structures on request, and writes
    // that the next values message shows; a board that answers writes answers each with the
    // register as it now holds it.
    void register_file_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QByteArrayList>("answered");
        QTest::newRow("no answers") << false << QByteArrayList{};
        // The one applied, the read-only and the wrong-width ones unchanged; a register the
        // sensor lacks gets no answer.
        QTest::newRow("answers") << true << QByteArrayList{"0100310b", "01000069", "01002d00"};
    }

    void register_file()
    {
        QFETCH(bool, answers);
        QFETCH(QByteArrayList, answered);
        EmuBoard board;
        QVERIFY(board.start());
        QVERIFY(!board.register_file().load_family(QStringLiteral("TVX999")));
        QVERIFY(board.register_file().load_family(QStringLiteral("TVA69x")));
        board.register_file().set_answers_writes(answers);
        HostPort host;
        QVERIFY(host.open(board.port_path()));
        auto values_frames = [&host] {
            QList<EmuFrame> values;
            for (const EmuFrame& frame : host.frames) {
                if (frame.cmd == 'S' && frame.sub == 0xE1)
                    values << frame;
            }
            return values;
        };

        // Nothing is sent until the host asks for values.
        host.send('S', 'I', hex("3100"));
        QTRY_COMPARE_WITH_TIMEOUT(host.frames.size(), 1, 10000);
        QCOMPARE(host.frames[0].sub, uint8_t(0xE0));
        QCOMPARE(host.frames[0].payload.left(8), QByteArray("\x31" "FORMAT "));
        QTest::qWait(150);
        QCOMPARE(host.frames.size(), 1);

        host.send('S', 'U', hex("0A"));
        QTRY_VERIFY_WITH_TIMEOUT(values_frames().size() >= 2, 10000);
        QCOMPARE(values_frames().first().payload, hex("0400 0069 2c0a 2d00 3100"));

        // A write, then writes that must change nothing: read-only, the other width, no such
        // register, no value.
        host.send('S', 'W', hex("310b"));
        host.send('S', 'W', hex("0012"));
        host.send('S', 'W', hex("2d000800"));
        host.send('S', 'W', hex("4001"));
        host.send('S', 'W', hex("2d"));
        QVERIFY(board.wait_for_host_frames(7));
        // Everything the board sent about the writes has reached the host by the next values
        // message at the rate.
        QVERIFY(board.wait_until_sent());
        const int before = board.register_file().values_messages_sent();
        QTRY_VERIFY_WITH_TIMEOUT(values_frames().size() > before, 10000);
        QCOMPARE(values_frames().last().payload, hex("0400 0069 2c0a 2d00 310b"));
        // The answers, in the order of the writes.
        QByteArrayList one_register;
        for (const EmuFrame& frame : values_frames())
            if (frame.payload.startsWith(hex("0100")))
                one_register << frame.payload.toHex();
        QCOMPARE(one_register, answered);
        QCOMPARE(board.register_file().writes_applied(), 1);
        QCOMPARE(board.register_file().value(0x31), std::optional<uint16_t>(0x0B));
        QCOMPARE(board.register_file().value(0x40), std::nullopt);
        for (const EmuFrame& frame : host.frames)
            QVERIFY(frame.sub == 0xE0 || frame.sub == 0xE1 || frame.sub == 'U');

        // A change made on the board shows as well; rate 0 stops the values.
        QVERIFY(board.register_file().set_value(0x2D, 0x1FF));
        QTRY_COMPARE_WITH_TIMEOUT(values_frames().last().payload, hex("0400 0069 2c0a 2dff 310b"), 10000);
        host.send('S', 'U', hex("00"));
        QVERIFY(board.wait_for_host_frames(8));
        QVERIFY(board.wait_until_sent());
        const int stopped = board.register_file().values_messages_sent();
        QTRY_COMPARE_WITH_TIMEOUT(int(values_frames().size()), stopped, 10000);
        QTest::qWait(300);
        QCOMPARE(board.register_file().values_messages_sent(), stopped);
        QCOMPARE(int(values_frames().size()), stopped);
        QCOMPARE(host.parser.bad_checksums(), 0);
    }

    // 16-bit registers go out as 'S',0xE4 and take 4-byte writes, answered in their width; a
    // sensor with both widths sends one message per width.
    void register_file_widths()
    {
        EmuBoard board;
        QVERIFY(board.start());
        board.register_file().load_table({{0x0064, "DEC_RATE", 0x07D0, 'w', 16, {}},
                                          {0x0010, "CTRL", 0x12, 'w', 8, {}},
                                          {0x0034, "MSC_CTRL", 0x00C1, 'w', 16, {}}});
        board.register_file().set_period(20);
        board.register_file().set_answers_writes(true);
        HostPort host;
        QVERIFY(host.open(board.port_path()));
        host.send('S', 'W', hex("64000f27"));
        host.send('S', 'W', hex("1034"));
        host.send('S', 'W', hex("6401"));  // an 8-bit write to a 16-bit register
        host.send('S', 'U', hex("01"));
        QVERIFY(board.wait_for_host_frames(4));
        QTRY_VERIFY_WITH_TIMEOUT(host.frames.size() >= 6, 10000);
        // The answers to the writes, each in its register's width, then the values.
        QCOMPARE(host.frames[0], (EmuFrame{'S', 0xE4, hex("0100 6400 0f27")}));
        QCOMPARE(host.frames[1], (EmuFrame{'S', 0xE1, hex("0100 1034")}));
        QCOMPARE(host.frames[2], (EmuFrame{'S', 0xE4, hex("0100 6400 0f27")}));
        QCOMPARE(host.frames[3], (EmuFrame{'S', 'U', hex("01")}));
        QCOMPARE(host.frames[4], (EmuFrame{'S', 0xE1, hex("0100 1034")}));
        QCOMPARE(host.frames[5], (EmuFrame{'S', 0xE4, hex("0200 6400 0f27 3400 c100")}));
        QCOMPARE(board.register_file().writes_applied(), 2);
        QCOMPARE(EmuRegisterFileService::values_payload({}, {}, 8), QByteArray());
    }
};

QTEST_MAIN(TestEmulator)
#include "tst_emulator.moc"
