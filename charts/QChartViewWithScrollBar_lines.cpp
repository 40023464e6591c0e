// The lines of the chart view: each line's points in its store, and its series rebuilt from
// them for the plot's columns.
#include "QChartViewWithScrollBar.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

LineStore::Columns QChartViewWithScrollBar::columns() const
{
    LineStore::Columns c;
    c.log_x = x_axis_type == axis_log;
    c.log_y = y_axis_type == axis_log;
    c.x_min = c.log_x ? x_log_axis.min() : x_axis.min();
    c.x_max = c.log_x ? x_log_axis.max() : x_axis.max();
    // The plot area's real edges in the view's pixels: they move with the axis labels' widths,
    // and columns off the pixel grid would draw a different line.
    const QRectF plot = chart()->plotArea();
    const QPointF left = viewportTransform().map(chart()->mapToScene(plot.topLeft()));
    const QPointF right = viewportTransform().map(chart()->mapToScene(plot.topRight()));
    c.left = left.x();
    c.width = right.x() - left.x();
    // Two columns to a device pixel.
    c.per_pixel = 2 * devicePixelRatioF();
    if (y_axis_type == axis_linear && y_axis.max() > y_axis.min()) {
        const QPointF bottom = viewportTransform().map(chart()->mapToScene(plot.bottomLeft()));
        c.pixels_per_y = (bottom.y() - left.y()) / (y_axis.max() - y_axis.min());
    }
    return c;
}

bool QChartViewWithScrollBar::drawn() const
{
    // Charts of a window that was never shown keep their series, as tests and grabs of such a
    // window read them.
    return isVisible() || !window()->isVisible();
}

void QChartViewWithScrollBar::rebuild_series(std::size_t index)
{
    QLineSeries* line = series[index].get();
    if (!drawn()) {
        // Off screen (a hidden tab or group): no points for the chart to map at every range
        // change; the show hands the series its points.
        if (line->count() > 0)
            line->replace(QList<QPointF>());
        owed[index] = true;
        return;
    }
    const LineStore::Columns now = columns();
    const LineStore& store = stores[index];
    owed[index] = false;
    shown_columns[index] = now;
    if (store.isEmpty() && line->count() == 0)
        return;
    const QList<QPointF> points = store.decimated(now);
    // The same points again would only make the chart map and stroke the line anew.
    const QList<QPointF> held = line->points();
    const auto same = [](const QPointF& a, const QPointF& b) { return a.x() == b.x() && a.y() == b.y(); };
    if (points.size() == held.size() && std::equal(points.cbegin(), points.cend(), held.cbegin(), same))
        return;
    line->replace(points);
}

void QChartViewWithScrollBar::showEvent(QShowEvent* event)
{
    QChartView::showEvent(event);
    if (owed_rescale >= 0) {
        const int mode = owed_rescale;
        owed_rescale = -1;
        rescale(mode);
    }
    for (std::size_t i = 0; i < owed.size(); ++i) {
        if (owed[i])
            line_changed(i);
    }
}

void QChartViewWithScrollBar::line_changed(std::size_t index)
{
    if (hold_depth > 0)
        stale[index] = true;
    else
        rebuild_series(index);
}

void QChartViewWithScrollBar::columns_changed()
{
    // While held, the release looks at the columns itself.
    if (hold_depth > 0)
        return;
    const LineStore::Columns now = columns();
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (!(shown_columns[i] == now))
            rebuild_series(i);
    }
}

void QChartViewWithScrollBar::hold_series()
{
    if (hold_depth++ > 0)
        return;
    stale.assign(series.size(), false);
}

void QChartViewWithScrollBar::let_go_of_points()
{
    // A chart maps its series' points again at every range and plot-area change: the series
    // let go of their points without a word while held, so those changes map nothing, and get
    // them back (rebuilt) at the release, the one change the chart sees of them.
    for (std::size_t i = 0; i < series.size(); ++i) {
        QLineSeries* line = series[i].get();
        if (line->count() == 0 || !on_chart(line))
            continue;
        const QSignalBlocker quiet(line);
        line->replace(QList<QPointF>());
        stale[i] = true;
    }
}

void QChartViewWithScrollBar::release_series()
{
    if (hold_depth == 0 || --hold_depth > 0)
        return;
    const LineStore::Columns now = columns();
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (stale[i] || !(shown_columns[i] == now))
            rebuild_series(i);
    }
}

bool QChartViewWithScrollBar::line_span(std::size_t index, double& first_x, double& last_x) const
{
    const QList<QPointF>& points = stores[index].points();
    if (points.size() < 2)
        return false;
    first_x = points.first().x();
    last_x = points.last().x();
    return true;
}

void QChartViewWithScrollBar::fold_extremes(std::size_t index, double& min, double& max,
                                            double& smallest_positive) const
{
    const LineStore& store = stores[index];
    if (y_axis_type != axis_log) {
        // The store knows its extremes; the smallest positive value matters to a logarithmic
        // axis only.
        double low = 0;
        double high = 0;
        if (store.y_extremes(low, high)) {
            min = std::min(min, low);
            max = std::max(max, high);
        }
        return;
    }
    for (const QPointF& point : store.points()) {
        min = std::min(min, point.y());
        max = std::max(max, point.y());
        if (point.y() > 0)
            smallest_positive = std::min(smallest_positive, point.y());
    }
}

void QChartViewWithScrollBar::set_points(uint8_t index, const QList<QPointF>& points)
{
    stores[index].assign(points);
    line_changed(index);
}

void QChartViewWithScrollBar::append_points(uint8_t index, const QList<QPointF>& points, double window,
                                            bool restart)
{
    if (points.isEmpty() && !restart)
        return;
    LineStore& store = stores[index];
    if (restart)
        store.clear();
    store.append(points);
    store.trim(window);
    line_changed(index);
}

void QChartViewWithScrollBar::trim_series(uint8_t index, double window)
{
    LineStore& store = stores[index];
    const qsizetype before = store.size();
    store.trim(window);
    if (store.size() != before)
        line_changed(index);
}

QList<QPointF> QChartViewWithScrollBar::all_points(uint8_t index) const
{
    return stores[index].points();
}

qsizetype QChartViewWithScrollBar::point_count(uint8_t index) const
{
    return stores[index].size();
}

void QChartViewWithScrollBar::scale_series(uint8_t index, double factor)
{
    stores[index].scale_y(factor);
    line_changed(index);
}
