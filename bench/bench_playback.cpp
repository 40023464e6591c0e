// Record files in the main window's load tab, with the peak memory of the process:
//   draw    an IMU file (acceleration, angular rate and temperature: 7 channels) of 1,000,000
//           samples, timed from the draw click until the loaded-file charts are painted, and
//           the largest step of the progress bar during each of the draw's passes;
//   export  a file of about 100 MB (sensor blocks, interrupt-line and magnetometer samples)
//           through the save button, timed until its three CSV files are written, in MB/s of
//           the record file.
// Each scenario runs in a process of its own. The load before each draw is not timed; a loaded
// file draws once, so every draw round loads the file again.
// The draw's baseline, in the same process after its rounds, is the bare hand-over: a window
// of its own with the same file loaded, the seven series put on their charts once beforehand,
// and per round only Qt Charts' own calls from the decoder's lists: each series' points built
// (raw code x scale), one replace() per series, the axes set to the points' ranges, and the
// same paint. The draw prints both and the ratio, warm (the median of the rounds after the
// first).
//
// Needs a display with OpenGL for figures like a user's: run it under Xvfb,
//   xvfb-run -a -s "-screen 0 2560x1440x24" env QT_QPA_PLATFORM=xcb bench_playback [rounds]
// (default 3 rounds), or one scenario: bench_playback <scenario> [rounds].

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
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchScenarios.h"
#include "BenchWindow.h"
#include "Dialogs.h"
#include "EmuRecordFile.h"
#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "QTXB.h"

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The warm rounds: all but the first, when there are more.
std::vector<double> warm_rounds(const std::vector<double>& walls)
{
    return std::vector<double>(walls.begin() + (walls.size() > 1 ? 1 : 0), walls.end());
}

// The bare hand-over of the draw (see the top); its rounds' times to painted, empty on failure.
std::vector<double> bare_draws(const QString& path, int rounds)
{
    MainWindow window;
    show_load_tab(window);
    if (!load(window, path) || !window.file_txb->sensor)
        return {};
    const QTXB& file = *window.file_txb;
    const QSensors& sensor = *file.sensor;
    QChartViewWithScrollBar* accel = widget<QChartViewWithScrollBar>(window, "chartView_load_accel");
    QChartViewWithScrollBar* gyro = widget<QChartViewWithScrollBar>(window, "chartView_load_gyro");
    QChartViewWithScrollBar* temperature = widget<QChartViewWithScrollBar>(window, "chartView_load_temp");
    const struct
    {
        QChartViewWithScrollBar* view;
        int count;
        const QList<double>* lists;
        double scale;
    } charts[] = {{accel, 3, file.accel_series, sensor.accel_scale},
                  {gyro, 3, file.gyro_series, sensor.gyro_scale},
                  {temperature, 1, &file.temperature_series, sensor.temperature_scale}};
    put_on_chart(accel, {0, 1, 2});
    put_on_chart(gyro, {0, 1, 2});
    put_on_chart(temperature, {0});
    settle(300);

    const QList<double>& times = file.time_series;
    const qsizetype n = times.size();
    std::vector<double> walls;
    for (int r = 0; r < rounds; ++r) {
        for (const auto& chart : charts) {
            for (int c = 0; c < chart.count; ++c)
                chart.view->series[std::size_t(c)]->clear();
        }
        settle(200);
        QElapsedTimer timer;
        timer.start();
        for (const auto& chart : charts) {
            double low = std::numeric_limits<double>::infinity();
            double high = -low;
            for (int c = 0; c < chart.count; ++c) {
                const QList<double>& codes = chart.lists[c];
                QList<QPointF> points;
                points.reserve(n);
                for (qsizetype i = 0; i < n; ++i) {
                    const double y = codes[i] * chart.scale;
                    points.append(QPointF(times[i], y));
                    low = std::min(low, y);
                    high = std::max(high, y);
                }
                chart.view->series[std::size_t(c)]->replace(points);
            }
            set_ranges(chart.view, times.first(), times.last(), low, high);
        }
        window.repaint();
        QCoreApplication::processEvents();
        walls.push_back(double(timer.nsecsElapsed()) * 1e-6);
        std::printf("bare hand-over round %d: %.0f ms to painted\n", r + 1, walls.back());
        std::fflush(stdout);
    }
    return walls;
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
        walls.push_back(wall_ms);
        std::printf("draw round %d: %.0f ms to painted (%.0f ms before painting), CPU %.0f ms, %d points, largest "
                    "progress step %d %% over %d passes\n",
                    r + 1, wall_ms, draw_ms, cpu_ms, points, largest_step, passes + 1);
        std::fflush(stdout);
    }
    std::vector<double> warm = warm_rounds(walls);
    std::sort(warm.begin(), warm.end());
    const double peak = peak_mib();
    const std::vector<double> bare = bare_draws(path, rounds);
    if (bare.empty()) {
        std::fprintf(stderr, "the bare hand-over failed\n");
        return 1;
    }
    const double ours_ms = median(warm);
    const double bare_ms = median(warm_rounds(bare));
    std::printf("draw, 1,000,000 samples x 7 channels: warm best %.0f ms, median %.0f ms to painted; bare hand-over "
                "median %.0f ms; ratio %.2fx; peak resident %.0f MiB (target: at most 1000 ms warm, 9-11 s before "
                "the series showed only what the columns can; a bar step of at most 10 %%)\n",
                warm.front(), ours_ms, bare_ms, ours_ms / bare_ms, peak);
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
