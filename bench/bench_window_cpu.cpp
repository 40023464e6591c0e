// The whole window as the README starts it: the emulated board program (trelmo_board_emulator,
// family TVA6xx(D)) on a link to its pseudo-terminal, the window started with TRELMO_EXTRA_PORTS
// naming that link, shown, connected with the connect button, and the stream rate picked in the
// configuration tree. The 3-D view is in the window as the form makes it.
//
// Prints the process's CPU share (all its threads, in cores) while the board streams and the
// window shows its default tab, a tab without charts ("Allan") and the "3D" tab, with the GUI
// thread's share, the busiest thread groups, the samples taken per second, how often the
// accelerometer chart and the cube were drawn, how often the tick turned the cube by a visible
// step (the frames due) and the surface type of the window's top level.
// Each round runs the baseline and ours, each in a fresh process, so that both see the same load
// on the machine; the averages and their ratio come last.
//
// At 3200 Hz (the default) the window is shown at its own size and the baseline is the same
// window in a process started with QT_XCB_GL_INTEGRATION=none: no OpenGL at all, so the window
// has no 3-D view and nothing in it composes through OpenGL. At a slow rate (--rate 100) the
// window is 1920 x 1080 and the baseline is the plain Qt Charts program (PlainCharts) at its
// fastest: one chart view as large as the window's accelerometer chart, scrolling three lines of
// the same time scope at the same rate, with one replace() per line and tick (20 ms), its series
// drawn by the painter and, where the window could make an OpenGL context, with OpenGL series,
// each in a process of its own; ours is set beside the one that took less CPU, and the line
// says which. --turning has the board turn the
// sensor, so that the cube follows it: the cube keeps up when it draws a frame for every tick
// that turned it by a visible step. (An accelerometer alone does not see a turn about the
// vertical, so the board's turn has spells with no frames due.)
//
//     bench_window_cpu [--seconds S] [--rounds N] [--rate HZ] [--turning]
//
// Defaults: 2 rounds of 15 s per figure. Run it as a user runs the program, under X, e.g.
//   xvfb-run -a -s "-screen 0 2560x1440x24" env QT_QPA_PLATFORM=xcb build/bin/bench_window_cpu

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineSeries>
#include <QOpenGLWindow>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchClock.h"
#include "BenchWindow.h"
#include "PaintCounter.h"
#include "MainWindow.h"
#include "PlainCharts.h"
#include "PortList.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"
#include "WindowTabs.h"
#include "cube.h"

namespace {

constexpr const char* window_option = "--window";
constexpr const char* plain_option = "--plain";
constexpr const char* family = "TVA6xx(D)";
constexpr const char* fast_rate = "3200";
constexpr int slow_width = 1920;
constexpr int slow_height = 1080;

// --- The window's process ---------------------------------------------------------------------

// Runs the event loop as QApplication::exec() does, for `ms`.
void run_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Done>
bool run_until(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        run_for(20);
    }
    return true;
}

// CPU seconds of this process's threads, summed by name without the trailing digits
// ("llvmpipe-3" counts as "llvmpipe-"); the main thread is the "GUI thread".
std::map<std::string, double> thread_cpu_by_name()
{
    std::map<std::string, double> by_name;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        const std::string folder = "/proc/self/task/" + task.toStdString();
        std::string name;
        std::getline(std::ifstream(folder + "/comm"), name);
        if (task.toLongLong() == getpid())
            name = "GUI thread";
        while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
            name.pop_back();
        std::string stat;
        std::getline(std::ifstream(folder + "/stat"), stat);
        // utime and stime are fields 14 and 15, counted after the name's closing bracket.
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::vector<std::string> fields;
        std::string field;
        for (std::size_t i = close + 2; i <= stat.size(); ++i) {
            if (i == stat.size() || stat[i] == ' ') {
                fields.push_back(field);
                field.clear();
            } else {
                field += stat[i];
            }
        }
        if (fields.size() > 13)
            by_name[name] += (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / tick;
    }
    return by_name;
}

const char* surface_name(const QWindow* window)
{
    if (!window)
        return "none";
    switch (window->surfaceType()) {
    case QSurface::RasterSurface:
        return "RasterSurface";
    case QSurface::OpenGLSurface:
        return "OpenGLSurface";
    default:
        return "other";
    }
}

// One figure: the event loop runs for `seconds` while the board streams (or the plain chart
// scrolls); `chart` is the chart whose paints are counted, `frames` the cube's frame count and
// `due` the count of ticks that turned it visibly.
void measure(const char* row, QWidget* chart, const QWindow* top_level, const int* frames, const int* due,
             double seconds, const uint64_t* arrivals)
{
    PaintCounter chart_paints;
    chart->installEventFilter(&chart_paints);
    const int frames_before = frames ? *frames : 0;
    const int due_before = due ? *due : 0;
    const auto threads_before = thread_cpu_by_name();
    const double cpu_before = cpu_seconds(), gui_before = thread_cpu_seconds();
    const uint64_t samples_before = *arrivals;
    QElapsedTimer clock;
    clock.start();
    run_for(int(seconds * 1000));
    const double wall = double(clock.nsecsElapsed()) * 1e-9;
    const double cpu = cpu_seconds() - cpu_before, gui = thread_cpu_seconds() - gui_before;
    const double rate = double(*arrivals - samples_before) / wall;
    const double frame_rate = frames ? (*frames - frames_before) / wall : 0;
    const double due_rate = due ? (*due - due_before) / wall : 0;
    chart->removeEventFilter(&chart_paints);

    // The thread groups that took the most.
    std::vector<std::pair<double, std::string>> groups;
    for (const auto& [name, total] : thread_cpu_by_name()) {
        const auto before = threads_before.find(name);
        const double spent = total - (before == threads_before.end() ? 0 : before->second);
        if (spent > 0)
            groups.emplace_back(spent / wall, name);
    }
    std::sort(groups.rbegin(), groups.rend());
    std::string busiest;
    for (std::size_t i = 0; i < groups.size() && i < 4; ++i) {
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %.2f", i ? ", " : "", groups[i].second.c_str(), groups[i].first);
        busiest += part;
    }
    std::printf("row %s %.4f %.4f %.1f %.1f %s %.1f %.1f %s\n", row, cpu / wall, gui / wall, rate,
                chart_paints.paints / wall, surface_name(top_level), frame_rate, due_rate, busiest.c_str());
    std::fflush(stdout);
}

// Picks the entry `text` of the configuration tree's combo `name` as the user does, once the
// combo takes input.
bool pick(MainWindow& window, const char* name, const char* text)
{
    QComboBox* combo = nullptr;
    if (!run_until([&] {
            combo = window.config_combo(QLatin1String(name));
            return window.txb->register_map_complete && combo && combo->isEnabled();
        }, 20000))
        return false;
    const int index = combo->findText(QLatin1String(text));
    if (index < 0)
        return false;
    // What the combo's popup does when the user clicks the entry.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    return true;
}

// Puts the sensor into measurement at the stream rate, as its detection message asks, and
// waits until the samples come at that rate.
bool choose_rate(MainWindow& window, const QString& rate_text)
{
    if (!pick(window, "Power", "Measurement") || !pick(window, "Sample_Rate", qPrintable(rate_text)))
        return false;
    const double wanted = rate_text.toDouble();
    return run_until([&] {
        const uint64_t before = window.txb->sample_arrivals;
        run_for(500);
        return double(window.txb->sample_arrivals - before) * 2 > wanted * 0.9;
    }, 20000);
}

int window_process(int argc, char** argv, double seconds, const QString& rate_text, bool turning)
{
    QApplication application(argc, argv);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/trelmo_board_emulator");
    if (!QFileInfo::exists(program)) {
        std::fprintf(stderr, "bench_window_cpu: %s is not built\n", qPrintable(program));
        return 1;
    }
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("txb"));
    QProcess board;
    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList board_arguments = {QStringLiteral("--family"), QLatin1String(family)};
    if (turning)
        board_arguments << QStringLiteral("--turning");
    board.start(program, board_arguments << link);
    if (!board.waitForStarted() || !run_until([&] { return board.canReadLine(); }, 20000)) {
        std::fprintf(stderr, "bench_window_cpu: the emulated board did not start\n");
        return 1;
    }
    // Its frame log is not read: the board must not wait on a full pipe.
    board.setReadChannel(QProcess::StandardOutput);
    QObject::connect(&board, &QProcess::readyReadStandardOutput, &board, [&board] { board.readAllStandardOutput(); });

    qputenv(PortList::extra_ports_variable, (link + QStringLiteral("=NRV TXB")).toLocal8Bit());
    int status = 0;
    {
        const bool slow = rate_text != QLatin1String(fast_rate);
        MainWindow window;
        if (slow)
            window.resize(slow_width, slow_height);
        window.show();
        run_for(500);
        auto* accel = widget<QChartViewWithScrollBar>(window, "chartView_rt_accel");
        cube* view_3d = window.findChild<cube*>(QStringLiteral("openGLWidget_3d"));
        std::printf("info GL widgets %s, renderer \"%s\", 3-D view %s, window %dx%d\n",
                    cube::platform_supports_gl_widgets() ? "yes" : "no", qPrintable(cube::gl_renderer()),
                    view_3d ? "present" : "absent", window.width(), window.height());
        int cube_frames = 0;
        int cube_due = 0;
        if (view_3d) {
            QObject::connect(view_3d->surface(), &QOpenGLWindow::frameSwapped, [&cube_frames] { ++cube_frames; });
            // Right after each tick has written the cube's angles (the cells the window hands the
            // view, in its order): a frame is due when they turned it visibly since the last one.
            QObject::connect(&window.ui_timer, &QTimer::timeout, view_3d,
                             [&window, view_3d, &cube_due, last = QQuaternion()]() mutable {
                const QQuaternion now = QQuaternion::fromEulerAngles(
                    float(*window.cube_pitch), float(*window.cube_yaw), float(*window.cube_roll));
                if (view_3d->isVisible() && cube::turn_is_visible(last, now, view_3d->surface()->height())) {
                    ++cube_due;
                    last = now;
                }
            });
        }
        auto* ports = widget<QComboBox>(window, "comboBox_ports");
        const int item = ports->findData(link);
        if (item < 0) {
            std::fprintf(stderr, "bench_window_cpu: the port list does not show %s\n", qPrintable(link));
            return 1;
        }
        ports->setCurrentIndex(item);
        widget<QPushButton>(window, "pushButton_connect")->click();
        if (!run_until([&] { return window.txb->sensor && window.txb->sensor_state == Sensor_Detect_Status::Detected &&
                                    window.txb->sample_arrivals > 0; },
                       30000)) {
            std::fprintf(stderr, "bench_window_cpu: no sensor detected or no samples\n");
            status = 1;
        } else if (!choose_rate(window, rate_text)) {
            std::fprintf(stderr, "bench_window_cpu: the board does not stream at %s Hz\n", qPrintable(rate_text));
            status = 1;
        } else {
            // The charts fill their time scope before the figure is taken.
            run_for(3000);
            const int scope = window.txb->time_scope;
            std::printf("chart %d %d %d\n", accel->width(), accel->height(), scope);
            const uint64_t* arrivals = &window.txb->sample_arrivals;
            measure("default", accel->viewport(), window.windowHandle(), &cube_frames, &cube_due, seconds, arrivals);
            auto* tabs = widget<QTabWidget>(window, "tabWidget_charts");
            const auto show_tab = [&](int tab) {
                if (!tabs->isTabVisible(tab) || !tabs->isTabEnabled(tab))
                    return false;
                tabs->setCurrentIndex(tab);
                run_for(2000);
                return true;
            };
            if (show_tab(charts_tab_allan_variance))
                measure("allan", accel->viewport(), window.windowHandle(), &cube_frames, &cube_due, seconds, arrivals);
            if (show_tab(charts_tab_3d))
                measure("3d", accel->viewport(), window.windowHandle(), &cube_frames, &cube_due, seconds, arrivals);
        }
        window.ui_timer.stop();
        window.serial->close();
    }
    board.terminate();
    board.waitForFinished(10000);
    return status;
}

// --- The plain Qt Charts program ---------------------------------------------------------------

// One chart view of the given size scrolling three lines of `scope` seconds at `rate` samples a
// second: each 20-ms tick appends the tick's samples, drops those older than the scope, hands
// each line its points with one replace() and moves the x axis to them, the y axis to their
// extremes with a tenth of a margin, as the window's automatic range does. The way it draws
// comes after the figures on the command line.
int plain_process(int argc, char** argv, double seconds, int width, int height, int scope, double rate)
{
    QApplication application(argc, argv);
    const std::optional<PlainCharts::Options> options = PlainCharts::options(argc, argv, 7);
    if (!options)
        return 2;
    const QSize size(width, height);
    PlainCharts plain(size, {{QStringLiteral("chartView_rt_accel"), QRect(QPoint(0, 0), size), {"AX", "AY", "AZ"}}},
                      options->opengl);
    const PlainCharts::Chart& chart = plain.charts.front();
    std::array<QList<QPointF>, 3> points;

    uint64_t sent = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto due = uint64_t(double(clock.nsecsElapsed()) * 1e-9 * rate);
        if (due == sent)
            return;
        double low = 1e300, high = -1e300;
        for (std::size_t k = 0; k < points.size(); ++k) {
            for (uint64_t i = sent; i < due; ++i) {
                const double t = double(i) / rate;
                points[k].append(QPointF(t, 0.01 * std::sin(2 * M_PI * 23 * t + double(k)) + (k == 2 ? 1 : 0)));
            }
            const double first = points[k].last().x() - scope;
            qsizetype drop = 0;
            while (drop + 1 < points[k].size() && points[k][drop].x() < first)
                ++drop;
            points[k].remove(0, drop);
            for (const QPointF& point : points[k]) {
                low = std::min(low, point.y());
                high = std::max(high, point.y());
            }
            chart.lines[k]->replace(points[k]);
        }
        sent = due;
        const double margin = 0.1 * (high - low);
        PlainCharts::set_ranges(chart, points[0].first().x(), points[0].last().x(), low - margin, high + margin);
    });
    tick.start(20);
    run_for(3000);
    measure("plain", chart.view->viewport(), plain.window().windowHandle(), nullptr, nullptr, seconds, &sent);
    return 0;
}

// --- The runs ---------------------------------------------------------------------------------

struct Figure
{
    double cpu = 0, gui = 0, rate = 0, paints = 0, frames = 0, due = 0;
    std::string surface, busiest;
    bool taken = false;
};

struct Run
{
    std::string info;
    QStringList chart;  // the accelerometer chart's width, height and time scope
    std::map<std::string, Figure> rows;
};

// The window (or the plain program) in a process of its own; `no_gl` takes OpenGL away from it.
bool run_child(const QString& program, const QStringList& arguments, double seconds, bool no_gl, Run& run)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (no_gl)
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    else
        environment.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForFinished(int(seconds * 2 * 1000) + 120000)) {
        child.kill();
        child.waitForFinished();
        std::fprintf(stderr, "bench_window_cpu: the window's process did not finish\n");
        return false;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("info ")) {
            run.info = line.mid(5).toStdString();
        } else if (line.startsWith("chart ")) {
            run.chart = QString::fromLatin1(line.mid(6)).split(QLatin1Char(' '));
        } else if (line.startsWith("row ")) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 9)
                continue;
            Figure figure;
            figure.cpu = parts[2].toDouble();
            figure.gui = parts[3].toDouble();
            figure.rate = parts[4].toDouble();
            figure.paints = parts[5].toDouble();
            figure.surface = parts[6].toStdString();
            figure.frames = parts[7].toDouble();
            figure.due = parts[8].toDouble();
            // The rest of the line, after the first nine fields.
            figure.busiest = parts.mid(9).join(' ').toStdString();
            figure.taken = true;
            run.rows[parts[1].toStdString()] = figure;
        }
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && !run.rows.empty();
}

void print_figure(const char* who, const char* row, const Figure& f)
{
    std::printf("  %-8s %-11s CPU %.3f of a core (GUI thread %.3f) | samples %.0f /s | chart drawn %.1f /s |"
                " cube drawn %.1f /s, due %.1f /s | top level %s | busiest: %s\n",
                who, row, f.cpu, f.gui, f.rate, f.paints, f.frames, f.due, f.surface.c_str(), f.busiest.c_str());
    std::fflush(stdout);
}

int usage()
{
    std::fprintf(stderr, "usage: bench_window_cpu [--seconds S] [--rounds N] [--rate HZ] [--turning]\n");
    return 2;
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], window_option) == 0)
        return window_process(argc, argv, std::atof(argv[2]), QString::fromLatin1(argv[3]), std::atoi(argv[4]) != 0);
    if (argc == 8 && std::strcmp(argv[1], plain_option) == 0)
        return plain_process(argc, argv, std::atof(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                             std::atof(argv[6]));

    double seconds = 15;
    int rounds = 2;
    QString rate_text = QLatin1String(fast_rate);
    bool turning = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (arg == "--rate" && i + 1 < argc)
            rate_text = QString::fromLatin1(argv[++i]);
        else if (arg == "--turning")
            turning = true;
        else
            return usage();
    }
    if (!(seconds > 0) || rounds < 1 || !(rate_text.toDouble() > 0))
        return usage();
    const bool slow = rate_text != QLatin1String(fast_rate);

    QCoreApplication application(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    std::printf("bench_window_cpu: the whole window, connected to the emulated board program (%s at %s Hz%s),\n"
                "%.0f s per figure; CPU of the process in cores. Baseline: %s\n",
                family, qPrintable(rate_text), turning ? ", turning" : ", at rest", seconds,
                slow ? "a plain Qt Charts program scrolling three lines as large as the window's accelerometer chart, "
                       "by the painter and with OpenGL series"
                     : "the same window with QT_XCB_GL_INTEGRATION=none (no OpenGL, no 3-D view)");
    std::fflush(stdout);
    const QStringList window_arguments = {QLatin1String(window_option), QString::number(seconds), rate_text,
                                          QString::number(int(turning))};
    std::map<std::string, double> sums;
    std::map<std::string, int> counts;
    double base_sum = 0;
    // The plain program's CPU by the painter and with OpenGL series, summed over the rounds.
    double plain_sums[2] = {0, 0};
    bool gl = false;
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        Run base, ours, plain[2];
        bool done = false;
        if (slow) {
            // Ours first: the plain chart takes the size of ours, and OpenGL series are tried
            // where the window could make a context.
            done = run_child(program, window_arguments, seconds, false, ours) && ours.chart.size() == 3;
            gl = done && ours.info.rfind("GL widgets yes", 0) == 0;
            for (int way = 0; done && way < (gl ? 2 : 1); ++way) {
                done = run_child(program,
                                 {QLatin1String(plain_option), QString::number(seconds), ours.chart[0], ours.chart[1],
                                  ours.chart[2], rate_text,
                                  QLatin1String(way ? PlainCharts::opengl_mode : PlainCharts::painter_mode)},
                                 seconds, false, plain[way]) &&
                       plain[way].rows.count("plain");
            }
        } else {
            done = run_child(program, window_arguments, seconds, true, base) && base.rows.count("default") &&
                   run_child(program, window_arguments, seconds, false, ours);
        }
        if (!done || !ours.rows.count("default")) {
            complete = false;
            break;
        }
        if (round == 0) {
            std::printf("  ours:     %s\n", ours.info.c_str());
            if (slow)
                std::printf("  baseline: a chart view of %s x %s px, %s-s time scope\n", qPrintable(ours.chart.value(0)),
                            qPrintable(ours.chart.value(1)), qPrintable(ours.chart.value(2)));
            else
                std::printf("  baseline: %s\n", base.info.c_str());
        }
        if (slow) {
            for (int way = 0; way < (gl ? 2 : 1); ++way) {
                print_figure("plain", way ? "OpenGL" : "painter", plain[way].rows["plain"]);
                plain_sums[way] += plain[way].rows["plain"].cpu;
            }
        } else {
            print_figure("baseline", "default tab", base.rows["default"]);
            base_sum += base.rows["default"].cpu;
        }
        for (const char* row : {"default", "allan", "3d"}) {
            if (!ours.rows.count(row))
                continue;
            print_figure("ours", row, ours.rows[row]);
            sums[row] += ours.rows[row].cpu;
            sums[std::string(row) + " frames"] += ours.rows[row].frames;
            sums[std::string(row) + " due"] += ours.rows[row].due;
            ++counts[row];
        }
    }
    if (!complete) {
        std::printf("ERROR: a run did not complete\n");
        return 1;
    }
    const auto mean = [&](const std::string& row) { return counts[row] ? sums[row] / counts[row] : 0.0; };
    const double ours_mean = mean("default");
    const auto others = [&] {
        if (counts["allan"])
            std::printf("; tab without charts %.3f", mean("allan"));
        if (counts["3d"])
            std::printf("; 3D tab %.3f (cube drawn %.1f /s, due %.1f /s)", mean("3d"), sums["3d frames"] / counts["3d"],
                        sums["3d due"] / counts["3d"]);
        std::printf("\n");
    };
    if (!slow) {
        const double base_mean = base_sum / rounds;
        std::printf("over %d rounds: default tab %.3f of a core, baseline %.3f, ratio %.2fx", rounds, ours_mean,
                    base_mean, ours_mean / base_mean);
        others();
        std::printf("target: the default tab at %s Hz at most 0.60 of a core: %s\n", qPrintable(rate_text),
                    verdict(ours_mean <= 0.6));
        return 0;
    }
    const double painter_mean = plain_sums[0] / rounds, opengl_mean = plain_sums[1] / rounds;
    const bool opengl_faster = gl && opengl_mean < painter_mean;
    const double plain_mean = opengl_faster ? opengl_mean : painter_mean;
    char painter_text[32], opengl_text[32];
    std::snprintf(painter_text, sizeof painter_text, "%.3f of a core", painter_mean);
    std::snprintf(opengl_text, sizeof opengl_text, "%.3f of a core", opengl_mean);
    char what[64];
    std::snprintf(what, sizeof what, "over %d rounds", rounds);
    PlainCharts::print_both(what, painter_text, gl, opengl_text);
    std::printf("over %d rounds: default tab %.3f of a core, %.2fx %s", rounds, ours_mean, ours_mean / plain_mean,
                PlainCharts::at_its_fastest(gl, opengl_faster).c_str());
    others();
    std::printf("target: the default tab at most 0.15 of a core and 1.5x the plain Qt Charts program at its fastest: "
                "%s\n",
                verdict(ours_mean <= 0.15 && ours_mean <= 1.5 * plain_mean));
    if (counts["allan"])
        std::printf("target: the tab without charts at most 0.05 of a core: %s\n", verdict(mean("allan") <= 0.05));
    if (counts["3d"]) {
        if (turning) {
            // Following at the tick's rate: a frame for (nearly) every tick that turned it.
            const double drawn = sums["3d frames"], due = sums["3d due"];
            std::printf("target: the turning cube drawn for every tick that turns it visibly (at least 95 %% of "
                        "%.1f /s due): %.1f %%: %s\n",
                        due / counts["3d"], due > 0 ? 100 * drawn / due : 0.0, verdict(due > 0 && drawn >= 0.95 * due));
        } else
            std::printf("target: the 3D tab at rest at most 0.10 of a core above the default tab: %s\n",
                        verdict(mean("3d") <= ours_mean + 0.10));
    }
    return 0;
}
