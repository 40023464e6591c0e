// Record files in the main window's load tab, with the peak memory of the process:
//   draw    an IMU file (acceleration, angular rate and temperature: 7 channels) of 1,000,000
//           samples, timed from the draw click until the loaded-file charts are painted, and
//           the largest step of the progress bar during each of the draw's passes;
//   export  a file of about 100 MB (sensor blocks, interrupt-line and magnetometer samples)
//           through the save button, timed until its three CSV files are written, in MB/s of
//           the record file.
// Each scenario runs in a process of its own. The load before each draw is not timed; a loaded
// file draws once, so every draw round loads the file again.
// The draw's baseline is the plain Qt Charts program (PlainCharts), by the painter and with
// OpenGL series, each in a process of its own started after the draw's rounds: the same file
// decoded by a board object of its own before its clock starts, a chart view where the window
// has each of its three loaded-file charts, and per round only Qt Charts' own calls from the
// decoder's lists: each series' points built (raw code x scale), one replace() per series, the
// axes set to the points' ranges, and the same paint. The draw prints both ways and compares its
// rounds with the faster, cold (the first round) and warm (the median of the others), saying
// which way that was.
//
// Needs a display with OpenGL for figures like a user's: run it under Xvfb,
//   xvfb-run -a -s "-screen 0 2560x1440x24" env QT_QPA_PLATFORM=xcb bench_playback [rounds]
// (default 3 rounds), or one scenario: bench_playback <scenario> [rounds]. The plain program
// alone: bench_playback draw-plain FILE [rounds [painter|opengl]], its charts then one above the
// other in a window of the main window's size.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <limits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchScenarios.h"
#include "BenchWindow.h"
#include "Dialogs.h"
#include "EmuRecordFile.h"
#include "MainWindow.h"
#include "PlainCharts.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "QTXB.h"
#include "cube.h"

namespace {

// Closes every box at once and answers the save dialogs from a list.
class Answers : public Dialogs
{
public:
    Answers() { Dialogs::install(this); }
    ~Answers() override { Dialogs::install(nullptr); }
    QAbstractButton* run(QMessageBox& box) override { return box.buttons().value(0); }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&, bool, const QString&) override
    {
        return names.isEmpty() ? QString() : names.takeFirst();
    }
    QStringList names;
};

void show_load_tab(MainWindow& window)
{
    window.resize(1920, 1200);
    window.show();
    widget<QTabWidget>(window, "tabWidget_charts")->setCurrentIndex(charts_tab_record_file);
    settle(300);
}

bool load(MainWindow& window, const QString& path)
{
    bool started = false;
    QMetaObject::invokeMethod(&window, "load_klr", Qt::DirectConnection, Q_RETURN_ARG(bool, started),
                              Q_ARG(QString, path));
    QPushButton* button = widget<QPushButton>(window, "pushButton_load_klr");
    while (started && !button->isEnabled())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return started;
}

// The three loaded-file charts, with the lists they draw from a board object's decoded file and
// the scale of its codes.
struct LoadedChart
{
    const char* name;
    int count;
    const QList<double>* lists;
    double scale;
};

std::vector<LoadedChart> loaded_charts(const QTXB& file)
{
    const QSensors& sensor = *file.sensor;
    return {{"chartView_load_accel", 3, file.accel_series, sensor.accel_scale},
            {"chartView_load_gyro", 3, file.gyro_series, sensor.gyro_scale},
            {"chartView_load_temp", 1, &file.temperature_series, sensor.temperature_scale}};
}

const char* const draw_name = "draw, 1,000,000 samples x 7 channels";

// The plain program's draw (see the top); `places` are the window's charts, or none.
int plain_draw(const QString& path, int rounds, bool opengl, std::vector<PlainCharts::Place> places)
{
    QTXB file(QTXB::RecordFile);
    bool loaded = false;
    QObject::connect(&file, &QTXB::FileLoaded, &file, [&loaded] { loaded = true; });
    if (!file.load_record_file(path, false)) {
        std::fprintf(stderr, "the plain program cannot load %s\n", qPrintable(path));
        return 1;
    }
    while (!loaded)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!file.sensor || file.time_series.size() != 1000000) {
        std::fprintf(stderr, "the plain program's file did not load whole\n");
        return 1;
    }
    const std::vector<LoadedChart> loaded_lists = loaded_charts(file);
    const QSize size(1920, 1200);
    if (places.empty()) {
        std::vector<std::pair<const char*, int>> column;
        for (const LoadedChart& chart : loaded_lists)
            column.emplace_back(chart.name, chart.count);
        places = PlainCharts::column_of(size, column);
    }
    PlainCharts plain(size, places, opengl);
    std::vector<std::pair<const PlainCharts::Chart*, const LoadedChart*>> charts;
    for (const LoadedChart& lists : loaded_lists) {
        const PlainCharts::Chart* chart = plain.find(lists.name);
        if (!chart || int(chart->lines.size()) != lists.count) {
            std::fprintf(stderr, "the plain program has not the window's %s with %d series\n", lists.name, lists.count);
            return 2;
        }
        charts.emplace_back(chart, &lists);
    }

    const std::string scenario = std::string(PlainCharts::name(opengl)) + ", " + draw_name;
    const QList<double>& times = file.time_series;
    const qsizetype n = times.size();
    std::vector<double> walls;
    for (int r = 0; r < rounds; ++r) {
        plain.clear();
        settle(200);
        QElapsedTimer timer;
        timer.start();
        for (const auto& [chart, lists] : charts) {
            double low = std::numeric_limits<double>::infinity();
            double high = -low;
            for (int c = 0; c < lists->count; ++c)
                PlainCharts::hand_over(chart->lines[std::size_t(c)], times.constData(), lists->lists[c].constData(), n,
                                       lists->scale, low, high);
            PlainCharts::set_ranges(*chart, times.first(), times.last(), low, high);
        }
        const int rendered = plain.paint();
        walls.push_back(double(timer.nsecsElapsed()) * 1e-6);
        if (plain.points() != 7 * n) {
            std::fprintf(stderr, "the plain draw not drawn whole: %d points\n", plain.points());
            return 1;
        }
        std::printf("%s round %d: %.0f ms to painted, %d charts on screen\n", scenario.c_str(), r + 1, walls.back(),
                    rendered);
        std::fflush(stdout);
    }
    std::printf("%s: peak resident %.0f MiB\n", scenario.c_str(), peak_mib());
    PlainCharts::report(walls);
    return 0;
}

int draw(int rounds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("imu.klr"));
    EmuRecordFile::Recording recording;
    recording.family = QStringLiteral("TVI73x");
    recording.models = {QStringLiteral("TVI736_1Q")};
    recording.rate_hz = 1000;
    recording.duration_s = 1000;
    if (!EmuRecordFile::write(path, recording)) {
        std::fprintf(stderr, "cannot write the record file\n");
        return 1;
    }
    std::printf("record file of %.1f MB\n", double(QFileInfo(path).size()) / 1e6);

    Answers answers;
    std::vector<double> walls;
    std::vector<PlainCharts::Place> places;
    for (int r = 0; r < rounds; ++r) {
        MainWindow window;
        show_load_tab(window);
        if (!load(window, path) || window.file_txb->time_series.size() != 1000000) {
            std::fprintf(stderr, "the file did not load whole\n");
            return 1;
        }
        settle(200);

        // The progress bar's steps within each pass (a pass starts again from a low value).
        QProgressBar* bar = widget<QProgressBar>(window, "progressBar_load");
        int last = 0, largest_step = 0, passes = 0;
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
            if (value < last) {
                ++passes;
                last = 0;
            }
            largest_step = std::max(largest_step, value - last);
            last = value;
        });
        const double cpu0 = cpu_seconds();
        QElapsedTimer timer;
        timer.start();
        widget<QPushButton>(window, "pushButton_load_draw")->click();
        const double draw_ms = double(timer.nsecsElapsed()) * 1e-6;
        window.repaint();
        QCoreApplication::processEvents();
        const double wall_ms = double(timer.nsecsElapsed()) * 1e-6;
        const double cpu_ms = (cpu_seconds() - cpu0) * 1e3;
        int points = 0;
        for (const char* name : {"chartView_load_accel", "chartView_load_gyro", "chartView_load_temp"}) {
            const QChartViewWithScrollBar* view = widget<QChartViewWithScrollBar>(window, name);
            for (int i = 0; i < view->series_count; ++i)
                points += int(view->point_count(uint8_t(i)));
        }
        if (points != 7 * 1000000) {
            std::fprintf(stderr, "not drawn whole: %d points\n", points);
            return 1;
        }
        if (r + 1 == rounds)
            places = PlainCharts::places_of(window, {"chartView_load_accel", "chartView_load_gyro", "chartView_load_temp"});
        walls.push_back(wall_ms);
        std::printf("draw round %d: %.0f ms to painted (%.0f ms before painting), CPU %.0f ms, %d points, largest "
                    "progress step %d %% over %d passes\n",
                    r + 1, wall_ms, draw_ms, cpu_ms, points, largest_step, passes + 1);
        std::fflush(stdout);
    }
    std::vector<double> warm(walls.begin() + (walls.size() > 1 ? 1 : 0), walls.end());
    std::sort(warm.begin(), warm.end());
    std::printf("%s: warm best %.0f ms, median %.0f ms to painted; peak resident %.0f MiB\n", draw_name, warm.front(),
                PlainCharts::warm_ms(walls), peak_mib());
    std::fflush(stdout);
    if (!PlainCharts::compare_rounds(draw_name, walls,
                                     {QStringLiteral("draw-plain"), path, QString::number(rounds)}, places,
                                     cube::platform_supports_gl_widgets(), 0))
        return 1;
    std::printf(" (target: at most 1000 ms warm, 9-11 s before the series showed only what the columns can; a bar "
                "step of at most 10 %%)\n");
    return 0;
}

int export_file(int rounds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mixed.klr"));
    EmuRecordFile::Recording recording;
    recording.rate_hz = 3200;
    recording.interrupt_rate_hz = 3200;
    recording.magnet_rate_hz = 1000;
    recording.duration_s = 100e6 / (3200.0 * 25 + 3200.0 * 17 + 1000.0 * 20);
    if (!EmuRecordFile::write(path, recording)) {
        std::fprintf(stderr, "cannot write the record file\n");
        return 1;
    }
    const double megabytes = double(QFileInfo(path).size()) / 1e6;
    Answers answers;
    MainWindow window;
    show_load_tab(window);
    if (!load(window, path)) {
        std::fprintf(stderr, "the file did not load\n");
        return 1;
    }
    std::vector<double> rates;
    for (int r = 0; r < rounds; ++r) {
        answers.names = QStringList{dir.filePath(QStringLiteral("data.csv")), dir.filePath(QStringLiteral("ints.csv")),
                                    dir.filePath(QStringLiteral("magnet.csv"))};
        const double cpu0 = cpu_seconds();
        QElapsedTimer timer;
        timer.start();
        widget<QPushButton>(window, "pushButton_load_save")->click();
        if (!window.export_running) {
            std::fprintf(stderr, "the export did not start\n");
            return 1;
        }
        while (window.export_running)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const double seconds = double(timer.nsecsElapsed()) * 1e-9;
        const qint64 written = QFileInfo(dir.filePath(QStringLiteral("data.csv"))).size() +
                               QFileInfo(dir.filePath(QStringLiteral("ints.csv"))).size() +
                               QFileInfo(dir.filePath(QStringLiteral("magnet.csv"))).size();
        rates.push_back(megabytes / seconds);
        std::printf("export round %d: %.1f MB record file in %.2f s: %.1f MB/s, CPU %.1f s, %.0f MB of CSV written\n",
                    r + 1, megabytes, seconds, megabytes / seconds, cpu_seconds() - cpu0, double(written) / 1e6);
        std::fflush(stdout);
        // The save button comes back after a failed export only: show it for the next round.
        widget<QWidget>(window, "groupBox_load_save_draw")->show();
    }
    std::sort(rates.begin(), rates.end());
    std::printf("export of a %.0f MB record file: best %.1f MB/s, median %.1f MB/s; peak resident %.0f MiB (target: "
                "at least 10 MB/s)\n",
                megabytes, rates.back(), rates[rates.size() / 2], peak_mib());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "draw-plain" && argc > 2) {
        QApplication app(argc, argv);
        const std::optional<PlainCharts::Options> options = PlainCharts::options(argc, argv, 4);
        if (!options) {
            std::fprintf(stderr, "usage: bench_playback draw-plain FILE [rounds [%s|%s]]\n", PlainCharts::painter_mode,
                         PlainCharts::opengl_mode);
            return 2;
        }
        return plain_draw(QString::fromLocal8Bit(argv[2]), std::max(1, argc > 3 ? std::atoi(argv[3]) : 3),
                          options->opengl, options->places);
    }
    const bool one = first == "draw" || first == "export";
    const int rounds = std::max(1, std::atoi(one ? (argc > 2 ? argv[2] : "3") : (argc > 1 ? argv[1] : "3")));
    if (!one) {
        QCoreApplication app(argc, argv);
        return run_scenarios_in_children({"draw", "export"}, rounds);
    }
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        std::printf("note: platform %s; the figures are meant for xcb under Xvfb\n",
                    qPrintable(QGuiApplication::platformName()));
    return first == "draw" ? draw(rounds) : export_file(rounds);
}
