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
// The baseline of each scenario (<scenario>-bare) is the plain Qt Charts program (PlainCharts),
// started by the scenario's process once its own rounds are done, with a chart view where the
// main window has each chart it drew (with its logarithmic y axis where the window has one) and
// one QLineSeries per channel. Per round the same work is timed from the same samples in plain
// lists: for the analysis the spectra computed by the same workers, waited for at once (the
// window polls them every 20 ms), then each series' point list built, one replace() per series,
// the axes set to the points' ranges, and the same paint. It runs by the painter and with OpenGL
// series where an OpenGL context can be made, each in a process of its own; the scenario prints
// both and compares its own rounds with the faster of the two, cold (the first round of the
// process) and warm (the median of the others); the line says which way that was.
//
// Needs a display with OpenGL: run it under Xvfb,
//   xvfb-run -a -s "-screen 0 2560x1440x24" env QT_QPA_PLATFORM=xcb bench_buffering [rounds]
// (default 3 rounds), or one scenario: bench_buffering <scenario> [rounds]. The plain program
// alone: bench_buffering <scenario>-bare [rounds [painter|opengl]], its charts then one above
// the other in a window of the main window's size.

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
#include "PlainCharts.h"
#include "QChartViewWithScrollBar.h"
#include "QFFT.h"
#include "QSensors.h"
#include "QTXB.h"
#include "cube.h"

namespace {

const QSize window_size(1920, 1200);

double resident_mib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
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

// --- The plain Qt Charts program ---------------------------------------------------------------

// The plain program's process: its rounds, then their times for the parent.
int report_plain(const std::string& scenario, const std::vector<Round>& rounds)
{
    print(scenario.c_str(), rounds);
    PlainCharts::report(walls(rounds));
    return 0;
}

// The plain program of the scenario `key` both ways over the charts the window drew, then ours
// against the faster, cold and warm. A ratio above `target` is marked.
int compare(const std::string& key, const std::string& scenario, const std::vector<Round>& ours, int rounds,
            const std::vector<PlainCharts::Place>& places, double target, double warm_target_ms)
{
    const std::vector<double> wall = walls(ours);
    if (!PlainCharts::compare_rounds(scenario, wall, {QString::fromStdString(key + "-bare"), QString::number(rounds)},
                                     places, cube::platform_supports_gl_widgets(), target))
        return 1;
    std::printf(" (target: at most %.1fx", target);
    if (warm_target_ms > 0)
        std::printf(", and at most %.0f ms warm%s", warm_target_ms,
                    PlainCharts::warm_ms(wall) > warm_target_ms ? " (over)" : "");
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
    return compare("fullview", full_view_name, results, rounds, PlainCharts::places_of(window, views), 1.3, 1000);
}

// The plain program's full view: the same points, from its own lists, into its three charts.
int plain_full_view(int rounds, bool opengl, std::vector<PlainCharts::Place> places)
{
    if (places.empty())
        places = PlainCharts::column_of(window_size, {{"chartView_fv_accel", 3}, {"chartView_fv_gyro", 3}, {"chartView_fv_temp", 1}});
    PlainCharts plain(window_size, places, opengl);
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
    const std::string scenario = std::string(PlainCharts::name(opengl)) + ", " + full_view_name;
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
                    PlainCharts::hand_over(chart.chart->lines[std::size_t(c)], time.constData(),
                                           channels[chart.first + c].constData(), n, 1, low, high);
                PlainCharts::set_ranges(*chart.chart, time.first(), time.last(), low, high);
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
    return compare(every_channel ? "analysis9" : "analysis6", scenario, results, rounds, PlainCharts::places_of(window, views), 1.3,
                   every_channel ? 500 : 0);
}

// The plain program's data analysis: the same samples' spectra, computed by the same workers
// within the clock, into its charts (one per analysed channel the window drew, its first axes;
// the y axes logarithmic as the window's are).
int plain_analysis(int rounds, bool every_channel, bool opengl, std::vector<PlainCharts::Place> places)
{
    if (places.empty()) {
        if (every_channel)
            places = PlainCharts::column_of(window_size, {{"chartView_da_accel", 3}, {"chartView_da_angular_accel", 3}, {"chartView_da_gyro", 3}},
                                            true);
        else
            places = PlainCharts::column_of(window_size, {{"chartView_da_accel", 3}, {"chartView_da_gyro", 3}}, true);
    }
    PlainCharts plain(window_size, places, opengl);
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
    const std::string scenario = std::string(PlainCharts::name(opengl)) + ", " + analysis_name(every_channel);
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
        const auto stop = [&] {
            // The same spectra as the window's (amplitude, the sample rate of 1000 Hz), each
            // worker waited for until its thread ends.
            for (int k = 0; k < 3; ++k) {
                for (int a = 0; a < 3; ++a) {
                    if (axes[k] & (1u << a))
                        workers[std::size_t(analysed[k].first_worker + a)]->compute(inputs[k][a], 1000, int(n), 0);
                }
            }
            for (int k = 0; k < 3; ++k) {
                for (int a = 0; a < 3; ++a) {
                    if (!(axes[k] & (1u << a)))
                        continue;
                    QFFT& worker = *workers[std::size_t(analysed[k].first_worker + a)];
                    while (!worker.done.load(std::memory_order_acquire))
                        worker.wait(QDeadlineTimer(1));
                }
            }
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
                    PlainCharts::hand_over(charts[k]->lines[a], worker.frequencies.constData() + 1,
                                           worker.magnitudes.constData() + 1, bins - 1, 1, low, high,
                                           charts[k]->log_y != nullptr);
                    x0 = worker.frequencies[1];
                    x1 = worker.frequencies.last();
                }
                PlainCharts::set_ranges(*charts[k], x0, x1, low, high);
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
        const std::optional<PlainCharts::Options> options = PlainCharts::options(argc, argv, 3);
        if (!options) {
            std::fprintf(stderr, "usage: bench_buffering %s [rounds [%s|%s]]\n", first.c_str(), PlainCharts::painter_mode,
                         PlainCharts::opengl_mode);
            return 2;
        }
        const bool opengl = options->opengl;
        const std::vector<PlainCharts::Place>& places = options->places;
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
