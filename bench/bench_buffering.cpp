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
// The baseline of each scenario (<scenario>-bare) is the bare hand-over, in a process of its own
// started by the scenario's: the same window and charts, their series put on the charts once
// beforehand, and per round only Qt Charts' own calls, timed from the same points in plain
// lists: each series' point list built, one replace() per series, the axes set to the points'
// ranges, and the same paint. The spectra are computed before its clock starts. The scenario
// prints both and the ratios, cold (the first round of the process) and warm (the median of
// the others).
//
// Needs a display with OpenGL: run it under Xvfb,
//   xvfb-run -a -s "-screen 0 2560x1440x24" env QT_QPA_PLATFORM=xcb bench_buffering [rounds]
// (default 3 rounds), or one scenario: bench_buffering <scenario> [rounds], its baseline alone:
// bench_buffering <scenario>-bare [rounds].

#include <QAbstractAxis>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>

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
#include <random>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchScenarios.h"
#include "BenchWindow.h"
#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "QTXB.h"

namespace {

// The rounds' times as the baseline's process prints them for its parent.
const char* const bare_times_tag = "bare rounds ms:";

double resident_mib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Paints the window once, synchronously, OpenGL series included, then runs what that left
// pending; the number of charts of the list that hold points and are shown.
int render(MainWindow& window, std::initializer_list<const char*> views)
{
    window.repaint();
    QCoreApplication::processEvents();
    int rendered = 0;
    for (const char* name : views) {
        const QChartViewWithScrollBar* view = widget<QChartViewWithScrollBar>(window, name);
        // The baseline hands the series its points, past the view's stores.
        const bool any = !view->all_series_empty() ||
                         std::any_of(view->series.cbegin(), view->series.cend(),
                                     [](const auto& line) { return line->count() > 0; });
        rendered += any && view->isVisible();
    }
    return rendered;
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

// One round from the stop click on: `stop` clicks and waits for what the click starts, then the
// window is painted with the charts of `views`, whose points the round counts.
Round timed_round(MainWindow& window, const std::function<void()>& stop, std::initializer_list<const char*> views)
{
    Round round{};
    round.before_mib = resident_mib();
    const double cpu0 = cpu_seconds();
    QElapsedTimer timer;
    timer.start();
    stop();
    round.draw_ms = double(timer.nsecsElapsed()) * 1e-6;
    round.rendered = render(window, views);
    round.wall_ms = double(timer.nsecsElapsed()) * 1e-6;
    round.cpu_ms = (cpu_seconds() - cpu0) * 1e3;
    for (const char* name : views) {
        const QChartViewWithScrollBar* view = widget<QChartViewWithScrollBar>(window, name);
        for (int i = 0; i < view->series_count; ++i)
            round.points += int(std::max<qsizetype>(view->point_count(uint8_t(i)), view->series[std::size_t(i)]->count()));
    }
    return round;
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

// Runs the scenario's baseline in a process of its own, forwarding what it prints; its rounds'
// times, empty when it failed.
std::vector<double> run_bare(const std::string& scenario, int rounds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromStdString(scenario + "-bare"), QString::number(rounds)});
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

// The baseline's process: its rounds, then their times for the parent.
int report_bare(const char* scenario, const std::vector<Round>& rounds)
{
    print(scenario, rounds);
    std::printf("%s", bare_times_tag);
    for (double ms : walls(rounds))
        std::printf(" %.3f", ms);
    std::printf("\n");
    return 0;
}

// Ours against the baseline, cold and warm; a ratio above `target` is marked.
int compare(const char* scenario, const std::vector<Round>& ours, const std::vector<double>& bare, double target,
            double warm_target_ms)
{
    if (bare.empty()) {
        std::fprintf(stderr, "%s: the baseline failed\n", scenario);
        return 1;
    }
    const std::vector<double> wall = walls(ours);
    const double cold = wall.front() / bare.front();
    const double warm = warm_ms(wall) / warm_ms(bare);
    std::printf("%s against the bare hand-over: cold %.0f / %.0f ms = %.2fx%s, warm %.0f / %.0f ms = %.2fx%s "
                "(target: at most %.1fx",
                scenario, wall.front(), bare.front(), cold, cold > target ? " (over)" : "", warm_ms(wall),
                warm_ms(bare), warm, warm > target ? " (over)" : "", target);
    if (warm_target_ms > 0)
        std::printf(", and at most %.0f ms warm%s", warm_target_ms, warm_ms(wall) > warm_target_ms ? " (over)" : "");
    std::printf(")\n");
    return 0;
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

// The window as a live session leaves it: shown, with the real-time view drawing (which makes
// the window compose OpenGL charts), then the tab under test.
void show_tab(MainWindow& window, int tab, const char* panel)
{
    window.resize(1920, 1200);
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

int full_view(int rounds, bool bare)
{
    constexpr qsizetype n = 1000000;
    const char* const scenario = bare ? "bare hand-over, full view, 1,000,000 samples x 7 channels"
                                      : "full view, 1,000,000 samples x 7 channels";
    const std::vector<double> bare_times = bare ? std::vector<double>() : run_bare("fullview", rounds);
    MainWindow window;
    window.txb->select_sensor(QStringLiteral("TVI73x"), QStringLiteral("TVI736_1Q"));
    window.txb->sensor_state = Sensor_Detect_Status::Detected;
    window.txb->sensor->sample_rate = 1000;
    widget<QCheckBox>(window, "checkBox_temp")->setChecked(true);
    show_tab(window, charts_tab_full_view, "groupBox_fv_panel");
    QPushButton* button = widget<QPushButton>(window, "pushButton_fv_sb");
    QChartViewWithScrollBar* accel = widget<QChartViewWithScrollBar>(window, "chartView_fv_accel");
    QChartViewWithScrollBar* gyro = widget<QChartViewWithScrollBar>(window, "chartView_fv_gyro");
    QChartViewWithScrollBar* temperature = widget<QChartViewWithScrollBar>(window, "chartView_fv_temp");
    if (bare) {
        put_on_chart(accel, {0, 1, 2});
        put_on_chart(gyro, {0, 1, 2});
        put_on_chart(temperature, {0});
        settle(500);
    }

    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<Round> results;
    // The baseline's own lists, filled as the window's are.
    QList<double> time;
    QList<double> channels[7];
    for (int r = 0; r < rounds; ++r) {
        if (bare) {
            // What the start empties, untimed in both.
            for (const auto* view : {accel, gyro, temperature}) {
                for (const auto& line : view->series)
                    line->clear();
            }
            time.clear();
            for (QList<double>& list : channels)
                list.clear();
        } else {
            button->click();
        }
        QList<double>& times = bare ? time : window.fv_time;
        QList<double>* const lists[7] = {bare ? &channels[0] : &window.fv_accel[0],
                                         bare ? &channels[3] : &window.fv_gyro[0],
                                         bare ? &channels[1] : &window.fv_accel[1],
                                         bare ? &channels[4] : &window.fv_gyro[1],
                                         bare ? &channels[2] : &window.fv_accel[2],
                                         bare ? &channels[5] : &window.fv_gyro[2],
                                         bare ? &channels[6] : &window.fv_temperature};
        for (qsizetype i = 0; i < n; ++i) {
            const double t = double(i + 1) / 1000.0;
            times.append(t);
            for (int a = 0; a < 3; ++a) {
                lists[2 * a]->append(std::sin(t * (a + 1)) + noise(random));
                lists[2 * a + 1]->append(10 * std::cos(t * (a + 1)) + noise(random));
            }
            lists[6]->append(25 + noise(random));
        }
        const auto stop = [&] {
            if (!bare) {
                button->click();
                return;
            }
            const struct
            {
                QChartViewWithScrollBar* view;
                int first;
                int count;
            } charts[] = {{accel, 0, 3}, {gyro, 3, 3}, {temperature, 6, 1}};
            for (const auto& chart : charts) {
                double low = std::numeric_limits<double>::infinity();
                double high = -low;
                for (int c = 0; c < chart.count; ++c)
                    hand_over(chart.view->series[std::size_t(c)].get(), time.constData(),
                              channels[chart.first + c].constData(), n, low, high);
                set_ranges(chart.view, time.first(), time.last(), low, high);
            }
        };
        const Round round =
            timed_round(window, stop, {"chartView_fv_accel", "chartView_fv_gyro", "chartView_fv_temp"});
        if ((!bare && window.fv_state != BufferingState::Idle) || round.points != 7 * n) {
            std::fprintf(stderr, "full view not drawn whole: %d points\n", round.points);
            return 1;
        }
        results.push_back(round);
    }
    if (bare)
        return report_bare(scenario, results);
    print(scenario, results);
    // Drawn from what the plot's columns show of the points: before that, 9-20 s warm here.
    return compare(scenario, results, bare_times, 1.3, 1000);
}

int analysis(int rounds, bool every_channel, bool bare)
{
    constexpr qsizetype n = 1 << 18;
    const std::string name = every_channel ? "data analysis, 2^18 samples x 9 channels"
                                           : "data analysis, 2^18 samples x 6 channels";
    const std::string scenario = bare ? "bare hand-over, " + name : name;
    const std::vector<double> bare_times =
        bare ? std::vector<double>() : run_bare(every_channel ? "analysis9" : "analysis6", rounds);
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
    // Chart, its present axes, their input lists and the first of their workers.
    const struct
    {
        QChartViewWithScrollBar* view;
        unsigned axes;
        QList<double>* inputs;
        int first_worker;
    } triads[] = {
        {widget<QChartViewWithScrollBar>(window, "chartView_da_accel"), sensor.accel_axes, window.txb->fft_accel, 3},
        {widget<QChartViewWithScrollBar>(window, "chartView_da_angular_accel"), sensor.angular_accel_axes,
         window.txb->fft_angular_accel, 0},
        {widget<QChartViewWithScrollBar>(window, "chartView_da_gyro"), sensor.gyro_axes, window.txb->fft_gyro, 6},
    };
    if (bare) {
        for (const auto& triad : triads) {
            for (int a = 0; a < 3; ++a) {
                if (triad.axes & (1u << a))
                    put_on_chart(triad.view, {a});
            }
        }
        settle(500);
    }

    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<Round> results;
    for (int r = 0; r < rounds; ++r) {
        if (bare) {
            for (const auto& triad : triads) {
                for (const auto& line : triad.view->series)
                    line->clear();
            }
        } else {
            button->click();
        }
        for (qsizetype i = 0; i < n; ++i) {
            const double t = double(i + 1) / 1000.0;
            window.da_time.append(t);
            for (int a = 0; a < 3; ++a) {
                if (sensor.accel_axes & (1u << a))
                    window.da_accel[a].append(std::sin(2 * M_PI * 50 * t) + noise(random));
                if (sensor.angular_accel_axes & (1u << a))
                    window.da_angular_accel[a].append(std::sin(2 * M_PI * 120 * t) + noise(random));
                if (sensor.gyro_axes & (1u << a))
                    window.da_gyro[a].append(std::sin(2 * M_PI * 7 * t) + noise(random));
            }
        }
        if (bare) {
            // The same spectra, computed before the clock starts.
            for (int a = 0; a < 3; ++a) {
                triads[0].inputs[a] = window.da_accel[a];
                triads[1].inputs[a] = window.da_angular_accel[a];
                triads[2].inputs[a] = window.da_gyro[a];
            }
            window.txb->compute_fft();
            while (!window.txb->fft_done())
                QThread::msleep(1);
            window.da_time.clear();
            for (int a = 0; a < 3; ++a) {
                window.da_accel[a].clear();
                window.da_angular_accel[a].clear();
                window.da_gyro[a].clear();
            }
        }
        const auto stop = [&] {
            if (bare) {
                for (const auto& triad : triads) {
                    double low = std::numeric_limits<double>::infinity();
                    double high = -low;
                    double x0 = 0;
                    double x1 = 0;
                    for (int a = 0; a < 3; ++a) {
                        if (!(triad.axes & (1u << a)))
                            continue;
                        const QFFT& worker = window.txb->fft[triad.first_worker + a];
                        const qsizetype bins = worker.frequencies.size();
                        // Bin 0 is not drawn.
                        hand_over(triad.view->series[std::size_t(a)].get(), worker.frequencies.constData() + 1,
                                  worker.magnitudes.constData() + 1, bins - 1, low, high);
                        x0 = worker.frequencies[1];
                        x1 = worker.frequencies.last();
                    }
                    set_ranges(triad.view, x0, x1, low, high);
                }
                return;
            }
            button->click();
            // The tick's poll.
            while (window.da_state == BufferingState::Waiting) {
                QThread::msleep(20);
                QCoreApplication::processEvents();
                window.update_data_analysis();
            }
        };
        const Round round =
            timed_round(window, stop, {"chartView_da_accel", "chartView_da_angular_accel", "chartView_da_gyro"});
        const int channels = every_channel ? 9 : 6;
        if ((!bare && window.da_state != BufferingState::Idle) || round.points != channels * (n / 2 - 1)) {
            std::fprintf(stderr, "spectra not drawn whole: %d points\n", round.points);
            return 1;
        }
        results.push_back(round);
    }
    if (bare)
        return report_bare(scenario.c_str(), results);
    print(scenario.c_str(), results);
    // Every channel: 2.5-4.4 s warm here before the series showed only what the columns can.
    return compare(scenario.c_str(), results, bare_times, 1.3, every_channel ? 500 : 0);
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
    std::printf("%u hardware threads\n", QThread::idealThreadCount());
    if (base == "fullview")
        return full_view(rounds, bare);
    return analysis(rounds, base == "analysis9", bare);
}
