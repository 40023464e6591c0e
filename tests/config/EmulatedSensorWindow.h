#pragma once

// Test support: the real main window connected through its connect button to an emulated board
// whose own sensor (EmuLiveSensor) streams over the pseudo-terminal, the register map built (after
// which the board reports no more register values), in a folder of its own.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "../app/BoardWindow.h"
#include "EmuLiveSensor.h"
#include "EmuRegisterFileService.h"
#include "EmuRegisterService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "MainWindow.h"
#include "QScanner.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "SensorWindow.h"

namespace config_test {

struct EmulatedSensorWindow
{
    static constexpr int timeout_ms = 30000;

    EmulatedSensorWindow(const QString& family, const QString& model)
        : family(family)
        , model(model)
        , board(boards.add())
        , live(board.add_service<EmuLiveSensor>())
        , extra({window_test::ExtraPorts::entry(board.port_path(), window_test::board_description)})
    {
        QDir::setCurrent(folder.path());
    }
    ~EmulatedSensorWindow()
    {
        if (window) {
            window->ui_timer.stop();
            window->serial->close();
        }
        window.reset();
        QDir::setCurrent(previous);
    }
    EmulatedSensorWindow(const EmulatedSensorWindow&) = delete;
    EmulatedSensorWindow& operator=(const EmulatedSensorWindow&) = delete;

    template <class T>
    T* child(const char* name)
    {
        return window_test::child<T>(window.get(), name);
    }
    void click(const char* name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
    QTXB& txb() { return *window->txb; }

    // Connected, the map built and a sensor with an operating mode put in the mode `power`
    // (option index) from the tree, where the combo `usable` then takes choices. `prepare` runs
    // on the board before the window is made (the IMU starting at another decimation, say).
    bool connect(int power, const QString& usable, const std::function<bool()>& prepare = {})
    {
        if (!live.fit(family, model) || !board.sensor().set_sensor(family, {model}) ||
            !board.register_file().load_family(family) || (prepare && !prepare()))
            return false;
        window = std::make_unique<MainWindow>();
        window->resize(1500, 1000);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()) || !QTest::qWaitFor([&] { return window->scanner->done; }, timeout_ms))
            return false;
        click("pushButton_connect");
        if (!window->serial->isOpen())
            return false;
        if (!QTest::qWaitFor([&] { return window->register_map_built && board.registers().update_rate() == 0; },
                             timeout_ms))
            return false;
        // Each recording goes over the last one's file.
        child<QCheckBox>("checkBox_overwrite")->setChecked(true);
        // Values the board sent before it stopped are read first: they would put the sensor
        // back in Standby in the tree, or a mode picked below back to the one before it, and no
        // later values would put it right.
        if (!window_test::earlier_messages_taken(txb(), timeout_ms) ||
            !QTest::qWaitFor([&] { return live.sample_rate() > 0; }, timeout_ms) || !streaming_at(live.sample_rate()))
            return false;
        // A negative `power` leaves the sensor in the mode it started in.
        if (!window->config_combo(QStringLiteral("Power")) || power < 0)
            return true;
        // Register values the board sent before it took the write may put the old mode back in
        // the tree for a moment: the combo takes input once the new mode has come back.
        return choose_mode(power) && combo_usable(usable);
    }

    // The sensor put in the mode `power` (option index) from the tree, and the board holding it.
    bool choose_mode(int power)
    {
        QComboBox* mode = window->config_combo(QStringLiteral("Power"));
        const QSensors::Setting_t& modes = txb().sensor->settings[QSensors::slot_operating_mode];
        if (!mode || power < 0 || power >= modes.masks.size() || power >= modes.values.size())
            return false;
        const uint16_t mask = modes.masks[power];
        const uint16_t value = modes.values[power];
        const uint16_t address = modes.address;
        return SensorWindow::pick(mode, power) &&
               QTest::qWaitFor([&] { return (board.register_file().value(address).value_or(0) & mask) == value; },
                               timeout_ms);
    }

    bool combo_usable(const QString& name)
    {
        return QTest::qWaitFor([&] {
            const QComboBox* combo = window->config_combo(name);
            return combo && combo->isEnabled();
        }, timeout_ms);
    }

    // The board streams at the rate and the window has had its samples for a while: it has
    // blocks with the rate code the board now sends (the only news of the rate of a TVA80x or
    // of a TVA73x(D) on its board timer), and every sample the board took at the rate before
    // has gone to the charts, so none is left for a buffering that starts now. Those samples
    // are told by the board's time stamps, not by what has arrived: a busy machine leaves
    // the window seconds behind the board, and a TVA6xx(D) block names no rate. (The families
    // here stamp a block with its first sample's time.)
    bool streaming_at(double hz)
    {
        if (!QTest::qWaitFor([&] { return live.sample_rate() == hz; }, timeout_ms))
            return false;
        const double since = live.sample_rate_since();
        const uint16_t code = board.stream().rate_code();
        if (!QTest::qWaitFor([&] { return txb().last_rate_code == code; }, timeout_ms))
            return false;
        return QTest::qWaitFor(
            [&] {
                const QList<double>& pending = txb().time_series;
                return txb().last_time > since + 0.5 && (pending.isEmpty() || pending.first() >= since);
            },
            timeout_ms);
    }

    const QString family;
    const QString model;
    window_test::UserStandIn user;
    QTemporaryDir folder;
    QString previous = QDir::currentPath();
    window_test::Boards boards;
    EmuBoard& board;
    EmuLiveSensor& live;
    window_test::ExtraPorts extra;
    std::unique_ptr<MainWindow> window;
};

} // namespace config_test
