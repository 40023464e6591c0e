/*
 * Gathers chart points in plain lists and gives them to the chart views in one go. A draw makes
 * its builds first, each starting from the points its line already has, then one pass over the
 * times appends the new samples, and the hand-over sets the points while the views are held. A
 * build keeps only pointers to its view and sample list, so both must stay alive and in place
 * until the builds are used up.
 */
#include "SeriesBuild.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>

#include "QChartViewWithScrollBar.h"

SeriesBuild series_build(QChartViewWithScrollBar* view, uint8_t line, const QList<double>& values, qsizetype extra)
{
    SeriesBuild build{view, line, &values, view->all_points(line)};
    // Only a capacity hint: the fill appends as many points as the lists give.
    build.points.reserve(build.points.size() + extra);
    return build;
}

void add_axis_builds(std::vector<SeriesBuild>& builds, QChartViewWithScrollBar* view, unsigned axes,
                     const QList<double> (&lists)[3], qsizetype extra)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (axes & (1u << axis))
            builds.push_back(series_build(view, uint8_t(axis), lists[axis], extra));
    }
}

StepBuild step_build(QChartViewWithScrollBar* view, uint8_t line, const QList<uint8_t>& levels, double base,
                     qsizetype extra)
{
    StepBuild build{view, line, &levels, base, view->all_points(line)};
    // Up to two points per sample: the end of the old level and the start of the new one.
    build.points.reserve(build.points.size() + 2 * extra);
    return build;
}

void advance_progress(QProgressBar* bar, qsizetype done, qsizetype total, int& shown)
{
    // Rounded down to whole percents: of 250 samples the first two give 0 and the third gives 1.
    // The total must not be 0; the fills call this from inside their loops, where it is at least
    // 1.
    const int value = int(done * 100 / total);
    if (value != shown) {
        shown = value;
        bar->setValue(value);
    }
}

void fill_points(std::vector<SeriesBuild>& builds, const QList<double>& times, QProgressBar* bar)
{
    const qsizetype n = times.size();
    // No percentage equals -1, so the first one reaches the bar even when it is 0.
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
            // Levels 0, 1 at times 10, 20 with base 2 give (10, 2), (20, 2), (20, 3). An empty
            // line has no earlier level to hold, so its first sample adds one point.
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
    // A build whose view is not in this list would get its points without the hold, the rescale
    // and the release.
    for (QChartViewWithScrollBar* view : views)
        view->hold_series();
    for (const SeriesBuild& build : builds)
        build.view->set_points(build.line, build.points);
    for (const StepBuild& step : steps)
        step.view->set_points(step.line, step.points);
    for (QChartViewWithScrollBar* view : views)
        view->rescale(mode);
    settle_chart_layouts();
    for (QChartViewWithScrollBar* view : views)
        view->release_series();
}

void settle_chart_layouts()
{
    // A widget layout resizes a chart view, whose chart then asks for a layout of its own.
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
