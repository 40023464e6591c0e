#pragma once

// Test support: the live board object on the emulated board, through the real serial port,
// wired as the main window wires them.

#include <QString>
#include <QTest>

#include "EmuBoard.h"
#include "EmuSensorService.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"
#include "TxbRecorder.h"

namespace txb_test {

struct LiveLink
{
    LiveLink()
    {
        port.setBaudRate(115200);
        QSerialPortAsync* serial = &port;
        QObject::connect(&txb, &QTXB::Write, &port, [serial](QByteArray bytes) { serial->write_async(bytes); });
        QObject::connect(&port, &QSerialPortAsync::bytes_received, &txb.parser, &QParser::parse);
    }

    // Starts the board and names its terminal as the port.
    bool start(QString* error)
    {
        if (!board.start(error))
            return false;
        port.setPortName(board.port_path());
        return true;
    }

    // As the main window connects: open, clear both directions, reset the link.
    bool open()
    {
        if (!port.open(QIODevice::ReadWrite))
            return false;
        port.clear();
        txb.reset_link();
        return true;
    }

    // The board reports one family with `model` fitted; the link opens and the board object
    // asks for the sensor, as after connecting, and waits until it has built the sensor object.
    bool open_with_sensor(const QString& family, const QString& model, int timeout_ms = 10000)
    {
        if (!board.sensor().set_sensor(family, {model}) || !open())
            return false;
        // The main window has shown the firmware text: poll() asks only for the sensor.
        txb.firmware_received = true;
        txb.request_sensor_model();
        return QTest::qWaitFor([this] { return txb.sensor && txb.sensor_state == Sensor_Detect_Status::Detected; },
                               timeout_ms);
    }

    // start() then open_with_sensor(), with what failed in `error`.
    bool start_with_sensor(const QString& family, const QString& model, QString* error)
    {
        if (!start(error))
            return false;
        if (open_with_sensor(family, model))
            return true;
        *error = QStringLiteral("no %1 %2 detected over %3").arg(family, model, board.port_path());
        return false;
    }

    // Destroyed in reverse order: recorder, port, board object, then the board.
    EmuBoard board;
    QTXB txb{0};
    QSerialPortAsync port;
    Recorder recorder{txb};
};

}  // namespace txb_test
