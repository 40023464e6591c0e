/*
 * Builds and shows a window of bare Qt Charts and carries its measurements from a child process
 * back to the benchmark that started it. The parent writes the places as text arguments and starts
 * its own executable through run(); the child reads them back with options() and answers through
 * report() with one tagged line on standard output. Both ends are this same code, so encode() and
 * decode(), and report() and the parsing in run(), have to change together. compare_rounds() joins
 * the parent's steps: it runs each way of drawing, picks the faster and prints the ratios.
 */
#include "PlainCharts.h"

#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QProcess>
#include <QValueAxis>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BenchWindow.h"
#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "cube.h"

namespace {

// The line on which the plain program's process hands its figures to its parent.
const char* const figures_tag = "plain figures:";

const char* const log_y_tag = "log-y";

// A place as one argument of the plain program's process: "name:x,y,width,height:series|...",
// then ":log-y" for a logarithmic y axis.
QString encode(const PlainCharts::Place& place)
{
    // Names go in unescaped, so a chart's or series' name must hold neither ':' nor '|', at which
    // decode() splits.
    return QStringLiteral("%1:%2,%3,%4,%5:%6%7")
        .arg(place.name)
        .arg(place.rect.x())
        .arg(place.rect.y())
        .arg(place.rect.width())
        .arg(place.rect.height())
        .arg(place.series.join(QLatin1Char('|')))
        .arg(place.log_y ? QLatin1Char(':') + QLatin1String(log_y_tag) : QString());
}

// The inverse of encode(): "a:0,40,600,200:X|Y" gives chart "a", 600 by 200 at (0, 40), with
// series X and Y on a linear axis. Nothing is returned for a wrong number of parts or a number
// that does not parse.
std::optional<PlainCharts::Place> decode(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3 && !(parts.size() == 4 && parts[3] == QLatin1String(log_y_tag)))
        return std::nullopt;
    const QStringList numbers = parts[1].split(QLatin1Char(','));
    if (numbers.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = numbers[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Four parts alone mean a logarithmic axis here, because the check above let a fourth through
    // only when it was the tag.
    return PlainCharts::Place{parts[0], QRect(values[0], values[1], values[2], values[3]),
                              parts[2].split(QLatin1Char('|')), parts.size() == 4};
}

} // namespace

const char* const PlainCharts::painter_mode = "painter";
const char* const PlainCharts::opengl_mode = "opengl";

PlainCharts::PlainCharts(QSize size, const std::vector<Place>& places, bool opengl)
    : top(std::make_unique<QWidget>())
{
    top->resize(size);
    for (const Place& place : places) {
        Chart chart;
        chart.name = place.name;
        // The view is a child of the top window and is deleted with it; the pointers kept in the
        // Chart own nothing and hold only while that window lives.
        chart.view = new QChartView(top.get());
        chart.view->setGeometry(place.rect);
        QChart* c = chart.view->chart();
        c->legend()->setAlignment(Qt::AlignRight);
        // The chart owns what is added to it.
        chart.x = new QValueAxis;
        chart.x->setTickCount(5);
        c->addAxis(chart.x, Qt::AlignBottom);
        QAbstractAxis* y = nullptr;
        if (place.log_y) {
            // As the main window's logarithmic axes are.
            chart.log_y = new QLogValueAxis;
            chart.log_y->setBase(10);
            chart.log_y->setLabelFormat(QStringLiteral("%1.0e"));
            chart.log_y->setMinorTickCount(5);
            y = chart.log_y;
        } else {
            chart.y = new QValueAxis;
            chart.y->setTickCount(5);
            y = chart.y;
        }
        c->addAxis(y, Qt::AlignLeft);
        for (const QString& name : place.series) {
            auto* line = new QLineSeries;
            line->setName(name);
            line->setUseOpenGL(opengl);
            // The series and both axes must belong to the chart before attachAxis(), which
            // otherwise refuses to attach them.
            c->addSeries(line);
            line->attachAxis(chart.x);
            line->attachAxis(y);
            chart.lines.push_back(line);
        }
        charts.push_back(chart);
    }
    top->show();
    // Half a second of events lets the first showing and layout finish before a caller starts to
    // time anything.
    settle(500);
}

// Defined here, where QWidget is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
PlainCharts::~PlainCharts() = default;

// Points into `charts`, so the result holds only while that vector is unchanged; null when no
// chart has the name.
const PlainCharts::Chart* PlainCharts::find(const char* name) const
{
    for (const Chart& chart : charts) {
        if (chart.name == QLatin1String(name))
            return &chart;
    }
    return nullptr;
}

void PlainCharts::clear()
{
    for (const Chart& chart : charts) {
        for (QLineSeries* line : chart.lines)
            line->clear();
    }
}

int PlainCharts::paint()
{
    paint_now(*top);
    int rendered = 0;
    // The first series stands for its chart: a chart whose first series is empty is not counted,
    // even if another one has points.
    for (const Chart& chart : charts)
        rendered += chart.view->isVisible() && !chart.lines.empty() && chart.lines.front()->count() > 0;
    return rendered;
}

int PlainCharts::points() const
{
    int points = 0;
    for (const Chart& chart : charts) {
        for (const QLineSeries* line : chart.lines)
            points += int(line->count());
    }
    return points;
}

QWidget& PlainCharts::window()
{
    return *top;
}

// Keeps the order of `views`. Hidden views and views without a visible series are left out, while
// a name the window lacks ends the process in widget().
std::vector<PlainCharts::Place> PlainCharts::places_of(MainWindow& window, const std::vector<const char*>& views)
{
    std::vector<Place> places;
    for (const char* name : views) {
        const QChartViewWithScrollBar* view = widget<QChartViewWithScrollBar>(window, name);
        if (!view->isVisible())
            continue;
        // The position is taken relative to the window, not to the view's direct parent, because
        // the plain program puts its views straight into its top window.
        Place place{QLatin1String(name), QRect(view->mapTo(&window, QPoint(0, 0)), view->size()), {},
                    view->y_axis_type == axis_log};
        for (const QAbstractSeries* series : view->chart()->series()) {
            if (series->isVisible())
                place.series << series->name();
        }
        if (!place.series.isEmpty())
            places.push_back(place);
    }
    return places;
}

std::vector<PlainCharts::Place> PlainCharts::column_of(QSize size,
                                                       const std::vector<std::pair<const char*, int>>& charts,
                                                       bool log_y)
{
    std::vector<Place> places;
    // `charts` must not be empty, as its size is the divisor. The division drops the remainder:
    // 500 pixels for three charts give 166 each, at 0, 166 and 332, with two left at the bottom.
    const int height = size.height() / int(charts.size());
    for (const auto& [name, series] : charts) {
        Place place{QLatin1String(name), QRect(0, int(places.size()) * height, size.width(), height), {}, log_y};
        // Names follow the character codes from X, so three series are X, Y and Z, and a fourth
        // would be "[".
        for (int i = 0; i < series; ++i)
            place.series << QString(QChar(u'X' + i));
        places.push_back(place);
    }
    return places;
}

// `low` and `high` are only widened, so the caller sets their start values and can pass the same
// pair for several series to get their common range. With n of 0 the series is emptied and the
// range stays.
void PlainCharts::hand_over(QLineSeries* series, const double* x, const double* y, qsizetype n, double scale,
                            double& low, double& high, bool positive)
{
    QList<QPointF> points;
    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double value = y[i] * scale;
        points.append(QPointF(x[i], value));
        // The point is already in the list; only the range skips it. With y of -1 and 3 and a
        // scale of 2, both points are handed over but only 6 widens the range. The negated test
        // also skips NaN.
        if (positive && !(value > 0))
            continue;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    series->replace(points);
}

// The constructor sets exactly one of the two y axes. For the logarithmic one `low` must be above
// zero, which is what `positive` in hand_over() is for.
void PlainCharts::set_ranges(const Chart& chart, double x0, double x1, double low, double high)
{
    chart.x->setRange(x0, x1);
    if (chart.log_y)
        chart.log_y->setRange(low, high);
    else
        chart.y->setRange(low, high);
}

const char* PlainCharts::name(bool opengl)
{
    return opengl ? "plain Qt Charts program, OpenGL series" : "plain Qt Charts program, series by the painter";
}

void PlainCharts::print_both(const std::string& what, const std::string& painter, bool gl, const std::string& opengl)
{
    std::printf("%s: the plain Qt Charts program by the painter %s; with OpenGL series %s\n", what.c_str(),
                painter.c_str(), gl ? opengl.c_str() : "not measured (no OpenGL context can be made here)");
    std::fflush(stdout);
}

std::string PlainCharts::at_its_fastest(bool gl, bool opengl_faster)
{
    return std::string("the plain Qt Charts program at its fastest here (") +
           (opengl_faster ? "OpenGL series" : gl ? "the painter" : "the painter: no OpenGL context here") + ")";
}

std::vector<double> PlainCharts::run(const QStringList& arguments, bool opengl, const std::vector<Place>& places)
{
    QStringList all = arguments;
    // The way and the places come last, so the child must call options() with `first` just past
    // `arguments`.
    all << QLatin1String(opengl ? opengl_mode : painter_mode);
    for (const Place& place : places)
        all << encode(place);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), all);
    // Waits without a limit, since the default would give up on a run longer than 30 seconds.
    child.waitForFinished(-1);
    std::vector<double> figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith(figures_tag)) {
            if (!line.isEmpty())
                std::printf("%s\n", line.constData());
            continue;
        }
        // The space after the tag yields an empty field, which is skipped: "plain figures: 12.500
        // 8.250" gives 12.5 and 8.25.
        for (const QByteArray& field : line.mid(int(std::strlen(figures_tag))).split(' ')) {
            if (!field.isEmpty())
                figures.push_back(field.toDouble());
        }
    }
    // Figures from a child that crashed or returned an error are dropped, so callers need to test
    // only for an empty result.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        figures.clear();
    std::fflush(stdout);
    return figures;
}

// Works on its own copy, which it cuts and sorts; `rounds` must not be empty. For 90, 12, 10, 14,
// 11 the 90 goes, and index 2 of 10, 11, 12, 14 gives 12: the upper middle value for an even
// count.
double PlainCharts::warm_ms(std::vector<double> rounds)
{
    if (rounds.size() > 1)
        rounds.erase(rounds.begin());
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

bool PlainCharts::compare_rounds(const std::string& what, const std::vector<double>& ours, const QStringList& arguments,
                                 const std::vector<Place>& places, bool gl, double target)
{
    const std::vector<double> painter = run(arguments, false, places);
    const std::vector<double> opengl = gl ? run(arguments, true, places) : std::vector<double>();
    // An empty OpenGL result counts as a failure only where that way was run.
    if (painter.empty() || (gl && opengl.empty())) {
        std::fprintf(stderr, "%s: the plain Qt Charts program failed\n", what.c_str());
        return false;
    }
    const auto figures = [](const std::vector<double>& times) {
        char text[64];
        std::snprintf(text, sizeof text, "cold %.0f ms, warm %.0f ms", times.front(), warm_ms(times));
        return std::string(text);
    };
    print_both(what, figures(painter), gl, gl ? figures(opengl) : std::string());
    // Warm time alone picks the way, and the cold ratio then uses that same way: with the painter
    // at 80 cold and 12 warm and OpenGL at 200 and 9, `ours` is set against 200 and 9.
    const bool opengl_faster = gl && warm_ms(opengl) < warm_ms(painter);
    const std::vector<double>& plain = opengl_faster ? opengl : painter;
    const double cold = ours.front() / plain.front();
    const double warm = warm_ms(ours) / warm_ms(plain);
    const auto over = [target](double ratio) { return target > 0 && ratio > target ? " (over)" : ""; };
    std::printf("%s against %s: cold %.0f / %.0f ms = %.2fx%s, warm %.0f / %.0f ms = %.2fx%s", what.c_str(),
                at_its_fastest(gl, opengl_faster).c_str(), ours.front(), plain.front(), cold, over(cold),
                warm_ms(ours), warm_ms(plain), warm, over(warm));
    return true;
}

std::optional<PlainCharts::Options> PlainCharts::options(int argc, char** argv, int first)
{
    const char* const program = argc > 0 ? argv[0] : "bench";
    Options options;
    const bool gl = cube::platform_supports_gl_widgets();
    const std::string mode = argc > first ? argv[first] : (gl ? opengl_mode : painter_mode);
    if (mode != painter_mode && mode != opengl_mode) {
        std::fprintf(stderr, "%s: the way to draw is %s or %s, not %s\n", program, painter_mode, opengl_mode,
                     mode.c_str());
        return std::nullopt;
    }
    options.opengl = mode == opengl_mode;
    // Reached only when OpenGL was asked for by name, as the default above already follows `gl`.
    if (options.opengl && !gl) {
        std::fprintf(stderr, "%s: no OpenGL context can be made here\n", program);
        return std::nullopt;
    }
    // One malformed place rejects the whole command line; no places at all is accepted and leaves
    // the list empty.
    for (int i = first + 1; i < argc; ++i) {
        const std::optional<Place> place = decode(QString::fromLocal8Bit(argv[i]));
        if (!place) {
            std::fprintf(stderr, "%s: not a chart's place: %s\n", program, argv[i]);
            return std::nullopt;
        }
        options.places.push_back(*place);
    }
    return options;
}

void PlainCharts::report(const std::vector<double>& figures)
{
    // run() looks for the tag at the start of a line, so whatever the process printed before must
    // have ended its line. An empty list prints the tag alone, which run() returns as empty, the
    // same as a failure.
    std::printf("%s", figures_tag);
    for (double figure : figures)
        std::printf(" %.3f", figure);
    std::printf("\n");
    std::fflush(stdout);
}
