// Whole calibration of generated 10-minute IMU recordings at 400 Hz, as a calibration run does
// it: load the file (rate, decimation, triads, statistics), then navigation test, static
// detection, packets, accelerometer fit, navigation test, gyroscope fit, navigation test.
// Figures: wall time of one recording, and of eight recordings calibrated at once (each loaded
// and fitted on a thread of its own), with the process's peak resident memory after each, and
// the CPU time beside the wall time (the machine is shared: wall time swings with its load).
// Targets: one at most 5 s; eight at most twice the time of one.
//
// Then the whole calibration run (loading one file after another, the worker pool, reports,
// temperature model and settings file) over one and over eight recordings, with the peak
// resident memory of each run (the peak is reset before it). Targets: eight at most twice one,
// and under 1 GB.
//
// Usage: bench_calibration_fit [directory for the recordings, default the system's temporary
// directory]. The recordings are written first (not timed) and removed at the end.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "CalibrationRun.h"
#include "CalibrationRecordingGenerator.h"

namespace {

constexpr int recordings = 8;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A whole calibration run over the first n recordings: wall time, CPU time, peak MiB.
struct RunFigures
{
    double wall = 0, cpu = 0, peak = 0;
    bool settings = false;
};

RunFigures whole_run(const std::vector<std::string>& paths, std::size_t n)
{
    reset_peak();
    CalibrationRun run(6.62, 46.52, 526, 0.5 * 57.29577951308232, u"bench", 0.00478, 0.061, 0.0625, 25);
    for (std::size_t k = 0; k < n; ++k)
        run.add_file(paths[k]);
    // The run prints every file's log to the standard output; the figures are what matters.
    std::ostringstream discarded;
    std::streambuf* shown = std::cout.rdbuf(discarded.rdbuf());
    const double t0 = now(), c0 = cpu_seconds();
    RunFigures f;
    f.settings = run.run();
    f.wall = now() - t0;
    f.cpu = cpu_seconds() - c0;
    std::cout.rdbuf(shown);
    f.peak = peak_mib();
    return f;
}

RecordingTruth ten_minutes(uint64_t seed)
{
    RecordingTruth truth;
    truth.rate = 400;
    truth.seed = seed;
    truth.initial_attitude = {0.01, -0.02, 0.5};
    truth.schedule = fixtures::calibration_schedule(58, 7, 3, 20);
    truth.accelerometer.bias = {0.05, -0.03, 0.08};
    truth.accelerometer.scale = {2e-3, -1.5e-3, 1e-3};
    truth.accelerometer.misalignment(1, 0) = 1e-3;
    truth.accelerometer.noise = 3e-3;
    truth.gyroscope.bias = {1e-3, -2e-3, 1.5e-3};
    truth.gyroscope.scale = {3e-3, -2e-3, 1e-3};
    truth.gyroscope.misalignment(0, 1) = 2e-3;
    truth.gyroscope.noise = 3e-4;
    return truth;
}

// The per-file steps of a calibration run.
void calibrate(CalibrationData& data, const RecordingTruth& truth)
{
    fixtures::place_at_truth(data, truth);
    data.navigation_test("Raw Accl + Raw Gyro");
    data.detect_static_intervals();
    data.build_packets();
    if (data.static_intervals.size() <= 9)
        data.ok = false;
    if (!data.ok)
        return;
    data.calibrate_accelerometers();
    data.navigation_test(data.unbiased_gyro ? "Calibrated Accl + Unbiased Gyro" : "Calibrated Accl + Raw Gyro");
    data.calibrate_gyroscopes();
    data.navigation_test("Calibrated Accl + Calibrated Gyro");
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path directory = argc > 1 ? std::filesystem::path(argv[1])
                                                     : std::filesystem::temp_directory_path() / "trelmo-bench-fit";
    std::filesystem::create_directories(directory);
    std::vector<std::string> paths;
    std::vector<RecordingTruth> truths;
    for (int k = 0; k < recordings; ++k) {
        truths.push_back(ten_minutes(uint64_t(k + 1)));
        paths.push_back((directory / ("imu-" + std::to_string(k + 1) + ".csv")).string());
        CalibrationRecordingGenerator(truths.back()).write(paths.back());
    }
    std::printf("recording: %zu rows at 400 Hz (%.1f MB each)\n",
                CalibrationRecordingGenerator(truths[0]).sample_count(),
                double(std::filesystem::file_size(paths[0])) / 1e6);
    std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());

    // The whole run first, one recording then eight, so that no earlier phase's memory counts
    // in its peak.
    // Its shared report file "angles.csv" goes to the working directory: the recordings' one.
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    const RunFigures run_one = whole_run(paths, 1);
    std::printf("whole run, one recording:    %.2f s wall, %.2f s CPU, peak %.0f MiB, settings file %s\n", run_one.wall,
                run_one.cpu, run_one.peak, run_one.settings ? "written" : "NOT WRITTEN");
    const RunFigures run_eight = whole_run(paths, recordings);
    std::printf("whole run, eight recordings: %.2f s wall, %.2f s CPU, peak %.0f MiB, settings file %s\n",
                run_eight.wall, run_eight.cpu, run_eight.peak, run_eight.settings ? "written" : "NOT WRITTEN");
    // The run loads its files one after another before the workers fit them side by side.
    std::printf("whole run eight / one: %.2f (target at most 2; the files are loaded one after another); peak %.0f MiB"
                " (target under 1024)\n",
                run_eight.wall / run_one.wall, run_eight.peak);

    std::filesystem::current_path(working);

    // One recording.
    double t0 = now(), c0 = cpu_seconds();
    CalibrationData one(paths[0]);
    const double loaded = now() - t0;
    calibrate(one, truths[0]);
    const double single = now() - t0, single_cpu = cpu_seconds() - c0;
    const double single_peak = peak_mib();
    std::printf("one recording:    %.2f s wall (load %.2f s, fit %.2f s), %.2f s CPU, peak %.0f MiB, %s\n", single,
                loaded, single - loaded, single_cpu, single_peak, one.ok ? "ok" : "NOT OK");
    std::printf("  position errors of the navigation tests:");
    for (double e : one.position_errors)
        std::printf(" %.1f m", e);
    std::printf("\n  accelerometer bias error %.2e m/s^2, gyroscope bias error %.2e rad/s\n",
                norm(one.accelerometers[0].bias - truths[0].accelerometer.bias),
                norm(one.gyroscopes[0].bias - truths[0].gyroscope.bias));

    // Eight at once.
    t0 = now();
    c0 = cpu_seconds();
    std::vector<std::unique_ptr<CalibrationData>> sets(recordings);
    std::vector<std::thread> workers;
    for (int k = 0; k < recordings; ++k)
        workers.emplace_back([&, k] {
            const auto i = std::size_t(k);
            sets[i] = std::make_unique<CalibrationData>(paths[i]);
            calibrate(*sets[i], truths[i]);
        });
    for (std::thread& w : workers)
        w.join();
    const double eight = now() - t0, eight_cpu = cpu_seconds() - c0;
    int usable = 0;
    for (const auto& s : sets)
        usable += s->ok ? 1 : 0;
    std::printf("eight recordings: %.2f s wall, %.2f s CPU, peak %.0f MiB, %d ok\n", eight, eight_cpu, peak_mib(),
                usable);
    std::printf("eight / one: %.2f (target at most 2)\n", eight / single);

    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Settings_Ref_imu-1", 0) == 0 || name == "Overall.csv" || name == "angles.csv")
            std::filesystem::remove(entry.path());
    }
    for (const std::string& p : paths) {
        std::filesystem::remove(p);
        std::filesystem::remove(p + ".truth.txt");
    }
    return 0;
}
