// PC recording over the pseudo-terminal: the emulated board detects its sensor and streams
// sample blocks, interrupt samples and magnetometer samples at once, while the board object
// records them into a temporary folder. Every sample sent is one row, with the values sent.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "EmuBoard.h"
#include "EmuInterruptStreamService.h"
#include "EmuMagnetStreamService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "QSensors.h"
#include "LiveLink.h"
#include "QTXB.h"
#include "QueueWarningGuard.h"
#include "SensorCatalogue.h"
#include "StreamExpectation.h"

namespace {

// Splits a recorded file into rows. A failure does not stop the test here but returns a single
// marker line, which then fails the caller's header or row count check.
QStringList file_lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<missing %1>").arg(path)};
    const QString text = QString::fromUtf8(file.readAll());
    // A last row without its newline may be cut short, so the file is refused instead of compared;
    // an empty file ends up here too.
    if (!text.endsWith(QLatin1Char('\n')))
        return {QStringLiteral("<no line end at the end of %1>").arg(path)};
    // The final newline is cut off first, since split() would otherwise add an empty entry and the
    // row counts would be one too high.
    return text.chopped(1).split(QLatin1Char('\n'));
}

// The expected texts are built with QString::number, independently of the program's own
// formatter.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

}  // namespace

class TestRecordingEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void recording_of_all_three_streams();
    void recording_of_multi_sample_blocks_data();
    void recording_of_multi_sample_blocks();
};

void TestRecordingEndToEnd::recording_of_all_three_streams()
{
    QueueWarningGuard warnings;
    txb_test::LiveLink link;
    EmuBoard& board = link.board;
    QTXB& txb = link.txb;
    auto& interrupts = board.add_service<EmuInterruptStreamService>();
    auto& magnets = board.add_service<EmuMagnetStreamService>();
    QString error;
    QVERIFY2(link.start(&error), qPrintable(error));
    QVERIFY(link.open());
    txb.firmware_received = true;

    // The fitted TVA685 on the emulated board's socket; its magnetometer at range index 0.
    txb.request_sensor_model();
    txb.request_magnet_configuration();
    // Both requests must be answered before going on: the sensor pointer is dereferenced right
    // below, and magnet_scale is needed for the expected magnetometer rows.
    QTRY_VERIFY_WITH_TIMEOUT(txb.sensor && txb.sensor_state == Sensor_Detect_Status::Detected && txb.magnet_range == 4,
                             10000);
    const QSensors& sensor = *txb.sensor;
    QCOMPARE(sensor.type, 2);
    QCOMPARE(sensor.interrupt_mask, uint8_t(0x03));

    // The folder is deleted with this object, so the files have to be read before the function
    // returns.
    QTemporaryDir dir;
    txb.data_file_name = dir.filePath(QStringLiteral("Recorded_Data.csv"));
    txb.interrupt_file_name = dir.filePath(QStringLiteral("Recorded_Interrupts.csv"));
    txb.magnet_file_name = dir.filePath(QStringLiteral("Recorded_Magnet.csv"));
    txb.record_interrupts = true;
    txb.record_magnet = true;
    // Connected before recording starts, so that a failure signalled during the start is counted
    // as well.
    QSignalSpy failures(&txb, &QTXB::recording_failed);
    txb.set_recording(true);
    QVERIFY(txb.recording);

    // Each stream lasts half a second (400 blocks at 800 Hz, 200 samples at 400 Hz, 50 at 100 Hz),
    // so the three overlap and their messages mix on the link.
    EmuStreamService::Stream data;
    data.type = 2;
    data.rate_hz = 800;
    data.count = 400;
    data.start_ticks = 500000;
    data.status = 0x02;
    EmuPacedStream::Pace lines;
    lines.rate_hz = 400;
    lines.count = 200;
    lines.start_ticks = 500013;
    EmuPacedStream::Pace field;
    field.rate_hz = 100;
    field.count = 50;
    field.start_ticks = 0xFFFFFFFFull - 20000;  // the 32-bit board time wraps during the run
    QVERIFY(board.stream().start(data));
    QVERIFY(interrupts.start(lines));
    QVERIFY(magnets.start(field));

    // The waits follow the path of the data: the emulator has produced everything, the bytes have
    // left it, then the board object has counted the rows. Stopping the recording before the last
    // wait could lose rows still on their way.
    QTRY_VERIFY_WITH_TIMEOUT(!board.stream().running() && !interrupts.running() && !magnets.running(), 20000);
    QVERIFY(board.wait_until_sent());
    QTRY_COMPARE_WITH_TIMEOUT(txb.data_lines, quint64(data.count), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(txb.interrupt_lines, quint64(lines.count), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(txb.magnet_lines, quint64(field.count), 10000);
    txb.set_recording(false);
    QCOMPARE(failures.count(), 0);
    QCOMPARE(txb.time_series.size(), data.count);
    QCOMPARE(txb.magnet_time_series.size(), field.count);

    // Data: one row per block, the block time and the three scaled axes.
    const QStringList data_rows = file_lines(txb.data_file_name);
    QCOMPARE(data_rows.size(), 1 + data.count);
    QCOMPARE(data_rows[0], QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)"));
    for (int i = 0; i < data.count; ++i) {
        // Ticks are 10 us: a block stamped 500000 is written as 5.0000000000.
        QString expected = fixed(double(EmuStreamService::block_ticks(data, i)) * 1e-5, 10);
        for (int c = 0; c < 3; ++c)
            expected += QLatin1Char(',') + fixed(double(EmuStreamService::ramp_code(2, i, c)) * sensor.accel_scale, 10);
        QCOMPARE(data_rows[1 + i], expected);
    }

    // Interrupts: one row per sample, the time and lines 0 and 1.
    const QStringList interrupt_rows = file_lines(txb.interrupt_file_name);
    QCOMPARE(interrupt_rows.size(), 1 + lines.count);
    QCOMPARE(interrupt_rows[0], QStringLiteral("Time,INT1,IN2"));
    for (int i = 0; i < lines.count; ++i) {
        const uint8_t levels = EmuInterruptStreamService::levels(i);
        // Five decimals hold a tick exactly: 500013 ticks are 5.00013. Levels of 2 give the
        // columns 0 and 1, as bit 0 comes first.
        const QString expected = fixed(double(EmuPacedStream::sample_ticks(lines, i)) / 100000.0, 5) +
                                 QStringLiteral(",%1,%2").arg(levels & 1).arg((levels >> 1) & 1);
        QCOMPARE(interrupt_rows[1 + i], expected);
    }

    // Magnetometer: one row per sample, the 32-bit time and the scaled field.
    const QStringList magnet_rows = file_lines(txb.magnet_file_name);
    QCOMPARE(magnet_rows.size(), 1 + field.count);
    QCOMPARE(magnet_rows[0], QStringLiteral("Time,Mx,My,Mz"));
    for (int i = 0; i < field.count; ++i) {
        const EmuMagnetStreamService::Sample s = EmuMagnetStreamService::sample(i);
        // The cast wraps the time as the 32-bit board time does. At 10 ms, or 1000 ticks, a
        // sample, sample 20 stands at 4294967295 and sample 21 at 999.
        const uint32_t ticks = uint32_t(EmuPacedStream::sample_ticks(field, i));
        QString expected = fixed(double(ticks) * 0.00001, 5);
        // No format is passed here, so QString::number writes up to six significant digits, unlike
        // the fixed decimals of the time column.
        for (int16_t raw : {s.x, s.y, s.z})
            expected += QLatin1Char(',') + QString::number(double(raw) * txb.magnet_scale);
        QCOMPARE(magnet_rows[1 + i], expected);
        // The file has no temperature column, so the temperatures are checked in the series in
        // memory, at 0.125 a count: raw 200 is 25.
        QCOMPARE(txb.magnet_temperature_series[i], double(s.temperature) * 0.125);
    }

    QCOMPARE(warnings.dropped(), 0);
}

void TestRecordingEndToEnd::recording_of_multi_sample_blocks_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("rate_code");
    QTest::addColumn<int>("samples");  // per type 16 block
    QTest::addColumn<double>("blocks_per_s");
    QTest::addColumn<QString>("header");
    const QString triad = QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)");
    // The block rate times the samples in a block gives the rate in the row's name: 160 blocks of
    // 50 are 8000 a second, 1000 blocks of 64 are 64000.
    QTest::newRow("TVA73x(A) TVA741C at 64 kHz") << "TVA73x(A)" << "TVA741C" << 63 << 0 << 1000.0
                                                 << triad + ",Temp(dec C)";
    QTest::newRow("TVA80x TVA803 at 8 kHz, 50 samples a block") << "TVA80x" << "TVA803" << 7 << 50 << 160.0
                                                                << triad + ",Temp(dec C)";
    QTest::newRow("TVA655 at 48 kHz") << "TVA655" << "TVA655" << 0 << 0 << 800.0 << triad;
    QTest::newRow("TVI208 at 128 kHz") << "TVI208" << "TVI208" << 127 << 0 << 2000.0 << "Time(s),Ax(m/s2)";
}

// Recording over the pseudo-terminal of a family that sends many samples per block: one row
// per sample, each with its own time and the values sent, and the line count to match.
void TestRecordingEndToEnd::recording_of_multi_sample_blocks()
{
    QFETCH(QString, family);
    QFETCH(QString, model);
    QFETCH(int, rate_code);
    QFETCH(int, samples);
    QFETCH(double, blocks_per_s);
    QFETCH(QString, header);
    QueueWarningGuard warnings;
    txb_test::LiveLink link;
    EmuBoard& board = link.board;
    QTXB& txb = link.txb;
    QString error;
    QVERIFY2(link.start_with_sensor(family, model, &error), qPrintable(error));
    txb.sensor->select_model(family, model);
    const QSensors& sensor = *txb.sensor;

    QTemporaryDir dir;
    txb.data_file_name = dir.filePath(QStringLiteral("Recorded_Data.csv"));
    QSignalSpy failures(&txb, &QTXB::recording_failed);
    txb.set_recording(true);
    QVERIFY(txb.recording);

    EmuStreamService::Stream stream;
    stream.type = sensor.type;
    stream.rate_hz = blocks_per_s;
    stream.rate_code = uint16_t(rate_code);
    stream.samples = samples;
    stream.count = 100;
    stream.start_ticks = 250000;
    QVERIFY(board.stream().start(stream));
    // Rows are counted per sample, not per block: 100 blocks of 50 samples are 5000 rows.
    const int total = stream.count * EmuStreamService::block_samples(stream);
    QTRY_COMPARE_WITH_TIMEOUT(txb.data_lines, quint64(total), 20000);
    QVERIFY(board.wait_until_sent());
    // The count is read again after everything sent has had time to arrive, so surplus rows fail
    // just as missing ones do.
    QTest::qWait(20);
    txb.set_recording(false);
    QCOMPARE(failures.count(), 0);
    QCOMPARE(txb.data_lines, quint64(total));

    const txb_test::StreamSamples e = txb_test::expected_samples(stream, txb_test::StreamScales::of(sensor));
    QCOMPARE(e.size(), total);
    QCOMPARE(txb.time_series, e.times);
    const QStringList rows = file_lines(txb.data_file_name);
    // Compared before the row count, and through value(0), so that a marker from file_lines()
    // shows in the failure message.
    QCOMPARE(rows.value(0), header);
    QCOMPARE(rows.size(), 1 + total);
    for (int i = 0; i < total; ++i)
        QCOMPARE(rows[1 + i], txb_test::expected_row(e, i, stream.type));
    QCOMPARE(warnings.dropped(), 0);
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it; without that the meta-object is missing at link time.
QTEST_MAIN(TestRecordingEndToEnd)
#include "tst_recording_e2e.moc"
