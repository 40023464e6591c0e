// The calibration run from the window: from the Start click to the end of the run in the window
// (the calibrator thread around the library's run, its progress signals, the result file), over
// three recordings and over eight, against the library's whole run of the same files in the same
// process (the baseline). While the window's run goes on, a 20-ms timer in the GUI thread measures
// the longest gap between two of its ticks. Each run is made twice, in turns, and the faster kept.
// Targets: the window's run at most 1.1 x the library's; the longest gap at most 100 ms.
//
// Usage: bench_calibration_window [working directory, default a folder of the system's temporary
// directory]. The recordings are written first (not timed) into its "Calibration" folder.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "CalibrationRun.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "QScanner.h"
#include "calibrator.h"

namespace {

// Nobody at the bench: boxes are closed at once and the desktop opens nothing.
class NoUser : public Dialogs
{
public:
    NoUser() { Dialogs::install(this); }
    ~NoUser() override { Dialogs::install(nullptr); }
    QAbstractButton* run(QMessageBox& box) override { return box.buttons().value(0); }
    bool open_url(const QUrl&) override { return true; }
};

double library_run(const std::vector<std::string>& paths)
{
    CalibrationRun run(6.62, 46.52, 526, 0, u"bench", 0.00478, 0.061, 0.0625, 25);
    for (const std::string& p : paths)
        run.add_file(p);
    // The run prints every file's log to the standard output; the figures are what matters.
    std::ostringstream discarded;
    std::streambuf* shown = std::cout.rdbuf(discarded.rdbuf());
    QElapsedTimer clock;
    clock.start();
    run.run();
    const double seconds = double(clock.nsecsElapsed()) * 1e-9;
    std::cout.rdbuf(shown);
    return seconds;
}

struct WindowFigures
{
    double seconds = 0;
    double longest_gap_ms = 0;
    double longest_gap_end = 0;  // s after the click
};

// Lists exactly the recordings named, clicks Start and waits for the run's end in the window.
WindowFigures window_run(const QStringList& names)
{
    MainWindow window;
    // The window's start-up (its port scan) is over before the click.
    while (!window.scanner->done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    window.update_calibration_files_list();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("listWidget_calibration_files"));
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(names.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);

    QElapsedTimer gap;
    QElapsedTimer clock;
    double longest = 0, longest_end = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double ms = double(gap.nsecsElapsed()) * 1e-6;
        if (ms > longest) {
            longest = ms;
            longest_end = double(clock.nsecsElapsed()) * 1e-9;
        }
        gap.restart();
    });

    std::ostringstream discarded;
    std::streambuf* shown = std::cout.rdbuf(discarded.rdbuf());
    clock.start();
    gap.start();
    tick.start();
    window.findChild<QPushButton*>(QStringLiteral("pushButton_calibration_start"))->click();
    // The window deletes the calibrator once its end is handled. A real wait, not a loop of
    // processEvents: with a time limit that does not block, and a spinning GUI thread would take
    // a core from the run it measures.
    if (window.calibration_thread) {
        QEventLoop wait;
        QObject::connect(window.calibration_thread, &QObject::destroyed, &wait, &QEventLoop::quit);
        wait.exec();
    }
    WindowFigures f;
    f.seconds = double(clock.nsecsElapsed()) * 1e-9;
    tick.stop();
    std::cout.rdbuf(shown);
    f.longest_gap_ms = longest;
    f.longest_gap_end = longest_end;
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path working = argc > 1 ? std::filesystem::path(argv[1])
                                                   : std::filesystem::temp_directory_path() / "trelmo-bench-window";
    const std::filesystem::path folder = working / "Calibration";
    std::filesystem::create_directories(folder);
    QDir::setCurrent(QString::fromStdString(working.string()));
    NoUser nobody;

    constexpr int count = 8;
    std::vector<std::string> paths;
    QStringList names;
    for (int k = 0; k < count; ++k) {
        RecordingTruth truth = fixtures::temperature_dependent_imu(24, 6, 2e-3, 2e-4);
        truth.seed = uint64_t(k + 1);
        // The first three at 10, 25 and 40 degC, the others between.
        const double temperatures[count] = {10, 25, 40, 15, 20, 30, 35, 5};
        truth.temperature.start = truth.temperature.end = temperatures[k];
        const std::string name = "imu_" + std::to_string(k + 1) + ".csv";
        paths.push_back((folder / name).string());
        names << QString::fromStdString(name);
        CalibrationRecordingGenerator(truth).write(paths.back());
    }
    std::printf("recording: %zu rows at 100 Hz each; hardware threads %u\n",
                CalibrationRecordingGenerator(fixtures::temperature_dependent_imu(24, 6, 2e-3, 2e-4)).sample_count(),
                std::thread::hardware_concurrency());

    bool met = true;
    for (int n : {3, count}) {
        const std::vector<std::string> some(paths.begin(), paths.begin() + n);
        // Each twice, in turns, keeping the faster: the machine is shared and its load swings.
        double library = 0;
        WindowFigures window;
        for (int round = 0; round < 2; ++round) {
            const double l = library_run(some);
            const WindowFigures w = window_run(names.mid(0, n));
            library = round == 0 ? l : std::min(library, l);
            if (round == 0 || w.seconds < window.seconds)
                window = w;
        }
        const double ratio = window.seconds / library;
        std::printf("%d recordings: library %.2f s, window %.2f s, window / library %.3f (target at most 1.1); "
                    "longest GUI gap %.1f ms (target at most 100), ending %.2f s after the click\n",
                    n, library, window.seconds, ratio, window.longest_gap_ms, window.longest_gap_end);
        met = met && ratio <= 1.1 && window.longest_gap_ms <= 100;
    }
    std::printf("targets %s\n", met ? "met" : "NOT MET");

    std::filesystem::remove_all(working);
    return 0;
}
