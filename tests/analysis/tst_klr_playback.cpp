// Record files in the load tab: loading (summary, parse report, combos), drawing into the
// loaded-file charts with their options, and the export to CSV files. The files are written by
// the emulated board's record-file writer.

#include <QComboBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>

#include <fcntl.h>
#include <unistd.h>

#include "../app/DiskFault.h"
#include "../app/GermanLocale.h"
#include "AnalysisWindow.h"
#include "EmuRecordFile.h"
#include "EmuRegisterFileService.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "RecordNames.h"
#include "SensorCatalogue.h"

using namespace analysis_test;
using Recording = EmuRecordFile::Recording;

Q_DECLARE_METATYPE(EmuRecordFile::Recording)

namespace {

// A sensor report with data (200 Hz), interrupts (50 Hz) and magnetometer samples (20 Hz).
Recording full_recording()
{
    Recording r;
    r.duration_s = 0.5;
    r.rate_hz = 200;
    r.interrupt_rate_hz = 50;
    r.magnet_rate_hz = 20;
    return r;
}

// The frames of a file, as offsets of their first sync byte.
QList<qsizetype> frame_offsets(const QByteArray& bytes)
{
    QList<qsizetype> offsets;
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        offsets << at;
        const int length = uint8_t(bytes[at + 4]) | uint8_t(bytes[at + 5]) << 8;
        at += 8 + length;
    }
    return offsets;
}

// The file's bytes with the checksums of frames 5 and 9 spoilt.
QByteArray with_two_bad_frames(QByteArray bytes)
{
    const QList<qsizetype> offsets = frame_offsets(bytes);
    for (int frame : {5, 9}) {
        const qsizetype end = frame + 1 < offsets.size() ? offsets[frame + 1] : bytes.size();
        bytes[end - 1] = char(bytes[end - 1] ^ 0x5A);
    }
    return bytes;
}

bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct LoadWindow : AnalysisWindow
{
    LoadWindow() { child<QTabWidget>("tabWidget_charts")->setCurrentIndex(6); }

    QChartViewWithScrollBar* view(const char* name) const { return child<QChartViewWithScrollBar>(name); }

    // Starts loading as a dropped file does (the drop calls the slot).
    bool start_load(const QString& path)
    {
        bool started = false;
        QMetaObject::invokeMethod(window.get(), "load_klr", Qt::DirectConnection, Q_RETURN_ARG(bool, started),
                                  Q_ARG(QString, path));
        return started;
    }
    // Loads and waits for the end of the load.
    bool load(const QString& path)
    {
        if (!start_load(path))
            return false;
        return QTest::qWaitFor([this] { return button("pushButton_load_klr")->isEnabled(); }, 60000);
    }
    bool draw()
    {
        if (!child<QGroupBox>("groupBox_load_save_draw")->isVisible())
            return false;
        return click("pushButton_load_draw");
    }
    bool shown(const char* view_name) const { return view(view_name)->frame->isVisible(); }
    QList<QPointF> points(const char* view_name, int line) const
    {
        return view(view_name)->all_points(uint8_t(line));
    }
};

} // namespace

class TestKlrPlayback : public QObject
{
    Q_OBJECT

private slots:
    void load_reports_data();
    void load_reports();
    void model_choice();
    void draw_points();
    void units_round_trip();
    void magnet_lines_and_range();
    void magnetometer_only_file();
    void damaged_file_parse_report_data();
    void damaged_file_parse_report();
    void empty_file();
    void failed_load_clears_the_previous_status();
    void unopenable_file();
    void unusable_names_say_why_data();
    void unusable_names_say_why();
    void load_during_load();
    void export_files_data();
    void export_files();
    void export_cancelled();
    void export_without_interrupt_samples();
    void failed_export_can_be_retried();
    void failed_export_says_export_data();
    void failed_export_says_export();
    void export_to_one_file_data();
    void export_to_one_file();
    void export_of_a_changed_file_data();
    void export_of_a_changed_file();
    void export_onto_a_full_disk_data();
    void export_onto_a_full_disk();
    void change_of_sensor_data();
    void change_of_sensor();
    void range_stated_by_the_file_data();
    void range_stated_by_the_file();
};

void TestKlrPlayback::load_reports_data()
{
    QTest::addColumn<bool>("corrupted");
    QTest::newRow("intact") << false;
    QTest::newRow("two corrupted frames") << true;
}

// The decoder's report, then the parse report with the frames lost; the summary, combos and
// panels for the file's sensor.
void TestKlrPlayback::load_reports()
{
    QFETCH(bool, corrupted);
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QByteArray bytes = EmuRecordFile::bytes(full_recording());
    const qsizetype frames = frame_offsets(bytes).size();
    if (corrupted)
        bytes = with_two_bad_frames(bytes);
    QVERIFY(write_bytes(path, bytes));
    QVERIFY(w.load(path));

    // Frames 5 and 9 are data blocks (file order: the report, then blocks every 5 ms, interrupt
    // samples every 20 ms and magnetometer samples every 50 ms).
    const int lost = corrupted ? 2 : 0;
    const QTXB& file = *w.window->file_txb;
    QCOMPARE(file.time_series.size(), qsizetype(100 - lost));
    QCOMPARE(file.magnet_time_series.size(), qsizetype(10));
    QCOMPARE(w.user.titles(), (QStringList{QStringLiteral("Load report"), QStringLiteral("Parse report")}));
    QVERIFY2(w.user.boxes[0].text.startsWith(QStringLiteral("Total loaded Accel samples: ") +
                                             QString::number(file.time_series.size())),
             qPrintable(w.user.boxes[0].text));
    QCOMPARE(w.user.boxes[1].text, QStringLiteral("Total loaded valid packets: %1\r\nTotal loaded lost packets: %2")
                                       .arg(frames - lost)
                                       .arg(lost));
    // The 25 interrupt samples, and apart from them the line states of the blocks: each block
    // passes the newest interrupt sample (at equal times the block comes first).
    QCOMPARE(w.label("label_load_info"),
             QStringLiteral("File name: %1, Selected Sensor: TVA685, Range: ±2g (chosen: the file does not state it), "
                            "Num of data: %2, Num of ints: 25, Num of int line states in data: %2, Num of magnets: 10")
                 .arg(path)
                 .arg(100 - lost));
    QCOMPARE(w.status(), QStringLiteral("File loaded. Sensor detected."));
    QCOMPARE(w.child<QComboBox>("comboBox_load_family")->currentText(), QStringLiteral("TVA6xx(D)"));
    QVERIFY(w.child<QComboBox>("comboBox_load_sensor")->isEnabled());
    QVERIFY(w.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
    QVERIFY(w.child<QGroupBox>("groupBox_load_ints")->isVisible());
    // Interrupt mask 0b011: two lines, levels -1 .. 4.
    QCOMPARE(w.view("chartView_load_interrupts")->y_category_axis.min(), -1.0);
    QCOMPARE(w.view("chartView_load_interrupts")->full_y_max, 4.0);
    // No chart is drawn yet.
    QVERIFY(!w.shown("chartView_load_accel"));
}

// Every model of the file's catalogue line is offered; the summary follows the choice.
void TestKlrPlayback::model_choice()
{
    LoadWindow w;
    Recording r = full_recording();
    r.models = QStringList{QStringLiteral("TVA685"), QStringLiteral("TVA682"), QStringLiteral("TVA681")};
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, r));
    QVERIFY(w.load(path));
    auto* models = w.child<QComboBox>("comboBox_load_sensor");
    QCOMPARE(models->count(), 3);
    QCOMPARE(w.status(), QStringLiteral("File loaded. Please select your sensor."));
    models->setCurrentIndex(1);
    QVERIFY(w.label("label_load_info").contains(QStringLiteral("Selected Sensor: TVA682,")));
}

// The draw scales the raw codes once and gives each line the samples' points; of the two
// interrupt lines, line 0 steps between 2 and 3, line 1 between 0 and 1, as on the full view.
void TestKlrPlayback::draw_points()
{
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, full_recording()));
    QVERIFY(w.load(path));
    QTXB& file = *w.window->file_txb;
    const QList<double> raw_x = file.accel_series[0];
    const QList<double> raw_z = file.accel_series[2];
    const QList<double> times = file.time_series;
    QVERIFY(w.draw());
    const double scale = file.sensor->accel_scale;
    QVERIFY(scale != 1.0);

    QCOMPARE(w.status(), QStringLiteral("Charts draw done."));
    QCOMPARE(w.child<QProgressBar>("progressBar_load")->value(), 100);
    QVERIFY(!w.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
    for (int line : {0, 2}) {
        const QList<double>& raw = line == 0 ? raw_x : raw_z;
        const QList<QPointF> points = w.points("chartView_load_accel", line);
        QCOMPARE(points.size(), raw.size());
        for (qsizetype k = 0; k < points.size(); ++k) {
            QCOMPARE(points[k].x(), times[k]);
            QCOMPARE(points[k].y(), raw[k] * scale);
        }
    }
    for (int line = 0; line < 2; ++line) {
        const QList<QPointF> points = w.points("chartView_load_interrupts", line);
        const qsizetype n = file.interrupt_time_series.size();
        QCOMPARE(points.size(), 2 * n - 1);
        for (qsizetype p = 0; p < n; ++p) {
            const QPointF level = points[2 * p];
            QCOMPARE(level.x(), file.interrupt_time_series[p]);
            QCOMPARE(level.y(), double(file.interrupt_series[line][p] + 2 * (1 - line)));
            if (p > 0)
                QCOMPARE(points[2 * p - 1], QPointF(level.x(), points[2 * p - 2].y()));
        }
    }
    QCOMPARE(w.points("chartView_load_interrupts", 2).size(), 0);
    const QList<QPointF> magnet = w.points("chartView_load_magnet", 3);
    QCOMPARE(magnet.size(), file.magnet_norm_series.size());
    QCOMPARE(magnet.last(), QPointF(file.magnet_time_series.last(), file.magnet_norm_series.last()));

    for (const char* name : {"chartView_load_accel", "chartView_load_interrupts", "chartView_load_magnet",
                             "chartView_load_magnet_temp"})
        QVERIFY2(w.shown(name), name);
    for (const char* name : {"chartView_load_angular_accel", "chartView_load_gyro", "chartView_load_temp",
                             "chartView_load_EADC"})
        QVERIFY2(!w.shown(name), name);
    QVERIFY(w.child<QGroupBox>("groupBox_load_accel")->isEnabled());
    QVERIFY(w.child<QGroupBox>("groupBox_load_magnet_axis")->isVisible());
}

// g and back to m/s2 gives the drawn points again; the real-time charts are cleared each time.
void TestKlrPlayback::units_round_trip()
{
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, full_recording()));
    QVERIFY(w.load(path));
    QVERIFY(w.draw());
    const QList<QPointF> drawn = w.points("chartView_load_accel", 1);
    w.window->txb->time_series << 1.0;
    QVERIFY(w.click("radioButton_load_g"));
    QVERIFY(!w.window->file_txb->accel_in_ms2);
    QVERIFY(w.window->txb->time_series.isEmpty());
    const QList<QPointF> in_g = w.points("chartView_load_accel", 1);
    QCOMPARE(in_g.size(), drawn.size());
    QVERIFY(qFuzzyCompare(in_g[3].y() * 9.78, drawn[3].y()));
    QCOMPARE(w.view("chartView_load_accel")->y_axis.titleText(), QStringLiteral("Acceleration(g)"));
    QVERIFY(w.click("radioButton_load_ms2"));
    const QList<QPointF> back = w.points("chartView_load_accel", 1);
    for (qsizetype k = 0; k < back.size(); ++k)
        QVERIFY(std::abs(back[k].y() - drawn[k].y()) <= 1e-9 * std::max(1.0, std::abs(drawn[k].y())));
    QCOMPARE(w.view("chartView_load_accel")->y_axis.titleText(), QStringLiteral("Acceleration(m/s2)"));
}

// Unchecking MX, MY and MZ hides the magnet chart although MN stays checked; full range takes
// the magnetometer limits, and the live charts share the range mode.
void TestKlrPlayback::magnet_lines_and_range()
{
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, full_recording()));
    QVERIFY(w.load(path));
    QVERIFY(w.draw());
    for (const char* name : {"checkBox_load_MX", "checkBox_load_MY", "checkBox_load_MZ"}) {
        QVERIFY(w.shown("chartView_load_magnet"));
        w.box(name)->setChecked(false);
    }
    QVERIFY(w.box("checkBox_load_MN")->isChecked());
    QVERIFY(!w.shown("chartView_load_magnet"));
    w.box("checkBox_load_MY")->setChecked(true);
    QVERIFY(w.shown("chartView_load_magnet"));
    w.box("checkBox_load_MT")->setChecked(false);
    QVERIFY(!w.shown("chartView_load_magnet_temp"));

    QVERIFY(w.click("radioButton_load_full"));
    QCOMPARE(w.window->range_mode, 1);
    QCOMPARE(w.view("chartView_load_magnet")->y_axis.min(), -16.0);
    QCOMPARE(w.view("chartView_load_magnet")->y_axis.max(), 16.0);
    QVERIFY(w.click("radioButton_load_auto"));
    QCOMPARE(w.window->range_mode, 0);

    QVERIFY(w.click("pushButton_load_sync"));
    QVERIFY(w.window->load_charts_synced);
    QCOMPARE(w.button("pushButton_load_sync")->toolTip(), QStringLiteral("async charts"));
}

// Without a sensor report the magnetometer samples still load and draw, alone.
void TestKlrPlayback::magnetometer_only_file()
{
    LoadWindow w;
    Recording r = full_recording();
    r.sensor_report = false;
    r.rate_hz = 0;
    r.interrupt_rate_hz = 0;
    const QString path = w.path(QStringLiteral("magnets.klr"));
    QVERIFY(EmuRecordFile::write(path, r));
    QVERIFY(w.load(path));
    QCOMPARE(w.status(), QStringLiteral("File loaded. Sensor not detected. It contains Magnet packets."));
    QCOMPARE(w.label("label_load_info"), QStringLiteral("Num of magnets: 10"));
    QCOMPARE(w.user.titles().last(), QStringLiteral("Parse report"));
    QVERIFY(!w.child<QComboBox>("comboBox_load_sensor")->isEnabled());
    QVERIFY(w.draw());
    QVERIFY(w.shown("chartView_load_magnet"));
    QVERIFY(w.shown("chartView_load_magnet_temp"));
    QVERIFY(!w.shown("chartView_load_accel"));
    QVERIFY(!w.shown("chartView_load_interrupts"));
    QVERIFY(w.child<QGroupBox>("groupBox_load_magnet_axis")->isVisible());
    QVERIFY(w.child<QGroupBox>("groupBox_load_range")->isEnabled());
    QVERIFY(!w.child<QGroupBox>("groupBox_load_range")->isVisible());
}

void TestKlrPlayback::damaged_file_parse_report_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("samples");  // of the 100 data blocks
    QTest::addColumn<QString>("parse_report");

    const QByteArray whole = EmuRecordFile::bytes(full_recording());
    const QList<qsizetype> offsets = frame_offsets(whole);
    const auto is_block = [&](int frame) { return whole[offsets[frame] + 2] == 'S' && uint8_t(whole[offsets[frame] + 3]) == 0xE2; };
    const auto report = [](qsizetype valid, int lost) {
        return QStringLiteral("Total loaded valid packets: %1\r\nTotal loaded lost packets: %2").arg(valid).arg(lost);
    };

    QByteArray strays;
    for (int frame = 0; frame < offsets.size(); ++frame) {
        if (frame % 10 == 9)
            strays += char(0xAA);
        const qsizetype end = frame + 1 < offsets.size() ? offsets[frame + 1] : whole.size();
        strays += whole.mid(offsets[frame], end - offsets[frame]);
    }
    QTest::newRow("stray 0xAA before every 10th frame") << strays << 100 << report(offsets.size(), 0);

    QByteArray claims = whole;
    claims[offsets[19] + 4] = char(0xFF);
    claims[offsets[19] + 5] = char(0xFF);
    QTest::newRow("20th frame claims 65535 bytes") << claims << 100 - (is_block(19) ? 1 : 0)
                                                   << report(offsets.size() - 1, 1);

    qsizetype cut = whole.size() * 6 / 10;
    if (offsets.contains(cut))
        cut -= 3;  // inside a frame
    int complete = 0, blocks = 0;
    for (int frame = 0; frame < offsets.size(); ++frame) {
        const qsizetype end = frame + 1 < offsets.size() ? offsets[frame + 1] : whole.size();
        if (end > cut)
            break;
        ++complete;
        blocks += is_block(frame) ? 1 : 0;
    }
    QTest::newRow("cut at 60 %") << whole.left(cut) << blocks
                                 << report(complete, 1) + QStringLiteral("\r\nThe file ends inside a packet: it was cut "
                                                                         "short, and its last packet is incomplete.");
}

// The parse report counts what the damage cost: the frames it hit and a last frame cut short,
// not the stray bytes beside good frames.
void TestKlrPlayback::damaged_file_parse_report()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, samples);
    QFETCH(QString, parse_report);
    LoadWindow w;
    const QString path = w.path(QStringLiteral("damaged.klr"));
    QVERIFY(write_bytes(path, bytes));
    QVERIFY(w.load(path));
    QCOMPARE(w.window->file_txb->time_series.size(), qsizetype(samples));
    QCOMPARE(w.user.titles(), (QStringList{QStringLiteral("Load report"), QStringLiteral("Parse report")}));
    QCOMPARE(w.user.boxes[1].text, parse_report);
}

// A file with nothing to decode: a warning, and the tab back to its panel.
void TestKlrPlayback::empty_file()
{
    LoadWindow w;
    const QString path = w.path(QStringLiteral("empty.klr"));
    QVERIFY(write_bytes(path, QByteArray("no frames in here")));
    QVERIFY(w.load(path));
    QCOMPARE(w.user.boxes.size(), 1);
    QCOMPARE(w.user.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(w.user.boxes[0].title, QStringLiteral("Load report"));
    QCOMPARE(w.user.boxes[0].text, QStringLiteral("Sensor not detected. file is corrupted."));
    QCOMPARE(w.label("label_load_info"), QStringLiteral("Num of data : 0"));
    QVERIFY(!w.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
    QVERIFY(!w.child<QProgressBar>("progressBar_load")->isEnabled());
}

// A load that fails says so in the status bar instead of leaving the last file's success there.
void TestKlrPlayback::failed_load_clears_the_previous_status()
{
    LoadWindow w;
    const QString good = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(good, full_recording()));
    QVERIFY(w.load(good));
    QCOMPARE(w.status(), QStringLiteral("File loaded. Sensor detected."));
    w.user.boxes.clear();

    const QString empty = w.path(QStringLiteral("empty.klr"));
    QVERIFY(write_bytes(empty, QByteArray()));
    QVERIFY(w.load(empty));
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Load report")});
    QCOMPARE(w.user.boxes[0].text, QStringLiteral("Sensor not detected. file is corrupted."));
    QCOMPARE(w.status(), QStringLiteral("File not loaded. Sensor not detected."));
}

// A path that cannot be opened: "Open failed", the button usable at once, the loaded file kept.
void TestKlrPlayback::unopenable_file()
{
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, full_recording()));
    QVERIFY(w.load(path));
    QTXB* decoder = w.window->file_txb;
    w.user.boxes.clear();

    w.child<QWidget>("groupBox_load_panel")->show();
    w.user.answers << w.path(QStringLiteral("missing.klr"));
    QVERIFY(w.click("pushButton_load_klr"));
    QCOMPARE(w.user.open_dialogs.size(), 1);
    QCOMPARE(w.user.open_dialogs[0].caption, QStringLiteral("Load recorded file"));
    QCOMPARE(w.user.open_dialogs[0].proposal, QDir::currentPath());
    QCOMPARE(w.user.open_dialogs[0].filter, QStringLiteral("Norvane record file (*.klr)"));
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Open failed")});
    QCOMPARE(w.user.boxes[0].text, QStringLiteral("File name is not valid. try again."));
    QVERIFY(w.button("pushButton_load_klr")->isEnabled());
    QCOMPARE(w.window->file_txb, decoder);
    QCOMPARE(w.window->loaded_file_name, path);
    QCOMPARE(w.label("label_load_info"), QStringLiteral("Num of Data: 0"));
}

void TestKlrPlayback::unusable_names_say_why_data()
{
    QTest::addColumn<QByteArray>("name");  // as the file system holds it
    QTest::addColumn<QString>("text");
    QTest::newRow("not valid UTF-8") << QByteArray("run\xFF\xFE.klr")
                                     << QStringLiteral("File name is not valid: the name is not valid UTF-8. try again.");
    QTest::newRow("longer than the system allows")
        << QByteArray(300, 'r') + ".klr"
        << QStringLiteral("File name is not valid: a part of the name is longer than the system allows (255 bytes). try "
                          "again.");
}

// A name the system cannot take: the warning says why.
void TestKlrPlayback::unusable_names_say_why()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, text);
    LoadWindow w;
    // The name reaches the window as a file dialog or a drop gives it: decoded from the bytes
    // the folder holds, when the system can hold them at all.
    const QString folder_name = QFileInfo(w.path(QStringLiteral("run.klr"))).absolutePath();
    const QByteArray folder = QFile::encodeName(folder_name);
    const QByteArray raw = folder + '/' + name;
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0)
        ::close(fd);
    const auto remove = qScopeGuard([&raw] { ::unlink(raw.constData()); });  // a name Qt cannot give back
    const QString path = folder_name + QLatin1Char('/') + QFile::decodeName(name);
    QVERIFY(!w.load(path));
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Open failed")});
    QCOMPARE(w.user.boxes[0].text, text);
    QVERIFY(w.button("pushButton_load_klr")->isEnabled());
}

// A second load while the first still reads its file replaces it.
void TestKlrPlayback::load_during_load()
{
    LoadWindow w;
    Recording long_run = full_recording();
    long_run.duration_s = 300;  // long enough to be still loading in an optimised build
    long_run.rate_hz = 800;
    const QString first = w.path(QStringLiteral("first.klr"));
    const QString second = w.path(QStringLiteral("second.klr"));
    QVERIFY(EmuRecordFile::write(first, long_run));
    QVERIFY(EmuRecordFile::write(second, full_recording()));
    QVERIFY(w.start_load(first));
    QVERIFY(w.window->file_txb->loading_record_file());
    // Some of it decoded, not all of it.
    QVERIFY(QTest::qWaitFor([&] { return w.window->file_txb->parser.good_frames > 1000; }, 60000));
    QVERIFY(w.window->file_txb->loading_record_file());
    QVERIFY(w.load(second));
    QCOMPARE(w.window->loaded_file_name, second);
    QCOMPARE(w.window->file_txb->time_series.size(), qsizetype(100));
    QVERIFY(w.label("label_load_info").startsWith(QStringLiteral("File name: ") + second));
    QCOMPARE(w.user.titles(), (QStringList{QStringLiteral("Load report"), QStringLiteral("Parse report")}));
}

void TestKlrPlayback::export_files_data()
{
    QTest::addColumn<bool>("german");
    QTest::newRow("the test's locale") << false;
    // Numbers written by the locale would have a decimal comma.
    QTest::newRow(GermanLocale::name) << true;
}

// Three dialogs, data first; the rows are the decoded samples, once, and the samples stay for a
// later draw... which the export rules out until the next load. Every row is numbers with a
// decimal point.
void TestKlrPlayback::export_files()
{
    QFETCH(bool, german);
    const GermanLocale locale(german);
    QVERIFY2(locale.ready, GermanLocale::missing());
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, full_recording()));
    QVERIFY(w.load(path));
    const QTXB& file = *w.window->file_txb;
    const qsizetype samples = file.time_series.size();
    const qsizetype interrupts = 25;  // the interrupt messages; the blocks' line states are not rows
    w.user.boxes.clear();
    w.user.answers << w.path(QStringLiteral("data")) << w.path(QStringLiteral("ints.csv"))
                   << w.path(QStringLiteral("magnet"));
    QVERIFY(w.click("pushButton_load_save"));
    QStringList captions;
    for (const ScriptedUser::FileDialog& dialog : w.user.save_dialogs) {
        captions << dialog.caption + QLatin1Char('|') + dialog.proposal;
        QVERIFY(dialog.confirm_overwrite);
        QCOMPARE(dialog.filter, QStringLiteral("CSV (*.csv)"));
    }
    QCOMPARE(captions, (QStringList{QStringLiteral("Save data file|Recorded_Data.csv"),
                                    QStringLiteral("Save interrupts file|Recorded_Interrupts.csv"),
                                    QStringLiteral("Save magnet file|Recorded_Magnet.csv")}));
    QVERIFY(!w.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!w.user.boxes.isEmpty() && !w.window->export_running, 60000);
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Load report")});
    QVERIFY2(w.user.boxes[0].text.startsWith(QStringLiteral("Total loaded Accel samples: %1\r\n").arg(samples)),
             qPrintable(w.user.boxes[0].text));
    // Row k is sample k: its time, and its acceleration in m/s2 by the scale the file's sensor
    // came with (the decoder itself keeps raw codes).
    const QStringList data_rows = file_lines(w.path(QStringLiteral("data.csv")));
    QCOMPARE(data_rows.size(), samples + 1);
    const qsizetype ax = data_rows[0].split(QLatin1Char(',')).indexOf(QStringLiteral("Ax(m/s2)"));
    QVERIFY2(ax > 0, qPrintable(data_rows[0]));
    const double scale = file.sensor->accel_scale;
    for (qsizetype k = 0; k < samples; ++k) {
        const QStringList fields = data_rows[k + 1].split(QLatin1Char(','));
        QVERIFY2(std::abs(fields[0].toDouble() - file.time_series[k]) < 1e-9, qPrintable(data_rows[k + 1]));
        const double expected = file.accel_series[0][k] * scale;
        QVERIFY2(std::abs(fields.value(ax).toDouble() - expected) <= 1e-9 * std::max(1.0, std::abs(expected)),
                 qPrintable(data_rows[k + 1]));
    }
    QCOMPARE(file_lines(w.path(QStringLiteral("ints.csv"))).size(), interrupts + 1);
    QCOMPARE(file_lines(w.path(QStringLiteral("magnet.csv"))).size(), qsizetype(10 + 1));
    for (const char* name : {"data.csv", "ints.csv", "magnet.csv"}) {
        const QString row = row_not_in_numbers(w.path(QLatin1String(name)));
        QVERIFY2(row.isNull(), qPrintable(QLatin1String(name) + QStringLiteral(": ") + row));
    }
    QCOMPARE(file.time_series.size(), samples);
    QCOMPARE(w.window->centralWidget()->cursor().shape(), Qt::ArrowCursor);
}

// A cancelled dialog ends the export with nothing written.
void TestKlrPlayback::export_cancelled()
{
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, full_recording()));
    QVERIFY(w.load(path));
    w.user.answers << w.path(QStringLiteral("data.csv"));
    QVERIFY(w.click("pushButton_load_save"));
    QCOMPARE(w.user.save_dialogs.size(), 2);
    QVERIFY(!w.window->export_running);
    QVERIFY(!QFile::exists(w.path(QStringLiteral("data.csv"))));
    QVERIFY(w.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
}

// The blocks carry the interrupt lines in their status byte, but a file without interrupt
// samples has no interrupt rows: the counts say so, and the export asks for no interrupt file.
void TestKlrPlayback::export_without_interrupt_samples()
{
    LoadWindow w;
    Recording r = full_recording();
    r.interrupt_rate_hz = 0;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, r));
    QVERIFY(w.load(path));
    QCOMPARE(w.label("label_load_info"),
             QStringLiteral("File name: %1, Selected Sensor: TVA685, Range: ±2g (chosen: the file does not state it), "
                            "Num of data: 100, Num of ints: 0, Num of int line states in data: 100, Num of magnets: 10")
                 .arg(path));
    QVERIFY2(w.user.boxes[0].text.startsWith(QStringLiteral(
                 "Total loaded Accel samples: 100\r\nTotal loaded Interrupt line states in data packets: 100\r\n"
                 "Total loaded Magnet samples: 10")),
             qPrintable(w.user.boxes[0].text));
    w.user.boxes.clear();
    w.user.answers << w.path(QStringLiteral("data.csv")) << w.path(QStringLiteral("magnet.csv"));
    QVERIFY(w.click("pushButton_load_save"));
    QStringList captions;
    for (const ScriptedUser::FileDialog& dialog : w.user.save_dialogs)
        captions << dialog.caption;
    QCOMPARE(captions, (QStringList{QStringLiteral("Save data file"), QStringLiteral("Save magnet file")}));
    QTRY_VERIFY_WITH_TIMEOUT(!w.user.boxes.isEmpty() && !w.window->export_running, 60000);
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Load report")});
    QCOMPARE(file_lines(w.path(QStringLiteral("data.csv"))).size(), qsizetype(100 + 1));
    QCOMPARE(file_lines(w.path(QStringLiteral("magnet.csv"))).size(), qsizetype(10 + 1));
}

// A file that cannot be written: the reason, and the loaded samples still there to export or
// draw.
void TestKlrPlayback::failed_export_can_be_retried()
{
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, full_recording()));
    QVERIFY(w.load(path));
    const qsizetype samples = w.window->file_txb->time_series.size();
    w.user.boxes.clear();
    w.user.answers << w.path(QStringLiteral("missing/data.csv")) << w.path(QStringLiteral("ints.csv"))
                   << w.path(QStringLiteral("magnet.csv"));
    QVERIFY(w.click("pushButton_load_save"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.window->export_running, 60000);
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Export failed")});
    QCOMPARE(w.user.boxes[0].icon, QMessageBox::Warning);
    QVERIFY2(w.user.boxes[0].text.contains(QStringLiteral("Cannot open")), qPrintable(w.user.boxes[0].text));
    QVERIFY(w.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
    QVERIFY(w.button("pushButton_load_klr")->isEnabled());
    QCOMPARE(w.window->centralWidget()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(w.window->file_txb->time_series.size(), samples);

    w.user.boxes.clear();
    w.user.answers << w.path(QStringLiteral("data.csv")) << w.path(QStringLiteral("ints.csv"))
                   << w.path(QStringLiteral("magnet.csv"));
    QVERIFY(w.click("pushButton_load_save"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.window->export_running, 60000);
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Load report")});
    QCOMPARE(file_lines(w.path(QStringLiteral("data.csv"))).size(), samples + 1);
}

void TestKlrPlayback::failed_export_says_export_data()
{
    // The files given in the three dialogs; "missing/" is a folder that does not exist. The
    // text names each file that cannot be opened, in the order data, interrupts, magnet.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("unopened");
    QTest::newRow("the data file") << QStringList{"missing/data.csv", "ints.csv", "magnet.csv"}
                                   << QStringList{"missing/data.csv"};
    QTest::newRow("the interrupts and magnet files") << QStringList{"data.csv", "missing/ints.csv", "missing/m.csv"}
                                                     << QStringList{"missing/ints.csv", "missing/m.csv"};
    QTest::newRow("all three files") << QStringList{"missing/data.csv", "missing/ints.csv", "missing/m.csv"}
                                     << QStringList{"missing/data.csv", "missing/ints.csv", "missing/m.csv"};
}

// An export whose files cannot be opened says the export did not start, in one box that names
// every such file with its reason; no file is written.
void TestKlrPlayback::failed_export_says_export()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, unopened);
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, full_recording()));
    QVERIFY(w.load(path));
    w.user.boxes.clear();
    for (const QString& name : names)
        w.user.answers << w.path(name);
    QVERIFY(w.click("pushButton_load_save"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.window->export_running, 60000);

    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Export failed")});
    QCOMPARE(w.user.boxes[0].icon, QMessageBox::Warning);
    QStringList lines;
    for (const QString& name : unopened)
        lines << QStringLiteral("Cannot open %1 for writing: No such file or directory").arg(w.path(name));
    QCOMPARE(w.user.boxes[0].text, QStringLiteral("Export not started: ") + lines.join(QLatin1String("\r\n")));
    for (const QString& name : names)
        QVERIFY2(!QFileInfo::exists(w.path(name)), qPrintable(name));
    QVERIFY(w.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
}

void TestKlrPlayback::export_to_one_file_data()
{
    // The three names given in the dialogs, relative to the window's folder, which is the
    // working folder; "link.csv" links to "out.csv". The two outputs the warning names.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("data and interrupts") << QStringList{"out", "./out.csv", "m.csv"} << 0 << 1;
    QTest::newRow("data and magnet, a full name") << QStringList{"out.csv", "i.csv", "%1/out"} << 0 << 2;
    QTest::newRow("interrupts and magnet, through a link") << QStringList{"d.csv", "link.csv", "out.csv"} << 1 << 2;
    QTest::newRow("all three") << QStringList{"out.csv", "out.csv", "out.csv"} << 0 << 1;
}

// Names in two or three of the export's dialogs that stand for one file: a warning naming both
// outputs, and the file is neither read again nor written; the earlier CSV file keeps its rows.
void TestKlrPlayback::export_to_one_file()
{
    QFETCH(QStringList, names);
    QFETCH(int, first);
    QFETCH(int, second);
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(EmuRecordFile::write(path, full_recording()));
    QVERIFY(w.load(path));
    const QByteArray kept = "Time(s),Ax(m/s2)\n0.1,2.0\n";
    QVERIFY(write_bytes(w.path(QStringLiteral("out.csv")), kept));
    QVERIFY(QFile::link(w.path(QStringLiteral("out.csv")), w.path(QStringLiteral("link.csv"))));
    for (QString& name : names)
        name = name.arg(w.folder.path());
    w.user.boxes.clear();
    w.user.answers = names;
    QVERIFY(w.click("pushButton_load_save"));

    QCOMPARE(w.user.save_dialogs.size(), 3);
    QCOMPARE(w.user.boxes.size(), 1);
    QCOMPARE(w.user.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(w.user.boxes[0].title, QStringLiteral("One file for two outputs"));
    const char* const words[] = {"data", "interrupts", "magnet"};
    const auto named = [&](int k) { return RecordNames::with_csv_suffix(names[k]); };
    QCOMPARE(w.user.boxes[0].text,
             QStringLiteral("The %1 file \"%2\" and the %3 file \"%4\" are one file, %5. Give each a name of its "
                            "own; nothing was written.")
                 .arg(QLatin1String(words[first]), named(first), QLatin1String(words[second]), named(second),
                      QDir(w.folder.path()).canonicalPath() + QStringLiteral("/out.csv")));
    QVERIFY(!w.window->export_running);
    QVERIFY(!w.window->file_txb->loading_record_file());
    QVERIFY(w.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
    QFile out(w.path(QStringLiteral("out.csv")));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), kept);
    for (const char* other : {"m.csv", "i.csv", "d.csv"})
        QVERIFY(!QFileInfo::exists(w.path(QLatin1String(other))));
}

void TestKlrPlayback::export_of_a_changed_file_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("grown") << "grown";
    QTest::newRow("cut short") << "cut";
    QTest::newRow("rewritten at the same size") << "rewritten";
}

// The record file changed between its load and its export: the export says so, with a warning,
// and the CSV files of an earlier export keep their rows.
void TestKlrPlayback::export_of_a_changed_file()
{
    QFETCH(QString, change);
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    const QByteArray bytes = EmuRecordFile::bytes(full_recording());
    QVERIFY(write_bytes(path, bytes));
    QVERIFY(w.load(path));
    const QByteArray kept = "Time(s),Ax(m/s2)\n0.1,2.0\n";
    const QStringList csv_files{w.path(QStringLiteral("data.csv")), w.path(QStringLiteral("ints.csv")),
                                w.path(QStringLiteral("magnet.csv"))};
    for (const QString& csv : csv_files)
        QVERIFY(write_bytes(csv, kept));

    QByteArray changed = bytes;
    if (change == QLatin1String("grown"))
        changed += bytes;
    else if (change == QLatin1String("cut"))
        changed.truncate(bytes.size() / 2);
    else
        changed[bytes.size() / 2] = char(changed[bytes.size() / 2] ^ 0x01);
    const QDateTime loaded_at = QFileInfo(path).lastModified();
    QVERIFY(write_bytes(path, changed));
    {
        // Later than the load by more than any clock's step.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(loaded_at.addSecs(10), QFileDevice::FileModificationTime));
    }

    w.user.boxes.clear();
    w.user.answers = csv_files;
    QVERIFY(w.click("pushButton_load_save"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.user.boxes.isEmpty() && !w.window->export_running, 60000);
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Export failed")});
    QCOMPARE(w.user.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(w.user.boxes[0].text,
             path + QStringLiteral(" has changed since it was loaded (its size or modification time differs). Load it "
                                   "again, then export it; no file was written."));
    for (const QString& csv : csv_files) {
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kept);
    }
    QVERIFY(w.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
    QVERIFY(w.button("pushButton_load_klr")->isEnabled());
}

void TestKlrPlayback::export_onto_a_full_disk_data()
{
    DiskFault::add_rows();
}

// An export that runs out of disk: the system's reason, and every file it left named with the
// rows it holds, each ending with a whole row. The data file always meets the fault; a smaller
// file's writer may finish every row first (its thread is not held back), and is then named whole.
void TestKlrPlayback::export_onto_a_full_disk()
{
    QFETCH(int, fault);
    QFETCH(QString, reason);
    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    Recording recording = full_recording();
    recording.duration_s = 10;  // about 130 kB of data rows
    QVERIFY(EmuRecordFile::write(path, recording));
    QVERIFY(w.load(path));
    // The rows of each whole file: a row per sample of its stream (a block holds one sample).
    const qsizetype whole_rows[] = {qsizetype(recording.duration_s * recording.rate_hz),
                                    qsizetype(recording.duration_s * recording.interrupt_rate_hz),
                                    qsizetype(recording.duration_s * recording.magnet_rate_hz)};
    const QString folder = w.path(QStringLiteral("disk"));
    DiskFault disk(fault, folder, 64 * 1024);
    if (!disk.available)
        QSKIP("a tmpfs cannot be mounted here");
    const QStringList names{folder + QStringLiteral("/d.csv"), folder + QStringLiteral("/i.csv"),
                            folder + QStringLiteral("/m.csv")};
    w.user.boxes.clear();
    w.user.answers << names;
    QVERIFY(disk.arm());
    QVERIFY(w.click("pushButton_load_save"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.window->export_running, 60000);
    disk.disarm();

    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Export failed")});
    const QString text = w.user.boxes[0].text;
    QVERIFY2(text.contains(QStringLiteral(": %1.").arg(reason)), qPrintable(text));
    // The export stopped, and says so once, not as a recording.
    QVERIFY2(text.startsWith(QStringLiteral("Export stopped: Cannot write ")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("Recording")), qPrintable(text));
    for (qsizetype f = 0; f < names.size(); ++f) {
        const QString& name = names[f];
        QFile file(name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        const QByteArray bytes = file.readAll();
        QVERIFY2(bytes.endsWith('\n'), qPrintable(name));
        const qsizetype rows = bytes.count('\n') - 1;
        QVERIFY2(rows > 0, qPrintable(name));
        const bool partial = text.contains(QStringLiteral("\r\n%1: partial, %2 rows").arg(name).arg(rows));
        const bool whole = text.contains(QStringLiteral("\r\n%1: %2 rows").arg(name).arg(rows));
        QVERIFY2(partial || whole, qPrintable(name + QStringLiteral(" / ") + text));
        // Whole means every row of its kind; the data file ran into the fault.
        QVERIFY2(whole ? rows == whole_rows[f] : rows <= whole_rows[f], qPrintable(name + QStringLiteral(" / ") + text));
        QVERIFY2(f > 0 || (partial && rows < whole_rows[0]), qPrintable(text));
    }
    QVERIFY(w.child<QGroupBox>("groupBox_load_save_draw")->isVisible());
}

void TestKlrPlayback::change_of_sensor_data()
{
    // After a TVA685 part of 1 s, the board reports the second part's sensor at 3 s.
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("detached");  // the board's detached report comes between the parts
    QTest::addColumn<bool>("kept");      // the second part is loaded too
    QTest::newRow("detached, then another family") << "TVI73x" << "TVI736" << true << false;
    QTest::newRow("another family at the same status") << "TVI73x" << "TVI736" << false << false;
    QTest::newRow("another model of the family") << "TVA6xx(D)" << "TVA682" << true << false;
    QTest::newRow("detached, then the same sensor") << "TVA6xx(D)" << "TVA685" << true << true;
}

// A file's samples are decoded only by the sensor it reported for them: a report of another
// sensor ends what is loaded and the report says where, to which sensor, and that the rest is
// not loaded; the same sensor after a detach goes on. The view, the info line and the export
// all hold what was loaded.
void TestKlrPlayback::change_of_sensor()
{
    QFETCH(QString, family);
    QFETCH(QString, model);
    QFETCH(bool, detached);
    QFETCH(bool, kept);
    Recording first;
    first.duration_s = 1.0;
    first.rate_hz = 100;
    first.interrupt_rate_hz = 20;
    first.magnet_rate_hz = 10;
    Recording second = first;
    second.family = family;
    second.models = QStringList{model};
    second.start_ticks = 300000;
    const QByteArray bytes = EmuRecordFile::bytes({first, second}, detached);
    QVERIFY(!bytes.isEmpty());
    LoadWindow w;
    const QString path = w.path(QStringLiteral("change.klr"));
    QVERIFY(write_bytes(path, bytes));
    QVERIFY(w.load(path));

    // What the board wrote of the parts that load: the blocks' ramp codes, and their line states
    // (every block passes the newest interrupt sample: at equal times the block comes first).
    const QList<Recording> loaded = kept ? QList<Recording>{first, second} : QList<Recording>{first};
    QList<double> times, accel_x;
    int interrupts = 0, magnets = 0;
    for (const Recording& part : loaded) {
        const EmuStreamService::Stream stream = EmuRecordFile::block_stream(part);
        for (int k = 0; k < stream.count; ++k) {
            times << double(EmuStreamService::block_ticks(stream, k)) * 1e-5;
            accel_x << double(EmuStreamService::ramp_code(2, EmuStreamService::sample_index(stream, k, 0), 0));
        }
        interrupts += EmuRecordFile::interrupt_pace(part).count;
        magnets += EmuRecordFile::magnet_pace(part).count;
    }
    const QTXB& file = *w.window->file_txb;
    QCOMPARE(file.time_series, times);
    QCOMPARE(file.accel_series[0], accel_x);
    QVERIFY(file.gyro_series[0].isEmpty());

    QString report = QStringLiteral("Total loaded Accel samples: %1\r\nTotal loaded Interrupt samples: %2\r\n"
                                    "Total loaded Interrupt line states in data packets: %1\r\n"
                                    "Total loaded Magnet samples: %3\r\nThe file holds no magnetometer configuration: "
                                    "its magnet values assume the \u00B116 gauss range (1/1711 gauss per LSB).")
                         .arg(times.size())
                         .arg(interrupts)
                         .arg(magnets);
    // The parse report counts the packets loaded; where they are not the whole file's, it
    // gives the whole file's count as well.
    const qsizetype file_frames = frame_offsets(bytes).size();
    QString parse_report = QStringLiteral("Total loaded valid packets: %1\r\nTotal loaded lost packets: 0").arg(file_frames);
    if (!kept) {
        // The second report's number among the frames: the first part's report and samples,
        // and the detached report.
        int frames = 0;
        EmuRecordFile::for_each_message(first, [&](uint8_t, uint8_t, const QByteArray&) { ++frames; });
        const int change = frames + (detached ? 2 : 1);
        report += QStringLiteral("\r\nThe file changes sensor at packet %1: after TVA6xx(D) (TVA685) it reports %2 "
                                 "(%3). Only the packets before it are loaded (up to %4 s); the rest of the file is "
                                 "not loaded.")
                      .arg(change)
                      .arg(family, model, QString::number(times.last(), 'f', 5));
        parse_report = QStringLiteral("Total loaded valid packets: %1\r\nTotal loaded lost packets: 0\r\nThe whole "
                                      "file holds %2 valid and 0 lost packets: those from packet %3 on, where it "
                                      "changes sensor, are not loaded.")
                           .arg(change - 1)
                           .arg(file_frames)
                           .arg(change);
    }
    QCOMPARE(w.user.titles(), (QStringList{QStringLiteral("Load report"), QStringLiteral("Parse report")}));
    QCOMPARE(w.user.boxes[0].text, report);
    QCOMPARE(w.user.boxes[1].text, parse_report);
    const QString summary = QStringLiteral("File name: %1, Selected Sensor: TVA685, Range: ±2g (chosen: the file "
                                           "does not state it), Num of data: %2, Num of ints: %3, Num of int line "
                                           "states in data: %2, Num of magnets: %4")
                                .arg(path)
                                .arg(times.size())
                                .arg(interrupts)
                                .arg(magnets);
    QCOMPARE(w.label("label_load_info"), summary);
    QCOMPARE(w.status(), QStringLiteral("File loaded. Sensor detected."));
    QCOMPARE(w.child<QComboBox>("comboBox_load_family")->currentText(), QStringLiteral("TVA6xx(D)"));

    // The export writes what was loaded, each file under the loaded sensor's header.
    w.user.boxes.clear();
    w.user.answers << w.path(QStringLiteral("data.csv")) << w.path(QStringLiteral("ints.csv"))
                   << w.path(QStringLiteral("magnet.csv"));
    QVERIFY(w.click("pushButton_load_save"));
    QCOMPARE(w.user.save_dialogs.size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!w.user.boxes.isEmpty() && !w.window->export_running, 60000);
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Load report")});
    QCOMPARE(w.user.boxes[0].text, report);
    const QStringList data_rows = file_lines(w.path(QStringLiteral("data.csv")));
    QCOMPARE(data_rows.value(0), QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2),Accel range(g)"));
    QCOMPARE(data_rows.size() - 1, times.size());
    for (qsizetype k = 0; k < times.size(); ++k) {
        const QStringList fields = data_rows[k + 1].split(QLatin1Char(','));
        QVERIFY2(std::abs(fields[0].toDouble() - times[k]) < 1e-9, qPrintable(data_rows[k + 1]));
        const double expected = accel_x[k] * file.sensor->accel_scale;
        QVERIFY2(std::abs(fields.value(1).toDouble() - expected) <= 1e-9 * std::max(1.0, std::abs(expected)),
                 qPrintable(data_rows[k + 1]));
    }
    const QStringList interrupt_rows = file_lines(w.path(QStringLiteral("ints.csv")));
    QCOMPARE(interrupt_rows.value(0), QStringLiteral("Time,INT1,IN2"));
    QCOMPARE(interrupt_rows.size() - 1, interrupts);
    QCOMPARE(file_lines(w.path(QStringLiteral("magnet.csv"))).size() - 1, magnets);
    QCOMPARE(w.label("label_load_info"), summary);
}

void TestKlrPlayback::range_stated_by_the_file_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("model");
    // Where the file states a range: (block, option of "Accel Range (g)") in file order.
    QTest::addColumn<QList<QPoint>>("statements");
    QTest::addColumn<QString>("range");  // the summary's, %1 the first sample of block 10
    QTest::newRow("pins: ±2g, from block 10 ±8g")
        << "TVA73x(A)" << "TVA741C" << QList<QPoint>{{0, 0}, {10, 1}}
        << "±2g, ±8g from sample %1 (stated by the file)";
    QTest::newRow("register values: ±2g, from block 10 ±8g")
        << "TVA6xx(D)" << "TVA685" << QList<QPoint>{{0, 0}, {10, 2}}
        << "±2g, ±8g from sample %1 (stated by the file)";
    QTest::newRow("register values: ±8g first stated at block 10")
        << "TVA6xx(D)" << "TVA685" << QList<QPoint>{{10, 2}} << "±8g (stated by the file)";
    QTest::newRow("register values: the same range stated again")
        << "TVA6xx(D)" << "TVA685" << QList<QPoint>{{0, 1}, {5, 1}, {10, 1}} << "±4g (stated by the file)";
    // Of two statements with no sample between them, the second is in force.
    QTest::newRow("register values: ±2g, then ±8g, before the first block")
        << "TVA6xx(D)" << "TVA685" << QList<QPoint>{{0, 0}, {0, 2}} << "±8g (stated by the file)";
    QTest::newRow("register values: ±4g, at block 10 ±8g, then ±4g again")
        << "TVA6xx(D)" << "TVA685" << QList<QPoint>{{0, 1}, {10, 2}, {10, 1}} << "±4g (stated by the file)";
}

// A file that states the range its samples were taken at, from its start or only midway, and
// one whose range changes inside it: each sample is drawn and exported at the range the file
// stated last before it (the samples before the first statement at the first stated), the
// rows name that range, the combo shows the range of the first sample, and the summary says
// where each range begins.
void TestKlrPlayback::range_stated_by_the_file()
{
    QFETCH(QString, family);
    QFETCH(QString, model);
    QFETCH(QList<QPoint>, statements);
    QFETCH(QString, range);
    Recording r;
    r.family = family;
    r.models = QStringList{model};
    r.rate_hz = 20;
    const std::unique_ptr<QSensors> sensor = SensorCatalogue::create(family, model);
    QVERIFY(sensor);
    const QSensors::Setting_t& setting = sensor->settings[QSensors::slot_accel_range];
    const int type = EmuRecordFile::block_type(r);
    const bool pins = SensorCatalogue::is_analog(type);
    const int width = SensorCatalogue::register_width(type);
    const QList<EmuRegisterFileService::Register> table = EmuRegisterFileService::family_table(family);
    QVERIFY(pins || !table.isEmpty());

    // The board's blocks, with the range pins or a register-values message where a statement is.
    EmuStreamService::Stream stream = EmuRecordFile::block_stream(r);
    const int per_block = EmuStreamService::block_samples(stream);
    QByteArray bytes;
    int block = 0;
    const bool written = EmuRecordFile::for_each_message(r, [&](uint8_t cmd, uint8_t sub, const QByteArray& payload) {
        if (cmd != 'S' || sub != 0xE2) {
            bytes += EmuFrame::encode(cmd, sub, payload);
            return;
        }
        for (const QPoint& statement : statements) {
            if (statement.x() != block)
                continue;
            const uint16_t value = setting.values.value(statement.y());
            if (pins) {
                stream.status = uint8_t(value);
                continue;
            }
            QList<uint16_t> values;
            for (const EmuRegisterFileService::Register& reg : table) {
                const uint16_t mask = setting.masks.value(statement.y());
                values << (reg.address == setting.address ? uint16_t((reg.default_value & ~mask) | value)
                                                          : reg.default_value);
            }
            bytes += EmuFrame::encode('S', width == 16 ? 0xE4 : 0xE1,
                                      EmuRegisterFileService::values_payload(table, values, width));
        }
        bytes += EmuFrame::encode(cmd, sub, EmuStreamService::ramp_payload(stream, block));
        ++block;
    });
    QVERIFY(written);
    QCOMPARE(block, 20);
    // The option sample k was taken at.
    const auto option_at = [&](qsizetype k) {
        int option = statements.first().y();
        for (const QPoint& statement : statements) {
            if (qsizetype(statement.x()) * per_block <= k)
                option = statement.y();
        }
        return option;
    };

    LoadWindow w;
    const QString path = w.path(QStringLiteral("run.klr"));
    QVERIFY(write_bytes(path, bytes));
    const auto load = [&] {
        QVERIFY(w.load(path));
        w.user.boxes.clear();
        const QString summary = w.label("label_load_info");
        QVERIFY2(summary.contains(QStringLiteral(", Selected Sensor: %1, Range: %2, Num of data: %3,")
                                      .arg(model, QString(range).replace(QStringLiteral("%1"), QString::number(10 * per_block)))
                                      .arg(20 * per_block)),
                 qPrintable(summary));
        auto* combo = w.child<QComboBox>("comboBox_load_recorded_range");
        QVERIFY(!combo->isEnabled());
        QCOMPARE(combo->currentIndex(), option_at(0));
    };
    load();
    if (QTest::currentTestFailed())
        return;
    const QList<double> raw = w.window->file_txb->accel_series[2];
    QCOMPARE(raw.size(), qsizetype(20 * per_block));
    // The codes the board sent, each sample's own (an analog part's as offset binary).
    const auto sent = [&](qsizetype k) {
        return double(EmuStreamService::ramp_code(
            type, EmuStreamService::sample_index(stream, int(k / per_block), int(k % per_block)), 2));
    };
    for (qsizetype k = 0; k < raw.size(); ++k)
        QCOMPARE(raw[k] - raw[0], sent(k) - sent(0));
    // Each load has a decoder of its own.
    const auto record = [&](qsizetype k) { return w.window->file_txb->sensor->accel_ranges.value(option_at(k)); };
    for (qsizetype k = 0; k < raw.size(); ++k)
        QVERIFY(record(k));

    w.user.answers << w.path(QStringLiteral("data.csv")) << w.path(QStringLiteral("ints.csv"))
                   << w.path(QStringLiteral("magnet.csv"));
    QVERIFY(w.click("pushButton_load_save"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.user.boxes.isEmpty() && !w.window->export_running, 60000);
    const QStringList rows = file_lines(w.path(QStringLiteral("data.csv")));
    QCOMPARE(rows.size(), raw.size() + 1);
    const QStringList header = rows[0].split(QLatin1Char(','));
    QCOMPARE(header.last(), QStringLiteral("Accel range(g)"));
    const qsizetype az = header.indexOf(QStringLiteral("Az(m/s2)"));
    QVERIFY2(az > 0, qPrintable(rows[0]));
    for (qsizetype k = 0; k < raw.size(); ++k) {
        const QStringList fields = rows[k + 1].split(QLatin1Char(','));
        const double expected = raw[k] * record(k)->accel_scale;
        QVERIFY2(std::abs(fields.value(az).toDouble() - expected) <= 1e-9 * std::max(1.0, std::abs(expected)) &&
                     fields.last().toDouble() == record(k)->accel_max,
                 qPrintable(QStringLiteral("row %1: %2, the sample %3 at ±%4g")
                                .arg(k + 1)
                                .arg(rows[k + 1])
                                .arg(expected)
                                .arg(record(k)->accel_max)));
    }

    load();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(w.draw());
    const QList<QPointF> points = w.points("chartView_load_accel", 2);
    QCOMPARE(points.size(), raw.size());
    for (qsizetype k = 0; k < points.size(); ++k) {
        const double expected = raw[k] * record(k)->accel_scale;
        QVERIFY2(points[k].y() == expected,
                 qPrintable(QStringLiteral("sample %1 drawn at %2, taken as %3").arg(k).arg(points[k].y()).arg(expected)));
    }
}

QTEST_MAIN(TestKlrPlayback)
#include "tst_klr_playback.moc"
