// Read rate of the calibration CSV reader: a generated calibration recording of about 120 MB
// (an IMU's 13 columns, as the calibration tab records them) read the way the calibration
// loader reads it, in MB/s of file per pass with the file in the page cache. The figure to
// reach is 300 MB/s per pass.
//
// Usage: bench_calibration_reader [megabytes, default 120] [passes, default 5]
// Passes: the time column alone (the frequency detection) and one triad's seven columns (one
// per triad the loader finds). The first pass of all only warms the cache and is not counted.
// Wall time swings with the machine's load; the CPU time of the process (reading thread and
// read-ahead together) is given beside it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "CalibrationRecordingGenerator.h"
#include "csv/ColumnReader.h"

namespace {

struct Pass
{
    double seconds = 0;
    double cpu_seconds = 0;
    std::size_t rows = 0;
    double checksum = 0;
};

Pass read_time(const std::string& path)
{
    Pass pass;
    const double cpu = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    io::ColumnReader<1> reader(path.c_str());
    reader.bind_columns(io::ExtraColumnsAllowed, "time");
    double t = 0;
    while (reader.next_row(t)) {
        ++pass.rows;
        pass.checksum += t;
    }
    pass.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pass.cpu_seconds = cpu_seconds() - cpu;
    return pass;
}

Pass read_triad(const std::string& path, const std::string& p)
{
    Pass pass;
    const double cpu = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    io::ColumnReader<7> reader(path.c_str());
    reader.bind_columns(io::ExtraColumnsAllowed, "time", p + "x", p + "y", p + "z", "t" + p + "x", "t" + p + "y",
                        "t" + p + "z");
    double f[7];
    while (reader.next_row(f[0], f[1], f[2], f[3], f[4], f[5], f[6])) {
        ++pass.rows;
        pass.checksum += f[1] + f[4];
    }
    pass.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pass.cpu_seconds = cpu_seconds() - cpu;
    return pass;
}

void report(const char* label, const std::vector<Pass>& passes, double megabytes)
{
    std::vector<double> rates;
    double cpu = 0;
    for (const Pass& p : passes) {
        rates.push_back(megabytes / p.seconds);
        cpu += p.cpu_seconds;
    }
    std::sort(rates.begin(), rates.end());
    std::printf("%-34s %8.0f MB/s median  %8.0f MB/s slowest  %8.0f MB/s fastest  %7.0f MB per CPU second  (%zu rows)\n",
                label, rates[rates.size() / 2], rates.front(), rates.back(),
                megabytes * double(passes.size()) / cpu, passes.front().rows);
}

}  // namespace

int main(int argc, char** argv)
{
    const double megabytes_wanted = argc > 1 ? std::atof(argv[1]) : 120;
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    // An IMU at 1000 Hz: rests of 10 s and turns of 2 s, with noise and a warming sensor.
    RecordingTruth truth;
    truth.rate = 1000;
    truth.accelerometer.noise = 0.01;
    truth.accelerometer.bias = {0.05, -0.03, 0.12};
    truth.gyroscope.noise = 0.0005;
    truth.temperature = {20, 35, 600, 25};
    const double seconds = megabytes_wanted * 1e6 / 172 / truth.rate;  // about 172 bytes per row
    for (double t = 0; t < seconds; t += 12) {
        truth.schedule.push_back(MotionSegment::rest(10));
        truth.schedule.push_back(MotionSegment::turn({0.3, -1, 0.4}, 1.5707963267948966, 2));
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "trelmo-bench-calibration-reader";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "recording.csv").string();
    CalibrationRecordingGenerator(truth).write(path);
    const double megabytes = double(std::filesystem::file_size(path)) / 1e6;
    std::printf("calibration recording: %.1f MB, %d passes of each kind after one warm-up pass\n", megabytes, passes);

    read_triad(path, "a1");
    std::vector<Pass> time_passes, triad_passes;
    for (int k = 0; k < passes; ++k) {
        time_passes.push_back(read_time(path));
        triad_passes.push_back(read_triad(path, k % 2 == 0 ? "a1" : "g1"));
    }
    report("time column (frequency detection)", time_passes, megabytes);
    report("one triad, seven columns", triad_passes, megabytes);

    if (!std::getenv("TRELMO_BENCH_KEEP")) std::filesystem::remove_all(dir);
    return 0;
}
