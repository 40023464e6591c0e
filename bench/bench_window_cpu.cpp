// The whole window as the README starts it: the emulated board program (trelmo_board_emulator,
// family TVA6xx(D)) on a link to its pseudo-terminal, the window started with TRELMO_EXTRA_PORTS
// naming that link, shown at its own size, connected with the connect button, and the rate
// 3200 Hz picked in the configuration tree. The 3-D view is in the window as the form makes it.
//
// Prints the process's CPU share (all its threads, in cores) while the board streams and the
// window shows its default tab, and the same on the "3D" tab, with the GUI thread's share, the
// busiest thread groups, the samples taken per second, how often the accelerometer chart was
// drawn and the surface type of the window's top level. The baseline is the same window in a process started with QT_XCB_GL_INTEGRATION=none:
// no OpenGL at all, so the window has no 3-D view and nothing in it composes through OpenGL.
// Each round runs the baseline and then ours, each in a fresh process with its own board, so
// that both see the same load on the machine; the averages and their ratio come last.
//
//     bench_window_cpu [--seconds S] [--rounds N]
//
// Defaults: 2 rounds of 15 s per figure. Run it as a user runs the program, under X, e.g.
//   xvfb-run -a -s "-screen 0 2560x1440x24" env QT_QPA_PLATFORM=xcb build/bin/bench_window_cpu

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchClock.h"
#include "BenchWindow.h"
#include "MainWindow.h"
#include "PortList.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"
#include "WindowTabs.h"
#include "cube.h"

namespace {

constexpr const char* window_option = "--window";
constexpr const char* family = "TVA6xx(D)";
constexpr const char* rate_text = "3200";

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

// Counts the paint events of a widget: how often the user sees a chart move.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// One figure: the event loop runs for `seconds` while the board streams.
void measure(const char* row, MainWindow& window, double seconds)
{
    PaintCounter chart_paints;
    widget<QChartViewWithScrollBar>(window, "chartView_rt_accel")->viewport()->installEventFilter(&chart_paints);
    const auto threads_before = thread_cpu_by_name();
    const double cpu_before = cpu_seconds(), gui_before = thread_cpu_seconds();
    const uint64_t samples_before = window.txb->sample_arrivals;
    QElapsedTimer clock;
    clock.start();
    run_for(int(seconds * 1000));
    const double wall = double(clock.nsecsElapsed()) * 1e-9;
    const double cpu = cpu_seconds() - cpu_before, gui = thread_cpu_seconds() - gui_before;
    const double rate = double(window.txb->sample_arrivals - samples_before) / wall;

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
    std::printf("row %s %.4f %.4f %.1f %.1f %s %s\n", row, cpu / wall, gui / wall, rate, chart_paints.paints / wall,
                surface_name(window.windowHandle()), busiest.c_str());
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
bool choose_rate(MainWindow& window)
{
    if (!pick(window, "Power", "Measurement") || !pick(window, "Sample_Rate", rate_text))
        return false;
    const double wanted = std::atof(rate_text);
    return run_until([&] {
        const uint64_t before = window.txb->sample_arrivals;
        run_for(500);
        return double(window.txb->sample_arrivals - before) * 2 > wanted * 0.9;
    }, 20000);
}

int window_process(int argc, char** argv, double seconds)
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
    board.start(program, {QStringLiteral("--family"), QLatin1String(family), link});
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
        MainWindow window;
        window.show();
        run_for(500);
        std::printf("info GL widgets %s, renderer \"%s\", 3-D view %s, window %dx%d\n",
                    cube::platform_supports_gl_widgets() ? "yes" : "no", qPrintable(cube::gl_renderer()),
                    window.findChild<cube*>(QStringLiteral("openGLWidget_3d")) ? "present" : "absent",
                    window.width(), window.height());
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
        } else if (!choose_rate(window)) {
            std::fprintf(stderr, "bench_window_cpu: the board does not stream at %s Hz\n", rate_text);
            status = 1;
        } else {
            // The charts fill their time scope before the figure is taken.
            run_for(3000);
            measure("default", window, seconds);
            auto* tabs = widget<QTabWidget>(window, "tabWidget_charts");
            if (tabs->isTabVisible(charts_tab_3d) && tabs->isTabEnabled(charts_tab_3d)) {
                tabs->setCurrentIndex(charts_tab_3d);
                run_for(2000);
                measure("3d", window, seconds);
            }
        }
        window.ui_timer.stop();
        window.serial->close();
    }
    board.terminate();
    board.waitForFinished(10000);
    return status;
}

// --- The runs ---------------------------------------------------------------------------------

struct Figure
{
    double cpu = 0, gui = 0, rate = 0, paints = 0;
    std::string surface, busiest;
    bool taken = false;
};

struct Run
{
    std::string info;
    std::map<std::string, Figure> rows;
};

bool run_window(const QString& program, double seconds, bool baseline, Run& run)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (baseline)
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    else
        environment.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QLatin1String(window_option), QString::number(seconds)});
    if (!child.waitForFinished(int(seconds * 2 * 1000) + 120000)) {
        child.kill();
        child.waitForFinished();
        std::fprintf(stderr, "bench_window_cpu: the window's process did not finish\n");
        return false;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("info ")) {
            run.info = line.mid(5).toStdString();
        } else if (line.startsWith("row ")) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 7)
                continue;
            Figure figure;
            figure.cpu = parts[2].toDouble();
            figure.gui = parts[3].toDouble();
            figure.rate = parts[4].toDouble();
            figure.paints = parts[5].toDouble();
            figure.surface = parts[6].toStdString();
            // The rest of the line, after the first seven fields.
            figure.busiest = parts.mid(7).join(' ').toStdString();
            figure.taken = true;
            run.rows[parts[1].toStdString()] = figure;
        }
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && run.rows.count("default");
}

void print_figure(const char* who, const char* row, const Figure& f)
{
    std::printf("  %-8s %-11s CPU %.2f of a core (GUI thread %.2f) | samples %.0f /s | accelerometer chart drawn"
                " %.1f /s | top level %s | busiest: %s\n",
                who, row, f.cpu, f.gui, f.rate, f.paints, f.surface.c_str(), f.busiest.c_str());
    std::fflush(stdout);
}

int usage()
{
    std::fprintf(stderr, "usage: bench_window_cpu [--seconds S] [--rounds N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], window_option) == 0)
        return window_process(argc, argv, std::atof(argv[2]));

    double seconds = 15;
    int rounds = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else
            return usage();
    }
    if (!(seconds > 0) || rounds < 1)
        return usage();

    QCoreApplication application(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    std::printf("bench_window_cpu: the whole window, connected to the emulated board program (%s at %s Hz),\n"
                "%.0f s per figure; CPU of the window's process in cores. Baseline: the same window with\n"
                "QT_XCB_GL_INTEGRATION=none (no OpenGL, no 3-D view)\n",
                family, rate_text, seconds);
    std::fflush(stdout);
    double ours_sum = 0, base_sum = 0, ours_3d_sum = 0;
    int ours_3d_count = 0;
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        Run base, ours;
        if (!run_window(program, seconds, true, base) || !run_window(program, seconds, false, ours)) {
            complete = false;
            break;
        }
        if (round == 0) {
            std::printf("  baseline: %s\n  ours:     %s\n", base.info.c_str(), ours.info.c_str());
        }
        print_figure("baseline", "default tab", base.rows["default"]);
        print_figure("ours", "default tab", ours.rows["default"]);
        if (ours.rows.count("3d")) {
            print_figure("ours", "3D tab", ours.rows["3d"]);
            ours_3d_sum += ours.rows["3d"].cpu;
            ++ours_3d_count;
        }
        ours_sum += ours.rows["default"].cpu;
        base_sum += base.rows["default"].cpu;
    }
    if (!complete) {
        std::printf("ERROR: a run did not complete\n");
        return 1;
    }
    const double ours_mean = ours_sum / rounds, base_mean = base_sum / rounds;
    std::printf("over %d rounds, default tab: ours %.2f of a core, baseline %.2f, ratio %.2fx", rounds, ours_mean,
                base_mean, ours_mean / base_mean);
    if (ours_3d_count)
        std::printf("; 3D tab shown: ours %.2f", ours_3d_sum / ours_3d_count);
    std::printf("\ntarget: the window streaming at %s Hz with the default tab at most 0.60 of a core: %s\n", rate_text,
                ours_mean <= 0.6 ? "met" : "MISSED");
    return 0;
}
