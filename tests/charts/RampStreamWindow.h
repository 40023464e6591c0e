#pragma once

// Test support: the real main window connected over the pseudo-terminal to the emulated board
// with a TVA685 on it, drawing at view rate 100 over a 60 s span, and the known ramp the board
// streams to it (400 blocks of type 2 at 400 Hz).

#include <QtTest>

#include <memory>

#include "EmuBoard.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "LiveWindow.h"
#include "MainWindow.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"

namespace live_test {

struct RampStreamWindow
{
    RampStreamWindow()
    {
        stream.type = 2;
        stream.rate_hz = 400;
        stream.count = 400;
        stream.start_ticks = 100000;
        stream.first_index = 7;
    }
    ~RampStreamWindow()
    {
        window->ui_timer.stop();
        window->serial->close();
    }

    // Starts the board, connects the window to it and sets the drawing rate and span.
    void connect()
    {
        QString error;
        QVERIFY2(board.start(&error), qPrintable(error));
        QVERIFY(board.sensor().set_sensor(QStringLiteral("TVA6xx(D)"), {QStringLiteral("TVA685")}));
        QVERIFY(connect_to_board(*window, board.port_path()));
        txb().view_rate = 100;
        txb().time_scope = 60;
    }

    // Streams `stream` and waits until every block arrived and the tick has drawn and drained
    // all but the undrawn tail.
    void stream_all()
    {
        QVERIFY(board.stream().start(stream));
        QVERIFY(board.wait_until_sent(20000));
        QTRY_COMPARE_WITH_TIMEOUT(txb().sample_arrivals, quint64(stream.count), 20000);
        // The tick drains all but the undrawn tail within a pass or two; on a loaded machine the
        // passes come late, so count passes rather than seconds.
        QSignalSpy ticks(&window->ui_timer, &QTimer::timeout);
        for (int pass = 0; txb().time_series.size() >= 4; ++pass) {
            QVERIFY2(pass < 5, "five ticks passed without draining the stream");
            QVERIFY2(ticks.wait(120000), "the tick stopped");
        }
    }

    QTXB& txb() { return *window->txb; }

    EmuBoard board;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    EmuStreamService::Stream stream;
};

} // namespace live_test
