#pragma once

// Test support: one chart view set up the way the main window sets up its charts, with scroll
// bars, a frame and channel boxes of its own in a host widget that is never shown.

#include <QCheckBox>
#include <QList>
#include <QPointF>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include <memory>

#include "QChartViewWithScrollBar.h"

namespace chart_test {

struct ChartOptions
{
    int series_count = 3;
    bool interrupt_chart = false;
    QString prefix = QStringLiteral("A");
    int x_axis_type = 0;
    int y_axis_type = 0;
    // The form's boxes of 3- and 4-channel charts start checked, so their series stay off the
    // chart until shown.
    bool boxes_checked = true;
    bool scroll_bars = true;
};

class ChartFixture
{
public:
    explicit ChartFixture(const ChartOptions& options = {})
        : host(new QWidget)
        , frame(new QWidget(host.get()))
        , horizontal_bar(new QScrollBar(Qt::Horizontal, host.get()))
        , vertical_bar(new QScrollBar(Qt::Vertical, host.get()))
        , view(new QChartViewWithScrollBar(frame))
    {
        for (int i = 0; i < options.series_count; ++i) {
            auto* box = new QCheckBox(host.get());
            box->setChecked(options.boxes_checked);
            boxes.append(box);
        }
        view->horizontal_bar = horizontal_bar;
        view->vertical_bar = vertical_bar;
        view->frame = frame;
        view->name = QStringLiteral("Test_Chart");
        view->series_prefix = options.prefix;
        view->unit = QStringLiteral("m/s2");
        view->x_axis.setTitleText(QStringLiteral("Time (s)"));
        view->x_log_axis.setTitleText(QStringLiteral("Time (s)"));
        view->x_axis_type = options.x_axis_type;
        view->y_axis_type = options.y_axis_type;
        view->setup_chart(options.series_count, options.interrupt_chart);
        for (int i = 0; i < options.series_count; ++i)
            view->bind_check_box(uint8_t(i), boxes[i]);
        view->connect_series_signals();
        if (options.scroll_bars)
            view->connect_scroll_bars();
    }

    // Replaces the points of series `index` with (x, y) pairs.
    void set_points(int index, const QList<QPointF>& points) { view->set_points(uint8_t(index), points); }

    std::unique_ptr<QWidget> host;
    QWidget* frame;
    QScrollBar* horizontal_bar;
    QScrollBar* vertical_bar;
    QList<QCheckBox*> boxes;
    QChartViewWithScrollBar* view;
};

// Points (x0, y0), (x0 + 1, y1), ... for the y values given.
inline QList<QPointF> points_from(double x0, const QList<double>& ys)
{
    QList<QPointF> points;
    for (qsizetype i = 0; i < ys.size(); ++i)
        points.append(QPointF(x0 + double(i), ys[i]));
    return points;
}

} // namespace chart_test
