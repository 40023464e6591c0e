// One window connected to the emulated board of one sensor, used on every chart tab,
// disconnected, then connected to the board of another: every chart tab shows what a fresh
// window connected to the second board alone shows, texts, axis ranges, legends and scroll bars alike. The user's
// files (a CSV analysed on the Allan tab, a record file loaded and drawn) are the user's, not
// the sensor's: both windows have them, opened before any connection.
#include <QtTest>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLegendMarker>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "../app/BoardWindow.h"
#include "ChannelFlag.h"
#include "EmuFittedModels.h"
#include "EmuLiveSensor.h"
#include "EmuRecordFile.h"
#include "EmuRegisterFileService.h"
#include "EmuRegisterService.h"
#include "EmuSensorService.h"
#include "QChartViewWithScrollBar.h"
#include "QScanner.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "SensorWindow.h"
#include "WindowTabs.h"

namespace {

constexpr int timeout_ms = 30000;

struct Fitted
{
    QString family;
    EmuBoard* board;
    bool registers;  // an analog sensor has none
};

QString shown(const QWidget* widget, const QWidget* window)
{
    return QStringLiteral("%1 %2").arg(widget->isVisibleTo(window) ? "shown" : "hidden",
                                       widget->isEnabledTo(window) ? "enabled" : "disabled");
}

// What the window shows of the connected sensor, one "name: state" line per widget or flag.
// Read-outs carry live numbers: their digits are left out.
QStringList sensor_state(MainWindow& w)
{
    static const QRegularExpression digits(QStringLiteral("[0-9.-]+"));
    QStringList lines;
    for (const char* name : {"radioButton_ms2", "radioButton_g"}) {
        const auto* button = window_test::child<QRadioButton>(&w, name);
        lines << QStringLiteral("%1: %2 %3")
                     .arg(QLatin1String(name), shown(button, &w), button->isChecked() ? "on" : "off");
    }
    for (const char* name : {"groupBox_accel", "groupBox_axis", "groupBox_range", "groupBox_ints",
                             "groupBox_magnet_axis", "groupBox_da", "groupBox_fv_panel"})
        lines << QStringLiteral("%1: %2").arg(QLatin1String(name), shown(window_test::child<QWidget>(&w, name), &w));
    for (QCheckBox* box : w.findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^checkBox_(A|AA|G|I|M)[XYZN0-9]$|"
                                                                                        "^checkBox_(temp|EADC|MT)$")))) {
        // The text of a box that is hidden shows nowhere.
        lines << QStringLiteral("%1: %2 %3 \"%4\"")
                     .arg(box->objectName(), shown(box, &w), box->isChecked() ? "on" : "off",
                          box->isVisibleTo(&w) ? box->text().replace(digits, QString()) : QString());
    }
    for (const char* name : {"tabWidget_charts", "tabWidget_conf_reg", "tabWidget_tools"}) {
        const auto* tabs = window_test::child<QTabWidget>(&w, name);
        for (int i = 0; i < tabs->count(); ++i)
            lines << QStringLiteral("%1 tab %2: %3 %4")
                         .arg(QLatin1String(name))
                         .arg(i)
                         .arg(tabs->isTabVisible(i) ? "shown" : "hidden", tabs->isTabEnabled(i) ? "enabled" : "disabled");
    }
    const auto* pps = window_test::child<QComboBox>(&w, "comboBox_pps");
    QStringList rates;
    for (int i = 0; i < pps->count(); ++i)
        rates << pps->itemText(i);
    lines << QStringLiteral("view rates: %1, current %2").arg(rates.join(QLatin1Char(' ')), pps->currentText());
    // The flags of the lines the sensor has; those of a quantity it lacks are not read, nor are
    // the live board's interrupt flags.
    const QSensors& sensor = *w.txb->sensor;
    QString flags;
    for (int i = 0; i < channel_flag_count; ++i) {
        const bool lacking = (i >= angular_accel_flag && i < gyro_flag && !sensor.angular_accel_axes) ||
                             (i >= gyro_flag && i < interrupt_flag && !sensor.gyro_axes) ||
                             (i >= interrupt_flag && i < spare_flag);
        flags += lacking ? QLatin1Char('.') : w.txb->channel_flags[i] ? QLatin1Char('1') : QLatin1Char('0');
    }
    lines << QStringLiteral("channel flags: ") + flags;
    lines << QStringLiteral("acceleration in m/s2: %1").arg(w.txb->accel_in_ms2);
    return lines;
}

QString bar_state(const QScrollBar* bar, const QWidget* window)
{
    if (!bar->isVisibleTo(window))
        return QStringLiteral("hidden");
    return QStringLiteral("%1..%2 page %3 at %4")
        .arg(bar->minimum())
        .arg(bar->maximum())
        .arg(bar->pageStep())
        .arg(bar->value());
}

QString axis_range(const QAbstractAxis* axis)
{
    if (const auto* log = qobject_cast<const QLogValueAxis*>(axis))
        return QStringLiteral("log %1..%2").arg(log->min()).arg(log->max());
    if (const auto* value = qobject_cast<const QValueAxis*>(axis))
        return QStringLiteral("%1..%2").arg(value->min()).arg(value->max());
    return QStringLiteral("?");
}

// A chart as the user sees it: its frame, the legend's entries in order, the points of each
// line, the axes, the full ranges the zoom and the bars go by, and both scroll bars. The live
// charts' ranges follow the clock and their data: only their structure counts. The axes of a
// hidden chart show nothing (an empty range reads 0..0 or 0..1 by whether a line was on it).
QStringList chart_state(QChartViewWithScrollBar* view, const QWidget* window, bool live)
{
    const bool on_screen = view->frame->isVisibleTo(window);
    QStringList legend;
    for (QLegendMarker* marker : view->chart()->legend()->markers())
        legend << marker->label();
    QStringList points;
    for (int i = 0; i < view->series_count; ++i)
        points << QString::number(view->point_count(uint8_t(i)));
    const QList<QAbstractAxis*> horizontal = view->chart()->axes(Qt::Horizontal);
    const QList<QAbstractAxis*> vertical = view->chart()->axes(Qt::Vertical);
    QStringList lines;
    const QString name = view->objectName();
    lines << QStringLiteral("%1: frame %2, legend %3, points %4")
                 .arg(name, on_screen ? "shown" : "hidden", legend.join(QLatin1Char(' ')),
                      live ? QStringLiteral("-") : points.join(QLatin1Char(' ')));
    for (const QAbstractAxis* axis : horizontal + vertical)
        lines << QStringLiteral("%1: axis \"%2\" %3").arg(name, axis->titleText(),
                                                        live || !on_screen ? QString() : axis_range(axis));
    if (!live)
        lines << QStringLiteral("%1: full x %2..%3, full y %4..%5")
                     .arg(name)
                     .arg(view->full_x_min)
                     .arg(view->full_x_max)
                     .arg(view->full_y_min)
                     .arg(view->full_y_max);
    lines << QStringLiteral("%1: bars %2, %3")
                 .arg(name, bar_state(view->horizontal_bar, window), bar_state(view->vertical_bar, window));
    return lines;
}

// Every text, button, list and chart of one chart tab, with the tab shown. What is hidden
// shows nothing but that it is hidden.
QStringList tab_state(MainWindow& w, int tab)
{
    static const QRegularExpression digits(QStringLiteral("[0-9.-]+"));
    static const QRegularExpression live_read_outs(
        QStringLiteral("^label_(accel|gyro|angle)[XYZ]$|^label_accel_unit$"));
    QWidget* page = window_test::child<QTabWidget>(&w, "tabWidget_charts")->widget(tab);
    QStringList lines;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        const QString state = shown(widget, &w);
        if (auto* view = qobject_cast<QChartViewWithScrollBar*>(widget)) {
            lines << chart_state(view, &w, tab == charts_tab_realtime);
            continue;
        }
        QString value;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            value = QLatin1Char('"') + label->text() + QLatin1Char('"');
            if (live_read_outs.match(name).hasMatch())
                value.replace(digits, QString());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            value = QStringLiteral("%1 \"%2\"").arg(button->isChecked() ? "on" : "off", button->text());
        } else if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
            value = QString::number(bar->value());
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i)
                value += list->item(i)->text() + QLatin1Char(' ');
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            value = QLatin1Char('"') + combo->currentText() + QLatin1Char('"');
        } else {
            continue;
        }
        lines << QStringLiteral("%1: %2 %3").arg(name, state, widget->isVisibleTo(&w) ? value : QString());
    }
    return lines;
}

// Ticks of the window that drew samples.
bool ticks_with_samples(MainWindow& w, int count)
{
    QSignalSpy ticks(&w.ui_timer, &QTimer::timeout);
    for (int seen = 0; seen < count;) {
        const quint64 arrivals = w.txb->sample_arrivals;
        if (!ticks.wait(timeout_ms))
            return false;
        if (w.txb->sample_arrivals > arrivals)
            ++seen;
    }
    return true;
}

void click_tab(MainWindow& w, int tab)
{
    auto* tabs = window_test::child<QTabWidget>(&w, "tabWidget_charts");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
}

struct Bench
{
    // Board 0 carries the sensor of the first family, board 1 that of the second.
    Bench(const QString& first, const QString& second)
    {
        QDir::setCurrent(folder.path());
        for (const QString& fitted_family : {first, second}) {
            EmuBoard& board = boards.add();
            const QString model = EmuFittedModels::of(fitted_family);
            fitted_ok = fitted_ok && board.add_service<EmuLiveSensor>().fit(fitted_family, model) &&
                        board.sensor().set_sensor(fitted_family, {model});
            const bool registers = board.register_file().load_family(fitted_family);
            fitted << Fitted{fitted_family, &board, registers};
            ports << window_test::ExtraPorts::entry(board.port_path(), window_test::board_description);
        }
        extra.set(ports);
        fitted_ok = fitted_ok && write_files();
    }
    ~Bench() { QDir::setCurrent(previous); }

    // The user's files: a record file of an IMU and a recording for the Allan analysis.
    bool write_files()
    {
        EmuRecordFile::Recording recording;
        recording.family = QStringLiteral("TVI81x");
        recording.models = QStringList{EmuFittedModels::of(recording.family)};
        recording.rate_hz = 200;
        if (!EmuRecordFile::write(klr_path(), recording))
            return false;
        QFile csv(csv_path());
        if (!csv.open(QIODevice::WriteOnly))
            return false;
        QByteArray text = "Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)\n";
        for (int i = 0; i < 2000; ++i) {
            const double t = i * 0.01;
            text += QByteArray::number(t) + ',' + QByteArray::number(std::sin(i * 0.7)) + ',' +
                    QByteArray::number(std::cos(i * 1.3)) + ',' + QByteArray::number(9.78 + std::sin(i * 2.1)) + '\n';
        }
        return csv.write(text) == text.size();
    }
    QString klr_path() const { return folder.filePath(QStringLiteral("imu.klr")); }
    QString csv_path() const { return folder.filePath(QStringLiteral("imu.csv")); }

    std::unique_ptr<MainWindow> open_window()
    {
        auto window = std::make_unique<MainWindow>();
        window->resize(1500, 1000);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()) ||
            !QTest::qWaitFor([&] { return window->scanner->done; }, timeout_ms))
            qWarning("the window did not come up");
        return window;
    }

    // Connects to the board and waits until samples come, and, for a sensor with registers,
    // the register map is built and the tree shows the board's settings.
    bool connect(MainWindow& w, int board)
    {
        auto* ports_combo = window_test::child<QComboBox>(&w, "comboBox_ports");
        const QString path = fitted[board].board->port_path();
        int item = -1;
        for (int i = 0; i < ports_combo->count(); ++i) {
            if (ports_combo->itemData(i).toString() == path || ports_combo->itemText(i) == path)
                item = i;
        }
        if (item < 0)
            return false;
        ports_combo->setCurrentIndex(item);
        QTest::mouseClick(window_test::child<QAbstractButton>(&w, "pushButton_connect"), Qt::LeftButton);
        if (!w.serial->isOpen())
            return false;
        const Fitted& emulated = fitted[board];
        return QTest::qWaitFor(
            [&] {
                return w.txb->sensor && w.txb->sensor->family == emulated.family && w.txb->sample_arrivals > 0 &&
                       (!emulated.registers ||
                        (w.register_map_built && emulated.board->registers().update_rate() == 0));
            },
            timeout_ms);
    }

    void disconnect(MainWindow& w)
    {
        QTest::mouseClick(window_test::child<QAbstractButton>(&w, "pushButton_connect"), Qt::LeftButton);
    }

    // The user's files: the CSV analysed on the Allan tab, the record file loaded and drawn.
    // Opened before a connection: a record file's load looks at the live sensor (the 3-D view's
    // averaging box follows its gyroscope).
    bool use_files(MainWindow& w)
    {
        click_tab(w, charts_tab_allan_variance);
        user.chosen_file = csv_path();
        QTest::mouseClick(window_test::child<QAbstractButton>(&w, "pushButton_av_load"), Qt::LeftButton);
        auto* av_load = window_test::child<QAbstractButton>(&w, "pushButton_av_load");
        auto* av_accel = window_test::child<QChartViewWithScrollBar>(&w, "chartView_av_accel");
        if (!QTest::qWaitFor([&] { return av_load->isEnabled() && !w.txb->allan_variance.busy(); }, timeout_ms * 4) ||
            av_accel->point_count(1) == 0)
            return false;
        click_tab(w, charts_tab_record_file);
        user.chosen_file = klr_path();
        QTest::mouseClick(window_test::child<QAbstractButton>(&w, "pushButton_load_klr"), Qt::LeftButton);
        auto* draw = window_test::child<QAbstractButton>(&w, "pushButton_load_draw");
        if (!QTest::qWaitFor([&] { return draw->isVisibleTo(&w) && draw->isEnabled(); }, timeout_ms))
            return false;
        QTest::mouseClick(draw, Qt::LeftButton);
        return true;
    }

    // Every chart tab the window shows, each in turn as the user clicks it.
    QStringList every_tab(MainWindow& w)
    {
        QStringList lines = sensor_state(w);
        auto* tabs = window_test::child<QTabWidget>(&w, "tabWidget_charts");
        for (int tab = 0; tab < tabs->count(); ++tab) {
            if (!tabs->isTabVisible(tab) || !tabs->isTabEnabled(tab))
                continue;
            click_tab(w, tab);
            if (tabs->currentIndex() != tab || !ticks_with_samples(w, 2)) {
                lines << QStringLiteral("tab %1 not shown").arg(tab);
                continue;
            }
            lines << tab_state(w, tab);
        }
        return lines;
    }

    window_test::UserStandIn user;
    QTemporaryDir folder;
    QString previous = QDir::currentPath();
    window_test::Boards boards;
    QList<Fitted> fitted;
    QStringList ports;
    window_test::ExtraPorts extra;
    bool fitted_ok = true;
};

}  // namespace

class TestSensorSwitchE2e : public QObject
{
    Q_OBJECT

private slots:
    void switch_leaves_the_window_as_a_fresh_connection_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QString imu = QStringLiteral("TVI81x");
        const QString tva685 = QStringLiteral("TVA6xx(D)");
        // An accelerometer of an x axis and an interrupt line only.
        const QString tva213 = QStringLiteral("TVA21x");
        QTest::newRow("IMU, then TVA685") << imu << tva685;
        QTest::newRow("IMU, then TVA213") << imu << tva213;
        QTest::newRow("TVA685, then TVA213") << tva685 << tva213;
    }

    void switch_leaves_the_window_as_a_fresh_connection()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        Bench bench(first, second);
        QVERIFY(bench.fitted_ok);

        std::unique_ptr<MainWindow> fresh = bench.open_window();
        QVERIFY(bench.use_files(*fresh));
        QVERIFY(bench.connect(*fresh, 1));
        QVERIFY(ticks_with_samples(*fresh, 3));
        const QStringList expected = bench.every_tab(*fresh);
        bench.disconnect(*fresh);
        fresh.reset();

        std::unique_ptr<MainWindow> switched = bench.open_window();
        MainWindow& w = *switched;
        QVERIFY(bench.use_files(w));
        QVERIFY(bench.connect(w, 0));
        // The session with the first sensor: the magnetometer's temperature switched on and its
        // chart ticked.
        QVERIFY(config_test::SensorWindow::pick(window_test::child<QComboBox>(&w, "comboBox_magnet_temp"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(w.txb->magnet_temperature_enabled, timeout_ms);
        auto* mt = window_test::child<QCheckBox>(&w, "checkBox_MT");
        QTRY_VERIFY_WITH_TIMEOUT(mt->isEnabled(), timeout_ms);
        QTest::mouseClick(mt, Qt::LeftButton);
        QVERIFY(mt->isChecked());
        // A full view and an analysis of its stream, both zoomed in; its attitude in the 3-D view;
        // the calibration tab looked at.
        const struct
        {
            int tab;
            const char* button;
            const BufferingState& state;
            const char* chart;
        } groups[] = {{charts_tab_full_view, "pushButton_fv_sb", w.fv_state, "chartView_fv_accel"},
                      {charts_tab_data_analysis, "pushButton_da_sb", w.da_state, "chartView_da_accel"}};
        for (const auto& group : groups) {
            click_tab(w, group.tab);
            auto* button = window_test::child<QAbstractButton>(&w, group.button);
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(ticks_with_samples(w, 5));
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(group.state, BufferingState::Idle, timeout_ms);
            auto* chart = window_test::child<QChartViewWithScrollBar>(&w, group.chart);
            QTest::keyClick(chart, Qt::Key_Plus);
            QVERIFY2(chart->horizontal_bar->isVisible(), group.chart);
        }
        click_tab(w, charts_tab_3d);
        QVERIFY(ticks_with_samples(w, 3));
        click_tab(w, charts_tab_calibration);
        QVERIFY(ticks_with_samples(w, 1));
        // The y axis and the sensor's last interrupt line looked away from: their boxes unticked.
        click_tab(w, charts_tab_full_view);
        QString last_line;
        for (const char* name : {"checkBox_I0", "checkBox_I1", "checkBox_I2"}) {
            if (window_test::child<QCheckBox>(&w, name)->isVisible())
                last_line = QLatin1String(name);
        }
        QVERIFY(!last_line.isEmpty());
        const QStringList unticked{QStringLiteral("checkBox_AY"), last_line};
        for (const QString& name : std::as_const(unticked)) {
            auto* box = w.findChild<QCheckBox*>(name);
            QVERIFY2(box && box->isVisible() && box->isEnabled(), qPrintable(name));
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            QVERIFY2(!box->isChecked(), qPrintable(name));
        }
        // A recording still runs when the board is disconnected.
        QTest::mouseClick(window_test::child<QAbstractButton>(&w, "pushButton_start"), Qt::LeftButton);
        QVERIFY(w.txb->recording);
        QVERIFY(ticks_with_samples(w, 3));
        bench.disconnect(w);
        QVERIFY(bench.connect(w, 1));
        QVERIFY(ticks_with_samples(w, 3));
        const QStringList seen = bench.every_tab(w);
        bench.disconnect(w);

        QStringList differences;
        for (int i = 0; i < std::max(expected.size(), seen.size()); ++i) {
            if (expected.value(i) != seen.value(i))
                differences << QStringLiteral("fresh \"%1\", after the switch \"%2\"").arg(expected.value(i), seen.value(i));
        }
        // Each difference on a line of its own: a failure message is cut short.
        for (const QString& line : std::as_const(differences))
            qInfo("%s", qPrintable(line));
        QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("%1 lines differ, the first: %2")
                                                       .arg(differences.size())
                                                       .arg(differences.value(0))));
    }
};

QTEST_MAIN(TestSensorSwitchE2e)
#include "tst_sensor_switch_e2e.moc"
