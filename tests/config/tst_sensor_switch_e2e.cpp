// One window connected to an emulated IMU board, disconnected, then connected to an emulated
// TVA685 board: what the window shows of the sensor is what a fresh window connected to the
// TVA685 board alone shows.
#include <QtTest>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

#include "../app/BoardWindow.h"
#include "ChannelFlag.h"
#include "EmuFittedModels.h"
#include "EmuLiveSensor.h"
#include "EmuRegisterFileService.h"
#include "EmuRegisterService.h"
#include "EmuSensorService.h"
#include "QChartViewWithScrollBar.h"
#include "QScanner.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "SensorWindow.h"

namespace {

constexpr int timeout_ms = 30000;

struct Fitted
{
    QString family;
    EmuBoard* board;
};

// What the window shows of the connected sensor, one "name: state" line per widget or flag.
// Read-outs carry live numbers: their digits are left out.
QStringList sensor_state(MainWindow& w)
{
    static const QRegularExpression digits(QStringLiteral("[0-9.-]+"));
    QStringList lines;
    const auto shown = [&w](const QWidget* widget) {
        return QStringLiteral("%1 %2").arg(widget->isVisibleTo(&w) ? "shown" : "hidden",
                                           widget->isEnabledTo(&w) ? "enabled" : "disabled");
    };
    for (const char* name : {"radioButton_ms2", "radioButton_g"}) {
        const auto* button = window_test::child<QRadioButton>(&w, name);
        lines << QStringLiteral("%1: %2 %3").arg(QLatin1String(name), shown(button), button->isChecked() ? "on" : "off");
    }
    for (const char* name : {"groupBox_accel", "groupBox_axis", "groupBox_range", "groupBox_ints",
                             "groupBox_magnet_axis", "groupBox_da", "groupBox_fv_panel"})
        lines << QStringLiteral("%1: %2").arg(QLatin1String(name), shown(window_test::child<QWidget>(&w, name)));
    for (QCheckBox* box : w.findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^checkBox_(A|AA|G|I|M)[XYZN0-9]$|"
                                                                                        "^checkBox_(temp|EADC|MT)$")))) {
        lines << QStringLiteral("%1: %2 %3 \"%4\"")
                     .arg(box->objectName(), shown(box), box->isChecked() ? "on" : "off",
                          box->text().replace(digits, QString()));
    }
    for (QChartViewWithScrollBar* view : w.findChildren<QChartViewWithScrollBar*>()) {
        if (!view->frame)
            continue;
        QString series;
        for (int i = 0; i < view->series_count; ++i)
            series += view->chart()->series().contains(view->series[std::size_t(i)].get()) ? QLatin1Char('+')
                                                                                            : QLatin1Char('-');
        lines << QStringLiteral("%1: frame %2, series %3")
                     .arg(view->objectName(), view->frame->isVisibleTo(&w) ? "shown" : "hidden", series);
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
    // The flags of the lines the sensor has; those of a quantity it lacks are not read.
    const QSensors& sensor = *w.txb->sensor;
    QString flags;
    for (int i = 0; i < channel_flag_count; ++i) {
        const bool lacking = (i >= angular_accel_flag && i < gyro_flag && !sensor.angular_accel_axes) ||
                             (i >= gyro_flag && i < interrupt_flag && !sensor.gyro_axes);
        flags += lacking ? QLatin1Char('.') : w.txb->channel_flags[i] ? QLatin1Char('1') : QLatin1Char('0');
    }
    lines << QStringLiteral("channel flags: ") + flags;
    lines << QStringLiteral("acceleration in m/s2: %1").arg(w.txb->accel_in_ms2);
    return lines;
}

struct Bench
{
    Bench()
    {
        QDir::setCurrent(folder.path());
        for (const QString& family : {QStringLiteral("TVI81x"), QStringLiteral("TVA6xx(D)")}) {
            EmuBoard& board = boards.add();
            const QString model = EmuFittedModels::of(family);
            fitted_ok = fitted_ok && board.add_service<EmuLiveSensor>().fit(family, model) &&
                        board.sensor().set_sensor(family, {model}) && board.register_file().load_family(family);
            fitted << Fitted{family, &board};
            ports << window_test::ExtraPorts::entry(board.port_path(), window_test::board_description);
        }
        extra.set(ports);
    }
    ~Bench() { QDir::setCurrent(previous); }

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

    // Connects to the board of the family and waits until the register map is built and the
    // tree shows the board's settings.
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
        EmuBoard& emulated = *fitted[board].board;
        return QTest::qWaitFor(
            [&] {
                return w.txb->sensor && w.txb->sensor->family == fitted[board].family && w.register_map_built &&
                       emulated.registers().update_rate() == 0 && w.txb->sample_arrivals > 0;
            },
            timeout_ms);
    }

    void disconnect(MainWindow& w)
    {
        QTest::mouseClick(window_test::child<QAbstractButton>(&w, "pushButton_connect"), Qt::LeftButton);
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
    void switch_leaves_the_window_as_a_fresh_connection()
    {
        Bench bench;
        QVERIFY(bench.fitted_ok);

        std::unique_ptr<MainWindow> fresh = bench.open_window();
        QVERIFY(bench.connect(*fresh, 1));
        // A few ticks with samples: the window settles as the user sees it.
        QTest::qWait(500);
        const QStringList expected = sensor_state(*fresh);
        bench.disconnect(*fresh);
        fresh.reset();

        std::unique_ptr<MainWindow> switched = bench.open_window();
        QVERIFY(bench.connect(*switched, 0));
        // The session with the IMU: the magnetometer's temperature switched on and its chart
        // ticked, and a recording still running when the board is disconnected.
        QVERIFY(config_test::SensorWindow::pick(window_test::child<QComboBox>(switched.get(), "comboBox_magnet_temp"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(switched->txb->magnet_temperature_enabled, timeout_ms);
        auto* mt = window_test::child<QCheckBox>(switched.get(), "checkBox_MT");
        QTRY_VERIFY_WITH_TIMEOUT(mt->isEnabled(), timeout_ms);
        QTest::mouseClick(mt, Qt::LeftButton);
        QVERIFY(mt->isChecked());
        QTest::mouseClick(window_test::child<QAbstractButton>(switched.get(), "pushButton_start"), Qt::LeftButton);
        QVERIFY(switched->txb->recording);
        QTest::qWait(500);
        bench.disconnect(*switched);
        QVERIFY(bench.connect(*switched, 1));
        QTest::qWait(500);
        const QStringList seen = sensor_state(*switched);
        bench.disconnect(*switched);

        QStringList differences;
        for (int i = 0; i < std::max(expected.size(), seen.size()); ++i) {
            if (expected.value(i) != seen.value(i))
                differences << QStringLiteral("fresh \"%1\", after the switch \"%2\"").arg(expected.value(i), seen.value(i));
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestSensorSwitchE2e)
#include "tst_sensor_switch_e2e.moc"
