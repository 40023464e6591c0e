#pragma once

// Test support: the window of AnalysisWindow.h connected through its connect button to an
// emulated board on a pseudo-terminal, which streams data, interrupt-line and magnetometer
// samples when the test starts them.

#include <QTest>

#include "AnalysisWindow.h"
#include "EmuBoard.h"
#include "EmuInterruptStreamService.h"
#include "EmuMagnetStreamService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "PortList.h"
#include "QSerialPortAsync.h"

namespace analysis_test {

// The board comes first: the window's start-up scan finds it through the extra-ports list.
struct EmulatedBoard
{
    EmulatedBoard()
    {
        QString error;
        started = board.start(&error) && board.sensor().set_sensor(QStringLiteral("TVA6xx(D)"),
                                                                    {QStringLiteral("TVA685")});
        qputenv(PortList::extra_ports_variable, (board.port_path() + QStringLiteral("=NRV TXB")).toLocal8Bit());
    }
    ~EmulatedBoard() { qunsetenv(PortList::extra_ports_variable); }

    EmuBoard board;
    EmuInterruptStreamService& interrupts = board.add_service<EmuInterruptStreamService>();
    EmuMagnetStreamService& magnets = board.add_service<EmuMagnetStreamService>();
    bool started = false;
};

struct BoardBench : EmulatedBoard, AnalysisWindow
{
    ~BoardBench()
    {
        window->ui_timer.stop();
        window->serial->close();
    }
    // Connects and waits until the board object has the board's sensor.
    bool connect()
    {
        if (!started || !click("pushButton_connect"))
            return false;
        QTXB& txb = *window->txb;
        return QTest::qWaitFor([&] { return txb.sensor && txb.sensor_state == Sensor_Detect_Status::Detected; },
                               20000);
    }
};

}  // namespace analysis_test
