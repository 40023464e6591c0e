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
// Needs a display with OpenGL: run it under Xvfb,
//   xvfb-run -a -s "-screen 0 2560x1440x24" env QT_QPA_PLATFORM=xcb bench_buffering [rounds]
// (default 3 rounds), or one scenario: bench_buffering <scenario> [rounds].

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
        rendered += !view->all_series_empty() && view->isVisible();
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
        for (const auto& series : view->series)
            round.points += int(series->count());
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
    std::printf("%s: best %.0f ms, median %.0f ms to drawn; peak resident %.0f MiB (target: at most 2000 ms)\n",
                scenario, wall.front(), wall[wall.size() / 2], peak_mib());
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
    live->series[0]->replace(points);
    live->show_series(0);
    settle(500);
    widget<QTabWidget>(window, "tabWidget_charts")->setCurrentIndex(tab);
    widget<QWidget>(window, panel)->show();
    settle(500);
}

int full_view(int rounds)
{
    constexpr qsizetype n = 1000000;
    MainWindow window;
    window.txb->select_sensor(QStringLiteral("TVI73x"), QStringLiteral("TVI736_1Q"));
    window.txb->sensor_state = Sensor_Detect_Status::Detected;
    window.txb->sensor->sample_rate = 1000;
    widget<QCheckBox>(window, "checkBox_temp")->setChecked(true);
    show_tab(window, charts_tab_full_view, "groupBox_fv_panel");
    QPushButton* button = widget<QPushButton>(window, "pushButton_fv_sb");

    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<Round> results;
    for (int r = 0; r < rounds; ++r) {
        button->click();
        for (qsizetype i = 0; i < n; ++i) {
            const double t = double(i + 1) / 1000.0;
            window.fv_time.append(t);
            for (int a = 0; a < 3; ++a) {
                window.fv_accel[a].append(std::sin(t * (a + 1)) + noise(random));
                window.fv_gyro[a].append(10 * std::cos(t * (a + 1)) + noise(random));
            }
            window.fv_temperature.append(25 + noise(random));
        }
        const Round round = timed_round(window, [button] { button->click(); },
                                        {"chartView_fv_accel", "chartView_fv_gyro", "chartView_fv_temp"});
        if (window.fv_state != BufferingState::Idle || round.points != 7 * n) {
            std::fprintf(stderr, "full view not drawn whole: %d points\n", round.points);
            return 1;
        }
        results.push_back(round);
    }
    print("full view, 1,000,000 samples x 7 channels", results);
    return 0;
}

int analysis(int rounds, bool every_channel)
{
    constexpr qsizetype n = 1 << 18;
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

    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<Round> results;
    for (int r = 0; r < rounds; ++r) {
        button->click();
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
        const auto stop = [&window, button] {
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
        if (window.da_state != BufferingState::Idle || round.points != channels * (n / 2 - 1)) {
            std::fprintf(stderr, "spectra not drawn whole: %d points\n", round.points);
            return 1;
        }
        results.push_back(round);
    }
    print(every_channel ? "data analysis, 2^18 samples x 9 channels" : "data analysis, 2^18 samples x 6 channels",
          results);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    const bool one = first == "fullview" || first == "analysis6" || first == "analysis9";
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
    if (first == "fullview")
        return full_view(rounds);
    return analysis(rounds, first == "analysis9");
}
