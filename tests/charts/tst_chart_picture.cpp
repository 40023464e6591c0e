// What the real window shows of its chart views, as its own repaints leave it on the screen: the
// same pixels as the view gives when it is drawn the plain way, its viewport filling its own
// background, the chart its background over it and the scene updating only what changed. Taken after the first
// paint and after a change of data and ranges that repaints part of the view, as the live tick does.
#include <QtTest>

#include "ChartWindow.h"
#include "ShownPixels.h"
#include "WindowTabs.h"

using chart_window_test::ChartWindow;
using shown_pixels::differing_pixels;
using shown_pixels::shown;

namespace {

// The view drawn the plain way, at once and in full: the chart paints its own background.
QImage drawn_plainly(QChartViewWithScrollBar* view)
{
    QWidget* viewport = view->viewport();
    view->chart()->setBackgroundVisible(true);
    view->setBackgroundBrush(Qt::NoBrush);
    viewport->setAttribute(Qt::WA_OpaquePaintEvent, false);
    viewport->setAutoFillBackground(true);
    view->setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    viewport->repaint();
    return shown(viewport);
}

// New points over a later and shorter x range, as the live charts scroll: positive, for the log
// axes, and on their two levels for interrupt lines.
void scroll(QChartViewWithScrollBar* view)
{
    for (int i = 0; i < view->series_count; ++i) {
        QList<QPointF> points;
        for (int k = 0; k <= 60; ++k) {
            const double y = view->interrupt_chart ? 2 * (view->series_count - 1 - i) + (k / 7) % 2
                                                   : (i + 1) * (1.5 + std::sin(k / 7.0 + i));
            points.append(QPointF(4 + k / 10.0, y));
        }
        view->set_points(uint8_t(i), points);
    }
    view->rescale(0);
}

} // namespace

class TestChartPicture : public QObject
{
    Q_OBJECT

private slots:
    void repaints_show_the_plain_picture_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("view");
        // The default tab's charts, a cream one, a single series, interrupt levels, log axes.
        QTest::newRow("live acceleration") << int(charts_tab_realtime) << "chartView_rt_accel";
        QTest::newRow("live gyroscope") << int(charts_tab_realtime) << "chartView_rt_gyro";
        QTest::newRow("live magnetometer, cream") << int(charts_tab_realtime) << "chartView_rt_magnet";
        QTest::newRow("live temperature") << int(charts_tab_realtime) << "chartView_rt_temp";
        QTest::newRow("loaded file interrupts") << int(charts_tab_record_file) << "chartView_load_interrupts";
        QTest::newRow("Allan variance, log x and y") << int(charts_tab_allan_variance) << "chartView_av_gyro";
    }

    void repaints_show_the_plain_picture()
    {
        QFETCH(int, tab);
        QFETCH(QString, view);
        ChartWindow window;
        QChartViewWithScrollBar* chart = window.show_filled(tab, qPrintable(view));
        QVERIFY(chart);
        QWidget* viewport = chart->viewport();
        QVERIFY(viewport->isVisible());

        const QImage first = shown(viewport);
        scroll(chart);
        QVERIFY(ChartWindow::settle(chart));
        const QImage scrolled = shown(viewport);
        QVERIFY(differing_pixels(first, scrolled) > 0);

        QCOMPARE(differing_pixels(scrolled, drawn_plainly(chart)), 0);
    }
};

QTEST_MAIN(TestChartPicture)
#include "tst_chart_picture.moc"
