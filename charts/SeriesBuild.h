#pragma once

#include <QList>
#include <QPointF>

#include <cstdint>
#include <vector>

class QChartViewWithScrollBar;
class QProgressBar;

// One chart line being drawn from sample lists: the points so far (the line's own first) and
// the values that follow, (times[i], values[i]) for every index both lists hold. The points
// go to the line in one hand-over, since a chart redraws a line on every change of it.
struct SeriesBuild
{
    QChartViewWithScrollBar* view;
    uint8_t line;
    const QList<double>* values;
    QList<QPointF> points;
};

// The same for an interrupt line drawn as steps between `base` and `base` + 1.
struct StepBuild
{
    QChartViewWithScrollBar* view;
    uint8_t line;
    const QList<uint8_t>* levels;
    double base;
    QList<QPointF> points;
};

SeriesBuild series_build(QChartViewWithScrollBar* view, uint8_t line, const QList<double>& values, qsizetype extra);
// A build for line a of the view for every axis a whose bit is set in `axes`.
void add_axis_builds(std::vector<SeriesBuild>& builds, QChartViewWithScrollBar* view, unsigned axes,
                     const QList<double> (&lists)[3], qsizetype extra);
StepBuild step_build(QChartViewWithScrollBar* view, uint8_t line, const QList<uint8_t>& levels, double base,
                     qsizetype extra);

// Sets the bar to (done x 100 / total) when that changes: the bar repaints itself at once, so
// it moves during the pass but not once per sample.
void advance_progress(QProgressBar* bar, qsizetype done, qsizetype total, int& shown);

// One pass over the times, the bar (when given) following it from 0 to 100. A step line gets
// two points per sample, a vertical edge from the level before it.
void fill_points(std::vector<SeriesBuild>& builds, const QList<double>& times, QProgressBar* bar);
void fill_steps(std::vector<StepBuild>& steps, const QList<double>& times, QProgressBar* bar);

// Each line of the builds gets its points, each view the ranges its fit and rescale(mode) find
// for them, and the layouts those ranges ask for run, before the views' series are rebuilt:
// a chart maps its lines again at every range or plot-area change, and so maps these once.
void hand_over_fitted(const QList<QChartViewWithScrollBar*>& views, const std::vector<SeriesBuild>& builds,
                      const std::vector<StepBuild>& steps, int mode);

// Runs the layouts that shown series, their legend entries and their frames have asked for.
// A chart maps and strokes every point of its series again at each change of its plot area,
// and the columns a series is decimated for follow the plot area, so a draw puts its (empty)
// series on their charts and settles the layouts before the points are handed over.
void settle_chart_layouts();
