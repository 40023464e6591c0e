// PC recording by the board object: the interrupt and magnetometer streams with their series
// and rows, the recording switches, every header, and how file errors stop a recording.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <memory>

#include "CsvLayout.h"
#include "QCsvWriter.h"
#include "QPayload.h"
#include "QSensors.h"
#include "QTXB.h"
#include "SensorCatalogue.h"
#include "TxbRecorder.h"

using namespace txb_test;

namespace {

// Writes the low `bytes` bytes of the value, least significant first, whatever the byte order of
// the machine running the test. For example le(0x0102, 2) gives 02 01, and zero bytes are kept
// because they are appended as single chars.
QByteArray le(uint64_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// Builds a 9-byte sample: eight bytes of time, then one byte whose bit k is the level of line k.
// One tick is 10 microseconds, so 100000 ticks show up in the files as 1.00000 seconds.
QByteArray interrupt_payload(uint64_t ticks, uint8_t levels)
{
    return le(ticks, 8) + char(levels);
}

// Builds a 12-byte sample: four bytes of time, then x, y, z and the temperature in two bytes each.
// Negative values travel in two's complement, so -1711 becomes 0xF951 and is sent as 51 F9.
QByteArray magnet_payload(uint32_t ticks, int16_t x, int16_t y, int16_t z, int16_t temperature)
{
    return le(ticks, 4) + le(uint16_t(x), 2) + le(uint16_t(y), 2) + le(uint16_t(z), 2) + le(uint16_t(temperature), 2);
}

// Gives a marker text instead of an empty string when the file cannot be opened, so that a file
// never created cannot pass for an empty one. Text mode turns the platform's line ends into a
// plain newline before the comparison.
QString read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

// A file-mode board object (messages dispatched inside parse()) recording into a temporary
// folder, with a sensor object whose fields the test sets.
struct Board
{
    // The members are already built when this body runs, so the folder exists and its paths can be
    // handed to the board object. A test that needs another path sets it after construction and
    // before it starts a recording.
    Board()
    {
        txb.data_file_name = dir.filePath(QStringLiteral("data.csv"));
        txb.interrupt_file_name = dir.filePath(QStringLiteral("interrupts.csv"));
        txb.magnet_file_name = dir.filePath(QStringLiteral("magnet.csv"));
    }

    QSensors& attach(int type, uint8_t interrupt_mask = 0x03)
    {
        delete txb.sensor;
        txb.sensor = new QSensors;
        txb.sensor->type = type;
        txb.sensor->interrupt_mask = interrupt_mask;
        txb.sensor->accel_axes = 0x07;
        txb.sensor->accel_axis_count = 3;
        txb.sensor->samples_per_packet = 1;
        txb.sensor_state = Sensor_Detect_Status::Detected;
        return *txb.sensor;
    }

    // Wraps the payload in a frame and feeds it to the board's own parser. The message is handled
    // before parse() returns, so a test can check counters and series straight after the call
    // without running the event loop.
    void send(uint8_t cmd, uint8_t sub, const QByteArray& payload)
    {
        QByteArray bytes = frame(cmd, sub, payload);
        txb.parser.parse(bytes);
    }
    void interrupt(uint64_t ticks, uint8_t levels) { send('S', 0xCC, interrupt_payload(ticks, levels)); }
    // Takes the finished payload rather than its values, so that tests can pass samples that are
    // cut short or have bytes added at the end.
    void magnet(const QByteArray& payload) { send('m', 0x10, payload); }

    QString data() const { return read_file(txb.data_file_name); }
    QString interrupts() const { return read_file(txb.interrupt_file_name); }
    QString magnets() const { return read_file(txb.magnet_file_name); }

    // Declared before the board object, so it is built first and destroyed last: the folder is
    // removed after the object that writes into it is gone. Swapping the two members would reverse
    // that.
    QTemporaryDir dir;
    QTXB txb{1};
};

// Ends every text with a newline, the last one too, because a finished file ends its last row that
// way.
QString lines(std::initializer_list<const char*> texts)
{
    QString out;
    for (const char* text : texts)
        out += QString::fromLatin1(text) + QLatin1Char('\n');
    return out;
}

// Widens the levels to int so that they can be compared with the plain integer lists in the test
// tables.
QList<int> levels_of(const QList<uint8_t>& list)
{
    QList<int> out;
    for (uint8_t value : list)
        out << value;
    return out;
}

// Counts separators and adds one, so "Time" alone has one field and "10.00000,1,1" has three. The
// line must come without its newline, and an empty line still counts as one field.
int fields_of(const QString& line)
{
    return int(line.count(QLatin1Char(','))) + 1;
}

}  // namespace

// Each private slot is run by Qt Test as a test of its own. A slot whose name ends in _data fills
// the table for the test with the same name before it, and that test runs once per table row,
// reading the columns by name through QFETCH. Every test builds its own board object, so no
// series, counters or files carry over between tests or rows.
class TestRecording : public QObject
{
    Q_OBJECT

private slots:
    void interrupt_rows_data();
    void interrupt_rows();
    void interrupt_series_rules();
    void interrupt_samples_need_a_detected_sensor();
    void magnet_rows_data();
    void magnet_rows();
    void magnet_samples_in_any_state();
    void data_headers_data();
    void data_headers();
    void rows_match_headers_for_every_family_data();
    void rows_match_headers_for_every_family();
    void recording_switches();
    void recording_refused_without_sensor_data();
    void recording_refused_without_sensor();
    void calibration_recording_data();
    void calibration_recording();
    void unopenable_file_refuses_the_recording();
    void write_failure_stops_the_recording();
};

// One interrupt sample recorded for a sensor type: the file's header and row, and the lines
// the series gained.
void TestRecording::interrupt_rows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mask");
    QTest::addColumn<quint64>("ticks");
    QTest::addColumn<int>("levels");
    QTest::addColumn<QString>("file");
    // The list always has three entries, one for each line the board object keeps. Three times -1
    // means that the sensor has no lines at all, and then the time series must stay empty too.
    QTest::addColumn<QList<int>>("series");  // newest entry of lists 0, 1, 2, -1 when empty

    const quint64 ten_s = 1000000;  // bytes 40 42 0F 00 00 00 00 00
    QTest::newRow("type 2, the example") << 2 << 0b011 << ten_s << 0x03 << lines({"Time,INT1,IN2", "10.00000,1,1"})
                                         << QList<int>{1, 1, -1};
    QTest::newRow("type 3") << 3 << 0b011 << ten_s << 0x01 << lines({"Time,INT1,IN2", "10.00000,1,0"})
                            << QList<int>{1, 0, -1};
    QTest::newRow("type 4 as type 3") << 4 << 0b011 << ten_s << 0x02 << lines({"Time,INT1,IN2", "10.00000,0,1"})
                                      << QList<int>{0, 1, -1};
    // Levels 0x03 set bits 0 and 1 and leave bit 2 clear, which gives 1,1,0 in the order DRDY,
    // INT1, IN2.
    QTest::newRow("type 7, three lines") << 7 << 0b111 << ten_s << 0x03
                                         << lines({"Time,DRDY,INT1,IN2", "10.00000,1,1,0"}) << QList<int>{1, 1, 0};
    QTest::newRow("type 11") << 11 << 0b011 << ten_s << 0x03 << lines({"Time,INT1,INT2", "10.00000,1,1"})
                             << QList<int>{1, 1, -1};
    // One column for one line: bit 1 is set in the levels as well, but it reaches neither the row
    // nor a series.
    QTest::newRow("type 13") << 13 << 0b001 << ten_s << 0x03 << lines({"Time,SYNC", "10.00000,1"})
                             << QList<int>{1, -1, -1};
    QTest::newRow("type 20") << 20 << 0b001 << ten_s << 0x02 << lines({"Time,DRDY", "10.00000,0"})
                             << QList<int>{0, -1, -1};
    QTest::newRow("type 22") << 22 << 0b001 << ten_s << 0x01 << lines({"Time,DRDY", "10.00000,1"})
                             << QList<int>{1, -1, -1};
    QTest::newRow("type 23") << 23 << 0b011 << ten_s << 0x02 << lines({"Time,DRDY,WM", "10.00000,0,1"})
                             << QList<int>{0, 1, -1};
    // With no lines the row still records when the sample came, while the series gain nothing.
    QTest::newRow("type 24, time alone") << 24 << 0 << ten_s << 0x03 << lines({"Time", "10.00000"})
                                         << QList<int>{-1, -1, -1};
    QTest::newRow("type 28") << 28 << 0b001 << ten_s << 0x01 << lines({"Time,OV", "10.00000,1"})
                             << QList<int>{1, -1, -1};
    // Files whose rows would otherwise have no header line.
    QTest::newRow("type 16, two lines") << 16 << 0b011 << ten_s << 0x01 << lines({"Time,INT1,INT2", "10.00000,1,0"})
                                        << QList<int>{1, 0, -1};
    QTest::newRow("type 12, time alone") << 12 << 0 << ten_s << 0x03 << lines({"Time", "10.00000"})
                                         << QList<int>{-1, -1, -1};
    QTest::newRow("type 31, time alone") << 31 << 0 << ten_s << 0x03 << lines({"Time", "10.00000"})
                                         << QList<int>{-1, -1, -1};
    // Bits 3 to 7 are no line; the full 64-bit time counts.
    QTest::newRow("high bits ignored") << 7 << 0b111 << ten_s << 0xF8 << lines({"Time,DRDY,INT1,IN2", "10.00000,0,0,0"})
                                       << QList<int>{0, 0, 0};
    // 2^32 ticks are 42949.67296 seconds. A time cut to 32 bits would come out as 0.00000 here.
    QTest::newRow("past 2^32 ticks") << 2 << 0b011 << (quint64(1) << 32) << 0x03
                                     << lines({"Time,INT1,IN2", "42949.67296,1,1"}) << QList<int>{1, 1, -1};
    QTest::newRow("odd time") << 2 << 0b011 << quint64(123456789) << 0x00 << lines({"Time,INT1,IN2", "1234.56789,0,0"})
                              << QList<int>{0, 0, -1};
}

void TestRecording::interrupt_rows()
{
    QFETCH(int, type);
    QFETCH(int, mask);
    QFETCH(quint64, ticks);
    QFETCH(int, levels);
    QFETCH(QString, file);
    QFETCH(QList<int>, series);

    Board board;
    board.attach(type, uint8_t(mask));
    board.txb.record_interrupts = true;
    // The expected file is split at its first newline to get the header, and the newline that
    // section() drops is added again. Header text and file text are thus checked against one table
    // entry.
    QCOMPARE(board.txb.interrupt_csv_header(), file.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n'));
    board.txb.set_recording(true);
    QVERIFY(board.txb.recording);
    board.interrupt(ticks, uint8_t(levels));
    QCOMPARE(board.txb.interrupt_lines, quint64(1));
    // The stop comes before the file is read, because rows are written by a writer thread and are
    // certain to be in the file once the writer has been closed.
    board.txb.set_recording(false);
    QCOMPARE(board.interrupts(), file);

    // The time series grows together with the line series: one entry when the mask has at least
    // one line, none when it is 0.
    const bool filled = series != QList<int>{-1, -1, -1};
    QCOMPARE(board.txb.interrupt_time_series.size(), filled ? 1 : 0);
    if (filled)
        QCOMPARE(board.txb.interrupt_time_series.last(), double(ticks) / 100000.0);
    for (int k = 0; k < 3; ++k) {
        const QList<int> got = levels_of(board.txb.interrupt_series[k]);
        // A line outside the mask must have an empty list, not a list holding 0, which would read
        // as a low level.
        QCOMPARE(got, series[k] < 0 ? QList<int>{} : QList<int>{series[k]});
    }
}

// Series advance only with time and only for a sensor with lines; the file gets every sample.
void TestRecording::interrupt_series_rules()
{
    Board board;
    board.attach(2, 0b101);
    board.txb.record_interrupts = true;
    board.txb.set_recording(true);
    board.interrupt(1000000, 0x07);
    board.interrupt(1000000, 0x00);  // same time: no series entry, still a row
    board.interrupt(999999, 0x00);   // older: the same
    // One tick later than the newest entry is enough to advance the series: 1000001 ticks give
    // 10.00001 seconds. Levels 0x02 have bits 0 and 2 clear, so both kept series gain a 0.
    board.interrupt(1000001, 0x02);
    QCOMPARE(board.txb.interrupt_time_series, (QList<double>{10.0, 10.00001}));
    QCOMPARE(levels_of(board.txb.interrupt_series[0]), (QList<int>{1, 0}));
    QVERIFY(board.txb.interrupt_series[1].isEmpty());  // line 1 is not in the mask
    QCOMPARE(levels_of(board.txb.interrupt_series[2]), (QList<int>{1, 0}));

    // Interrupt mask 0: rows, never series.
    board.attach(2, 0);
    // Emptied so that the check below sees what the next sample adds. That sample is also later
    // than all before it, so the time rule cannot be what keeps it out of the series.
    board.txb.interrupt_time_series.clear();
    board.txb.interrupt_series[0].clear();
    board.interrupt(2000000, 0x01);
    QVERIFY(board.txb.interrupt_time_series.isEmpty());

    // A sample shorter than 9 bytes is ignored whole; a frame claiming more is no interrupt
    // sample, and the parser refuses it.
    board.send('S', 0xCC, interrupt_payload(3000000, 0x01).left(8));
    // Eleven bytes where the sample has nine. This frame raises bad_frames to 1, whereas the
    // 8-byte one before it passes the parser and is dropped later without being counted as bad.
    board.send('S', 0xCC, interrupt_payload(3000000, 0x01) + QByteArray("\x07\x07", 2));
    board.txb.set_recording(false);
    QCOMPARE(board.txb.parser.bad_frames, 1);
    // Four samples with the first mask and one with mask 0 make five rows; neither of the two
    // malformed samples adds one.
    QCOMPARE(board.txb.interrupt_lines, quint64(5));
    QCOMPARE(board.interrupts(), lines({"Time,INT1,IN2", "10.00000,1,1", "10.00000,0,0", "9.99999,0,0",
                                        "10.00001,0,1", "20.00000,1,0"}));
}

void TestRecording::interrupt_samples_need_a_detected_sensor()
{
    Board board;
    board.attach(2, 0b011);
    board.txb.record_interrupts = true;
    board.txb.set_recording(true);
    board.interrupt(1000000, 0x03);
    for (Sensor_Detect_Status state : {Sensor_Detect_Status::NotInitialized, Sensor_Detect_Status::Detached,
                                       Sensor_Detect_Status::Unknown}) {
        board.txb.sensor_state = state;
        // The time is later than that of the first sample, so a series entry would appear if the
        // sensor state did not hold the sample back.
        board.interrupt(2000000, 0x03);
    }
    board.txb.set_recording(false);
    QCOMPARE(board.txb.interrupt_time_series.size(), 1);
    QCOMPARE(board.txb.interrupt_lines, quint64(1));
    QCOMPARE(board.interrupts(), lines({"Time,INT1,IN2", "10.00000,1,1"}));
}

void TestRecording::magnet_rows_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("range_index");  // -1: the construction scale 1/1711
    // The temperature is the raw count divided by 8: 200 gives 25.0 and -80 gives -10.0. The norm
    // is the square root of the summed squares of the scaled axes. Both go to series alone; the
    // file row ends after z.
    QTest::addColumn<QList<double>>("values");  // time, x, y, z, norm, temperature
    QTest::addColumn<QString>("row");

    const double s = 1.0 / 1711.0;
    QTest::newRow("the example") << magnet_payload(1000000, 1711, 0, -1711, 200) << -1
                                 << QList<double>{1000000 * 0.00001, 1711 * s, 0, -1711 * s, std::sqrt(2.0) * 1711 * s, 25.0}
                                 << QString("10.00000,1,0,-1\n");
    // Axis values are written with six significant digits, not six decimals: 1000/1711 becomes
    // 0.584454, 3/1711 becomes 0.00175336 and 32767/1711 becomes 19.1508. The time keeps its five
    // decimals.
    QTest::newRow("six digits") << magnet_payload(12345, 1000, -3, 32767, -80) << -1
                                << QList<double>{12345 * 0.00001, 1000 * s, -3 * s, 32767 * s,
                                                 std::sqrt(1000.0 * 1000 + 9 + 32767.0 * 32767) * s, -10.0}
                                << QString("0.12345,0.584454,-0.00175336,19.1508\n");
    // Index 3 scales by 4/6842, which is close to the construction scale but not equal to it. A
    // count of 1 shows the difference within the printed digits: 0.000584624 here against
    // 0.000584454 with 1/1711.
    QTest::newRow("range 16 gauss") << magnet_payload(100000, 6842, -6842, 1, 8) << 3
                                    << QList<double>{1.0, 4.0, -4.0, 4.0 / 6842, std::sqrt(32.0 + 16.0 / 6842 / 6842), 1.0}
                                    << QString("1.00000,4,-4,0.000584624\n");
    // The time is the unsigned 32 bits before the axes, whatever the bytes after them.
    QTest::newRow("largest time, bytes after the sample")
        << magnet_payload(0xFFFFFFFFu, -1, 1, 0, 0) + QByteArray(8, '\x7F') << -1
        << QList<double>{4294967295.0 * 0.00001, -s, s, 0, std::sqrt(2.0) * s, 0.0}
        << QString("42949.67295,-0.000584454,0.000584454,0\n");
}

void TestRecording::magnet_rows()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, range_index);
    QFETCH(QList<double>, values);
    QFETCH(QString, row);

    Board board;
    board.attach(2);
    // The range goes out before the sample because samples are scaled as they arrive. Rows with
    // index -1 skip this message and so check the scale the object starts with.
    if (range_index >= 0)
        board.send('m', 'R', QByteArray(1, char(range_index)));
    board.txb.record_magnet = true;
    board.txb.set_recording(true);
    board.magnet(payload);
    board.txb.set_recording(false);

    QCOMPARE(board.txb.magnet_time_series, QList<double>{values[0]});
    for (int k = 0; k < 3; ++k)
        QCOMPARE(board.txb.magnet_series[k], QList<double>{values[1 + k]});
    QCOMPARE(board.txb.magnet_norm_series.size(), 1);
    // Compared with a tolerance because the expected norm is worked out by a different order of
    // operations and may differ in its last bits.
    QVERIFY(std::abs(board.txb.magnet_norm_series[0] - values[4]) < 1e-12);
    QCOMPARE(board.txb.magnet_temperature_series, QList<double>{values[5]});
    QCOMPARE(board.txb.last_magnet_temperature, values[5]);
    QCOMPARE(board.txb.magnet_lines, quint64(1));
    QCOMPARE(board.magnets(), QStringLiteral("Time,Mx,My,Mz\n") + row);
}

// No sensor-state gate: a sample before any sensor report is kept; a short one is not.
void TestRecording::magnet_samples_in_any_state()
{
    Board board;
    QCOMPARE(board.txb.sensor_state, Sensor_Detect_Status::Unknown);
    board.magnet(magnet_payload(100, 1, 2, 3, 4));
    board.txb.sensor_state = Sensor_Detect_Status::Detached;
    board.magnet(magnet_payload(200, 1, 2, 3, 4));
    // Eleven bytes, one short of a full sample. It adds nothing to the series, yet it is a valid
    // message, so message_count below is 3 and not 2.
    board.magnet(magnet_payload(300, 1, 2, 3, 4).left(11));
    QCOMPARE(board.txb.magnet_time_series, (QList<double>{100 * 0.00001, 200 * 0.00001}));
    QCOMPARE(board.txb.magnet_temperature_series.size(), 2);
    QCOMPARE(board.txb.magnet_norm_series.size(), 2);
    QCOMPARE(board.txb.message_count, quint64(3));
    // No poll either: the 1000th message is a magnetometer sample and asks nothing.
    Recorder recorder(board.txb);
    // Set by hand so that the next message is the 1000th without sending all the others first.
    board.txb.message_count = 999;
    board.magnet(magnet_payload(400, 1, 2, 3, 4));
    QVERIFY(recorder.frames.isEmpty());
}

void TestRecording::data_headers_data()
{
    // The three axis columns are bit masks with bit 0 for x, bit 1 for y and bit 2 for z, so 5
    // selects x and z and leaves y out of the data header.
    QTest::addColumn<int>("accel");
    QTest::addColumn<int>("angular");
    QTest::addColumn<int>("gyro");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<bool>("delta");
    QTest::addColumn<bool>("ms2");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("calibration");

    const QString imu_calibration("time, a1x, a1y, a1z, ta1x, ta1y, ta1z, g1x, g1y, g1z, tg1x, tg1y, tg1z\n");
    QTest::newRow("IMU, rate, m/s2") << 7 << 0 << 7 << true << false << true
                                     << "Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2),Gx(deg/s),Gy(deg/s),Gz(deg/s),Temp(dec C)\n"
                                     << imu_calibration;
    // With delta output the accelerometer unit is m/s even though the g unit is chosen, and the
    // rates turn from deg/s into deg. The g choice has an effect on accelerations alone.
    QTest::newRow("IMU, delta over g") << 7 << 0 << 7 << true << true << false
                                       << "Time(s),Ax(m/s),Ay(m/s),Az(m/s),Gx(deg),Gy(deg),Gz(deg),Temp(dec C)\n"
                                       << imu_calibration;
    QTest::newRow("accel x, z in g") << 5 << 0 << 0 << false << false << false << "Time(s),Ax(g),Az(g)\n"
                                     << "time, a1x, a1y, a1z, ta1x, ta1y, ta1z\n";
    // The calibration header names all three axes even when the sensor has one, whereas the data
    // header lists just the axes in the mask.
    QTest::newRow("accel x only") << 1 << 0 << 0 << false << false << true << "Time(s),Ax(m/s2)\n"
                                  << "time, a1x, a1y, a1z, ta1x, ta1y, ta1z\n";
    // Angular acceleration has data columns but no calibration columns, which leaves the time
    // alone in the calibration header.
    QTest::newRow("angular accelerometer") << 0 << 7 << 0 << false << false << true
                                           << "Time(s),AAx(rad/s2),AAy(rad/s2),AAz(rad/s2)\n" << "time\n";
    QTest::newRow("one rate of two") << 0 << 0 << 1 << true << false << true << "Time(s),Gx(deg/s),Temp(dec C)\n"
                                     << "time, g1x, g1y, g1z, tg1x, tg1y, tg1z\n";
    QTest::newRow("rates x, y") << 0 << 0 << 3 << true << false << true
                                << "Time(s),Gx(deg/s),Gy(deg/s),Temp(dec C)\n"
                                << "time, g1x, g1y, g1z, tg1x, tg1y, tg1z\n";
}

void TestRecording::data_headers()
{
    QFETCH(int, accel);
    QFETCH(int, angular);
    QFETCH(int, gyro);
    QFETCH(bool, temperature);
    QFETCH(bool, delta);
    QFETCH(bool, ms2);
    QFETCH(QString, data);
    QFETCH(QString, calibration);

    QTXB txb(1);
    // Without a sensor object there are no channels to name, so the header is an empty string and
    // not a line with the time alone.
    QVERIFY(txb.data_csv_header().isEmpty());
    txb.sensor = new QSensors;
    txb.sensor->accel_axes = uint8_t(accel);
    txb.sensor->angular_accel_axes = uint8_t(angular);
    txb.sensor->gyro_axes = uint8_t(gyro);
    txb.sensor->has_temperature = temperature;
    txb.sensor->delta_output = delta;
    txb.accel_in_ms2 = ms2;
    QCOMPARE(txb.data_csv_header(), data);
    QCOMPARE(txb.calibration_csv_header(), calibration);
}

// Every family of the table (the object itself where its class is built, else its table
// row), and the parts whose channels differ from their family's: a data row has as many
// fields as the board object's data header, a calibration row as many as its calibration
// header, and an interrupt row as many as its interrupt header.
void TestRecording::rows_match_headers_for_every_family_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("model_code");
    QTest::addColumn<int>("accel");  // -1: the family's own fields
    QTest::addColumn<int>("gyro");
    QTest::addColumn<bool>("temperature");

    for (const SensorCatalogue::Entry& entry : SensorCatalogue::entries()) {
        // An entry can have several family names, and unused places in its array are null and
        // skipped.
        for (const char* name : entry.names) {
            if (!name)
                continue;
            const QString family = QString::fromLatin1(name);
            // The model with a type of its own is paired with the first name of its entry, so it
            // is tested once and not again for each further name. It comes in addition to the row
            // for the plain family.
            const QString model = entry.model_with_own_type && family == entry.names[0]
                                      ? QString::fromLatin1(entry.model_with_own_type) : QString();
            QTest::newRow(name) << family << QString() << 0 << -1 << -1 << false;
            if (!model.isEmpty())
                QTest::newRow(qPrintable(family + QLatin1Char('/') + model)) << family << model << 0 << -1 << -1 << false;
        }
    }
    // Parts whose axes or temperature are given here override the family's fields. A value of 0 or
    // more in the accel column is what tells the test to do so.
    QTest::newRow("TVA314") << "TVA3xx" << "TVA314" << 21 << 0x01 << 0 << false;
    QTest::newRow("TVA329") << "TVA3xx" << "TVA329" << 23 << 0x05 << 0 << true;
    QTest::newRow("TVG157") << "TVGx5x" << "TVG157" << 0 << 0 << 0x01 << true;
    QTest::newRow("TVI736") << "TVI73x" << "TVI736" << 34 << 0x07 << 0x07 << true;
}

void TestRecording::rows_match_headers_for_every_family()
{
    QFETCH(QString, family);
    QFETCH(QString, model);
    QFETCH(int, model_code);
    QFETCH(int, accel);
    QFETCH(int, gyro);
    QFETCH(bool, temperature);

    const SensorCatalogue::Entry* entry = SensorCatalogue::find(family);
    QVERIFY(entry);
    QTXB txb(1);
    std::unique_ptr<QSensors> built = SensorCatalogue::create(family, model);
    if (built && accel < 0) {
        // release() hands ownership to the raw pointer in the board object. Without it the sensor
        // would be deleted at the end of this test while the board object still pointed at it.
        txb.sensor = built.release();
    } else {
        // Not built yet, or a part whose channels the family leaves out: the table's fields.
        txb.sensor = new QSensors;
        txb.sensor->type = entry->type_for(model);
        txb.sensor->model_code = model_code;
        txb.sensor->accel_axes = accel < 0 ? entry->accel_axes : uint8_t(accel);
        txb.sensor->gyro_axes = gyro < 0 ? entry->gyro_axes : uint8_t(gyro);
        // The parts listed by hand have no angular acceleration column, so it is switched off for
        // them and not taken over from the family.
        txb.sensor->angular_accel_axes = accel < 0 ? entry->angular_accel_axes : 0;
        txb.sensor->has_temperature = accel < 0 ? entry->temperature : temperature;
        txb.sensor->interrupt_mask = entry->interrupt_mask;
    }
    const QSensors& sensor = *txb.sensor;

    // A block long enough for every type, of bytes that give non-zero samples.
    std::vector<uint8_t> payload(2048, 0x33);
    std::unique_ptr<QPayload> decoder(QPayload::create(payload, sensor.type, 16, sensor.model_code));
    QVERIFY(decoder);
    // The decoder takes its columns from the same sensor object that the headers are built from.
    // This must happen before the rows are made, or the two sides could describe different
    // channels.
    decoder->select_columns(sensor);

    // The last newline is cut off before the split, since it would otherwise give an extra empty
    // row. Each row is then compared with the header by its number of fields, not by its text.
    auto check = [](const QString& header, const QString& rows, int lines) {
        QVERIFY(header.endsWith(QLatin1Char('\n')));
        QVERIFY(rows.endsWith(QLatin1Char('\n')));
        const QStringList list = rows.chopped(1).split(QLatin1Char('\n'));
        QCOMPARE(list.size(), lines);
        for (const QString& row : list)
            QCOMPARE(fields_of(row), fields_of(header.chopped(1)));
    };
    const int lines = entry->samples_per_block;
    check(txb.data_csv_header(), decoder->to_csv(',', '\n'), lines);
    // A failed check returns from the lambda and not from the test, so the test has to ask and
    // leave by itself.
    if (QTest::currentTestFailed())
        return;
    // The board object decides from the type whether calibration can be recorded, and the decoder
    // decides whether it can make such rows. The two must agree, or a recording could start that
    // has no rows to write.
    QCOMPARE(CsvLayout::has_calibration_layout(sensor.type), decoder->has_calibration_row());
    if (decoder->has_calibration_row())
        check(txb.calibration_csv_header(), decoder->to_calibration_csv(',', '\n'), lines);
    if (QTest::currentTestFailed())
        return;
    QString interrupt_row;
    CsvLayout::append_interrupt_row(interrupt_row, 1.0, 0x07, sensor.type);
    check(txb.interrupt_csv_header(), interrupt_row, 1);
}

// On, pause, on again, off, off: files open once per start, rows only while recording is set,
// and a second stop does nothing.
void TestRecording::recording_switches()
{
    Board board;
    board.attach(7, 0b111);
    QSignalSpy failures(&board.txb, &QTXB::recording_failed);
    board.txb.record_interrupts = true;
    board.txb.record_magnet = true;
    board.txb.set_recording(true);
    QVERIFY(board.txb.recording);
    QVERIFY(board.txb.data_writer && board.txb.interrupt_writer && board.txb.magnet_writer);
    QVERIFY(!board.txb.calibration_format);
    board.interrupt(100000, 0x01);
    board.magnet(magnet_payload(100000, 1711, 1711, 1711, 0));

    // Clearing the flag leaves the writers open, so the rows after the pause go on in the same
    // files. set_recording(false) would close them instead.
    board.txb.recording = false;  // pause
    board.interrupt(200000, 0x01);
    board.magnet(magnet_payload(200000, 1711, 1711, 1711, 0));
    board.txb.recording = true;  // resume
    board.interrupt(300000, 0x02);
    board.magnet(magnet_payload(300000, 0, 0, 0, 0));
    QCOMPARE(board.txb.interrupt_lines, quint64(2));
    QCOMPARE(board.txb.magnet_lines, quint64(2));
    // Three entries against two file rows: the series take the sample sent during the pause, since
    // they do not depend on recording.
    QCOMPARE(board.txb.magnet_time_series.size(), 3);

    board.txb.set_recording(false);
    QVERIFY(!board.txb.recording);
    QVERIFY(!board.txb.data_writer && !board.txb.interrupt_writer && !board.txb.magnet_writer);
    board.txb.set_recording(false);
    // No sample of the sensor itself was sent, so the data file holds its header and nothing more.
    QCOMPARE(board.data(), QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)\n"));
    QCOMPARE(board.interrupts(), lines({"Time,DRDY,INT1,IN2", "1.00000,1,0,0", "3.00000,0,1,0"}));
    QCOMPARE(board.magnets(), lines({"Time,Mx,My,Mz", "1.00000,1,1,1", "3.00000,0,0,0"}));
    // The counters keep their values until the next start.
    QCOMPARE(board.txb.interrupt_lines, quint64(2));

    // Without the interrupt and magnetometer choices only the data file is written; the
    // earlier files of those streams are left as they are.
    board.txb.record_interrupts = false;
    board.txb.record_magnet = false;
    board.txb.set_recording(true);
    // A start sets the row counter back to 0, so the two rows of the first recording are not
    // carried along.
    QCOMPARE(board.txb.interrupt_lines, quint64(0));
    QVERIFY(board.txb.data_writer && !board.txb.interrupt_writer && !board.txb.magnet_writer);
    board.interrupt(400000, 0x01);
    board.magnet(magnet_payload(400000, 0, 0, 0, 0));
    board.txb.set_recording(false);
    QCOMPARE(board.txb.interrupt_lines + board.txb.magnet_lines, quint64(0));
    QCOMPARE(board.interrupts(), lines({"Time,DRDY,INT1,IN2", "1.00000,1,0,0", "3.00000,0,1,0"}));
    QCOMPARE(failures.count(), 0);
}

void TestRecording::recording_refused_without_sensor_data()
{
    QTest::addColumn<bool>("sensor");
    QTest::addColumn<int>("state");
    QTest::newRow("no report yet") << false << int(Sensor_Detect_Status::Unknown);
    QTest::newRow("not inserted") << false << int(Sensor_Detect_Status::NotInserted);
    QTest::newRow("detached") << true << int(Sensor_Detect_Status::Detached);
    QTest::newRow("not initialised") << true << int(Sensor_Detect_Status::NotInitialized);
    // The state says detected but there is no object to take headers or a type from. Both the
    // state and the object are needed for a start.
    QTest::newRow("state 0 without sensor object") << false << int(Sensor_Detect_Status::Detected);
}

// Without a sensor only the board's magnetometer samples can be recorded. Asked for nothing
// else, the start is refused with a message instead of looking active while every sample is
// lost, and no file is created; with the magnetometer file asked for, that file alone is.
void TestRecording::recording_refused_without_sensor()
{
    QFETCH(bool, sensor);
    QFETCH(int, state);

    Board board;
    if (sensor)
        board.attach(2);
    // Set after attach(), which marks the sensor as detected and would overwrite this state.
    board.txb.sensor_state = Sensor_Detect_Status(state);
    // Asking for interrupt rows is not enough for a start, because interrupt samples depend on a
    // detected sensor too.
    board.txb.record_interrupts = true;
    board.txb.record_magnet = false;
    QSignalSpy failures(&board.txb, &QTXB::recording_failed);
    board.txb.set_recording(true);
    QVERIFY(!board.txb.recording);
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("Recording not started: no sensor is detected."));
    board.txb.set_calibration_recording(true);
    QVERIFY(!board.txb.recording);
    QCOMPARE(failures.count(), 2);
    QCOMPARE(failures.at(1).at(0).toString(),
             QStringLiteral("Calibration recording not started: no sensor is detected."));
    QVERIFY(!board.txb.data_writer && !board.txb.interrupt_writer && !board.txb.magnet_writer);
    for (const QString& path : {board.txb.data_file_name, board.txb.interrupt_file_name, board.txb.magnet_file_name})
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    board.magnet(magnet_payload(100, 1, 2, 3, 4));
    QCOMPARE(board.txb.magnet_lines, quint64(0));

    board.txb.record_magnet = true;
    board.txb.set_recording(true);
    QVERIFY(board.txb.recording);
    QCOMPARE(failures.count(), 2);
    // The start succeeds without a new message, and the magnetometer file is the one file opened,
    // although interrupt rows are still asked for.
    QVERIFY(!board.txb.data_writer && !board.txb.interrupt_writer && board.txb.magnet_writer);
    board.magnet(magnet_payload(200, 1, 2, 3, 4));
    QCOMPARE(board.txb.magnet_lines, quint64(1));
    board.txb.set_recording(false);
    QCOMPARE(failures.count(), 2);
    const QStringList rows = board.magnets().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header and one row. The sample sent after the refused starts is not in the file, because
    // nothing was recording then.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first() + QLatin1Char('\n'), CsvLayout::magnet_header());
    for (const QString& path : {board.txb.data_file_name, board.txb.interrupt_file_name})
        QVERIFY2(!QFile::exists(path), qPrintable(path));
}

void TestRecording::calibration_recording_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("accel");
    QTest::addColumn<int>("gyro");
    QTest::addColumn<QString>("header");  // empty: refused
    for (int type : {2, 3, 7, 11, 15, 16, 20, 24, 30, 33})
        QTest::newRow(qPrintable(QStringLiteral("type %1").arg(type)))
            << type << 7 << (type == 20 ? 7 : 0)
            << (type == 20 ? "time, a1x, a1y, a1z, ta1x, ta1y, ta1z, g1x, g1y, g1z, tg1x, tg1y, tg1z\n"
                           : "time, a1x, a1y, a1z, ta1x, ta1y, ta1z\n");
    // These types get an accelerometer and a gyro axis, so a refusal can come from the type alone
    // and not from a sensor without channels. The empty header marks the row as refused.
    for (int type : {10, 12, 13, 27, 28, 29, 0, 14})
        QTest::newRow(qPrintable(QStringLiteral("type %1 refused").arg(type))) << type << 1 << 1 << QString();
}

// The calibration file opens alone, with its header, for the types with a calibration
// layout; the others are refused with a message.
void TestRecording::calibration_recording()
{
    QFETCH(int, type);
    QFETCH(int, accel);
    QFETCH(int, gyro);
    QFETCH(QString, header);

    Board board;
    QSensors& sensor = board.attach(type);
    // The axes are set before the start because the header is built from them when the file is
    // opened.
    sensor.accel_axes = uint8_t(accel);
    sensor.gyro_axes = uint8_t(gyro);
    board.txb.record_interrupts = true;
    board.txb.record_magnet = true;
    QSignalSpy failures(&board.txb, &QTXB::recording_failed);
    board.txb.set_calibration_recording(true);
    QCOMPARE(board.txb.recording, !header.isEmpty());
    // Both streams were asked for above, yet a calibration recording opens neither file. The
    // samples sent further down must not create them either.
    QVERIFY(!board.txb.interrupt_writer && !board.txb.magnet_writer);
    if (header.isEmpty()) {
        QCOMPARE(failures.count(), 1);
        QCOMPARE(failures.at(0).at(0).toString(),
                 QStringLiteral("Calibration recording not started: samples of type %1 have no calibration layout.")
                     .arg(type));
        QVERIFY(!QFile::exists(board.txb.data_file_name));
        return;
    }
    QVERIFY(board.txb.calibration_format);
    board.interrupt(100000, 0x01);
    board.magnet(magnet_payload(100, 1, 2, 3, 4));
    board.txb.set_calibration_recording(false);
    QVERIFY(!board.txb.recording && !board.txb.data_writer);
    // Calibration rows go to the data file name. It holds the header alone, as no samples of the
    // sensor were sent.
    QCOMPARE(board.data(), header);
    QVERIFY(!QFile::exists(board.txb.interrupt_file_name) && !QFile::exists(board.txb.magnet_file_name));
    QCOMPARE(failures.count(), 0);
}

// A file that cannot be opened: nothing records, the files already opened are closed, and the
// caller hears why.
void TestRecording::unopenable_file_refuses_the_recording()
{
    Board board;
    board.attach(2);
    {
        // An ordinary file takes the name that the path below uses as a folder, so opening that
        // path must fail. The inner block closes the file before the recording starts.
        QFile blocker(board.dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    board.txb.interrupt_file_name = board.dir.filePath(QStringLiteral("blocker/interrupts.csv"));
    board.txb.record_interrupts = true;
    board.txb.record_magnet = true;
    QSignalSpy failures(&board.txb, &QTXB::recording_failed);
    board.txb.set_recording(true);
    QVERIFY(!board.txb.recording);
    // The data file could be opened, but its writer must be gone as well: a start that fails in
    // part leaves nothing open.
    QVERIFY(!board.txb.data_writer && !board.txb.interrupt_writer && !board.txb.magnet_writer);
    QCOMPARE(failures.count(), 1);
    const QString message = failures.at(0).at(0).toString();
    QVERIFY2(message.startsWith(QStringLiteral("Recording not started: Cannot open ") + board.txb.interrupt_file_name),
             qPrintable(message));
    board.interrupt(100000, 0x01);
    board.magnet(magnet_payload(100, 1, 2, 3, 4));
    QCOMPARE(board.txb.interrupt_lines + board.txb.magnet_lines, quint64(0));
    QTest::qWait(20);  // the writer's own queued report must not arrive a second time
    QCOMPARE(failures.count(), 1);

    // Calibration recording the same way.
    board.txb.data_file_name = board.txb.interrupt_file_name;
    board.txb.set_calibration_recording(true);
    QVERIFY(!board.txb.recording && !board.txb.data_writer);
    QCOMPARE(failures.count(), 2);
    QVERIFY(failures.at(1).at(0).toString().startsWith(QStringLiteral("Calibration recording not started: Cannot open ")));
}

// A file that fails to write: the counter stops at the lines handed to the open file, the
// recording stops as soon as the report arrives, every file is closed, and the caller hears
// why, once.
void TestRecording::write_failure_stops_the_recording()
{
    // /dev/full is a Linux device that can be opened but fails each write as if the disk were
    // full. This lets the start succeed and the error come later, from the writer thread.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    Board board;
    board.attach(2);
    board.txb.magnet_file_name = QStringLiteral("/dev/full");
    board.txb.record_interrupts = true;
    board.txb.record_magnet = true;
    QSignalSpy failures(&board.txb, &QTXB::recording_failed);
    board.txb.set_recording(true);
    QVERIFY(board.txb.recording);
    // The writer thread may already have failed on the header, so this row is counted only if
    // the writer still took it.
    board.magnet(magnet_payload(100, 1, 2, 3, 4));
    board.interrupt(100000, 0x01);
    const quint64 taken = board.txb.magnet_lines;
    QVERIFY(taken <= 1);

    // The writer thread finds the device full; until its report is handled, lines are refused
    // and not counted.
    QCsvWriter* magnet_writer = board.txb.magnet_writer;
    // Waits up to 500 times 10 ms, about 5 seconds, for the thread to fail. msleep() does not run
    // the event loop, so the report stays queued and the writer pointer stays valid; with qWait()
    // the report could be handled here and the recording stopped inside the loop.
    for (int i = 0; i < 500 && magnet_writer->is_open(); ++i)
        QThread::msleep(10);
    QVERIFY(!magnet_writer->is_open());
    board.magnet(magnet_payload(200, 1, 2, 3, 4));
    QCOMPARE(board.txb.magnet_lines, taken);

    // This wait does run the event loop, so the queued report is handled now and stops the
    // recording.
    QVERIFY(failures.wait(5000));
    QCOMPARE(failures.count(), 1);
    QVERIFY2(failures.at(0).at(0).toString().startsWith(QStringLiteral("Recording stopped: Cannot write /dev/full")),
             qPrintable(failures.at(0).at(0).toString()));
    QVERIFY(!board.txb.recording);
    QVERIFY(!board.txb.data_writer && !board.txb.interrupt_writer && !board.txb.magnet_writer);
    // The other files are complete.
    QCOMPARE(board.interrupts(), lines({"Time,INT1,IN2", "1.00000,1,0"}));
    QCOMPARE(board.data(), QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)\n"));
    // Stopping again after the failure must not report it a second time. The short wait that
    // follows lets anything still queued arrive before the count is checked.
    board.txb.set_recording(false);
    QTest::qWait(20);
    QCOMPARE(failures.count(), 1);

    // Stopped before the report arrives: reported by the stop, once.
    board.txb.set_recording(true);
    QVERIFY(board.txb.recording);
    magnet_writer = board.txb.magnet_writer;
    for (int i = 0; i < 500 && magnet_writer->is_open(); ++i)
        QThread::msleep(10);
    // The writer has failed but its report is still queued, so the stop itself has to pass the
    // error on. The count is 2 directly after the call, before the event loop has run.
    board.txb.set_recording(false);
    QCOMPARE(failures.count(), 2);
    QVERIFY(failures.at(1).at(0).toString().startsWith(QStringLiteral("Recording stopped: Cannot write /dev/full")));
    // Runs the event loop so that the queued report of the closed writer would show up here; the
    // count must stay at 2.
    QTest::qWait(20);
    QCOMPARE(failures.count(), 2);
}

// Creates the application object as well as main(). The queued reports and the waits in the tests
// above depend on its event handling.
QTEST_MAIN(TestRecording)
#include "tst_recording.moc"
