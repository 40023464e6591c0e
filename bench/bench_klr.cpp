// Load rate of record files: a large generated .klr file decoded by a file-mode board object
// (reader thread, blocking hand-over of each chunk, parser, dispatcher, decoders, series), in
// MB/s and samples/s of wall time. The figures to reach: 150 MB/s for the load of 25-byte
// frames, 100 MB/s for the load and export. Baseline of the same run: reading the same file
// in chunks of the reader's size, in one thread; each figure is also given as a share of it.
// The peak memory is the growth of the resident set during a load, over what the process had.
//
// Usage: bench_klr [megabytes per file, default 100] [repeats, default 3]
// Wall-time figures swing with the machine's load; the rate per CPU second of the main
// thread (which parses and decodes) is the steadier one. The first case runs in a fresh
// process, so its figure includes the first touch of the memory the lists grow into (the
// cases after it reuse what the allocator kept): it is the one to hold against the target.

#include <QCoreApplication>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchClock.h"
#include "EmuRecordFile.h"
#include "QFileAsync.h"
#include "QTXB.h"

namespace {

using Recording = EmuRecordFile::Recording;

struct Run
{
    double seconds = 0;
    double main_cpu_seconds = 0;  // of the thread that parses and decodes
    qsizetype samples = 0;     // sensor samples (entries of the time list)
    qsizetype others = 0;      // interrupt-line and magnetometer samples
    bool exported = false;
    double peak_growth_mib = 0;
};

// Seconds to read the whole file in chunks of the reader's size.
double read_file_seconds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    QByteArray chunk(QFileAsync::chunk_size, Qt::Uninitialized);
    qint64 total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (qint64 got; (got = file.read(chunk.data(), chunk.size())) > 0;)
        total += got;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return total == file.size() ? seconds : 0;
}

Run load(const QString& path, bool export_csv, const QTemporaryDir& dir)
{
    QTXB txb(1);
    QEventLoop loop;
    bool saved = false;
    QObject::connect(&txb, &QTXB::FileLoaded, &loop, [&](bool file_saved) {
        saved = file_saved;
        loop.quit();
    });
    Run run;
    if (export_csv) {
        // The export re-reads a loaded file: load it first, untimed.
        txb.load_record_file(path, false);
        loop.exec();
        txb.data_file_name = dir.filePath(QStringLiteral("bench_data.csv"));
        txb.interrupt_file_name = dir.filePath(QStringLiteral("bench_interrupts.csv"));
        txb.magnet_file_name = dir.filePath(QStringLiteral("bench_magnet.csv"));
        txb.record_interrupts = true;
        txb.record_magnet = true;
    }
    const double resident = resident_mib();
    reset_peak();
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_seconds();
    txb.load_record_file(path, export_csv);
    loop.exec();
    run.peak_growth_mib = peak_mib() - resident;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.main_cpu_seconds = thread_cpu_seconds() - cpu_start;
    run.samples = txb.time_series.size();
    run.others = txb.interrupt_time_series.size() + txb.magnet_time_series.size();
    run.exported = saved;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return run;
}

void report(const char* name, const QString& path, bool export_csv, const QTemporaryDir& dir, int repeats)
{
    const double megabytes = double(QFileInfo(path).size()) / 1e6;
    std::vector<Run> runs;
    for (int r = 0; r < repeats; ++r)
        runs.push_back(load(path, export_csv, dir));
    // The first run's, when the lists grow into memory the process has not touched yet.
    const double first_peak_mib = runs.front().peak_growth_mib;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    const Run& best = runs.front();
    const Run& median = runs[runs.size() / 2];
    const Run& least_cpu = *std::min_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return a.main_cpu_seconds < b.main_cpu_seconds;
    });
    double read_seconds = 0;
    for (int r = 0; r < 3; ++r) {
        const double seconds = read_file_seconds(path);
        read_seconds = r == 0 ? seconds : std::min(read_seconds, seconds);
    }
    std::printf("%-46s %6.1f MB  best %6.1f MB/s %5.2f M samples/s  median %6.1f MB/s  per main-thread CPU second "
                "%6.1f MB  first run's peak +%.0f MiB%s\n",
                name, megabytes, megabytes / best.seconds, double(best.samples) / best.seconds / 1e6,
                megabytes / median.seconds, megabytes / least_cpu.main_cpu_seconds, first_peak_mib,
                export_csv && !best.exported ? "  (export FAILED)" : "");
    if (read_seconds > 0)
        std::printf("%-46s reading the file: %8.1f MB/s; the load's best is %.4f of it\n", "", megabytes / read_seconds,
                    read_seconds / best.seconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double target_mb = argc > 1 ? std::max(1.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 100.0;
    const int repeats = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    struct Case
    {
        const char* name;
        Recording recording;
        double bytes_per_second;  // of the file, for sizing it
    };
    std::vector<Case> cases;
    {
        Recording r;
        r.family = QStringLiteral("TVA6xx(D)");
        r.models = {QStringLiteral("TVA685")};
        r.rate_hz = 3200;
        cases.push_back({"TVA6xx(D) blocks only (25-byte frames)", r, 3200.0 * 25});
        r.interrupt_rate_hz = 3200;
        r.magnet_rate_hz = 1000;
        cases.push_back({"TVA6xx(D) + interrupt + magnetometer samples", r, 3200.0 * 25 + 3200.0 * 17 + 1000.0 * 20});
    }
    {
        Recording r;
        r.family = QStringLiteral("TVA69x");
        r.models = {QStringLiteral("TVA694")};
        r.rate_hz = 1000;
        r.block_status = 0x03;
        cases.push_back({"TVA69x blocks, both lines high", r, 1000.0 * 25});
    }

    std::printf("record-file load, files of about %.0f MB\n", target_mb);
    for (Case& c : cases) {
        c.recording.duration_s = target_mb * 1e6 / c.bytes_per_second;
        const QString path = dir.filePath(QStringLiteral("bench.klr"));
        if (!EmuRecordFile::write(path, c.recording)) {
            std::fprintf(stderr, "cannot write the fixture for %s\n", c.name);
            return 1;
        }
        report(c.name, path, false, dir, repeats);
        if (&c == &cases[1])
            report("  the same, exported to CSV", path, true, dir, 1);
    }
    return 0;
}
