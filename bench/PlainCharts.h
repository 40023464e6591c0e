#pragma once

// The baseline of the chart benchmarks: a program made with Qt Charts alone, at its fastest on
// the machine. Its window has one QChartView where the main window has each chart under test
// (its place, its series' names), the legend on the right, a value axis below and one on the
// left (logarithmic, with the main window's base, labels and minor ticks, where the main window's
// chart has a logarithmic y axis), and one QLineSeries per series, drawn by the painter or as
// OpenGL series (QAbstractSeries::setUseOpenGL) where an OpenGL context can be made (under Xvfb,
// on Mesa's llvmpipe). Each way runs in a process of its own: once series went through OpenGL on a
// software renderer, a process stays in another state. A benchmark starts its own program
// again for it (run), which hands its figures back (report); the benchmark then compares its
// own with the faster of the two ways and says which that was.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MainWindow;
class QChartView;
class QLineSeries;
class QLogValueAxis;
class QValueAxis;
class QWidget;

class PlainCharts
{
public:
    // Where the plain program puts one chart: the main window's chart of that name, its place in
    // the window, the names of the series it shows and whether its y axis is logarithmic.
    struct Place
    {
        QString name;
        QRect rect;
        QStringList series;
        bool log_y = false;
    };

    // Its y axis is `y` or, where the place's is logarithmic, `log_y`.
    struct Chart
    {
        QString name;
        QChartView* view = nullptr;
        QValueAxis* x = nullptr;
        QValueAxis* y = nullptr;
        QLogValueAxis* log_y = nullptr;
        std::vector<QLineSeries*> lines;
    };

    // Made and shown, settled; `size` is the window's.
    PlainCharts(QSize size, const std::vector<Place>& places, bool opengl);
    ~PlainCharts();
    PlainCharts(const PlainCharts&) = delete;
    PlainCharts& operator=(const PlainCharts&) = delete;

    const Chart* find(const char* name) const;
    // Every series emptied: what a new round starts from, untimed.
    void clear();
    // Paints the window once, synchronously, OpenGL series included; the number of charts shown
    // with points.
    int paint();
    int points() const;
    QWidget& window();

    std::vector<Chart> charts;

    // The places of the charts of the list that the window shows, with the series they show.
    static std::vector<Place> places_of(MainWindow& window, const std::vector<const char*>& views);
    // The charts (name, number of series) one above the other in a window of `size`: where the
    // plain program is run alone.
    static std::vector<Place> column_of(QSize size, const std::vector<std::pair<const char*, int>>& charts,
                                        bool log_y = false);

    // The plain hand-over of one series: its point list built from (x[i], y[i] * scale) in one
    // pass, handed over in one replace(); the y range of the points widened into `low`, `high`
    // (by the values above zero alone where `positive`, for a logarithmic axis).
    static void hand_over(QLineSeries* series, const double* x, const double* y, qsizetype n, double scale,
                          double& low, double& high, bool positive = false);
    static void set_ranges(const Chart& chart, double x0, double x1, double low, double high);

    // The two ways, as the plain program's process takes them on its command line.
    static const char* const painter_mode;
    static const char* const opengl_mode;
    // "plain Qt Charts program, series by the painter" or "..., OpenGL series".
    static const char* name(bool opengl);
    // "<what>: the plain Qt Charts program by the painter <painter>; with OpenGL series <opengl>",
    // the last "not measured" where no OpenGL context can be made (`gl` false).
    static void print_both(const std::string& what, const std::string& painter, bool gl, const std::string& opengl);
    // "the plain Qt Charts program at its fastest here (<way>)", the way the faster one drew:
    // OpenGL series, the painter, or the painter where no OpenGL context can be made.
    static std::string at_its_fastest(bool gl, bool opengl_faster);

    // Runs this program again in a process of its own with `arguments`, then the way and the
    // places; forwards what it prints and returns the figures it reported, empty when it failed.
    static std::vector<double> run(const QStringList& arguments, bool opengl, const std::vector<Place>& places);

    // The rounds' times of a benchmark and of the plain program, in ms: the first (cold) and the
    // median of the others (warm; the first where there is no other).
    static double warm_ms(std::vector<double> rounds);
    // Runs the plain program by the painter and, where `gl`, with OpenGL series, each as run()
    // does with `arguments` (its process reports its rounds' times); prints both ways, cold and
    // warm, and then "<what> against <at_its_fastest>: cold .. = ..x, warm .. = ..x" for `ours`
    // beside the faster way by warm time, a ratio over `target` marked (none where 0). The
    // caller ends the line (its targets). False, with nothing compared, when the plain program
    // failed.
    static bool compare_rounds(const std::string& what, const std::vector<double>& ours, const QStringList& arguments,
                               const std::vector<Place>& places, bool gl, double target);

    // The plain program's side: the way and the places from its command line, from argv[first]
    // on (the way, then the places; without a way, OpenGL where a context can be made). Prints
    // why and returns nothing when they are not such.
    struct Options
    {
        bool opengl = false;
        std::vector<Place> places;
    };
    static std::optional<Options> options(int argc, char** argv, int first);
    // Hands the figures to the benchmark that started the process.
    static void report(const std::vector<double>& figures);

private:
    std::unique_ptr<QWidget> top;
};
