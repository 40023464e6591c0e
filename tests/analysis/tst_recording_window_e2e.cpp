// PC recording from the window, connected through its connect button to the emulated board
// over the pseudo-terminal: the board streams data, interrupt-line and magnetometer samples.

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include <cmath>

#include "../app/DiskFault.h"
#include "../app/GermanLocale.h"
#include "BoardBench.h"
#include "EmuSensorService.h"
#include "WindowTabs.h"

using namespace analysis_test;

namespace {

struct Bench : BoardBench
{
    quint64 counter(const char* label_name) const { return label(label_name).section(QLatin1Char(' '), -1).toULongLong(); }
    // The record tab's buttons as the next start finds them (a closed link disables the tools
    // tab around them).
    bool idle() const
    {
        const QWidget* tools = child<QWidget>("tabWidget_tools");
        return button("pushButton_start")->isEnabledTo(tools) && !button("pushButton_stop")->isEnabledTo(tools) &&
               !button("pushButton_pause")->isEnabledTo(tools);
    }
    // "Total lost" as the status box shows it; -1 when the box cannot be opened.
    qint64 total_lost()
    {
        const qsizetype shown = user.boxes.size();
        if (!click("pushButton_status") || user.boxes.size() != shown + 1)
            return -1;
        const QString text = user.boxes.takeLast().text;
        const QString lead = QStringLiteral("\nTotal lost: ");
        const qsizetype at = text.indexOf(lead);
        return at < 0 ? -1 : text.mid(at + lead.size()).toLongLong();
    }
    // Connects to the board holding `model` of `family` and starts a PC recording of its data
    // file `name` (in the bench's folder); false when the sensor or the recording is not there.
    bool record(const QString& family, const QString& model, const QString& name)
    {
        if (!board.sensor().set_sensor(family, {model}) || !connect() || window->txb->sensor->family != family)
            return false;
        edit("lineEdit_address_data")->setText(path(name));
        return click("pushButton_start") && window->txb->recording;
    }
};

// A block of `type` with every code 0, stamped `ticks` or the first time after it whose frame
// holds no first sync byte but its own, and that time: a frame the parser refuses hides no other
// frame, and costs one lost frame. Empty for a type without a layout.
QByteArray lone_block(int type, uint64_t& ticks)
{
    const int samples = type == 16 ? 60 : 1;
    const QList<int32_t> codes(samples * EmuStreamService::channel_count(type), 0);
    for (;; ++ticks) {
        const QByteArray payload = EmuStreamService::block_payload(type, 0, ticks, 0, codes);
        QByteArray frame;
        if (payload.isEmpty() || !Frame::build('S', 0xE2, payload, frame))
            return QByteArray();
        if (!frame.mid(1).contains(char(0xAA)))
            return payload;
    }
}

// The board's data stream: `count` samples of type 2 at 800 Hz.
EmuStreamService::Stream data_stream(int count)
{
    EmuStreamService::Stream data;
    data.type = 2;
    data.rate_hz = 800;
    data.count = count;
    return data;
}

// The rows of a CSV file after its header, and whether it ends with a whole line.
qsizetype rows_of(const QString& path, bool* whole = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (whole)
        *whole = bytes.isEmpty() || bytes.endsWith('\n');
    return qsizetype(bytes.count('\n')) - 1;
}

} // namespace

class TestRecordingWindowEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void record_with_pause_and_resume_data();
    void record_with_pause_and_resume();
    void automatic_labels_twice();
    void disk_fault_data();
    void disk_fault();
    void file_removed_data();
    void file_removed();
    void unplug_data();
    void unplug();
    void new_connection_counts_from_zero();
    void stray_sensor_report_data();
    void stray_sensor_report();
    void sensor_change_data();
    void sensor_change();
    void notice_after_a_loose_contact();
};

void TestRecordingWindowEndToEnd::record_with_pause_and_resume_data()
{
    QTest::addColumn<bool>("german");
    QTest::newRow("the test's locale") << false;
    // Numbers written by the locale would have a decimal comma.
    QTest::newRow(GermanLocale::name) << true;
}

// Two seconds of the three streams, paused and resumed on the way: each file holds as many rows
// as its counter says, each row numbers with a decimal point, and the pause left rows out.
void TestRecordingWindowEndToEnd::record_with_pause_and_resume()
{
    QFETCH(bool, german);
    const GermanLocale locale(german);
    QVERIFY2(locale.ready, GermanLocale::missing());
    Bench bench;
    QVERIFY(bench.connect());
    QTXB& txb = *bench.window->txb;
    bench.edit("lineEdit_address_data")->setText(bench.path(QStringLiteral("data.csv")));
    bench.box("checkBox_record_ints")->setChecked(true);
    bench.edit("lineEdit_address_interrupt")->setText(bench.path(QStringLiteral("ints.csv")));
    bench.box("checkBox_record_magnet")->setChecked(true);
    bench.edit("lineEdit_address_magnet")->setText(bench.path(QStringLiteral("magnet.csv")));
    QVERIFY(bench.click("pushButton_start"));
    QVERIFY(txb.recording);

    EmuStreamService::Stream data;
    data.type = 2;
    data.rate_hz = 800;
    data.count = 1600;
    data.start_ticks = 100000;
    EmuPacedStream::Pace lines;
    lines.rate_hz = 100;
    lines.count = 200;
    lines.start_ticks = 100003;
    EmuPacedStream::Pace field;
    field.rate_hz = 50;
    field.count = 100;
    field.start_ticks = 100007;
    QVERIFY(bench.board.stream().start(data));
    QVERIFY(bench.interrupts.start(lines));
    QVERIFY(bench.magnets.start(field));

    QTRY_VERIFY_WITH_TIMEOUT(txb.data_lines > 100, 30000);
    QVERIFY(bench.click("pushButton_pause"));
    const uint64_t paused_at = txb.sample_arrivals;
    QTRY_VERIFY_WITH_TIMEOUT(txb.sample_arrivals > paused_at + 200, 30000);
    QVERIFY(bench.click("pushButton_pause"));
    QCOMPARE(bench.button("pushButton_pause")->text(), QStringLiteral("Pause"));

    QTRY_COMPARE_WITH_TIMEOUT(txb.sample_arrivals, quint64(data.count), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(txb.magnet_arrivals, quint64(field.count), 60000);
    // Interrupt samples still on their way when Stop closes the files are not rows: the counters
    // and the files agree whatever arrives afterwards.
    QVERIFY(bench.board.wait_until_sent(30000));
    QVERIFY(bench.click("pushButton_stop"));
    QCOMPARE(bench.status(), QStringLiteral("File saved."));
    QVERIFY(bench.user.boxes.isEmpty());

    const struct
    {
        const char* file;
        const char* label;
        int streamed;
    } files[] = {{"data.csv", "label_data_counter", data.count},
                 {"ints.csv", "label_interrupts_counter", lines.count},
                 {"magnet.csv", "label_magnet_counter", field.count}};
    for (const auto& file : files) {
        const quint64 rows = quint64(file_lines(bench.path(QLatin1String(file.file))).size() - 1);
        QCOMPARE(bench.counter(file.label), rows);
        QVERIFY2(rows > 0 && rows < quint64(file.streamed), file.file);
        const QString row = row_not_in_numbers(bench.path(QLatin1String(file.file)));
        QVERIFY2(row.isNull(), qPrintable(QLatin1String(file.file) + QStringLiteral(": ") + row));
    }
    QVERIFY(txb.data_lines <= quint64(data.count) - 200);

    // The finished file opens through the desktop.
    QVERIFY(bench.click("pushButton_open_data"));
    QCOMPARE(bench.user.opened, QList<QUrl>{QUrl::fromLocalFile(bench.path(QStringLiteral("data.csv")))});
}

// Two records under automatic labels are two files, neither overwriting the other.
void TestRecordingWindowEndToEnd::automatic_labels_twice()
{
    Bench bench;
    QVERIFY(bench.connect());
    QTXB& txb = *bench.window->txb;
    bench.edit("lineEdit_address_data")->setText(bench.path(QStringLiteral("run.csv")));
    bench.box("checkBox_auto_label")->setChecked(true);
    QCOMPARE(bench.window->auto_label_directory, bench.folder.path());

    QStringList names;
    for (int run = 0; run < 2; ++run) {
        // A new stamp every second: the second record starts in a later one.
        const QString second = QDateTime::currentDateTime().toString(QStringLiteral("hh-mm-ss"));
        QTRY_VERIFY_WITH_TIMEOUT(run == 0 ||
                                     QDateTime::currentDateTime().toString(QStringLiteral("hh-mm-ss")) != second,
                                 5000);
        QVERIFY(bench.click("pushButton_start"));
        QVERIFY(txb.recording);
        names << txb.data_file_name;
        EmuStreamService::Stream data;
        data.type = 2;
        data.rate_hz = 800;
        data.count = 80;
        data.first_index = run * 80;
        QVERIFY(bench.board.stream().start(data));
        QTRY_COMPARE_WITH_TIMEOUT(txb.data_lines, quint64(80), 30000);
        QVERIFY(bench.click("pushButton_stop"));
    }
    QVERIFY(names[0] != names[1]);
    for (const QString& name : names) {
        QVERIFY2(name.startsWith(bench.folder.path() + QStringLiteral("/Recorded_Data_TVA685_")) ||
                     name.startsWith(bench.folder.path() + QStringLiteral("/Recorded_Data__")),
                 qPrintable(name));
        QCOMPARE(file_lines(name).size(), 81);
    }
    QVERIFY(bench.user.boxes.isEmpty());
}

void TestRecordingWindowEndToEnd::disk_fault_data()
{
    DiskFault::add_rows();
}

// A disk that takes no more, in the middle of a row: the system's reason, the file cut back to
// its last whole row, and the counter showing the rows the file holds.
void TestRecordingWindowEndToEnd::disk_fault()
{
    QFETCH(int, fault);
    QFETCH(QString, reason);
    Bench bench;
    QVERIFY(bench.connect());
    QTXB& txb = *bench.window->txb;
    const QString folder = bench.path(QStringLiteral("disk"));
    DiskFault disk(fault, folder, 64 * 1024);
    if (!disk.available)
        QSKIP("a tmpfs cannot be mounted here");
    const QString name = folder + QStringLiteral("/rec.csv");
    bench.edit("lineEdit_address_data")->setText(name);
    QVERIFY(disk.arm());
    QVERIFY(bench.click("pushButton_start"));
    QVERIFY(txb.recording);
    QVERIFY(bench.board.stream().start(data_stream(8000)));  // far more than either disk takes

    QTRY_VERIFY_WITH_TIMEOUT(!bench.user.boxes.isEmpty(), 60000);
    disk.disarm();
    QCOMPARE(bench.user.titles(), QStringList{QStringLiteral("Recording failed")});
    const QString text = bench.user.boxes[0].text;
    const QString lead = QStringLiteral("Recording stopped: Cannot write %1: %2. It keeps its first ").arg(name, reason);
    QVERIFY2(text.startsWith(lead) && text.endsWith(QStringLiteral(" rows.")), qPrintable(text));
    const quint64 kept = text.mid(lead.size()).section(QLatin1Char(' '), 0, 0).toULongLong();

    bool whole = false;
    const qsizetype rows = rows_of(name, &whole);
    QVERIFY2(whole, "the file ends inside a row");
    QVERIFY2(rows > 100, qPrintable(QString::number(rows)));
    QCOMPARE(kept, quint64(rows));
    QCOMPARE(bench.counter("label_data_counter"), quint64(rows));
    QVERIFY(bench.idle());
    QVERIFY(bench.status() != QLatin1String("File saved."));
}

void TestRecordingWindowEndToEnd::file_removed_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("folder deleted") << false;
    QTest::newRow("file replaced under its name") << true;
}

// The file recorded into is gone (or another stands under its name) when Stop comes: no
// "File saved.", the rows said lost, and a count of the rows at that name, none.
void TestRecordingWindowEndToEnd::file_removed()
{
    QFETCH(bool, replaced);
    Bench bench;
    QVERIFY(bench.connect());
    QTXB& txb = *bench.window->txb;
    const QString folder = bench.path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    const QString name = folder + QStringLiteral("/data.csv");
    bench.edit("lineEdit_address_data")->setText(name);
    QVERIFY(bench.click("pushButton_start"));
    QVERIFY(bench.board.stream().start(data_stream(400)));
    QTRY_COMPARE_WITH_TIMEOUT(txb.data_lines, quint64(400), 30000);
    if (replaced) {
        QVERIFY(QFile::remove(name));
        QFile other(name);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("another program's file\n");
    } else {
        QVERIFY(QDir(folder).removeRecursively());
    }

    QVERIFY(bench.click("pushButton_stop"));
    QCOMPARE(bench.user.titles(), QStringList{QStringLiteral("Recording failed")});
    QCOMPARE(bench.user.boxes[0].text,
             QStringLiteral("Recording stopped: %1 was removed while it was written: its 400 rows are lost.").arg(name));
    QVERIFY(bench.status() != QLatin1String("File saved."));
    QCOMPARE(bench.label("label_data_counter"), QStringLiteral("Recorded Data Count : 0"));
    QVERIFY(bench.idle());
    if (replaced)
        QCOMPARE(file_lines(name), QStringList{QStringLiteral("another program's file")});
    else
        QVERIFY(!QFile::exists(name));
}

void TestRecordingWindowEndToEnd::unplug_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("recording") << false;
    QTest::newRow("paused") << true;
}

// The board goes away while a recording runs or is paused: the file is closed, the counter
// shows the rows it holds, and the tab is idle for the next connection.
void TestRecordingWindowEndToEnd::unplug()
{
    QFETCH(bool, paused);
    Bench bench;
    QVERIFY(bench.connect());
    QTXB& txb = *bench.window->txb;
    const QString name = bench.path(QStringLiteral("data.csv"));
    bench.edit("lineEdit_address_data")->setText(name);
    QVERIFY(bench.click("pushButton_start"));
    QVERIFY(bench.board.stream().start(data_stream(100000)));
    QTRY_VERIFY_WITH_TIMEOUT(txb.data_lines > 300, 30000);
    if (paused) {
        QVERIFY(bench.click("pushButton_pause"));
        const uint64_t arrived = txb.sample_arrivals;
        QTRY_VERIFY_WITH_TIMEOUT(txb.sample_arrivals > arrived + 50, 30000);
    }

    bench.board.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!bench.window->serial->isOpen(), 10000);
    QVERIFY(!txb.recording);
    QVERIFY(!txb.data_writer);
    bool whole = false;
    const qsizetype rows = rows_of(name, &whole);
    QVERIFY(whole);
    QVERIFY2(rows > 300, qPrintable(QString::number(rows)));
    QCOMPARE(bench.counter("label_data_counter"), quint64(rows));
    QVERIFY(bench.idle());
    QVERIFY(bench.user.boxes.isEmpty());
    QVERIFY2(bench.status().startsWith(QStringLiteral("Connection to ")), qPrintable(bench.status()));
}

// The counter of the last recording does not carry over to the next connection's sensor.
void TestRecordingWindowEndToEnd::new_connection_counts_from_zero()
{
    Bench bench;
    QVERIFY(bench.connect());
    QTXB& txb = *bench.window->txb;
    bench.edit("lineEdit_address_data")->setText(bench.path(QStringLiteral("data.csv")));
    QVERIFY(bench.click("pushButton_start"));
    QVERIFY(bench.board.stream().start(data_stream(80)));
    QTRY_COMPARE_WITH_TIMEOUT(txb.data_lines, quint64(80), 30000);
    QVERIFY(bench.click("pushButton_stop"));
    QCOMPARE(bench.label("label_data_counter"), QStringLiteral("Recorded Data Count : 80"));

    QVERIFY(bench.click("pushButton_connect"));
    QVERIFY(!bench.window->serial->isOpen());
    QVERIFY(bench.connect());
    // The ticks write the counters while a sensor is detected.
    QTRY_COMPARE_WITH_TIMEOUT(bench.label("label_data_counter"), QStringLiteral("Recorded Data Count : 0"), 30000);
    QCOMPARE(txb.data_lines, quint64(0));
}

void TestRecordingWindowEndToEnd::stray_sensor_report_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QString>("reported_family");
    QTest::addColumn<QString>("reported_model");
    // After the report, blocks of the reported family's layout, and how many of them the
    // parser refuses (longer than the kept sensor's): the status box counts those lost.
    QTest::addColumn<int>("foreign_type");
    QTest::addColumn<int>("foreign_blocks");
    QTest::addColumn<int>("refused");

    QTest::newRow("TVA806, a report of TVA6xx(D)")
        << "TVA80x" << "TVA806" << 16 << 20.0 << 40 << "TVA6xx(D)" << "TVA685" << 0 << 0 << 0;
    QTest::newRow("TVI73x, a report of TVA6xx(D)")
        << "TVI73x" << "TVI736_1Q" << 20 << 400.0 << 600 << "TVA6xx(D)" << "TVA685" << 0 << 0 << 0;
    QTest::newRow("TVA685, a report of TVA80x and one of its blocks")
        << "TVA6xx(D)" << "TVA685" << 2 << 800.0 << 800 << "TVA80x" << "TVA806" << 16 << 1 << 1;
    QTest::newRow("TVA685, a report of TVA80x and 300 of its blocks, longer than its own")
        << "TVA6xx(D)" << "TVA685" << 2 << 800.0 << 800 << "TVA80x" << "TVA806" << 16 << 300 << 300;
    QTest::newRow("TVI73x, a report of TVA6xx(D) and 300 of its blocks, shorter than its own")
        << "TVI73x" << "TVI736_1Q" << 20 << 400.0 << 600 << "TVA6xx(D)" << "TVA685" << 2 << 300 << 0;
}

// During a PC recording the board sends a sensor report at the status it had, naming another
// family, and streams on. The program keeps its sensor, as it keeps it for any report at an
// unchanged status: every block of that sensor the board sent is decoded and recorded, a
// block of the family reported is not taken for one of the kept sensor, and no block of the
// kept sensor is lost. As the blocks stop fitting the kept sensor the log warns once, and the
// recording's end says how many frames it could not read: every one of those blocks.
void TestRecordingWindowEndToEnd::stray_sensor_report()
{
    QFETCH(QString, family);
    QFETCH(QString, model);
    QFETCH(int, type);
    QFETCH(double, rate);
    QFETCH(int, blocks);
    QFETCH(QString, reported_family);
    QFETCH(QString, reported_model);
    QFETCH(int, foreign_type);
    QFETCH(int, foreign_blocks);
    QFETCH(int, refused);

    Bench bench;
    QVERIFY(bench.record(family, model, QStringLiteral("data.csv")));
    const MainWindow& w = *bench.window;
    QTXB& txb = *w.txb;
    const QString name = txb.data_file_name;
    const qint64 lost_before = bench.total_lost();
    QVERIFY(lost_before >= 0);

    EmuStreamService::Stream data;
    data.type = type;
    data.rate_hz = rate;
    data.count = blocks;
    data.start_ticks = 100000;
    data.data_bits = 16;
    QVERIFY(bench.board.stream().start(data));
    QTRY_VERIFY_WITH_TIMEOUT(bench.board.stream().samples_sent() >= blocks / 4, 30000);
    bench.board.send('S', 0xDE, EmuSensorService::report_payload(0, {{reported_family, {reported_model}}}));
    uint64_t ticks = 200000;
    for (int block = 0; block < foreign_blocks; ++block, ticks += 250) {
        const QByteArray foreign = lone_block(foreign_type, ticks);
        QVERIFY(!foreign.isEmpty());
        bench.board.send('S', 0xE2, foreign);
    }
    QTRY_COMPARE_WITH_TIMEOUT(bench.board.stream().samples_sent(), blocks, 30000);
    QVERIFY(bench.board.wait_until_sent(30000));
    QTRY_COMPARE_WITH_TIMEOUT(qint64(txb.parser.byte_count), bench.board.board_byte_count(), 10000);

    // Every sample the board sent, and no other.
    const quint64 sent = quint64(blocks) * quint64(EmuStreamService::block_samples(data));
    QTRY_COMPARE_WITH_TIMEOUT(txb.sample_arrivals, sent, 5000);

    // One warning, at the first block that does not fit: no frame was lost before it.
    const auto warnings = [&w] { return w.messages.filter(QStringLiteral("no longer fit")); };
    if (foreign_blocks > 0) {
        const QString warning =
            QStringLiteral(" |Warning| Recording: the board's sample blocks no longer fit the %1 (%2) it reported, so "
                           "they are not recorded (1 frame unread so far). The board may hold another sensor; the "
                           "recording's end counts every frame it could not read.")
                .arg(model, family);
        QTRY_VERIFY_WITH_TIMEOUT(!warnings().isEmpty(), 10000);
        QVERIFY2(warnings().size() == 1 && warnings().first().endsWith(warning) &&
                     !warnings().first().contains(QLatin1String(" times): ")),
                 qPrintable(warnings().join(QLatin1Char('\n'))));
    }
    QVERIFY(bench.click("pushButton_stop"));
    const QString unread = foreign_blocks == 1
                               ? QStringLiteral(" 1 frame of the board's stream could not be read and is not recorded.")
                               : QStringLiteral(" %1 frames of the board's stream could not be read and are not "
                                                "recorded.").arg(foreign_blocks);
    QCOMPARE(bench.status(), QStringLiteral("File saved.") + (foreign_blocks > 0 ? unread : QString()));
    QCOMPARE(quint64(file_lines(name).size() - 1), sent);
    QCOMPARE(bench.counter("label_data_counter"), sent);
    QCOMPARE(txb.sensor->family, family);
    QCOMPARE(bench.total_lost() - lost_before, qint64(refused));
    QCOMPARE(warnings().size(), foreign_blocks > 0 ? 1 : 0);
}

void TestRecordingWindowEndToEnd::sensor_change_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("rate");
    // The sensor found after the detachment; none: the board streams on without one.
    QTest::addColumn<QString>("next_family");
    QTest::addColumn<QString>("next_model");
    QTest::addColumn<int>("next_type");
    QTest::addColumn<int>("fields");
    // The report that ends the sensor, what the log says of it and why the recording stopped.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("lost");
    QTest::addColumn<QString>("reason");

    const QString detached = QStringLiteral("Sensor Detached. Please plug sensor and reset TXB and connect it again.");
    const QString was_detached = QStringLiteral("the sensor was detached");
    QTest::newRow("TVA685, then a TVA806")
        << "TVA6xx(D)" << "TVA685" << 2 << 800.0 << "TVA80x" << "TVA806" << 16 << 4 << 4 << detached << was_detached;
    QTest::newRow("TVA806, then a TVA685")
        << "TVA80x" << "TVA806" << 16 << 200.0 << "TVA6xx(D)" << "TVA685" << 2 << 5 << 4 << detached << was_detached;
    QTest::newRow("TVA685 detached")
        << "TVA6xx(D)" << "TVA685" << 2 << 800.0 << "" << "" << 2 << 4 << 4 << detached << was_detached;
    // The window clears the sensor's configuration at this report before the recording ends.
    QTest::newRow("TVA685, then none inserted")
        << "TVA6xx(D)" << "TVA685" << 2 << 800.0 << "" << "" << 2 << 4 << 1
        << "Sensor Not Inserted (or inserted after TXB power up).\nPlease turn off the board, put the sensor and plug "
           "usb again to computer."
        << "the board reports no sensor inserted";
}

// A PC recording runs while the board reports the sensor gone (detached, or none inserted) and, at
// once, another sensor detected or none: the file keeps the first sensor's rows under its header,
// every block sent before the report in order and none after it; the recording ends there and
// says so with the rows kept, and the next sensor's blocks all reach the window.
void TestRecordingWindowEndToEnd::sensor_change()
{
    QFETCH(QString, family);
    QFETCH(QString, model);
    QFETCH(int, type);
    QFETCH(double, rate);
    QFETCH(QString, next_family);
    QFETCH(QString, next_model);
    QFETCH(int, next_type);
    QFETCH(int, fields);
    QFETCH(int, status);
    QFETCH(QString, lost);
    QFETCH(QString, reason);

    Bench bench;
    QVERIFY(bench.record(family, model, QStringLiteral("data.csv")));
    MainWindow& w = *bench.window;
    QTXB& txb = *w.txb;
    const QString name = txb.data_file_name;
    const QString header = txb.data_csv_header();

    EmuStreamService::Stream first;
    first.type = type;
    first.rate_hz = rate;
    first.count = 300;
    first.start_ticks = 100000;
    QVERIFY(bench.board.stream().start(first));
    QTRY_COMPARE_WITH_TIMEOUT(bench.board.stream().samples_sent(), first.count, 30000);
    QVERIFY(bench.board.sensor().report_change(uint8_t(status)));
    EmuStreamService::Stream next;
    next.type = next_type;
    next.rate_hz = 200;
    next.count = 300;
    next.start_ticks = 100000;  // a new sensor's clock starts again
    if (!next_family.isEmpty())
        QVERIFY(bench.board.sensor().report_change(0, {{next_family, {next_model}}}));
    QVERIFY(bench.board.stream().start(next));
    QTRY_COMPARE_WITH_TIMEOUT(bench.board.stream().samples_sent(), next.count, 30000);
    QVERIFY(bench.board.wait_until_sent(30000));
    QTRY_COMPARE_WITH_TIMEOUT(qint64(txb.parser.byte_count), bench.board.board_byte_count(), 10000);

    const int samples = EmuStreamService::block_samples(first);
    const quint64 kept = quint64(first.count) * quint64(samples);
    // The next sensor's blocks all arrive; without a sensor none is taken.
    const quint64 next_samples = next_family.isEmpty() ? 0 : quint64(next.count) * EmuStreamService::block_samples(next);
    QTRY_COMPARE_WITH_TIMEOUT(txb.sample_arrivals, kept + next_samples, 10000);
    QVERIFY(!txb.recording);
    QVERIFY(!txb.data_writer);
    QVERIFY(bench.idle());
    QVERIFY(bench.user.boxes.isEmpty());

    const QStringList lines = file_lines(name);
    QCOMPARE(lines.value(0) + QLatin1Char('\n'), header);
    QCOMPARE(quint64(lines.size() - 1), kept);
    QCOMPARE(lines[0].count(QLatin1Char(',')) + 1, fields);
    QVERIFY2(row_not_in_numbers(name).isNull(), qPrintable(row_not_in_numbers(name)));
    // Block after block, in the order sent: each block's first row carries its board time.
    for (int block = 0; block < first.count; ++block) {
        const double time = lines[1 + block * samples].section(QLatin1Char(','), 0, 0).toDouble();
        QVERIFY2(std::abs(time - double(EmuStreamService::block_ticks(first, block)) * 1e-5) < 1e-9,
                 qPrintable(QStringLiteral("block %1: %2").arg(block).arg(lines[1 + block * samples])));
    }

    const QString detached = QStringLiteral(" |Warning| ") + lost;
    const QString stopped =
        QStringLiteral(" |Warning| Recording stopped: %1. %2 keeps its %3 rows.").arg(reason, name).arg(kept);
    const auto logged = [&w](const QString& text) {
        for (qsizetype i = 0; i < w.messages.size(); ++i) {
            if (w.messages[i].endsWith(text))
                return i;
        }
        return qsizetype(-1);
    };
    QVERIFY2(logged(detached) >= 0, qPrintable(w.messages.join(QLatin1Char('\n'))));
    QVERIFY2(logged(stopped) > logged(detached), qPrintable(w.messages.join(QLatin1Char('\n'))));
    if (next_family.isEmpty()) {
        // The loss may be shown a few ticks after the recording ended: what the recording kept
        // stays in view beside it.
        const QString kept_text = stopped.mid(QStringLiteral(" |Warning| ").size());
        QTRY_COMPARE_WITH_TIMEOUT(bench.child<QTabWidget>("tabWidget_tools")->currentIndex(), int(tools_tab_sd),
                                  10000);
        QVERIFY2(bench.status().endsWith(kept_text), qPrintable(bench.status()));
        QCOMPARE(bench.counter("label_data_counter"), kept);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(bench.child<QComboBox>("comboBox_family")->currentText(), next_family, 10000);
        QVERIFY(logged(QStringLiteral("Sensor detected. ") + txb.sensor->detection_message) > logged(stopped));
    }
}

// A loose contact during a PC recording: before every block the board reports the sensor lost,
// then found again. The recording ends at the first loss and says what its file kept; the
// sensor is found again at once, so that loss is never shown. A loss that comes later, with no
// recording running, is shown as that loss alone, not with the old recording's file and rows.
void TestRecordingWindowEndToEnd::notice_after_a_loose_contact()
{
    Bench bench;
    QVERIFY(bench.connect());
    MainWindow& w = *bench.window;
    QTXB& txb = *w.txb;
    const QString name = bench.path(QStringLiteral("data.csv"));
    bench.edit("lineEdit_address_data")->setText(name);

    EmuStreamService::Stream stream = data_stream(1600);
    stream.start_ticks = 100000;
    const quint64 taken_before = txb.sample_arrivals;
    bench.board.sensor().set_flapping(true);
    QVERIFY(bench.board.stream().start(stream));
    // Started amid the reports, at a moment the sensor is found.
    QTRY_VERIFY_WITH_TIMEOUT(bench.board.stream().samples_sent() >= 100 &&
                                 txb.sensor_state == Sensor_Detect_Status::Detected,
                             30000);
    QVERIFY(bench.click("pushButton_start"));
    QVERIFY(txb.recording);
    const QString stopped = QStringLiteral("Recording stopped: the sensor was detached. %1 keeps its ").arg(name);
    QTRY_VERIFY_WITH_TIMEOUT(!w.messages.filter(stopped).isEmpty(), 30000);
    QVERIFY(!txb.recording);
    QVERIFY(bench.idle());

    QTRY_COMPARE_WITH_TIMEOUT(bench.board.stream().samples_sent(), stream.count, 60000);
    bench.board.sensor().set_flapping(false);
    QVERIFY(bench.board.wait_until_sent(30000));
    QTRY_COMPARE_WITH_TIMEOUT(qint64(txb.parser.byte_count), bench.board.board_byte_count(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(txb.sample_arrivals - taken_before, quint64(stream.count), 10000);
    auto* model = bench.child<QComboBox>("comboBox_sensor");
    QTRY_VERIFY_WITH_TIMEOUT(model->isEnabled(), 10000);

    QVERIFY(bench.board.sensor().report_change(4));
    QTRY_VERIFY_WITH_TIMEOUT(!model->isEnabled(), 10000);
    QCOMPARE(bench.status(), QStringLiteral("Sensor Detached."));
}

QTEST_MAIN(TestRecordingWindowEndToEnd)
#include "tst_recording_window_e2e.moc"
