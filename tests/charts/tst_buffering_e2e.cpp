// Full-view and data-analysis buffering of the real window fed through its own tick by the
// emulated board over the pseudo-terminal: the board streams a known ramp while both groups
// buffer, the stop clicks draw every taken sample and the spectra of the same stretch.
#include <QtTest>

#include <QPushButton>

#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "RampStreamWindow.h"

class TestBufferingEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void both_groups_take_the_stream_through_the_tick()
    {
        live_test::RampStreamWindow live;
        live.connect();
        if (QTest::currentTestFailed())
            return;
        MainWindow& w = *live.window;
        QTXB& txb = live.txb();
        EmuStreamService::Stream& stream = live.stream;

        auto* fv_button = w.findChild<QPushButton*>(QStringLiteral("pushButton_fv_sb"));
        auto* da_button = w.findChild<QPushButton*>(QStringLiteral("pushButton_da_sb"));
        fv_button->click();
        da_button->click();
        QCOMPARE(w.fv_state, BufferingState::Buffering);
        QCOMPARE(w.da_state, BufferingState::Buffering);

        live.stream_all();
        if (QTest::currentTestFailed())
            return;
        // Every sample the tick took went into both groups.
        const qsizetype taken = w.fv_time.size();
        QCOMPARE(taken + txb.time_series.size(), qsizetype(stream.count));
        QCOMPARE(w.da_time.size(), taken);

        fv_button->click();
        QCOMPARE(w.fv_state, BufferingState::Idle);
        const double scale = txb.sensor->accel_scale;
        auto* fv_accel = w.findChild<QChartViewWithScrollBar*>(QStringLiteral("chartView_fv_accel"));
        for (int axis = 0; axis < 3; ++axis) {
            const QList<QPointF> points = fv_accel->all_points(uint8_t(axis));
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
        QVERIFY(live.board.stream().start(stream));
        QTRY_COMPARE_WITH_TIMEOUT(w.da_state, BufferingState::Idle, 20000);
        qsizetype n = 1;
        while (n * 2 <= taken)
            n *= 2;
        auto* da_accel = w.findChild<QChartViewWithScrollBar*>(QStringLiteral("chartView_da_accel"));
        for (int axis = 0; axis < 3; ++axis)
            QCOMPARE(da_accel->point_count(uint8_t(axis)), n / 2 - 1);
    }
};

QTEST_MAIN(TestBufferingEndToEnd)
#include "tst_buffering_e2e.moc"
