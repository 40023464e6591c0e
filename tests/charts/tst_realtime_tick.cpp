// The 20-ms tick driven directly on the real window and board object with its pending lists
// filled: decimation, trimming, draining and hand-over to the buffering groups, the link light,
// the rate labels, the labels of the newest values, the interrupt transfer and the battery
// requests.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLegend>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <utility>

#include "LiveWindow.h"
#include "ReadoutBackdrop.h"
#include "ShownPixels.h"

using live_test::Channels;
using live_test::LiveWindow;
using live_test::value_of;
using shown_pixels::differing_pixels;
using shown_pixels::shown;

namespace {

QImage icon_image(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QString light_of(const QPushButton* button)
{
    const QImage shown = icon_image(button->icon());
    for (const char* name : {"black", "green", "red", "yellow"}) {
        const QString path = QStringLiteral(":/files/%1.png").arg(QLatin1String(name));
        if (shown == icon_image(QIcon(QPixmap(path))))
            return QLatin1String(name);
    }
    return shown.isNull() ? QStringLiteral("none") : QStringLiteral("other");
}

// The rate a label shows, or -1.
qint64 rate_in(const QLabel* label, const QString& lead)
{
    const QString text = label->text();
    return text.startsWith(lead) ? text.mid(lead.size()).toLongLong() : -1;
}

// Counts the events of one type an object gets: paints (how often the user sees a widget drawn
// anew) or layout requests.
class EventCount : public QObject
{
public:
    EventCount(QObject* target, QEvent::Type type)
        : type(type)
    {
        target->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type)
            ++count;
        return false;
    }

private:
    QEvent::Type type;
};

// Lets the window lay itself out until a round of the event loop asks for no further layout:
// the groups a sensor shows settle over several turns, however late a busy machine gets to them.
bool settle_layouts()
{
    EventCount layouts(qApp, QEvent::LayoutRequest);
    for (int round = 0, quiet = 0; round < 1000; ++round) {
        layouts.count = 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        quiet = layouts.count == 0 ? quiet + 1 : 0;
        if (quiet == 3)
            return true;
    }
    return false;
}

// What a widget paints while it is watched: how often, and where, in its own coordinates.
class PaintedArea : public QObject
{
public:
    explicit PaintedArea(QWidget* target)
    {
        target->installEventFilter(this);
    }

    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// Shows the window with its real-time tab; false when it is not exposed.
bool show_realtime_tab(LiveWindow& live)
{
    live.window->resize(1400, 900);
    live.window->show();
    if (!QTest::qWaitForWindowExposed(live.window->windowHandle()))
        return false;
    live.child<QTabWidget>("tabWidget_charts")->setCurrentIndex(charts_tab_realtime);
    return true;
}

// The real-time tab shown with the option groups of the sensor as the tab's own showing sets
// them up; false when the window is not exposed.
bool show_realtime_tab_with_sensor_groups(LiveWindow& live)
{
    if (!show_realtime_tab(live))
        return false;
    auto* tabs = live.child<QTabWidget>("tabWidget_charts");
    tabs->setCurrentIndex(charts_tab_allan_variance);
    tabs->setCurrentIndex(charts_tab_realtime);
    return true;
}

// The real-time tab shown with the accelerometer and magnetometer charts' three lines on and a
// 60-s time scope; nulls when the window is not exposed.
std::pair<QChartViewWithScrollBar*, QChartViewWithScrollBar*> show_accel_and_magnet(LiveWindow& live)
{
    if (!show_realtime_tab(live))
        return {nullptr, nullptr};
    QChartViewWithScrollBar* accel = live.view("chartView_rt_accel");
    QChartViewWithScrollBar* magnet = live.view("chartView_rt_magnet");
    for (uint8_t k = 0; k < 3; ++k) {
        accel->show_series(k);
        magnet->show_series(k);
    }
    live.txb().time_scope = 60;
    return {accel, magnet};
}

} // namespace

class TestRealtimeTick : public QObject
{
    Q_OBJECT

private slots:
    void decimation_drain_and_hand_over()
    {
        LiveWindow live;
        MainWindow& w = *live.window;
        live.txb().view_rate = 10;
        w.fv_state = BufferingState::Buffering;
        w.da_state = BufferingState::Buffering;
        // One second of 10-ms samples, and a 25-ms stretch that follows the last drawn one.
        live.append_samples(1, 100, 0, 0.01);
        live.append_samples(101, 2, 0, 0.01);
        w.ui_timer_tick();

        for (const char* name : {"chartView_rt_accel", "chartView_rt_angular_accel", "chartView_rt_gyro"}) {
            for (int k = 0; k < 3; ++k) {
                const QList<QPointF> points = live.points(name, k);
                QVERIFY2(points.size() >= 9 && points.size() <= 11, name);
                for (qsizetype i = 1; i < points.size(); ++i)
                    QVERIFY(points[i].x() - points[i - 1].x() >= 0.095 - 1e-9);
            }
        }
        // Every point is its sample's value, computed here again from the sample's index, and
        // temperature and external ADC are drawn at the times of the axes.
        QList<double> axis_times;
        for (const QPointF& p : live.points("chartView_rt_accel", 0))
            axis_times << p.x();
        const struct
        {
            const char* name;
            int series;
            int channel;
        } drawn[] = {{"chartView_rt_accel", 0, 0},         {"chartView_rt_accel", 2, 2}, {"chartView_rt_angular_accel", 1, 4},
                     {"chartView_rt_gyro", 2, 8},          {"chartView_rt_temp", 0, 9},  {"chartView_rt_EADC", 0, 10}};
        for (const auto& d : drawn) {
            const QList<QPointF> points = live.points(d.name, d.series);
            QList<double> times;
            for (const QPointF& p : points) {
                times << p.x();
                QCOMPARE(p.y(), value_of(d.channel, qRound(p.x() / 0.01)));
            }
            QCOMPARE(times, axis_times);
        }

        // Drained up to the last drawn sample; the tail waits for the next pass.
        const double last_drawn = live.points("chartView_rt_accel", 0).last().x();
        QCOMPARE(w.last_shown_time, last_drawn);
        QVERIFY(!live.txb().time_series.isEmpty());
        QVERIFY(live.txb().time_series.first() > last_drawn);
        QCOMPARE(w.pending_samples, int(live.txb().time_series.size()));
        for (const QList<double>* list : {&live.txb().accel_series[1], &live.txb().gyro_series[2],
                                          &live.txb().temperature_series, &live.txb().external_adc_series})
            QCOMPARE(list->size(), live.txb().time_series.size());

        // Every drained sample, drawn or not, reaches both groups; temperature and external ADC
        // only the full view.
        const qsizetype drained = 102 - live.txb().time_series.size();
        QVERIFY(drained >= 90);
        QCOMPARE(w.fv_time.size(), drained);
        QCOMPARE(w.da_time, w.fv_time);
        for (qsizetype i = 0; i < drained; ++i)
            QCOMPARE(w.fv_time[i], double(i + 1) * 0.01);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(w.fv_accel[k].size(), drained);
            QCOMPARE(w.da_gyro[k].size(), drained);
            QCOMPARE(w.da_angular_accel[k].last(), value_of(3 + k, drained));
        }
        QCOMPARE(w.fv_temperature.size(), drained);
        QCOMPARE(w.fv_external_adc.last(), value_of(10, drained));
    }

    void the_end_of_a_stream_is_drawn_whatever_the_count_that_came()
    {
        // The second batch brings exactly as many samples as the first pass drained, so the list
        // is as long as at that pass; the stream then stops. The batch is still drawn and handed
        // over, not left pending until samples that never come.
        LiveWindow live;
        MainWindow& w = *live.window;
        live.txb().view_rate = 10;
        w.fv_state = BufferingState::Buffering;
        live.append_samples(1, 100, 0, 0.01);
        w.ui_timer_tick();
        const qsizetype drained = 100 - live.txb().time_series.size();
        QVERIFY(drained > 0);
        live.append_samples(101, drained, 0, 0.01);
        QCOMPARE(live.txb().time_series.size(), qsizetype(100));
        w.ui_timer_tick();

        QCOMPARE(live.points("chartView_rt_accel", 0).last().x(), w.last_shown_time);
        QVERIFY(w.last_shown_time > 1.0);
        QCOMPARE(w.fv_time.size() + live.txb().time_series.size(), 100 + drained);
        QVERIFY(live.txb().time_series.size() < 10);
    }

    void groups_that_do_not_buffer_get_nothing()
    {
        LiveWindow live(Channels{7, 0, 0, 0, false, false});
        MainWindow& w = *live.window;
        w.fv_state = BufferingState::Draw;
        w.da_state = BufferingState::Buffering;
        live.append_samples(1, 50, 0, 0.01);
        // Lists of channels the sensor lacks are neither read nor shortened.
        live.txb().temperature_series = {1, 2, 3};
        live.txb().gyro_series[0] = {4};
        const QString temperature_text = live.child<QCheckBox>("checkBox_temp")->text();
        w.ui_timer_tick();
        QVERIFY(w.fv_time.isEmpty() && w.fv_accel[0].isEmpty());
        QVERIFY(!w.da_time.isEmpty());
        QCOMPARE(w.da_accel[2].size(), w.da_time.size());
        QCOMPARE(live.txb().temperature_series, QList<double>({1, 2, 3}));
        QCOMPARE(live.txb().gyro_series[0], QList<double>({4}));
        QVERIFY(live.points("chartView_rt_temp", 0).isEmpty());
        QVERIFY(live.points("chartView_rt_gyro", 0).isEmpty());
        QCOMPARE(live.child<QCheckBox>("checkBox_temp")->text(), temperature_text);
    }

    void trimmed_to_the_time_scope()
    {
        LiveWindow live(Channels{}, 200);
        MainWindow& w = *live.window;
        live.txb().time_scope = 2;
        live.txb().view_rate = 50;
        // Five seconds in 20-ms ticks of 4 samples each; the magnetometer alongside.
        for (int tick = 0; tick < 250; ++tick) {
            live.append_samples(tick * 4 + 1, 4, 0, 0.005);
            live.append_magnet_samples(tick + 1, 1, 0, 0.02);
            w.ui_timer_tick();
        }
        for (const auto& [name, count] : {std::pair{"chartView_rt_accel", 3}, std::pair{"chartView_rt_EADC", 1},
                                          std::pair{"chartView_rt_magnet", 4}, std::pair{"chartView_rt_magnet_temp", 1}}) {
            for (int k = 0; k < count; ++k) {
                const QList<QPointF> points = live.points(name, k);
                QVERIFY2(points.last().x() > 4.9, name);
                QVERIFY2(points.last().x() - points.first().x() <= 2.0, name);
                QVERIFY2(points.last().x() - points.first().x() > 1.9, name);
            }
        }
        // The lists stay short however long the stream runs.
        QVERIFY(live.txb().time_series.size() < 20);
        QVERIFY(live.txb().magnet_time_series.size() < 5);
    }

    // A minute of history at 1000 points a second on a shown chart: the line keeps every point,
    // its series what the plot's columns show of them, and every tick's new points and moved
    // range reach the series, a one-sample spike in the history among them.
    void a_long_history_is_shown_column_by_column()
    {
        LiveWindow live(Channels{1, 0, 0, 0, false, false}, 1000);
        MainWindow& w = *live.window;
        QVERIFY(show_realtime_tab(live));
        QChartViewWithScrollBar* view = live.view("chartView_rt_accel");
        view->show_series(0);
        live.txb().time_scope = 60;
        live.append_samples(1, 60000, 0, 0.001);
        live.txb().accel_series[0][30000] = 1e3;  // one sample far above the rest
        w.ui_timer_tick();
        QTRY_VERIFY(view->chart()->plotArea().width() > 500);
        for (int tick = 0; tick < 10; ++tick) {
            live.append_samples(60001 + 20 * tick, 20, 0, 0.001);
            w.ui_timer_tick();
            QCoreApplication::processEvents();
            const QList<QPointF> all = view->all_points(0);
            const QList<QPointF> shown = view->series[0]->points();
            QVERIFY(all.size() > 59000);
            QVERIFY2(shown.size() <= 8 * (view->chart()->plotArea().width() + 2) + 2,
                     qPrintable(QString::number(shown.size())));
            QCOMPARE(shown.first(), all.first());
            QCOMPARE(shown.last(), all.last());
            QCOMPARE(view->x_axis.min(), all.first().x());
            QCOMPARE(view->x_axis.max(), all.last().x());
            QVERIFY(shown.contains(QPointF(30001 * 0.001, 1e3)));
        }
    }

    void a_hidden_chart_is_filled_when_shown()
    {
        LiveWindow live(Channels{1, 0, 0, 0, false, false}, 1000);
        MainWindow& w = *live.window;
        QVERIFY(show_realtime_tab(live));
        auto* tabs = live.child<QTabWidget>("tabWidget_charts");
        QChartViewWithScrollBar* view = live.view("chartView_rt_accel");
        view->show_series(0);
        live.txb().time_scope = 60;
        live.append_samples(1, 2000, 0, 0.001);
        w.ui_timer_tick();
        QTRY_VERIFY(view->series[0]->count() > 0);

        // Another tab: the samples still come and are kept, the series is handed nothing.
        tabs->setCurrentIndex(charts_tab_allan_variance);
        QVERIFY(!view->isVisible());
        QSignalSpy replaced(view->series[0].get(), &QXYSeries::pointsReplaced);
        for (int tick = 0; tick < 10; ++tick) {
            live.append_samples(2001 + 200 * tick, 200, 0, 0.001);
            if (tick == 5)
                live.txb().accel_series[0].last() = 1e3;  // a spike drawn only while hidden
            w.ui_timer_tick();
            QCoreApplication::processEvents();
        }
        QVERIFY2(replaced.size() <= 1, qPrintable(QString::number(replaced.size())));
        QCOMPARE(view->series[0]->count(), 0);
        const QList<QPointF> all = view->all_points(0);
        QCOMPARE(all.size(), qsizetype(4000));

        // Shown again, before any tick: the whole line, spike and newest point included.
        tabs->setCurrentIndex(charts_tab_realtime);
        QVERIFY(view->isVisible());
        const QList<QPointF> shown = view->series[0]->points();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first(), all.first());
        QCOMPARE(shown.last(), all.last());
        QVERIFY(shown.contains(QPointF(3200 * 0.001, 1e3)));
        QCOMPARE(view->x_axis.max(), all.last().x());
    }

    void a_chart_whose_points_did_not_change_is_not_handed_new_points()
    {
        // Only the magnetometer streams: the accelerometer chart's points and ranges stay.
        LiveWindow live(Channels{7, 0, 0, 0, false, false}, 1000);
        MainWindow& w = *live.window;
        const auto [accel, magnet] = show_accel_and_magnet(live);
        QVERIFY(accel && magnet);
        live.append_samples(1, 500, 0, 0.001);
        live.append_magnet_samples(1, 50, 0, 0.01);
        w.ui_timer_tick();
        QTest::qWait(100);  // the layouts the new ranges ask for
        const QList<QPointF> before = accel->series[0]->points();
        QVERIFY(!before.isEmpty());

        QSignalSpy accel_replaced(accel->series[0].get(), &QXYSeries::pointsReplaced);
        QSignalSpy magnet_replaced(magnet->series[0].get(), &QXYSeries::pointsReplaced);
        for (int tick = 0; tick < 5; ++tick) {
            live.append_magnet_samples(51 + 2 * tick, 2, 0, 0.01);
            w.ui_timer_tick();
            QCoreApplication::processEvents();
        }
        QCOMPARE(accel_replaced.size(), 0);
        QCOMPARE(accel->series[0]->points(), before);
        // The chart that moves is handed its points at every tick.
        QVERIFY2(magnet_replaced.size() >= 5, qPrintable(QString::number(magnet_replaced.size())));
        QCOMPARE(magnet->series[0]->points().last(), live.points("chartView_rt_magnet", 0).last());
    }

    void a_chart_whose_points_did_not_change_is_not_drawn_again()
    {
        // The accelerometer streams, the magnetometer (a slow stream) sent nothing new: every
        // tick fits both charts, and only the one whose line grew is painted.
        LiveWindow live(Channels{7, 0, 0, 0, false, false}, 100);
        MainWindow& w = *live.window;
        const auto [accel, magnet] = show_accel_and_magnet(live);
        QVERIFY(accel && magnet);
        live.append_samples(1, 50, 0, 0.01);
        live.append_magnet_samples(1, 20, 0, 0.1);
        w.ui_timer_tick();
        QTest::qWait(100);  // the layouts and paints of the first ranges
        QVERIFY(accel->isVisible() && magnet->isVisible());

        EventCount accel_paints(accel->viewport(), QEvent::Paint);
        EventCount magnet_paints(magnet->viewport(), QEvent::Paint);
        for (int tick = 0; tick < 5; ++tick) {
            live.append_samples(51 + 2 * tick, 2, 0, 0.01);
            w.ui_timer_tick();
            QTest::qWait(30);
        }
        QVERIFY2(accel_paints.count >= 3, qPrintable(QString::number(accel_paints.count)));
        QCOMPARE(magnet_paints.count, 0);
    }

    void a_scrolling_chart_repaints_its_lines_not_its_legend_or_y_axis()
    {
        // With the y range held, a tick moves the x range: the lines, the x axis's labels and
        // the plot's grid change, the legend and the y axis with its title stay.
        LiveWindow live(Channels{7, 0, 0, 0, false, false}, 100);
        MainWindow& w = *live.window;
        const auto [accel, magnet] = show_accel_and_magnet(live);
        QVERIFY(accel && magnet);
        live.child<QRadioButton>("radioButton_manual")->click();
        live.append_samples(1, 50, 0, 0.01);
        w.ui_timer_tick();
        accel->set_y_range(-10, 3000);
        // The first scrolls lay the chart out for the x labels they bring.
        for (int tick = 0; tick < 3; ++tick) {
            live.append_samples(51 + 2 * tick, 2, 0, 0.01);
            w.ui_timer_tick();
            QTest::qWait(30);
        }
        QTest::qWait(100);  // the layouts and paints of the first ranges
        const QRectF plot = accel->chart()->plotArea();
        const QRectF legend = accel->chart()->legend()->geometry();
        QVERIFY(!plot.isEmpty() && !legend.isEmpty() && legend.left() > plot.right());
        // The y axis's labels and title, left of the plot (whose lines are drawn a few pixels
        // wide); the legend, right of it (the last x label reaches below it).
        const QRect y_axis =
            accel->mapFromScene(QRectF(0, plot.top() + 2, plot.left() - 8, plot.height() - 4)).boundingRect();
        const QRect legend_area =
            accel->mapFromScene(legend.intersected(QRectF(legend.left(), plot.top(), legend.width(), plot.height())))
                .boundingRect();

        QRegion painted;
        int paints = 0;
        {
            PaintedArea viewport(accel->viewport());
            for (int tick = 0; tick < 5; ++tick) {
                live.append_samples(57 + 2 * tick, 2, 0, 0.01);
                w.ui_timer_tick();
                QTest::qWait(30);
            }
            painted = viewport.painted;
            paints = viewport.paints;
        }
        QVERIFY2(paints >= 3, qPrintable(QString::number(paints)));
        QVERIFY(painted.intersects(plot.toAlignedRect()));
        QVERIFY2(!painted.intersects(legend_area), qPrintable(QStringLiteral("%1 rects, bounds %2,%3 %4x%5")
                                                                   .arg(painted.rectCount())
                                                                   .arg(painted.boundingRect().x())
                                                                   .arg(painted.boundingRect().y())
                                                                   .arg(painted.boundingRect().width())
                                                                   .arg(painted.boundingRect().height())));
        QVERIFY(!painted.intersects(y_axis));
    }

    void a_view_rate_that_admits_nothing_falls_back_to_the_sample_rate()
    {
        LiveWindow live(Channels{}, 50);
        MainWindow& w = *live.window;
        qsizetype count = 100;
        for (const double rate : {0.0, -5.0, qQNaN()}) {
            w.clear_charts(ChartClearFlags::Realtime);
            live.txb().view_rate = rate;
            // Each time a new size: a pass that sees the size of the previous one skips.
            live.append_samples(1, ++count, 0, 0.01);
            w.ui_timer_tick();
            // At 50 Hz every second 10-ms sample is drawn, and the lists are drained.
            const qsizetype points = live.points("chartView_rt_accel", 0).size();
            QVERIFY2(points >= 49 && points <= 51, qPrintable(QString::number(rate)));
            QVERIFY(live.txb().time_series.size() <= 2);
        }

        // A fast sensor stands in with no more than the 1000 points per second a connection
        // starts with: 0.1 s of 0.1-ms samples gives about 100 points, not 1000.
        w.clear_charts(ChartClearFlags::Realtime);
        live.sensor().sample_rate = 10000;
        live.txb().view_rate = 0;
        live.append_samples(1, 1000, 0, 0.0001);
        w.ui_timer_tick();
        const qsizetype fast_points = live.points("chartView_rt_accel", 0).size();
        QVERIFY2(fast_points >= 95 && fast_points <= 106, qPrintable(QString::number(fast_points)));
        QVERIFY(live.txb().time_series.size() <= 10);

        // Without a sensor object the magnetometer, drawn all the same, takes every sample.
        delete live.txb().sensor;
        live.txb().sensor = nullptr;
        live.txb().sensor_state = Sensor_Detect_Status::NotInserted;
        live.txb().view_rate = 0;
        live.append_magnet_samples(1, 30, 0, 0.01);
        w.ui_timer_tick();
        QCOMPARE(live.points("chartView_rt_magnet", 3).size(), 30);
        QVERIFY(live.txb().magnet_time_series.isEmpty());
    }

    void board_time_that_jumps_back_restarts_the_drawing()
    {
        LiveWindow live(Channels{1, 0, 0, 0, false, false});
        MainWindow& w = *live.window;
        live.txb().view_rate = 100;
        live.append_samples(0, 100, 5000, 0.01);  // an hour and more into the board's clock
        live.append_magnet_samples(0, 10, 5000, 0.1);
        w.ui_timer_tick();
        QVERIFY(w.last_shown_time > 5000);

        // The board restarts: its clock begins again near zero, within one tick.
        live.append_samples(0, 50, 0.005, 0.01);
        live.append_magnet_samples(0, 5, 0.05, 0.1);
        w.ui_timer_tick();
        const QList<QPointF> accel = live.points("chartView_rt_accel", 0);
        QCOMPARE(accel.size(), 50);
        QCOMPARE(accel.first().x(), 0.005);
        QVERIFY(accel.last().x() < 1);
        QCOMPARE(live.points("chartView_rt_magnet", 0).size(), 5);
        QVERIFY(live.txb().time_series.isEmpty());
        QVERIFY(live.txb().magnet_time_series.isEmpty());

        // A sample that is not later than the last drawn one is drained, not drawn.
        live.append_samples(49, 1, 0.005, 0.01);
        live.append_samples(51, 1, 0.005, 0.01);
        w.ui_timer_tick();
        QCOMPARE(live.points("chartView_rt_accel", 0).size(), 51);
        QVERIFY(live.txb().time_series.isEmpty());
    }

    void status_light_data()
    {
        QTest::addColumn<int>("valid");
        QTest::addColumn<int>("lost");
        QTest::addColumn<QString>("light");
        // Counters as the parser moves them since the previous tick, from (1000, 0).
        QTest::newRow("no good frame") << 0 << 0 << "black";
        QTest::newRow("no good frame, some lost") << 0 << 7 << "black";
        QTest::newRow("good frames only") << 12 << 0 << "green";
        QTest::newRow("fewer lost than received") << 12 << 3 << "red";
        QTest::newRow("more lost than received") << 3 << 12 << "yellow";
        QTest::newRow("as many lost as received") << 5 << 5 << "green";  // unchanged
    }

    void status_light()
    {
        QFETCH(int, valid);
        QFETCH(int, lost);
        QFETCH(QString, light);
        LiveWindow live;
        MainWindow& w = *live.window;
        auto* button = live.child<QPushButton>("pushButton_status");
        QParser& parser = live.txb().parser;
        parser.good_frames = 1000;
        parser.error_count = 0;
        w.ui_timer_tick();  // the first tick sees 1000 good frames: green
        QCOMPARE(light_of(button), QStringLiteral("green"));
        parser.good_frames += valid;
        parser.error_count += lost;
        w.ui_timer_tick();
        QCOMPARE(light_of(button), light);
        QCOMPARE(w.last_valid_frames, uint32_t(parser.good_frames));
        QCOMPARE(w.last_lost_frames, uint32_t(parser.error_count));

        // Another setter of the button does not leave the light behind.
        button->setIcon(QIcon());
        parser.good_frames += 1;
        w.ui_timer_tick();
        QCOMPARE(light_of(button), QStringLiteral("green"));
    }

    void counters_wrap_around()
    {
        LiveWindow live;
        MainWindow& w = *live.window;
        QParser& parser = live.txb().parser;
        parser.good_frames = -5;  // 2^32 - 5 as the light counts
        parser.error_count = 0;
        w.ui_timer_tick();
        parser.good_frames = 3;  // 8 more, across the wrap
        parser.error_count = 2;
        w.ui_timer_tick();
        QCOMPARE(light_of(live.child<QPushButton>("pushButton_status")), QStringLiteral("red"));
    }

    void labels_of_the_newest_values()
    {
        LiveWindow live;
        MainWindow& w = *live.window;
        QTXB& b = live.txb();
        b.data_lines = 12345;
        b.interrupt_lines = 7;
        b.magnet_lines = 0;
        b.last_temperature = 25.4567;
        b.last_external_adc = -1.5;
        b.last_magnet_temperature = 30;
        b.accel_norm = 9.7804;
        live.child<QComboBox>("comboBox_magnet_temp")->setCurrentIndex(1);
        live.append_samples(1, 10, 0, 0.01);
        w.ui_timer_tick();
        QCOMPARE(live.child<QLabel>("label_data_counter")->text(), QStringLiteral("Recorded Data Count : 12345"));
        QCOMPARE(live.child<QLabel>("label_interrupts_counter")->text(),
                 QStringLiteral("Recorded Interrupts Count : 7"));
        QCOMPARE(live.child<QLabel>("label_magnet_counter")->text(), QStringLiteral("Recorded Magnet Count : 0"));
        QCOMPARE(live.child<QCheckBox>("checkBox_temp")->text(), QStringLiteral("Temp : 25.457"));
        QCOMPARE(live.child<QCheckBox>("checkBox_EADC")->text(), QStringLiteral("EADC : -1.500"));
        QCOMPARE(live.child<QCheckBox>("checkBox_MT")->text(), QStringLiteral("MT : 30.000"));
        QCOMPARE(live.child<QLabel>("label_accel_unit")->text(), QStringLiteral("Accel unit: |A| = 9.780"));

        // A hidden axis box (power mode) takes the norm away.
        live.child<QCheckBox>("checkBox_AY")->hide();
        live.append_samples(11, 3, 0, 0.01);
        w.ui_timer_tick();
        QCOMPARE(live.child<QLabel>("label_accel_unit")->text(), QStringLiteral("Accel unit :"));

        // Without a usable sensor the counters stand still.
        b.sensor_state = Sensor_Detect_Status::NotInserted;
        b.data_lines = 99;
        live.append_samples(14, 3, 0, 0.01);
        w.ui_timer_tick();
        QCOMPARE(live.child<QLabel>("label_data_counter")->text(), QStringLiteral("Recorded Data Count : 12345"));
    }

    void read_outs_take_new_texts_without_a_new_layout()
    {
        // The norm and the temperature change at every tick; the window around them stays.
        LiveWindow live(Channels{7, 0, 0, 0, true, false}, 100);
        MainWindow& w = *live.window;
        auto* norm = live.child<QLabel>("label_accel_unit");
        auto* temperature = live.child<QCheckBox>("checkBox_temp");
        for (const char* name : {"checkBox_AX", "checkBox_AY", "checkBox_AZ"}) {
            live.child<QCheckBox>(name)->show();
            live.child<QCheckBox>(name)->setChecked(true);
        }
        QVERIFY(show_realtime_tab_with_sensor_groups(live));
        live.append_samples(1, 2, 0, 0.01);
        w.ui_timer_tick();
        QVERIFY(settle_layouts());
        QVERIFY(norm->isVisible() && temperature->isVisible());
        const QRect norm_place = norm->geometry();
        const QRect temperature_place = temperature->geometry();

        EventCount layouts(&w, QEvent::LayoutRequest);
        EventCount norm_paints(norm, QEvent::Paint);
        // The rate labels take their once-a-second texts meanwhile, which may lay the window out:
        // once, or more often where a busy machine stretches the ticks over seconds.
        const QLabel* const rates[] = {live.child<QLabel>("label_sensor_sps"), live.child<QLabel>("label_magnet_sps")};
        QStringList rate_texts = {rates[0]->text(), rates[1]->text()};
        int rate_changes = 0;
        for (int tick = 0; tick < 5; ++tick) {
            live.txb().accel_norm = 9.8 + 0.001 * tick;
            live.txb().last_temperature = 20.0 + 1111.111 * tick;
            live.append_samples(3 + 2 * tick, 2, 0, 0.01);
            w.ui_timer_tick();
            for (int i = 0; i < 2; ++i) {
                if (rates[i]->text() != rate_texts[i])
                    ++rate_changes;
                rate_texts[i] = rates[i]->text();
            }
            QTest::qWait(30);
        }
        QCOMPARE(norm->text(), QStringLiteral("Accel unit: |A| = 9.804"));
        QCOMPARE(temperature->text(), QStringLiteral("Temp : 4464.444"));
        QVERIFY2(norm_paints.count >= 3, qPrintable(QString::number(norm_paints.count)));
        QVERIFY2(layouts.count <= std::max(1, rate_changes),
                 qPrintable(QStringLiteral("%1 layouts, %2 new rate texts").arg(layouts.count).arg(rate_changes)));
        QCOMPARE(norm->geometry(), norm_place);
        QCOMPARE(temperature->geometry(), temperature_place);
    }

    void read_outs_repaint_alone_over_what_lies_beneath_data()
    {
        QTest::addColumn<QString>("change");
        // Each comes while the read-outs hold their pictures of what lies beneath them.
        for (const char* change : {"new texts", "window colour", "group disabled", "window resized"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }

    void read_outs_repaint_alone_over_what_lies_beneath()
    {
        QFETCH(QString, change);
        LiveWindow live(Channels{7, 0, 0, 0, true, false}, 100);
        MainWindow& w = *live.window;
        QVERIFY(show_realtime_tab_with_sensor_groups(live));
        QWidget* const read_outs[] = {live.child<QLabel>("label_accel_unit"), live.child<QCheckBox>("checkBox_temp"),
                                      live.child<QLabel>("label_data_counter")};
        int step = 0;
        const auto tick = [&] {
            ++step;
            live.txb().accel_norm = 9.8 + 0.001 * step;
            live.txb().last_temperature = 20.0 + 1111.111 * step;
            live.txb().data_lines = uint64_t(std::pow(10, step));  // a wider text each time
            live.append_samples(1 + 2 * step, 2, 0, 0.01);
            w.ui_timer_tick();
            QTest::qWait(30);
        };
        tick();
        QVERIFY(settle_layouts());
        for (QWidget* read_out : read_outs)
            QVERIFY2(read_out->isVisible(), qPrintable(read_out->objectName()));

        // New texts repaint the read-outs, not the window or the groups beneath them. (The rate
        // labels elsewhere in the window may take their once-a-second texts meanwhile.)
        QRegion read_out_area;
        for (QWidget* read_out : read_outs)
            read_out_area += QRect(read_out->mapTo(&w, QPoint()), read_out->size());
        PaintedArea window_paints(&w);
        PaintedArea group_paints(read_outs[0]->parentWidget());
        PaintedArea norm_paints(read_outs[0]);
        for (int i = 0; i < 3; ++i)
            tick();
        QVERIFY2(norm_paints.paints >= 2, qPrintable(QString::number(norm_paints.paints)));
        QVERIFY(!group_paints.painted.intersects(read_outs[0]->geometry()));
        QVERIFY(!window_paints.painted.intersects(read_out_area));

        if (change == QLatin1String("window colour")) {
            QPalette palette = w.palette();
            palette.setColor(QPalette::Window, QColor(200, 230, 255));
            w.setPalette(palette);
        } else if (change == QLatin1String("group disabled")) {
            read_outs[0]->parentWidget()->setEnabled(false);
        } else if (change == QLatin1String("window resized")) {
            w.resize(1500, 950);
        }
        QTest::qWait(200);
        tick();
        QCOMPARE(read_outs[2]->property("text").toString(), QStringLiteral("Recorded Data Count : 100000"));

        // What the screen shows equals the plain repaint of the groups with each read-out drawn
        // over them.
        QList<QImage> with_backdrops;
        for (QWidget* read_out : read_outs)
            with_backdrops.append(shown(read_out->parentWidget()));
        for (QWidget* read_out : read_outs)
            ReadoutBackdrop::remove(read_out);
        for (int i = 0; i < 3; ++i) {
            QWidget* group = read_outs[i]->parentWidget();
            group->repaint();
            QCOMPARE(differing_pixels(with_backdrops[i], shown(group)), 0);
        }
    }

    void interrupts_go_to_the_full_view_only_while_it_buffers()
    {
        LiveWindow live(Channels{7, 0, 0, 0b101, false, false});
        MainWindow& w = *live.window;
        QTXB& b = live.txb();
        const auto add_interrupts = [&b](int count) {
            for (int j = 0; j < count; ++j) {
                b.interrupt_time_series.append(0.1 * j);
                for (int k = 0; k < 3; ++k)
                    b.interrupt_series[k].append(uint8_t((j + k) & 1));
            }
        };

        add_interrupts(4);
        w.ui_timer_tick();  // not buffering: nothing kept, nothing left behind
        QVERIFY(w.fv_interrupt_time.isEmpty());
        QVERIFY(b.interrupt_time_series.isEmpty());
        for (int k = 0; k < 3; ++k)
            QVERIFY(b.interrupt_series[k].isEmpty());

        w.fv_state = BufferingState::Buffering;
        add_interrupts(4);
        w.ui_timer_tick();
        QCOMPARE(w.fv_interrupt_time, QList<double>({0, 0.1, 0.2, 0.30000000000000004}));
        QCOMPARE(w.fv_interrupt_lines[0], QList<uint8_t>({0, 1, 0, 1}));
        QVERIFY(w.fv_interrupt_lines[1].isEmpty());  // not in the sensor's mask
        QCOMPARE(w.fv_interrupt_lines[2], QList<uint8_t>({0, 1, 0, 1}));

        // Line lists are emptied even with no time pending, and nothing is read without a
        // sensor object.
        b.interrupt_series[1] = {1, 1};
        w.ui_timer_tick();
        QVERIFY(b.interrupt_series[1].isEmpty());
        delete b.sensor;
        b.sensor = nullptr;
        b.sensor_state = Sensor_Detect_Status::Unknown;
        add_interrupts(2);
        w.ui_timer_tick();
        QCOMPARE(w.fv_interrupt_time.size(), 4);
        QVERIFY(b.interrupt_time_series.isEmpty());
    }

    void battery_requested_every_150th_tick()
    {
        LiveWindow live;
        QList<int> requests;
        int tick = 0;
        connect(live.window->txb, &QTXB::Write, this, [&](const QByteArray& frame) {
            if (frame.size() >= 4 && frame[2] == 'M' && frame[3] == 'b')
                requests << tick;
        });
        for (tick = 1; tick <= 310; ++tick)
            live.window->ui_timer_tick();
        QCOMPARE(requests, QList<int>({150, 300}));
    }

    void sample_rates_equal_the_true_rates()
    {
        // A steady stream of equal blocks, all drawn: every other drawing pass sees the list
        // as large as the last one and skips, which must not count samples twice.
        LiveWindow live(Channels{7, 0, 0, 0, false, false}, 1000);
        MainWindow& w = *live.window;

        // One rate window: the clock readings around the tick that opened it (the window reads
        // the clock somewhere inside the tick, which a busy machine may stretch), the samples
        // appended since, and per closed window the rate shown and the true rate over the
        // longest and the shortest span the window can have measured.
        struct Closed
        {
            qint64 shown;
            double slowest;
            double fastest;
        };
        struct Window
        {
            const qint64* mark = nullptr;
            QLabel* label = nullptr;
            QString lead;
            qint64 last_mark = 0;
            qint64 opened_before = -1;
            qint64 opened_after = -1;
            qint64 arrivals = 0;
            QList<Closed> closed;
        };
        Window windows[2];
        windows[0].mark = &w.sps_mark;
        windows[0].label = live.child<QLabel>("label_sensor_sps");
        windows[0].lead = QStringLiteral("SenSPS: ");
        windows[1].mark = &w.sps_magnet_mark;
        windows[1].label = live.child<QLabel>("label_magnet_sps");
        windows[1].lead = QStringLiteral("MagSPS: ");
        qsizetype next = 1;
        QElapsedTimer guard;
        guard.start();
        while ((windows[0].closed.size() < 3 || windows[1].closed.size() < 3) && guard.elapsed() < 60000) {
            QTest::qWait(20);
            live.append_samples(next * 20, 20, 0, 0.001);
            live.append_magnet_samples(next * 2, 2, 0, 0.01);
            ++next;
            windows[0].arrivals += 20;
            windows[1].arrivals += 2;
            const qint64 before = w.sps_clock.elapsed();
            w.ui_timer_tick();
            const qint64 after = w.sps_clock.elapsed();
            for (Window& win : windows) {
                if (*win.mark == win.last_mark)
                    continue;
                win.last_mark = *win.mark;
                // The first window opened before the stream began: only whole ones count.
                if (win.opened_before >= 0)
                    win.closed.append({rate_in(win.label, win.lead),
                                       double(win.arrivals) * 1000.0 / double(after - win.opened_before),
                                       double(win.arrivals) * 1000.0 / double(before - win.opened_after)});
                win.opened_before = before;
                win.opened_after = after;
                win.arrivals = 0;
            }
        }
        for (const Window& win : windows) {
            QVERIFY(win.closed.size() >= 3);
            for (const Closed& c : win.closed)
                // The label is a whole number, cut down: one sample per second more is allowed.
                QVERIFY2(double(c.shown) >= c.slowest - (0.02 * c.slowest + 1) &&
                             double(c.shown) <= c.fastest + (0.02 * c.fastest + 1),
                         qPrintable(QStringLiteral("%1%2 for a true %3 to %4")
                                        .arg(win.lead)
                                        .arg(c.shown)
                                        .arg(c.slowest)
                                        .arg(c.fastest)));
        }
    }
};

QTEST_MAIN(TestRealtimeTick)
#include "tst_realtime_tick.moc"
