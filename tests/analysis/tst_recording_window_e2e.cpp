// PC recording from the window, connected through its connect button to the emulated board
// over the pseudo-terminal: the board streams data, interrupt-line and magnetometer samples.

#include <QLabel>

#include "BoardBench.h"

using namespace analysis_test;

namespace {

struct Bench : BoardBench
{
    quint64 counter(const char* label_name) const { return label(label_name).section(QLatin1Char(' '), -1).toULongLong(); }
};

} // namespace

class TestRecordingWindowEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void record_with_pause_and_resume();
    void automatic_labels_twice();
};

// Two seconds of the three streams, paused and resumed on the way: each file holds as many rows
// as its counter says, and the pause left rows out.
void TestRecordingWindowEndToEnd::record_with_pause_and_resume()
{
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

QTEST_MAIN(TestRecordingWindowEndToEnd)
#include "tst_recording_window_e2e.moc"
