// Full-view and data-analysis buffering of the real window fed through its own tick by the
// emulated board over the pseudo-terminal: the board streams a known ramp while both groups
// buffer, the stop clicks draw every taken sample and the spectra of the same stretch.
#include <QtTest>

#include <QPushButton>

#include <memory>

#include "EmuBoard.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "LiveWindow.h"
#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"

class TestBufferingEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void both_groups_take_the_stream_through_the_tick()
    {
        EmuBoard board;
        QString error;
        QVERIFY2(board.start(&error), qPrintable(error));
        QVERIFY(board.sensor().set_sensor(QStringLiteral("TVA6xx(D)"), {QStringLiteral("TVA685")}));

        auto window = std::make_unique<MainWindow>();
        MainWindow& w = *window;
        QTXB& txb = *w.txb;
        QVERIFY(live_test::connect_to_board(w, board.port_path()));
        txb.view_rate = 100;
        txb.time_scope = 60;

        auto* fv_button = w.findChild<QPushButton*>(QStringLiteral("pushButton_fv_sb"));
        auto* da_button = w.findChild<QPushButton*>(QStringLiteral("pushButton_da_sb"));
        fv_button->click();
        da_button->click();
        QCOMPARE(w.fv_state, BufferingState::Buffering);
        QCOMPARE(w.da_state, BufferingState::Buffering);

        EmuStreamService::Stream stream;
        stream.type = 2;
        stream.rate_hz = 400;
        stream.count = 400;
        stream.start_ticks = 100000;
        stream.first_index = 7;
        QVERIFY(board.stream().start(stream));
        QVERIFY(board.wait_until_sent(20000));
        QTRY_COMPARE_WITH_TIMEOUT(txb.sample_arrivals, quint64(stream.count), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(txb.time_series.size() < 4, 10000);
        // Every sample the tick took went into both groups.
        const qsizetype taken = w.fv_time.size();
        QCOMPARE(taken + txb.time_series.size(), qsizetype(stream.count));
        QCOMPARE(w.da_time.size(), taken);

        fv_button->click();
        QCOMPARE(w.fv_state, BufferingState::Idle);
        const double scale = txb.sensor->accel_scale;
        auto* fv_accel = w.findChild<QChartViewWithScrollBar*>(QStringLiteral("chartView_fv_accel"));
        for (int axis = 0; axis < 3; ++axis) {
            const QList<QPointF> points = fv_accel->series[std::size_t(axis)]->points();
            QCOMPARE(points.size(), taken);
            for (qsizetype i = 0; i < points.size(); ++i) {
                QCOMPARE(points[i].x(), double(EmuStreamService::block_ticks(stream, int(i))) * 1e-5);
                const int32_t code = EmuStreamService::ramp_code(2, stream.first_index + int(i), axis);
                QCOMPARE(points[i].y(), double(code) * scale);
            }
        }

        da_button->click();
        QCOMPARE(w.da_state, BufferingState::Waiting);
        // Finished spectra are drawn by a tick that brings samples.
        stream.start_ticks = EmuStreamService::block_ticks(stream, stream.count);
        stream.count = 40;
        QVERIFY(board.stream().start(stream));
        QTRY_COMPARE_WITH_TIMEOUT(w.da_state, BufferingState::Idle, 20000);
        qsizetype n = 1;
        while (n * 2 <= taken)
            n *= 2;
        auto* da_accel = w.findChild<QChartViewWithScrollBar*>(QStringLiteral("chartView_da_accel"));
        for (int axis = 0; axis < 3; ++axis)
            QCOMPARE(da_accel->series[std::size_t(axis)]->count(), n / 2 - 1);

        w.ui_timer.stop();
        w.serial->close();
    }
};

QTEST_MAIN(TestBufferingEndToEnd)
#include "tst_buffering_e2e.moc"
