#pragma once

// Test support: the real main window told of a sensor the way the board tells it, a sensor
// report fed to the live board object's parser, so that the board object builds the real
// family object. The frames the window sends are kept, cut into frames.

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <memory>

#include "../app/BoardWindow.h"
#include "EmuFrame.h"
#include "EmuFrameParser.h"
#include "EmuSensorService.h"
#include "MainWindow.h"
#include "QScanner.h"
#include "QSensors.h"
#include "QTXB.h"
#include "TreeModel.h"

namespace config_test {

struct SensorWindow
{
    SensorWindow()
    {
        QObject::connect(window->txb, &QTXB::Write, window.get(),
                         [this](const QByteArray& bytes) { sent += parser.feed(bytes); });
        // As a connection does: the settings page and the sensor combos take input.
        for (const char* name : {"tabWidget_conf_reg", "label_sensor", "label_family", "comboBox_family", "comboBox_sensor"})
            window_test::child<QWidget>(window.get(), name)->setEnabled(true);
        // The start-up scan reports to the status bar; it is over before any report comes.
        if (!QTest::qWaitFor([this] { return window->scanner->done; }, 10000))
            qWarning("the start-up scan did not end");
    }

    // Reports the catalogue with a status and waits for the window's answer; the first
    // family's first model is the fitted one. The sent frames are forgotten afterwards.
    bool report(const QList<EmuSensorService::Family>& families, uint8_t status = 0)
    {
        QTXB& txb = *window->txb;
        // A report equal to the last state changes nothing on the board object.
        txb.expect_sensor_report();
        int answers = 0;
        const auto count = [&answers] { ++answers; };
        const QMetaObject::Connection detected = QObject::connect(&txb, &QTXB::sensor_model_detected, count);
        const QMetaObject::Connection not_detected = QObject::connect(&txb, &QTXB::sensor_model_not_detected, count);
        QByteArray bytes = EmuFrame::encode('S', 0xDE, EmuSensorService::report_payload(status, families));
        txb.parser.parse(bytes);
        const bool answered = QTest::qWaitFor([&answers] { return answers > 0; }, 10000);
        QObject::disconnect(detected);
        QObject::disconnect(not_detected);
        sent.clear();
        return answered;
    }
    bool detect(const QString& family, const QStringList& models) { return report({{family, models}}); }

    // The board reports register values ('S',0xE1), as it answers a write or at its update
    // rate, through the parser; every register it names is known by name, so the map is
    // complete. Waits until the board object has taken the message in.
    bool report_values(const QList<QPair<uint16_t, uint16_t>>& registers)
    {
        QTXB& board = *window->txb;
        QByteArray payload;
        payload += char(registers.size() & 0xFF);
        payload += char(registers.size() >> 8);
        for (const auto& [address, value] : registers) {
            if (!board.registry.find_register(address))
                board.registry.entries.emplace_back(address, QStringLiteral("REG_%1").arg(address), 0, 'w', 8);
            payload += char(address);
            payload += char(value);
        }
        const uint64_t before = board.registry.message_count;
        QByteArray bytes = EmuFrame::encode('S', 0xE1, payload);
        board.parser.parse(bytes);
        return QTest::qWaitFor([&] { return board.registry.message_count > before; }, 10000);
    }

    QTXB& txb() { return *window->txb; }
    QSensors& sensor() { return *window->txb->sensor; }

    template <class T>
    T* child(const char* name)
    {
        return window_test::child<T>(window.get(), name);
    }

    QComboBox* combo(const char* name) { return window->config_combo(QLatin1String(name)); }
    QLineEdit* decimation() { return window->config_line_edits.value(0); }

    // The rows of the tree: the title column, and the widget in the value column.
    int rows() { return window->config_model->rowCount(); }
    QString title(int row) { return window->config_model->index(row, 0).data().toString(); }
    QWidget* value_widget(int row)
    {
        return child<QTreeView>("treeView_config")->indexWidget(window->config_model->index(row, 1));
    }

    // Picks an entry as the user does from the keyboard: from its neighbour, one key press.
    static bool pick(QComboBox* box, int index)
    {
        if (!box || index < 0 || index >= box->count())
            return false;
        if (box->count() == 1) {
            emit box->activated(0);  // what the popup does for the only entry
            return true;
        }
        const bool down = index > 0;
        box->setCurrentIndex(down ? index - 1 : index + 1);
        // Read from the signal: a handler may empty the combo it came from.
        int activated = -1;
        const QMetaObject::Connection seen =
            QObject::connect(box, &QComboBox::activated, [&activated](int i) { activated = i; });
        QTest::keyClick(box, down ? Qt::Key_Down : Qt::Key_Up);
        QObject::disconnect(seen);
        return activated == index;
    }
    bool pick(const char* name, int index) { return pick(combo(name), index); }

    // The frames sent since the last look, then forgotten.
    QList<EmuFrame> take_sent()
    {
        QList<EmuFrame> frames = sent;
        sent.clear();
        return frames;
    }

    window_test::UserStandIn user;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    EmuFrameParser parser;
    QList<EmuFrame> sent;
};

} // namespace config_test
