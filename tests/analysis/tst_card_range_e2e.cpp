// A card recording made at a range other than the part's first, through the window connected to
// the emulated sensor at rest over the pseudo-terminal: the range is set in the configuration
// tree, the board records on its card, and the downloaded file draws and exports the bench's
// 9.78 m/s2 at the range the file states (the register values the board sent while recording,
// which the program asks for when the recording starts) or, where it states none, at the range
// the connected sensor of its model runs at, or the one the user says it was recorded at; the
// summary and the exported rows name that range. The same recording shows each interrupt line
// with its name, colour and levels as the live full view shows it.

#include <QComboBox>
#include <QGroupBox>
#include <QLineSeries>
#include <QListWidget>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <functional>

#include "../app/BoardWindow.h"
#include "../config/SensorWindow.h"
#include "AnalysisWindow.h"
#include "EmuBoard.h"
#include "EmuFrameParser.h"
#include "EmuLiveSensor.h"
#include "EmuMotion.h"
#include "EmuRegisterFileService.h"
#include "EmuRegisterService.h"
#include "EmuSdService.h"
#include "EmuSensorService.h"
#include "PortList.h"
#include "QChartViewWithScrollBar.h"
#include "QSerialPortAsync.h"

using namespace analysis_test;

namespace card_range_test {

// A part set to a range other than its first, in a mode that streams.
struct Part
{
    QString family;
    QString model;
    int power;          // option of "Operating Mode"
    int range;          // option of "Accel Range (g)"
    QString range_text;
    double scale;       // m/s2 per code at that range
    double range_g;
};

Part tva685()
{
    return {QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"), 1, 2, QStringLiteral("±8g"), 9.78 / 64, 8};
}

Part tva806()
{
    // Ultra Low Power: the board timer paces the samples, at the default 1 kHz.
    return {QStringLiteral("TVA80x"), QStringLiteral("TVA806"), 2, 2, QStringLiteral("±60g"), 9.78 / 500, 60};
}

// How the file came to be, and where it is loaded.
enum class Made {
    ReadmeSteps,  // the registry update rate left at "Never", as the program leaves it
    ValuesAt1Hz,  // the board sends its register values once a second
    // The file as a recording that holds no register values (made elsewhere, or by an older
    // program) is, loaded with the same part connected at the same range...
    NoStatementSameConnected,
    // ...or with another part connected.
    NoStatementOtherConnected,
};

}  // namespace card_range_test

Q_DECLARE_METATYPE(card_range_test::Part)
Q_DECLARE_METATYPE(card_range_test::Made)

using namespace card_range_test;

namespace {

constexpr int timeout = 30000;

// The emulated board with the part fitted, running on its own as a board does, before the window
// that finds it at start-up.
struct LiveBoard
{
    explicit LiveBoard(const Part& part)
    {
        QString error;
        started = board.start(&error) && live.fit(part.family, part.model) &&
                  board.sensor().set_sensor(part.family, {part.model}) && board.register_file().load_family(part.family);
        qputenv(PortList::extra_ports_variable, (board.port_path() + QStringLiteral("=NRV TXB")).toLocal8Bit());
    }
    ~LiveBoard() { qunsetenv(PortList::extra_ports_variable); }

    EmuBoard board;
    EmuLiveSensor& live = board.add_service<EmuLiveSensor>();
    bool started = false;
};

struct Bench : LiveBoard, AnalysisWindow
{
    explicit Bench(const Part& part)
        : LiveBoard(part)
        , part(part)
    {
    }
    ~Bench()
    {
        window->ui_timer.stop();
        window->serial->close();
    }

    QTXB& txb() { return *window->txb; }
    QString sd_info() const { return label("label_sd_info"); }
    QListWidget* files() const { return child<QListWidget>("listWidget_files"); }
    QChartViewWithScrollBar* view(const char* name) const { return child<QChartViewWithScrollBar>(name); }

    // Connected, the map built (after which the board sends no more register values) and the
    // part in its mode and range, chosen in the tree, with the board streaming at that range.
    bool connect()
    {
        if (!started || !click("pushButton_connect"))
            return false;
        if (!QTest::qWaitFor([&] { return window->register_map_built && board.registers().update_rate() == 0; },
                             timeout) ||
            !window_test::earlier_messages_taken(txb(), timeout) ||
            !QTest::qWaitFor([&] { return live.sample_rate() > 0; }, timeout))
            return false;
        return choose(QStringLiteral("Power"), QSensors::slot_operating_mode, part.power) &&
               choose(QStringLiteral("Accel_Range"), QSensors::slot_accel_range, part.range) &&
               QTest::qWaitFor([&] { return std::abs(live.accel_scale() - part.scale) < 1e-12; }, timeout);
    }

    // An option picked in the tree, once its combo takes input, and the board holding it.
    bool choose(const QString& name, int slot, int option)
    {
        if (!QTest::qWaitFor([&] { return window->config_combo(name) && window->config_combo(name)->isEnabled(); },
                             timeout) ||
            !config_test::SensorWindow::pick(window->config_combo(name), option))
            return false;
        const QSensors::Setting_t& setting = txb().sensor->settings[slot];
        const uint16_t mask = setting.masks.value(option);
        const uint16_t value = setting.values.value(option);
        const uint16_t address = setting.address;
        return QTest::qWaitFor([&] { return (board.register_file().value(address).value_or(0) & mask) == value; },
                               timeout);
    }

    // The board sends its register values once a second from now on, as the register map's
    // combo asks it to.
    bool send_register_values()
    {
        return config_test::SensorWindow::pick(child<QComboBox>("comboBox_registry_update_rate"), 1) &&
               QTest::qWaitFor([&] { return board.registers().update_rate() == 1; }, timeout);
    }

    // A card recording of at least `samples` samples (and two register-values messages while
    // the board sends them, and until `until` holds), stopped and downloaded: the file's path,
    // empty when a step failed.
    QString record_on_card(int samples, const std::function<bool()>& until = {})
    {
        child<QTabWidget>("tabWidget_tools")->setCurrentIndex(1);
        // The rate the user set, not the one a recording's start asks for a moment.
        const bool values_on = board.registers().update_rate() != 0;
        if (!QTest::qWaitFor([&] { return button("pushButton_start_sd")->isEnabled(); }, timeout) ||
            !click("pushButton_start_sd") ||
            !QTest::qWaitFor([&] { return sd_info() == QStringLiteral("File record started."); }, timeout))
            return QString();
        const uint64_t arrivals = txb().sample_arrivals;
        const int values_sent = board.register_file().values_messages_sent();
        if (!QTest::qWaitFor(
                [&] {
                    return txb().sample_arrivals >= arrivals + uint64_t(samples) &&
                           (!values_on || board.register_file().values_messages_sent() >= values_sent + 2) &&
                           (!until || until());
                },
                4 * timeout) ||
            !click("pushButton_stop_sd") ||
            !QTest::qWaitFor([&] { return user.titles().contains(QStringLiteral("Recorded file report")); }, timeout))
            return QString();
        user.boxes.clear();
        if (!QTest::qWaitFor([&] { return files()->count() == 1; }, timeout))
            return QString();
        QListWidget* list = files();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        if (!QTest::qWaitFor([&] { return sd_info().startsWith(QStringLiteral("Size is ")); }, timeout))
            return QString();
        const QString folder = path(QStringLiteral("card"));
        QDir().mkpath(folder);
        user.answers << folder;
        if (!click("pushButton_download_sd") ||
            !QTest::qWaitFor([&] { return sd_info().startsWith(QStringLiteral("File downloaded successfully.")); },
                             4 * timeout))
            return QString();
        const QString klr = folder + QLatin1Char('/') + list->item(0)->text() + QStringLiteral(".klr");
        QFile file(klr);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != board.sd().files().value(0).data)
            return QString();
        return klr;
    }

    // Loads the file from the load tab and waits for its end; the boxes it showed are dropped.
    bool load(const QString& klr)
    {
        child<QTabWidget>("tabWidget_charts")->setCurrentIndex(6);
        user.answers << klr;
        const bool loaded = click("pushButton_load_klr") &&
                            QTest::qWaitFor([&] { return button("pushButton_load_klr")->isEnabled(); }, 4 * timeout) &&
                            child<QGroupBox>("groupBox_load_save_draw")->isVisible();
        user.boxes.clear();
        return loaded;
    }

    Part part;
};

// The file's frames without the register values the board sent: what a card recording made
// without them holds. `removed` counts the frames left out.
QByteArray without_register_values(const QByteArray& bytes, int& removed)
{
    EmuFrameParser parser;
    QByteArray kept;
    removed = 0;
    for (const EmuFrame& frame : parser.feed(bytes)) {
        if (frame.cmd == 'S' && (frame.sub == 0xE1 || frame.sub == 0xE4))
            ++removed;
        else
            kept += frame.encoded();
    }
    return kept;
}

// Samples (time, x, y, z) read back from a view or a file, against the sensor at rest as the
// emulated board made it: every sample within 8 codes (the noise is 2 codes), the mean of each
// axis within a code of the bench's.
void check_at_rest(const QList<double>& times, const QList<double> (&axes)[3], double scale, const QString& where)
{
    EmuMotion bench;
    QVERIFY2(times.size() >= 300, qPrintable(where));
    for (int axis = 0; axis < 3; ++axis) {
        QCOMPARE(axes[axis].size(), times.size());
        double offset = 0;
        for (qsizetype k = 0; k < times.size(); ++k) {
            const EmuMotion::Reading truth = bench.at(times[k]);
            const double expected = axis == 0 ? truth.accel.x : axis == 1 ? truth.accel.y : truth.accel.z;
            const double error = axes[axis][k] - expected;
            QVERIFY2(std::abs(error) <= 8 * scale,
                     qPrintable(QStringLiteral("%1: axis %2 of sample %3 at %4 s reads %5, the sensor %6")
                                    .arg(where)
                                    .arg(axis)
                                    .arg(k)
                                    .arg(times[k])
                                    .arg(axes[axis][k])
                                    .arg(expected)));
            offset += error;
        }
        offset /= double(times.size());
        QVERIFY2(std::abs(offset) <= scale,
                 qPrintable(QStringLiteral("%1: axis %2 reads %3 m/s2 off on average").arg(where).arg(axis).arg(offset)));
    }
}

}  // namespace

class TestCardRangeEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void drawn_and_exported_at_the_recorded_range_data();
    void drawn_and_exported_at_the_recorded_range();
    void interrupt_lines_alike_in_every_view_data();
    void interrupt_lines_alike_in_every_view();
};

void TestCardRangeEndToEnd::drawn_and_exported_at_the_recorded_range_data()
{
    QTest::addColumn<Part>("part");
    QTest::addColumn<Made>("made");
    QTest::addColumn<Part>("other");  // the part connected while a file of another is loaded
    QTest::newRow("TVA685 at ±8g, in the README's steps") << tva685() << Made::ReadmeSteps << tva806();
    QTest::newRow("TVA685 at ±8g, values at 1 Hz") << tva685() << Made::ValuesAt1Hz << tva806();
    QTest::newRow("TVA685 at ±8g, no statement, TVA685 connected")
        << tva685() << Made::NoStatementSameConnected << tva806();
    QTest::newRow("TVA685 at ±8g, no statement, TVA806 connected: the user says")
        << tva685() << Made::NoStatementOtherConnected << tva806();
    QTest::newRow("TVA806 at ±60g, in the README's steps") << tva806() << Made::ReadmeSteps << tva685();
    QTest::newRow("TVA806 at ±60g, values at 1 Hz") << tva806() << Made::ValuesAt1Hz << tva685();
    QTest::newRow("TVA806 at ±60g, no statement, TVA806 connected")
        << tva806() << Made::NoStatementSameConnected << tva685();
    QTest::newRow("TVA806 at ±60g, no statement, TVA685 connected: the user says")
        << tva806() << Made::NoStatementOtherConnected << tva685();
}

void TestCardRangeEndToEnd::drawn_and_exported_at_the_recorded_range()
{
    QFETCH(Part, part);
    QFETCH(Made, made);
    QFETCH(Part, other);
    auto recorder = std::make_unique<Bench>(part);
    QVERIFY(recorder->connect());
    // A file that states nothing is made from one that does, by leaving its statements out.
    if (made != Made::ReadmeSteps)
        QVERIFY(recorder->send_register_values());
    const uint8_t rate_before = recorder->board.registers().update_rate();
    QString klr = recorder->record_on_card(400);
    QVERIFY(!klr.isEmpty());
    // The board sends its register values at the rate it had before the recording.
    QTRY_COMPARE_WITH_TIMEOUT(recorder->board.registers().update_rate(), rate_before, timeout);

    // A file that states nothing, loaded where the recording was made or with another part
    // connected.
    std::unique_ptr<Bench> other_bench;
    Bench* loader = recorder.get();
    if (made == Made::NoStatementSameConnected || made == Made::NoStatementOtherConnected) {
        QFile file(klr);
        QVERIFY(file.open(QIODevice::ReadOnly));
        int removed = 0;
        const QByteArray bytes = without_register_values(file.readAll(), removed);
        QVERIFY(removed > 0);
        file.close();
        if (made == Made::NoStatementOtherConnected) {
            recorder.reset();
            other_bench = std::make_unique<Bench>(other);
            loader = other_bench.get();
            QVERIFY(loader->connect());
            klr = loader->path(QStringLiteral("recorded.klr"));
        }
        QFile stripped(klr);
        QVERIFY(stripped.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(stripped.write(bytes), bytes.size());
        stripped.close();
    }
    Bench& bench = *loader;

    // The range offered: the model's. What the file states is taken and cannot be changed; what
    // it does not, the connected sensor of the model gives, or the user (the first preselected).
    const auto settle_range = [&] {
        auto* range = bench.child<QComboBox>("comboBox_load_recorded_range");
        QVERIFY(range && range->isVisible());
        const QStringList options = bench.window->file_txb->sensor->settings[QSensors::slot_accel_range].options;
        QCOMPARE(options.value(part.range), part.range_text);
        QStringList shown;
        for (int i = 0; i < range->count(); ++i)
            shown << range->itemText(i);
        QCOMPARE(shown, options);
        QString said;
        switch (made) {
        case Made::ReadmeSteps:
        case Made::ValuesAt1Hz:
            said = part.range_text + QStringLiteral(" (stated by the file)");
            break;
        case Made::NoStatementSameConnected:
            said = part.range_text + QStringLiteral(" (the connected %1's range: the file does not state it)")
                                         .arg(part.model);
            break;
        case Made::NoStatementOtherConnected:
            QVERIFY(range->isEnabled());
            QCOMPARE(range->currentIndex(), 0);
            QVERIFY(config_test::SensorWindow::pick(range, part.range));
            said = part.range_text + QStringLiteral(" (chosen: the file does not state it)");
            break;
        }
        const QString summary = bench.label("label_load_info");
        QVERIFY2(summary.contains(QStringLiteral(", Selected Sensor: %1, Range: %2, Num of data: ")
                                      .arg(part.model, said)),
                 qPrintable(summary));
        QCOMPARE(range->currentText(), part.range_text);
        QCOMPARE(range->isEnabled(), made != Made::ReadmeSteps && made != Made::ValuesAt1Hz);
    };

    // Exported: every row at the range, and naming it.
    QVERIFY(bench.load(klr));
    settle_range();
    if (QTest::currentTestFailed())
        return;
    bench.user.answers << bench.path(QStringLiteral("data.csv")) << bench.path(QStringLiteral("ints.csv"))
                       << bench.path(QStringLiteral("magnet.csv"));
    QVERIFY(bench.click("pushButton_load_save"));
    bench.user.answers.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!bench.user.boxes.isEmpty() && !bench.window->export_running, 4 * timeout);
    QCOMPARE(bench.user.titles(), QStringList{QStringLiteral("Load report")});
    const QStringList rows = file_lines(bench.path(QStringLiteral("data.csv")));
    const QStringList header = rows.value(0).split(QLatin1Char(','));
    QCOMPARE(header.last(), QStringLiteral("Accel range(g)"));
    const qsizetype ax = header.indexOf(QStringLiteral("Ax(m/s2)"));
    QVERIFY2(ax == 1 && header.value(3) == QStringLiteral("Az(m/s2)"), qPrintable(rows.value(0)));
    QList<double> times;
    QList<double> exported[3];
    for (qsizetype k = 1; k < rows.size(); ++k) {
        const QStringList fields = rows[k].split(QLatin1Char(','));
        QCOMPARE(fields.size(), header.size());
        QCOMPARE(fields.last().toDouble(), part.range_g);
        times << fields[0].toDouble();
        for (int axis = 0; axis < 3; ++axis)
            exported[axis] << fields[ax + axis].toDouble();
    }
    check_at_rest(times, exported, part.scale, QStringLiteral("data.csv"));
    if (QTest::currentTestFailed())
        return;

    // Drawn, from a new load: the same samples at the same range.
    QVERIFY(bench.load(klr));
    settle_range();
    if (QTest::currentTestFailed())
        return;
    // Where the connected sensor gave the range, the user's pick still wins: at the model's
    // first range the samples read as the ratio of the two scales.
    double picked_ratio = 1;
    if (made == Made::NoStatementSameConnected) {
        const QSensors& sensor = *bench.window->file_txb->sensor;
        QVERIFY(sensor.accel_ranges.value(0) && sensor.accel_ranges.value(part.range));
        picked_ratio = sensor.accel_ranges[0]->accel_scale / sensor.accel_ranges[part.range]->accel_scale;
        QVERIFY(picked_ratio < 1);
        QVERIFY(config_test::SensorWindow::pick(bench.child<QComboBox>("comboBox_load_recorded_range"), 0));
        const QString first = sensor.settings[QSensors::slot_accel_range].options.value(0);
        const QString summary = bench.label("label_load_info");
        QVERIFY2(summary.contains(QStringLiteral(", Range: %1 (chosen: the file does not state it), ").arg(first)),
                 qPrintable(summary));
    }
    QVERIFY(bench.click("pushButton_load_draw"));
    QChartViewWithScrollBar* accel = bench.view("chartView_load_accel");
    QList<double> drawn[3];
    for (int axis = 0; axis < 3; ++axis) {
        const QList<QPointF> points = accel->all_points(uint8_t(axis));
        QCOMPARE(points.size(), times.size());
        for (qsizetype k = 0; k < points.size(); ++k) {
            QCOMPARE(points[k].x(), times[k]);
            drawn[axis] << points[k].y() / picked_ratio;
        }
    }
    check_at_rest(times, drawn, part.scale, QStringLiteral("the loaded file's chart"));
}

void TestCardRangeEndToEnd::interrupt_lines_alike_in_every_view_data()
{
    QTest::addColumn<Part>("part");
    QTest::newRow("TVA685: INT1, INT2") << tva685();
    QTest::newRow("TVA806: INT0, INT1") << tva806();
}

// The live full view buffers the interrupt lines while the card records them; the recording,
// loaded and drawn, shows each line under the name, in the colour and on the two levels the full
// view gave it, and its check boxes read the same names.
void TestCardRangeEndToEnd::interrupt_lines_alike_in_every_view()
{
    QFETCH(Part, part);
    Bench bench(part);
    QVERIFY(bench.connect());
    MainWindow& w = *bench.window;
    bench.child<QTabWidget>("tabWidget_charts")->setCurrentIndex(1);
    QVERIFY(bench.click("pushButton_fv_sb"));
    QCOMPARE(w.fv_state, BufferingState::Buffering);
    const qsizetype first = w.fv_interrupt_time.size();
    const QString klr = bench.record_on_card(200, [&] { return w.fv_interrupt_time.size() >= first + 200; });
    QVERIFY(!klr.isEmpty());
    bench.child<QTabWidget>("tabWidget_charts")->setCurrentIndex(1);
    QVERIFY(bench.click("pushButton_fv_sb"));
    QCOMPARE(w.fv_state, BufferingState::Idle);
    QVERIFY(bench.load(klr));
    QVERIFY(bench.click("pushButton_load_draw"));

    const QSensors& sensor = *w.txb->sensor;
    QCOMPARE(sensor.interrupt_mask, uint8_t(0x03));
    // A line steps between a pair of levels of its own, 2p (low) and 2p + 1 (high): which pair it
    // is drawn on, whatever levels the stretch shown happens to hold.
    struct Look
    {
        QString name;
        QColor colour;
        QList<double> pairs;  // the lower level of each pair the line's points lie on
        bool operator==(const Look& o) const { return name == o.name && colour == o.colour && pairs == o.pairs; }
    };
    const auto look = [](const QChartViewWithScrollBar* view, int line) {
        Look l;
        const QLineSeries& series = *view->series[std::size_t(line)];
        l.name = series.name();
        l.colour = series.pen().color();
        for (const QPointF& point : view->all_points(uint8_t(line))) {
            const double pair = 2 * std::floor(point.y() / 2);
            if (!l.pairs.contains(pair))
                l.pairs << pair;
        }
        return l;
    };
    const char* const live_boxes[] = {"checkBox_I0", "checkBox_I1"};
    const char* const load_boxes[] = {"checkBox_load_I0", "checkBox_load_I1"};
    QList<double> used;
    for (int line = 0; line < 2; ++line) {
        const Look full = look(bench.view("chartView_fv_interrupts"), line);
        const Look loaded = look(bench.view("chartView_load_interrupts"), line);
        const auto pairs = [](const QList<double>& list) {
            QStringList texts;
            for (double pair : list)
                texts << QString::number(pair);
            return texts.join(QLatin1Char('/'));
        };
        const QString where = QStringLiteral("line %1: full view %2 %3 on %4, loaded %5 %6 on %7")
                                  .arg(line)
                                  .arg(full.name, full.colour.name(), pairs(full.pairs), loaded.name,
                                       loaded.colour.name(), pairs(loaded.pairs));
        QVERIFY2(full == loaded, qPrintable(where));
        QCOMPARE(full.name, sensor.interrupt_names.value(line));
        QCOMPARE(full.pairs.size(), 1);
        QCOMPARE(bench.box(live_boxes[line])->text(), full.name);
        QCOMPARE(bench.box(load_boxes[line])->text(), full.name);
        used << full.pairs;
    }
    // Each line on a pair of its own, the first line on top.
    QCOMPARE(used, (QList<double>{2, 0}));
}

QTEST_MAIN(TestCardRangeEndToEnd)
#include "tst_card_range_e2e.moc"
