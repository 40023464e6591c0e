// A recording on the emulated board's SD card, start to export, through the window connected to
// the board over the pseudo-terminal: the card stores what the board streams while it records,
// the stop report counts it, and the downloaded file loads, draws and exports as those samples.

#include <QGroupBox>
#include <QListWidget>
#include <QTabWidget>

#include <cmath>

#include "BoardBench.h"
#include "EmuMagnetService.h"
#include "EmuSdService.h"
#include "QChartViewWithScrollBar.h"

using namespace analysis_test;

namespace {

constexpr int timeout = 30000;

struct Bench : BoardBench
{
    QString sd_info() const { return label("label_sd_info"); }
    QListWidget* files() const { return child<QListWidget>("listWidget_files"); }
    void click_file(int row)
    {
        QListWidget* list = files();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
};

}  // namespace

class TestCardRecordingEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void record_download_load_export_data();
    void record_download_load_export();
};

void TestCardRecordingEndToEnd::record_download_load_export_data()
{
    QTest::addColumn<int>("range_index");
    QTest::newRow("magnetometer at 4 gauss") << 0;
    QTest::newRow("magnetometer at 16 gauss") << 3;
}

void TestCardRecordingEndToEnd::record_download_load_export()
{
    QFETCH(int, range_index);
    Bench bench;
    // The board's magnetometer at that range, reading the earth's field (about 0.47 gauss) in
    // the codes of the range.
    EmuMagnetService::Configuration magnet;
    magnet.range_index = uint8_t(range_index);
    bench.board.magnet().set_configuration(magnet);
    const double gauss_per_code = (range_index + 1) / 6842.0;
    const double earth[3] = {0.22, -0.01, -0.42};
    bench.magnets.set_source([&](int, uint64_t) {
        EmuMagnetStreamService::Sample sample;
        sample.x = int16_t(std::lround(earth[0] / gauss_per_code));
        sample.y = int16_t(std::lround(earth[1] / gauss_per_code));
        sample.z = int16_t(std::lround(earth[2] / gauss_per_code));
        sample.temperature = 200;
        return sample;
    });
    QVERIFY(bench.connect());
    bench.child<QTabWidget>("tabWidget_tools")->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(bench.button("pushButton_start_sd")->isEnabled(), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(bench.sd_info().contains(QStringLiteral("0 files - ")), timeout);

    QVERIFY(bench.click("pushButton_start_sd"));
    QTRY_COMPARE_WITH_TIMEOUT(bench.sd_info(), QStringLiteral("File record started."), timeout);
    QCOMPARE(bench.board.sd().state(), uint8_t(4));

    // One second of the three streams while the card records.
    EmuStreamService::Stream data;
    data.type = 2;
    data.rate_hz = 200;
    data.count = 200;
    data.start_ticks = 300000;
    EmuPacedStream::Pace lines;
    lines.rate_hz = 20;
    lines.count = 20;
    lines.start_ticks = 300003;
    EmuPacedStream::Pace field;
    field.rate_hz = 10;
    field.count = 10;
    field.start_ticks = 300007;
    QVERIFY(bench.board.stream().start(data));
    QVERIFY(bench.interrupts.start(lines));
    QVERIFY(bench.magnets.start(field));
    QTRY_VERIFY_WITH_TIMEOUT(!bench.board.stream().running() && !bench.interrupts.running() &&
                                 !bench.magnets.running(),
                             timeout);
    QVERIFY(bench.board.wait_until_sent(timeout));

    QVERIFY(bench.click("pushButton_stop_sd"));
    QTRY_COMPARE_WITH_TIMEOUT(bench.user.titles(), QStringList{QStringLiteral("Recorded file report")}, timeout);
    const QString report = bench.user.boxes[0].text;
    const QString counts = QStringLiteral(
        "File \"REC_001.klr\" record stoped.\r\n200 data sample recorded.\r\n20 interrupt sample recorded.\r\n"
        "10 magnet sample recorded.\r\n232 packet recorded.\r\nFile duration is ");
    QVERIFY2(report.startsWith(counts), qPrintable(report));
    // The duration is the window's own clock from start to stop: at least the second streamed.
    const QString duration = report.mid(counts.size());
    QVERIFY2(duration.endsWith(QStringLiteral(" s")), qPrintable(duration));
    QVERIFY2(duration.chopped(2).toDouble() >= 1.0, qPrintable(duration));
    bench.user.boxes.clear();

    // Download into a folder of the test's.
    QTRY_COMPARE_WITH_TIMEOUT(bench.files()->count(), 1, timeout);
    QCOMPARE(bench.files()->item(0)->text(), QStringLiteral("REC_001.klr"));
    bench.click_file(0);
    QTRY_VERIFY_WITH_TIMEOUT(bench.sd_info().startsWith(QStringLiteral("Size is ")), timeout);
    const QString folder = bench.path(QStringLiteral("card"));
    QVERIFY(QDir().mkpath(folder));
    bench.user.answers << folder;
    QVERIFY(bench.click("pushButton_download_sd"));
    QTRY_COMPARE_WITH_TIMEOUT(bench.sd_info(), QStringLiteral("File downloaded successfully. (REC_001.klr.klr)"),
                              timeout);
    const QString klr = folder + QStringLiteral("/REC_001.klr.klr");
    QFile file(klr);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bench.board.sd().files().value(0).data);

    // Load: the samples the board streamed, and the sensor it reported.
    bench.child<QTabWidget>("tabWidget_charts")->setCurrentIndex(6);
    bench.user.answers << klr;
    QVERIFY(bench.click("pushButton_load_klr"));
    QTRY_VERIFY_WITH_TIMEOUT(bench.button("pushButton_load_klr")->isEnabled(), timeout);
    QCOMPARE(bench.user.titles(), (QStringList{QStringLiteral("Load report"), QStringLiteral("Parse report")}));
    // Every frame the card stored is a packet: the sensor report, the magnetometer
    // configuration before the first magnetometer sample, and the 230 samples.
    QCOMPARE(bench.user.boxes[1].text,
             QStringLiteral("Total loaded valid packets: 232\r\nTotal loaded lost packets: 0"));
    // Each count says what it counts: the interrupt samples the stop report counted, and
    // apart from them the line states that every data block carries.
    const QString load_report = QStringLiteral("Total loaded Accel samples: %1\r\nTotal loaded Interrupt samples: %2\r\n"
                                               "Total loaded Interrupt line states in data packets: %1\r\n"
                                               "Total loaded Magnet samples: %3")
                                    .arg(data.count)
                                    .arg(lines.count)
                                    .arg(field.count);
    QCOMPARE(bench.user.boxes[0].text, load_report);
    QCOMPARE(bench.label("label_load_info"),
             QStringLiteral("File name: %1, Selected Sensor: TVA685, Range: ±2g (chosen: the file does not state it), "
                            "Num of data: %2, Num of ints: %3, Num of int line states in data: %2, Num of magnets: %4")
                 .arg(klr)
                 .arg(data.count)
                 .arg(lines.count)
                 .arg(field.count));
    const QTXB& loaded = *bench.window->file_txb;
    QCOMPARE(loaded.time_series.size(), qsizetype(data.count));
    QCOMPARE(loaded.magnet_time_series.size(), qsizetype(field.count));
    QCOMPARE(loaded.sensor->family, QStringLiteral("TVA6xx(D)"));

    // Drawn: one point per sample.
    QVERIFY(bench.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
    QVERIFY(bench.click("pushButton_load_draw"));
    auto* chart = bench.child<QChartViewWithScrollBar>("chartView_load_accel");
    QTRY_COMPARE_WITH_TIMEOUT(chart->series[2]->points().size(), qsizetype(data.count), timeout);

    // Exported: row k is streamed sample k, its board time and its codes at the part's scale.
    bench.user.boxes.clear();
    bench.user.answers << bench.path(QStringLiteral("data.csv")) << bench.path(QStringLiteral("ints.csv"))
                       << bench.path(QStringLiteral("magnet.csv"));
    QVERIFY(bench.click("pushButton_load_save"));
    QTRY_VERIFY_WITH_TIMEOUT(!bench.user.boxes.isEmpty() && !bench.window->export_running, 60000);
    QCOMPARE(bench.user.titles(), QStringList{QStringLiteral("Load report")});
    QCOMPARE(bench.user.boxes[0].text, load_report);
    const QStringList rows = file_lines(bench.path(QStringLiteral("data.csv")));
    QCOMPARE(rows.size(), qsizetype(data.count + 1));
    // The last column names the range the rows assume: the part's first, as nothing said another.
    QCOMPARE(rows[0], QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2),Accel range(g)"));
    const double scale = loaded.sensor->accel_scale;
    for (int k = 0; k < data.count; ++k) {
        const QStringList fields = rows[k + 1].split(QLatin1Char(','));
        QCOMPARE(fields.size(), qsizetype(5));
        QCOMPARE(fields[4], QStringLiteral("2"));
        QVERIFY2(std::abs(fields[0].toDouble() - double(EmuStreamService::block_ticks(data, k)) / 100000) < 1e-9,
                 qPrintable(rows[k + 1]));
        for (int c = 0; c < 3; ++c) {
            const double expected = EmuStreamService::ramp_code(2, EmuStreamService::sample_index(data, k, 0), c) * scale;
            QVERIFY2(std::abs(fields[c + 1].toDouble() - expected) < 1e-9, qPrintable(rows[k + 1]));
        }
    }
    QCOMPARE(file_lines(bench.path(QStringLiteral("ints.csv"))).size(), qsizetype(lines.count + 1));
    // The magnetometer rows read the field at the file's own range.
    const QStringList magnet_rows = file_lines(bench.path(QStringLiteral("magnet.csv")));
    QCOMPARE(magnet_rows.size(), qsizetype(field.count + 1));
    QCOMPARE(magnet_rows[0], QStringLiteral("Time,Mx,My,Mz"));
    for (int k = 1; k < magnet_rows.size(); ++k) {
        const QStringList fields = magnet_rows[k].split(QLatin1Char(','));
        QCOMPARE(fields.size(), qsizetype(4));
        double squares = 0;
        for (int c = 0; c < 3; ++c) {
            const double value = fields[c + 1].toDouble();
            QVERIFY2(std::abs(value - earth[c]) <= gauss_per_code, qPrintable(magnet_rows[k]));
            squares += value * value;
        }
        QVERIFY2(std::abs(std::sqrt(squares) - 0.474) < 0.002, qPrintable(magnet_rows[k]));
    }
}

QTEST_MAIN(TestCardRecordingEndToEnd)
#include "tst_card_recording_e2e.moc"
