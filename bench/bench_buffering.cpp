// Buffered views of the main window, timed from the stop click until the charts are drawn on
// screen, with the peak memory of the process:
//   fullview      1,000,000 samples x 7 channels (an IMU: acceleration, angular rate and
//                 temperature) drawn into the full-view charts;
//   analysis6     2^18 samples x 6 channels of the same IMU through the spectrum workers;
//   analysis9     2^18 samples x 9 channels of a test sensor that has every channel.
// Each scenario runs in a process of its own (the peak memory is that process's), in a window
// left as a live session leaves it (the real-time view has drawn). Each round is: start, the
// buffers filled as the tick fills them, the stop click, the draw, then one synchronous paint
// of the window with its OpenGL series. The analysis waits for the workers the way the tick
// polls them, every 20 ms.
//
// The baseline of each scenario (<scenario>-bare) is a plain Qt Charts program, started by the
// scenario's process once its own rounds are done: a window of the main window's size with one
// QChartView where the main window has each chart it drew (its place, its series' names, the
// legend on the right, two value axes), and one QLineSeries per channel. Per round only Qt
// Charts' own calls are timed, from the same points in plain lists: each series' point list
// built, one replace() per series, the axes set to the points' ranges, and the same paint. The
// spectra are computed by the same workers before its clock starts. The plain program runs
// twice, each time in a process of its own: its series drawn by the painter, and as OpenGL
// series (QAbstractSeries::setUseOpenGL) where an OpenGL context can be made (under Xvfb, on
// Mesa's llvmpipe). The scenario prints both and compares its own rounds with the faster of the
// two, cold (the first round of the process) and warm (the median of the others); the line says
// which way that was.
//
// Needs a display with OpenGL: run it under Xvfb,
//   xvfb-run -a -s "-screen 0 2560x1440x24" env QT_QPA_PLATFORM=xcb bench_buffering [rounds]
// (default 3 rounds), or one scenario: bench_buffering <scenario> [rounds]. The plain program
// alone: bench_buffering <scenario>-bare [rounds [painter|opengl]], its charts then one above
// the other in a window of the main window's size.

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLegend>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QValueAxis>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchScenarios.h"
#include "BenchWindow.h"
#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QFFT.h"
#include "QSensors.h"
#include "QTXB.h"
#include "cube.h"

namespace {

// The rounds' times as the baseline's process prints them for its parent.
const char* const bare_times_tag = "bare rounds ms:";
const char* const painter_mode = "painter";
const char* const opengl_mode = "opengl";
const QSize window_size(1920, 1200);

double resident_mib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Paints the window once, synchronously, OpenGL series included, then runs what that left
// pending.
void paint_now(QWidget& window)
{
    window.repaint();
    QCoreApplication::processEvents();
}

// The number of charts of the list that hold points and are shown.
int charts_on_screen(MainWindow& window, std::initializer_list<const char*> views)
{
    int rendered = 0;
    for (const char* name : views) {
        const QChartViewWithScrollBar* view = widget<QChartViewWithScrollBar>(window, name);
        rendered += !view->all_series_empty() && view->isVisible();
    }
    return rendered;
}

int points_of(MainWindow& window, std::initializer_list<const char*> views)
{
    int points = 0;
    for (const char* name : views) {
        const QChartViewWithScrollBar* view = widget<QChartViewWithScrollBar>(window, name);
        for (int i = 0; i < view->series_count; ++i)
            points += int(view->point_count(uint8_t(i)));
    }
    return points;
}

struct Round
{
    double wall_ms;
    double draw_ms;  // of it, the stop click with the draw (full view) or the wait for the workers
    double cpu_ms;
    double before_mib;
    int points;
    int rendered;
};

// One round from the stop click on: `stop` clicks and waits for what the click starts (or hands
// the points over), `paint` paints the charts and tells how many are on screen, `points` counts
// the points they hold.
Round timed_round(const std::function<void()>& stop, const std::function<int()>& paint,
                  const std::function<int()>& points)
{
    Round round{};
    round.before_mib = resident_mib();
    const double cpu0 = cpu_seconds();
    QElapsedTimer timer;
    timer.start();
    stop();
    round.draw_ms = double(timer.nsecsElapsed()) * 1e-6;
    round.rendered = paint();
    round.wall_ms = double(timer.nsecsElapsed()) * 1e-6;
    round.cpu_ms = (cpu_seconds() - cpu0) * 1e3;
    round.points = points();
    return round;
}

Round timed_round(MainWindow& window, const std::function<void()>& stop, std::initializer_list<const char*> views)
{
    return timed_round(
        stop,
        [&] {
            paint_now(window);
            return charts_on_screen(window, views);
        },
        [&] { return points_of(window, views); });
}

void print(const char* scenario, const std::vector<Round>& rounds)
{
    for (size_t r = 0; r < rounds.size(); ++r) {
        const Round& round = rounds[r];
        std::printf("%s round %zu: %.0f ms to drawn (%.0f ms before painting), CPU %.0f ms, %d points, %d charts on screen, "
                    "resident before the stop %.0f MiB\n",
                    scenario, r + 1, round.wall_ms, round.draw_ms, round.cpu_ms, round.points, round.rendered,
                    round.before_mib);
    }
    std::vector<double> wall;
    for (const Round& round : rounds)
        wall.push_back(round.wall_ms);
    std::sort(wall.begin(), wall.end());
    std::printf("%s: best %.0f ms, median %.0f ms to drawn; peak resident %.0f MiB\n", scenario, wall.front(),
                wall[wall.size() / 2], peak_mib());
    std::fflush(stdout);
}

std::vector<double> walls(const std::vector<Round>& rounds)
{
    std::vector<double> wall;
    for (const Round& round : rounds)
        wall.push_back(round.wall_ms);
    return wall;
}

// The median of the rounds after the first; the first when there is no other.
double warm_ms(std::vector<double> wall)
{
    if (wall.size() > 1)
        wall.erase(wall.begin());
    std::sort(wall.begin(), wall.end());
    return wall[wall.size() / 2];
}

// --- The plain Qt Charts program ---------------------------------------------------------------

// Where the plain program puts one chart: the main window's chart of that name, its place in the
// window and the names of the series it shows. Handed to the plain program's process as one
// argument, "name:x,y,width,height:series|series|...".
struct Place
{
    QString name;
    QRect rect;
    QStringList series;
};

QString encode(const Place& place)
{
    return QStringLiteral("%1:%2,%3,%4,%5:%6")
        .arg(place.name)
        .arg(place.rect.x())
        .arg(place.rect.y())
        .arg(place.rect.width())
        .arg(place.rect.height())
        .arg(place.series.join(QLatin1Char('|')));
}

std::optional<Place> decode(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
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
    return Place{parts[0], QRect(values[0], values[1], values[2], values[3]), parts[2].split(QLatin1Char('|'))};
}

// The places of the charts of the list that the window shows, with the series they show.
std::vector<Place> places_of(MainWindow& window, std::initializer_list<const char*> views)
{
    std::vector<Place> places;
    for (const char* name : views) {
        const QChartViewWithScrollBar* view = widget<QChartViewWithScrollBar>(window, name);
        if (!view->isVisible())
            continue;
        Place place{QLatin1String(name), QRect(view->mapTo(&window, QPoint(0, 0)), view->size()), {}};
        for (const QAbstractSeries* series : view->chart()->series()) {
            if (series->isVisible())
                place.series << series->name();
        }
        if (!place.series.isEmpty())
            places.push_back(place);
    }
    return places;
}

// The charts one above the other in a window of the main window's size: where the plain program
// is run alone.
std::vector<Place> column_of(const std::vector<std::pair<const char*, int>>& charts)
{
    std::vector<Place> places;
    const int height = window_size.height() / int(charts.size());
    for (const auto& [name, series] : charts) {
        Place place{QLatin1String(name), QRect(0, int(places.size()) * height, window_size.width(), height), {}};
        for (int i = 0; i < series; ++i)
            place.series << QString(QChar(u'X' + i));
        places.push_back(place);
    }
    return places;
}

// The bare hand-over of one series: its point list built from (x[i], y[i]) in one pass, handed
// over in one replace(); the y range of the points widened into `low`, `high`.
void hand_over(QLineSeries* series, const double* x, const double* y, qsizetype n, double& low, double& high)
{
    QList<QPointF> points;
    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        points.append(QPointF(x[i], y[i]));
        low = std::min(low, y[i]);
        high = std::max(high, y[i]);
    }
    series->replace(points);
}

// A window as a program made with Qt Charts alone sets it up: one chart view for each place,
// the legend on the right, a value axis below and one on the left, a line series for each
// series name, drawn by the painter or as OpenGL series.
class PlainCharts
{
public:
    struct Chart
    {
        QString name;
        QChartView* view = nullptr;
        QValueAxis* x = nullptr;
        QValueAxis* y = nullptr;
        std::vector<QLineSeries*> lines;
    };

    PlainCharts(const std::vector<Place>& places, bool opengl)
    {
        top.resize(window_size);
        for (const Place& place : places) {
            Chart chart;
            chart.name = place.name;
            chart.view = new QChartView(&top);
            chart.view->setGeometry(place.rect);
            QChart* c = chart.view->chart();
            c->legend()->setAlignment(Qt::AlignRight);
            // The chart owns what is added to it.
            chart.x = new QValueAxis;
            chart.y = new QValueAxis;
            chart.x->setTickCount(5);
            chart.y->setTickCount(5);
            c->addAxis(chart.x, Qt::AlignBottom);
            c->addAxis(chart.y, Qt::AlignLeft);
            for (const QString& name : place.series) {
                auto* line = new QLineSeries;
                line->setName(name);
                line->setUseOpenGL(opengl);
                c->addSeries(line);
                line->attachAxis(chart.x);
                line->attachAxis(chart.y);
                chart.lines.push_back(line);
            }
            charts.push_back(chart);
        }
        top.show();
        settle(500);
    }

    const Chart* find(const char* name) const
    {
        for (const Chart& chart : charts) {
            if (chart.name == QLatin1String(name))
                return &chart;
        }
        return nullptr;
    }

    // What a new round starts from, untimed.
    void clear()
    {
        for (const Chart& chart : charts) {
            for (QLineSeries* line : chart.lines)
                line->clear();
        }
    }

    int paint()
    {
        paint_now(top);
        int rendered = 0;
        for (const Chart& chart : charts)
            rendered += chart.view->isVisible() && !chart.lines.empty() && chart.lines.front()->count() > 0;
        return rendered;
    }

    int points() const
    {
        int points = 0;
        for (const Chart& chart : charts) {
            for (const QLineSeries* line : chart.lines)
                points += int(line->count());
        }
        return points;
    }

    std::vector<Chart> charts;

private:
    QWidget top;
};

void set_ranges(const PlainCharts::Chart& chart, double x0, double x1, double low, double high)
{
    chart.x->setRange(x0, x1);
    chart.y->setRange(low, high);
}

const char* plain_program(bool opengl)
{
    return opengl ? "plain Qt Charts program, OpenGL series" : "plain Qt Charts program, series by the painter";
}

// Runs the plain program in a process of its own, forwarding what it prints; its rounds' times,
// empty when it failed.
std::vector<double> run_plain(const std::string& scenario, int rounds, const char* mode,
                              const std::vector<Place>& places)
{
    QStringList arguments = {QString::fromStdString(scenario + "-bare"), QString::number(rounds),
                             QLatin1String(mode)};
    for (const Place& place : places)
        arguments << encode(place);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    std::vector<double> times;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith(bare_times_tag)) {
            if (!line.isEmpty())
                std::printf("%s\n", line.constData());
            continue;
        }
        for (const QByteArray& field : line.mid(int(std::strlen(bare_times_tag))).split(' ')) {
            if (!field.isEmpty())
                times.push_back(field.toDouble());
        }
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        times.clear();
    std::fflush(stdout);
    return times;
}

// The plain program's process: its rounds, then their times for the parent.
int report_plain(const std::string& scenario, const std::vector<Round>& rounds)
{
    print(scenario.c_str(), rounds);
    std::printf("%s", bare_times_tag);
    for (double ms : walls(rounds))
        std::printf(" %.3f", ms);
    std::printf("\n");
    return 0;
}

// The plain program of the scenario `key` by the painter and, where an OpenGL context can be
// made, with OpenGL series, over the charts the window drew; then ours against the faster of the
// two, cold and warm. A ratio above `target` is marked.
int compare(const std::string& key, const std::string& scenario, const std::vector<Round>& ours, int rounds,
            const std::vector<Place>& places, double target, double warm_target_ms)
{
    const std::vector<double> painter = run_plain(key, rounds, painter_mode, places);
    const bool gl = cube::platform_supports_gl_widgets();
    const std::vector<double> opengl = gl ? run_plain(key, rounds, opengl_mode, places) : std::vector<double>();
    if (painter.empty() || (gl && opengl.empty())) {
        std::fprintf(stderr, "%s: the plain Qt Charts program failed\n", scenario.c_str());
        return 1;
    }
    const auto figures = [](const std::vector<double>& times) {
        char text[64];
        std::snprintf(text, sizeof text, "cold %.0f ms, warm %.0f ms", times.front(), warm_ms(times));
        return std::string(text);
    };
    std::printf("%s: the plain Qt Charts program by the painter %s; with OpenGL series %s\n", scenario.c_str(),
                figures(painter).c_str(),
                gl ? figures(opengl).c_str() : "not measured (no OpenGL context can be made here)");
    const bool opengl_faster = gl && warm_ms(opengl) < warm_ms(painter);
    const std::vector<double>& bare = opengl_faster ? opengl : painter;
    const std::vector<double> wall = walls(ours);
    const double cold = wall.front() / bare.front();
    const double warm = warm_ms(wall) / warm_ms(bare);
    std::printf("%s against the plain Qt Charts program at its fastest here (%s): cold %.0f / %.0f ms = %.2fx%s, "
                "warm %.0f / %.0f ms = %.2fx%s (target: at most %.1fx",
                scenario.c_str(),
                opengl_faster ? "OpenGL series" : gl ? "the painter" : "the painter: no OpenGL context here",
                wall.front(), bare.front(), cold, cold > target ? " (over)" : "", warm_ms(wall), warm_ms(bare), warm,
                warm > target ? " (over)" : "", target);
    if (warm_target_ms > 0)
        std::printf(", and at most %.0f ms warm%s", warm_target_ms, warm_ms(wall) > warm_target_ms ? " (over)" : "");
    std::printf(")\n");
    return 0;
}

// --- The scenarios ------------------------------------------------------------------------------

// The window as a live session leaves it: shown, with the real-time view drawing (which makes
// the window compose OpenGL charts), then the tab under test.
void show_tab(MainWindow& window, int tab, const char* panel)
{
    window.resize(window_size);
    window.show();
    QChartViewWithScrollBar* live = widget<QChartViewWithScrollBar>(window, "chartView_rt_accel");
    QList<QPointF> points;
    for (int i = 0; i < 1000; ++i)
        points.append(QPointF(i / 1000.0, std::sin(i / 100.0)));
    live->set_points(0, points);
    live->show_series(0);
    settle(500);
    widget<QTabWidget>(window, "tabWidget_charts")->setCurrentIndex(tab);
    widget<QWidget>(window, panel)->show();
    settle(500);
}

constexpr qsizetype full_view_samples = 1000000;

// The full view's samples as the tick buffers them: the time, then per sample acceleration and
// rate of each axis in turn and the temperature, into lists 0 to 6 (acceleration x, y, z, rate
// x, y, z, temperature).
void fill_full_view(std::mt19937_64& random, QList<double>& times, QList<double>* const (&lists)[7])
{
    std::normal_distribution<double> noise(0.0, 0.01);
    for (qsizetype i = 0; i < full_view_samples; ++i) {
        const double t = double(i + 1) / 1000.0;
        times.append(t);
        for (int a = 0; a < 3; ++a) {
            lists[a]->append(std::sin(t * (a + 1)) + noise(random));
            lists[3 + a]->append(10 * std::cos(t * (a + 1)) + noise(random));
        }
        lists[6]->append(25 + noise(random));
    }
}

const char* const full_view_name = "full view, 1,000,000 samples x 7 channels";

int full_view(int rounds)
{
    constexpr qsizetype n = full_view_samples;
    MainWindow window;
    window.txb->select_sensor(QStringLiteral("TVI73x"), QStringLiteral("TVI736_1Q"));
    window.txb->sensor_state = Sensor_Detect_Status::Detected;
    window.txb->sensor->sample_rate = 1000;
    widget<QCheckBox>(window, "checkBox_temp")->setChecked(true);
    show_tab(window, charts_tab_full_view, "groupBox_fv_panel");
    QPushButton* button = widget<QPushButton>(window, "pushButton_fv_sb");
    const auto views = {"chartView_fv_accel", "chartView_fv_gyro", "chartView_fv_temp"};

    std::mt19937_64 random(1);
    std::vector<Round> results;
    for (int r = 0; r < rounds; ++r) {
        button->click();
        QList<double>* const lists[7] = {&window.fv_accel[0], &window.fv_accel[1], &window.fv_accel[2],
                                         &window.fv_gyro[0],  &window.fv_gyro[1],  &window.fv_gyro[2],
                                         &window.fv_temperature};
        fill_full_view(random, window.fv_time, lists);
        const Round round = timed_round(window, [&] { button->click(); }, views);
        if (window.fv_state != BufferingState::Idle || round.points != 7 * n) {
            std::fprintf(stderr, "full view not drawn whole: %d points\n", round.points);
            return 1;
        }
        results.push_back(round);
    }
    print(full_view_name, results);
    // Drawn from what the plot's columns show of the points: before that, 9-20 s warm here.
    return compare("fullview", full_view_name, results, rounds, places_of(window, views), 1.3, 1000);
}

// The plain program's full view: the same points, from its own lists, into its three charts.
int plain_full_view(int rounds, bool opengl, std::vector<Place> places)
{
    if (places.empty())
        places = column_of({{"chartView_fv_accel", 3}, {"chartView_fv_gyro", 3}, {"chartView_fv_temp", 1}});
    PlainCharts plain(places, opengl);
    // The chart, its first list and its count of lists.
    const struct
    {
        const PlainCharts::Chart* chart;
        int first;
        int count;
    } charts[] = {{plain.find("chartView_fv_accel"), 0, 3},
                  {plain.find("chartView_fv_gyro"), 3, 3},
                  {plain.find("chartView_fv_temp"), 6, 1}};
    for (const auto& chart : charts) {
        if (!chart.chart || int(chart.chart->lines.size()) != chart.count) {
            std::fprintf(stderr, "the plain program has not the full view's three charts\n");
            return 2;
        }
    }
    const std::string scenario = std::string(plain_program(opengl)) + ", " + full_view_name;
    constexpr qsizetype n = full_view_samples;
    std::mt19937_64 random(1);
    std::vector<Round> results;
    QList<double> time;
    QList<double> channels[7];
    for (int r = 0; r < rounds; ++r) {
        // What the start empties, untimed in both.
        plain.clear();
        time.clear();
        for (QList<double>& list : channels)
            list.clear();
        QList<double>* const lists[7] = {&channels[0], &channels[1], &channels[2], &channels[3],
                                         &channels[4], &channels[5], &channels[6]};
        fill_full_view(random, time, lists);
        const auto stop = [&] {
            for (const auto& chart : charts) {
                double low = std::numeric_limits<double>::infinity();
                double high = -low;
                for (int c = 0; c < chart.count; ++c)
                    hand_over(chart.chart->lines[std::size_t(c)], time.constData(),
                              channels[chart.first + c].constData(), n, low, high);
                set_ranges(*chart.chart, time.first(), time.last(), low, high);
            }
        };
        const Round round = timed_round(stop, [&] { return plain.paint(); }, [&] { return plain.points(); });
        if (round.points != 7 * n) {
            std::fprintf(stderr, "the plain full view not drawn whole: %d points\n", round.points);
            return 1;
        }
        results.push_back(round);
    }
    return report_plain(scenario, results);
}

// The analysed channels: the chart, the frequency of its sine and its first worker.
struct Analysed
{
    const char* chart;
    double hertz;
    int first_worker;
};

const Analysed analysed[] = {
    {"chartView_da_accel", 50, 3},
    {"chartView_da_angular_accel", 120, 0},
    {"chartView_da_gyro", 7, 6},
};

constexpr qsizetype analysis_samples = 1 << 18;

std::string analysis_name(bool every_channel)
{
    return every_channel ? "data analysis, 2^18 samples x 9 channels" : "data analysis, 2^18 samples x 6 channels";
}

// The samples of one round as the tick buffers them: per sample, each present axis of the
// acceleration, the angular acceleration and the rate in turn; `lists[k][a]` is axis a of
// channel k of `analysed`, `axes[k]` the present axes' bits.
void fill_analysis(std::mt19937_64& random, QList<double>& times, QList<double>* const (&lists)[3],
                   const unsigned (&axes)[3])
{
    std::normal_distribution<double> noise(0.0, 0.01);
    for (qsizetype i = 0; i < analysis_samples; ++i) {
        const double t = double(i + 1) / 1000.0;
        times.append(t);
        for (int a = 0; a < 3; ++a) {
            for (int k = 0; k < 3; ++k) {
                if (axes[k] & (1u << a))
                    lists[k][a].append(std::sin(2 * M_PI * analysed[k].hertz * t) + noise(random));
            }
        }
    }
}

int analysis(int rounds, bool every_channel)
{
    constexpr qsizetype n = analysis_samples;
    const std::string scenario = analysis_name(every_channel);
    MainWindow window;
    window.txb->select_sensor(QStringLiteral("TVI73x"), QStringLiteral("TVI736_1Q"));
    if (every_channel) {
        auto* sensor = new QSensors;
        sensor->accel_axes = sensor->angular_accel_axes = sensor->gyro_axes = 7;
        sensor->accel_axis_count = sensor->angular_accel_axis_count = sensor->gyro_axis_count = 3;
        delete window.txb->sensor;
        window.txb->sensor = sensor;
    }
    window.txb->sensor_state = Sensor_Detect_Status::Detected;
    window.txb->sensor->sample_rate = 1000;
    show_tab(window, charts_tab_data_analysis, "groupBox_da");
    QPushButton* button = widget<QPushButton>(window, "pushButton_da_sb");
    const QSensors& sensor = *window.txb->sensor;
    const unsigned axes[3] = {sensor.accel_axes, sensor.angular_accel_axes, sensor.gyro_axes};
    const auto views = {"chartView_da_accel", "chartView_da_angular_accel", "chartView_da_gyro"};

    std::mt19937_64 random(1);
    std::vector<Round> results;
    for (int r = 0; r < rounds; ++r) {
        button->click();
        QList<double>* const lists[3] = {window.da_accel, window.da_angular_accel, window.da_gyro};
        fill_analysis(random, window.da_time, lists, axes);
        const auto stop = [&] {
            button->click();
            // The tick's poll.
            while (window.da_state == BufferingState::Waiting) {
                QThread::msleep(20);
                QCoreApplication::processEvents();
                window.update_data_analysis();
            }
        };
        const Round round = timed_round(window, stop, views);
        const int channels = every_channel ? 9 : 6;
        if (window.da_state != BufferingState::Idle || round.points != channels * (n / 2 - 1)) {
            std::fprintf(stderr, "spectra not drawn whole: %d points\n", round.points);
            return 1;
        }
        results.push_back(round);
    }
    print(scenario.c_str(), results);
    // Every channel: 2.5-4.4 s warm here before the series showed only what the columns can.
    return compare(every_channel ? "analysis9" : "analysis6", scenario, results, rounds, places_of(window, views), 1.3,
                   every_channel ? 500 : 0);
}

// The plain program's data analysis: the same samples' spectra, computed by the same workers
// before the clock starts, into its charts (one per analysed channel the window drew, its first
// axes).
int plain_analysis(int rounds, bool every_channel, bool opengl, std::vector<Place> places)
{
    if (places.empty()) {
        if (every_channel)
            places = column_of({{"chartView_da_accel", 3}, {"chartView_da_angular_accel", 3}, {"chartView_da_gyro", 3}});
        else
            places = column_of({{"chartView_da_accel", 3}, {"chartView_da_gyro", 3}});
    }
    PlainCharts plain(places, opengl);
    const PlainCharts::Chart* charts[3];
    unsigned axes[3];
    int channels = 0;
    for (int k = 0; k < 3; ++k) {
        charts[k] = plain.find(analysed[k].chart);
        const int count = charts[k] ? int(charts[k]->lines.size()) : 0;
        if (count > 3) {
            std::fprintf(stderr, "the plain program's %s has more than three series\n", analysed[k].chart);
            return 2;
        }
        axes[k] = (1u << count) - 1;
        channels += count;
    }
    const std::string scenario = std::string(plain_program(opengl)) + ", " + analysis_name(every_channel);
    constexpr qsizetype n = analysis_samples;
    std::vector<std::unique_ptr<QFFT>> workers;
    for (int i = 0; i < 9; ++i)
        workers.push_back(std::make_unique<QFFT>());
    std::mt19937_64 random(1);
    std::vector<Round> results;
    for (int r = 0; r < rounds; ++r) {
        plain.clear();
        QList<double> time;
        QList<double> inputs[3][3];
        QList<double>* const lists[3] = {inputs[0], inputs[1], inputs[2]};
        fill_analysis(random, time, lists, axes);
        // The same spectra as the window's (amplitude, the sample rate of 1000 Hz), untimed.
        for (int k = 0; k < 3; ++k) {
            for (int a = 0; a < 3; ++a) {
                if (axes[k] & (1u << a))
                    workers[std::size_t(analysed[k].first_worker + a)]->compute(inputs[k][a], 1000, int(n), 0);
            }
        }
        for (int k = 0; k < 3; ++k) {
            for (int a = 0; a < 3; ++a) {
                if (axes[k] & (1u << a)) {
                    while (!workers[std::size_t(analysed[k].first_worker + a)]->done.load(std::memory_order_acquire))
                        QThread::msleep(1);
                }
            }
        }
        const auto stop = [&] {
            for (int k = 0; k < 3; ++k) {
                if (!charts[k])
                    continue;
                double low = std::numeric_limits<double>::infinity();
                double high = -low;
                double x0 = 0;
                double x1 = 0;
                for (std::size_t a = 0; a < charts[k]->lines.size(); ++a) {
                    const QFFT& worker = *workers[std::size_t(analysed[k].first_worker) + a];
                    const qsizetype bins = worker.frequencies.size();
                    // Bin 0 is not drawn.
                    hand_over(charts[k]->lines[a], worker.frequencies.constData() + 1,
                              worker.magnitudes.constData() + 1, bins - 1, low, high);
                    x0 = worker.frequencies[1];
                    x1 = worker.frequencies.last();
                }
                set_ranges(*charts[k], x0, x1, low, high);
            }
        };
        const Round round = timed_round(stop, [&] { return plain.paint(); }, [&] { return plain.points(); });
        if (round.points != channels * (n / 2 - 1)) {
            std::fprintf(stderr, "the plain spectra not drawn whole: %d points\n", round.points);
            return 1;
        }
        results.push_back(round);
    }
    return report_plain(scenario, results);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    const std::string base = first.size() > 5 && first.compare(first.size() - 5, 5, "-bare") == 0
                                 ? first.substr(0, first.size() - 5)
                                 : first;
    const bool bare = base != first;
    const bool one = base == "fullview" || base == "analysis6" || base == "analysis9";
    const int rounds = std::max(1, std::atoi(one ? (argc > 2 ? argv[2] : "3") : (argc > 1 ? argv[1] : "3")));
    if (!one) {
        // Each scenario in its own process, so that each peak is its own.
        QCoreApplication app(argc, argv);
        return run_scenarios_in_children({"fullview", "analysis6", "analysis9"}, rounds);
    }
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        std::printf("note: platform %s; the figures are meant for xcb under Xvfb\n",
                    qPrintable(QGuiApplication::platformName()));
    if (bare) {
        const std::string mode = argc > 3 ? argv[3] : (cube::platform_supports_gl_widgets() ? opengl_mode : painter_mode);
        if (mode != painter_mode && mode != opengl_mode) {
            std::fprintf(stderr, "usage: bench_buffering %s [rounds [%s|%s]]\n", first.c_str(), painter_mode,
                         opengl_mode);
            return 2;
        }
        const bool opengl = mode == opengl_mode;
        if (opengl && !cube::platform_supports_gl_widgets()) {
            std::fprintf(stderr, "bench_buffering: no OpenGL context can be made here\n");
            return 1;
        }
        std::vector<Place> places;
        for (int i = 4; i < argc; ++i) {
            const std::optional<Place> place = decode(QString::fromLocal8Bit(argv[i]));
            if (!place) {
                std::fprintf(stderr, "bench_buffering: not a chart's place: %s\n", argv[i]);
                return 2;
            }
            places.push_back(*place);
        }
        if (base == "fullview")
            return plain_full_view(rounds, opengl, places);
        return plain_analysis(rounds, base == "analysis9", opengl, places);
    }
    std::printf("%u hardware threads; OpenGL: %s\n", QThread::idealThreadCount(),
                cube::platform_supports_gl_widgets() ? qPrintable(QStringLiteral("renderer \"%1\"").arg(cube::gl_renderer()))
                                                     : "no context can be made here");
    if (base == "fullview")
        return full_view(rounds);
    return analysis(rounds, base == "analysis9");
}
