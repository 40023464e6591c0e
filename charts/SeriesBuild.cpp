#include "SeriesBuild.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>

#include "QChartViewWithScrollBar.h"

SeriesBuild series_build(QLineSeries* series, const QList<double>& values, qsizetype extra)
{
    SeriesBuild build{series, &values, series->points()};
    build.points.reserve(build.points.size() + extra);
    return build;
}

void add_axis_builds(std::vector<SeriesBuild>& builds, QChartViewWithScrollBar* view, unsigned axes,
                     const QList<double> (&lists)[3], qsizetype extra)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (axes & (1u << axis))
            builds.push_back(series_build(view->series[std::size_t(axis)].get(), lists[axis], extra));
    }
}

StepBuild step_build(QLineSeries* series, const QList<uint8_t>& levels, double base, qsizetype extra)
{
    StepBuild build{series, &levels, base, series->points()};
    build.points.reserve(build.points.size() + 2 * extra);
    return build;
}

void advance_progress(QProgressBar* bar, qsizetype done, qsizetype total, int& shown)
{
    const int value = int(done * 100 / total);
    if (value != shown) {
        shown = value;
        bar->setValue(value);
    }
}

void fill_points(std::vector<SeriesBuild>& builds, const QList<double>& times, QProgressBar* bar)
{
    const qsizetype n = times.size();
    int shown = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const double t = times[i];
        for (SeriesBuild& build : builds) {
            // A list shorter than the times (a sensor that lacks the channel) ends early.
            if (i < build.values->size())
                build.points.append(QPointF(t, (*build.values)[i]));
        }
        if (bar)
            advance_progress(bar, i + 1, n, shown);
    }
}

void fill_steps(std::vector<StepBuild>& steps, const QList<double>& times, QProgressBar* bar)
{
    const qsizetype m = times.size();
    int shown = -1;
    for (qsizetype j = 0; j < m; ++j) {
        const double t = times[j];
        for (StepBuild& step : steps) {
            if (j >= step.levels->size())
                continue;
            const double y = (*step.levels)[j] + step.base;
            if (!step.points.isEmpty())
                step.points.append(QPointF(t, step.points.last().y()));
            step.points.append(QPointF(t, y));
        }
        if (bar)
            advance_progress(bar, j + 1, m, shown);
    }
}

void hand_over_fitted(const QList<QChartViewWithScrollBar*>& views, const std::vector<SeriesBuild>& builds,
                      const std::vector<StepBuild>& steps, int mode)
{
    for (QChartViewWithScrollBar* view : views) {
        std::vector<const QList<QPointF>*> points(view->series.size(), nullptr);
        for (std::size_t i = 0; i < view->series.size(); ++i) {
            for (const SeriesBuild& build : builds) {
                if (build.series == view->series[i].get())
                    points[i] = &build.points;
            }
            for (const StepBuild& step : steps) {
                if (step.series == view->series[i].get())
                    points[i] = &step.points;
            }
        }
        view->fit_ranges_to(points, mode);
    }
    settle_chart_layouts();
    for (const SeriesBuild& build : builds)
        build.series->replace(build.points);
    for (const StepBuild& step : steps)
        step.series->replace(step.points);
}

void settle_chart_layouts()
{
    // A widget layout resizes a chart view, whose chart then asks for a layout of its own.
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
