// The real-time charts of the real window fed by the emulated board over the pseudo-terminal:
// the board streams a known ramp, the window's tick draws it.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "RampStreamWindow.h"

class TestRealtimeEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void charts_hold_the_streamed_values()
    {
        live_test::RampStreamWindow live;
        live.connect();
        if (QTest::currentTestFailed())
            return;
        MainWindow& w = *live.window;
        QTXB& txb = live.txb();
        const EmuStreamService::Stream& stream = live.stream;
        w.fv_state = BufferingState::Buffering;

        live.stream_all();
        if (QTest::currentTestFailed())
            return;

        const double scale = txb.sensor->accel_scale;
        auto* view = w.findChild<QChartViewWithScrollBar*>(QStringLiteral("chartView_rt_accel"));
        for (int axis = 0; axis < 3; ++axis) {
            const QList<QPointF> points = view->all_points(uint8_t(axis));
            // One second at view rate 100: a point for about every fourth block.
            QVERIFY2(points.size() >= 95 && points.size() <= 106, qPrintable(QString::number(points.size())));
            for (qsizetype i = 0; i < points.size(); ++i) {
                const int block = qRound((points[i].x() - 1.0) / 0.0025);
                QVERIFY(block >= 0 && block < stream.count);
                QCOMPARE(points[i].x(), double(EmuStreamService::block_ticks(stream, block)) * 1e-5);
                const int32_t code = EmuStreamService::ramp_code(2, stream.first_index + block, axis);
                QCOMPARE(points[i].y(), double(code) * scale);
                if (i > 0)
                    QVERIFY(points[i].x() - points[i - 1].x() >= 0.0095 - 1e-9);
            }
        }
        // The full view was handed every sample, drawn or not.
        QCOMPARE(w.fv_time.size() + txb.time_series.size(), qsizetype(stream.count));
        QCOMPARE(w.fv_accel[1].size(), w.fv_time.size());
        // Frames keep coming without loss: the light is green or, between two frames, black.
        const QImage light = w.findChild<QPushButton*>(QStringLiteral("pushButton_status"))->icon().pixmap(16).toImage();
        QVERIFY(light == QIcon(QPixmap(QStringLiteral(":/files/green.png"))).pixmap(16).toImage() ||
                light == QIcon(QPixmap(QStringLiteral(":/files/black.png"))).pixmap(16).toImage());
    }
};

QTEST_MAIN(TestRealtimeEndToEnd)
#include "tst_realtime_e2e.moc"
