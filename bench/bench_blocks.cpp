// The live sensor-data path of the multi-sample families at their fastest rates: the emulated
// board's blocks, as bytes, into the live board object's parser, through the relay thread and
// the main thread's event loop into QTXB::on_payload, decoded, scaled and appended to the
// series (and, with --record, rendered and written to a data CSV file).
//
// First the blocks are fed at the family's real rate, each block when its board time has come
// (with the event loop run after each feed), and the CPU the path takes is printed as a share
// of a core, the benchmark's own pacing loop included (and, for comparison, the pacing loop
// alone, feeding nothing). Then the same bytes are fed in
// 4096-byte chunks as fast as the path takes them: samples per second of wall time. Run under
// `taskset -c N` to hold every thread to one core.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "EmuFrame.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "QSensors.h"
#include "QTXB.h"

namespace {

struct Case
{
    const char* family;
    const char* model;
    int type;
    uint16_t rate_code;
    int sample_rate;  // Hz
};

struct Result
{
    double wall = 0, main_cpu = 0, all_cpu = 0;
    bool correct = false;
};

// The stream's messages, each with the board time at which the board sends it.
struct Timed
{
    QByteArray bytes;
    QList<qsizetype> ends;     // end of each block's frame in bytes
    QList<double> due_s;       // board time of each block, from the first
};

enum class Feed { paced, burst, pacing_alone };

Result run_once(const Case& c, const Timed& stream, int samples, bool record, const QString& csv, Feed mode)
{
    const bool paced = mode != Feed::burst;
    auto txb = std::make_unique<QTXB>(QTXB::LiveBoard);
    QByteArray report = EmuFrame::encode(
        'S', 0xDE, EmuSensorService::report_payload(0, {{QString::fromLatin1(c.family), {QString::fromLatin1(c.model)}}}));
    txb->parser.parse(report);
    while (txb->sensor_state != Sensor_Detect_Status::Detected)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (record) {
        txb->data_file_name = csv;
        txb->set_recording(true);
    }

    constexpr qsizetype chunk_size = 4096;
    const auto start = std::chrono::steady_clock::now();
    const double main_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const double all_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto feed = [&](qsizetype from, qsizetype to) {
        if (mode == Feed::pacing_alone)
            to = from;
        for (qsizetype at = from; at < to; at += chunk_size) {
            QByteArray chunk = QByteArray::fromRawData(stream.bytes.constData() + at, std::min(chunk_size, to - at));
            txb->parser.parse(chunk);
        }
        QCoreApplication::processEvents();
    };
    if (paced) {
        qsizetype fed = 0;
        for (int block = 0; block < stream.ends.size();) {
            const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(stream.due_s[block]));
            std::this_thread::sleep_until(due);
            const double now_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            while (block < stream.ends.size() && stream.due_s[block] <= now_s)
                ++block;
            feed(fed, stream.ends[block - 1]);
            fed = stream.ends[block - 1];
        }
    } else {
        feed(0, stream.bytes.size());
    }
    while (mode != Feed::pacing_alone && txb->time_series.size() < samples)
        QCoreApplication::processEvents();
    if (record)
        txb->set_recording(false);  // waits for the writer to finish the file
    const auto stop = std::chrono::steady_clock::now();
    if (paced)
        QCoreApplication::processEvents();

    Result result;
    result.wall = std::chrono::duration<double>(stop - start).count();
    result.main_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - main_start;
    result.all_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - all_start;
    result.correct = mode == Feed::pacing_alone ||
                     (txb->time_series.size() == samples && txb->accel_series[0].size() == samples &&
                      (!record || txb->data_lines == quint64(samples)));
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const bool record = argc > 1 && std::strcmp(argv[1], "--record") == 0;
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("Recorded_Data.csv"));

    constexpr double board_seconds = 4.0;
    constexpr int rounds = 3;
    const Case cases[] = {
        {"TVA655", "TVA655", 15, 0, 48000},
        {"TVA80x", "TVA806", 16, 31, 32000},
        {"TVA21x", "TVA213", 28, 255, 256000},
        {"TVA73x(A)", "TVA741B", 30, 63, 64000},
    };
    std::printf("bench_blocks: %.0f s of board time per family at its fastest rate, through parser, relay\n"
                "thread and QTXB::on_payload into the series%s; median of %d rounds. CPU: fed at the real\n"
                "rate (pacing loop included); wall: fed in 4096-byte chunks as fast as taken\n",
                board_seconds, record ? ", recorded to CSV" : "", rounds);
    bool all_correct = true;
    for (const Case& c : cases) {
        EmuStreamService::Stream stream;
        stream.type = c.type;
        stream.rate_code = c.rate_code;
        const int per_block = EmuStreamService::block_samples(stream);
        stream.rate_hz = double(c.sample_rate) / per_block;
        stream.count = int(board_seconds * stream.rate_hz);
        Timed timed;
        for (int i = 0; i < stream.count; ++i) {
            timed.bytes += EmuFrame::encode('S', 0xE2, EmuStreamService::ramp_payload(stream, i));
            timed.ends << timed.bytes.size();
            timed.due_s << double(EmuStreamService::block_ticks(stream, i)) * 1e-5;
        }
        const int samples = stream.count * per_block;

        std::vector<Result> paced, burst, alone;
        for (int r = 0; r < rounds; ++r) {
            paced.push_back(run_once(c, timed, samples, record, csv, Feed::paced));
            burst.push_back(run_once(c, timed, samples, record, csv, Feed::burst));
            alone.push_back(run_once(c, timed, samples, record, csv, Feed::pacing_alone));
            all_correct = all_correct && paced.back().correct && burst.back().correct;
        }
        const auto by_cpu = [](const Result& a, const Result& b) { return a.all_cpu < b.all_cpu; };
        const auto by_wall = [](const Result& a, const Result& b) { return a.wall < b.wall; };
        std::sort(paced.begin(), paced.end(), by_cpu);
        std::sort(burst.begin(), burst.end(), by_wall);
        std::sort(alone.begin(), alone.end(), by_cpu);
        const Result& p = paced[paced.size() / 2];
        const Result& b = burst[burst.size() / 2];
        const Result& a = alone[alone.size() / 2];
        std::printf("%-10s type %2d, %6d Hz, %2d a block: at the real rate %5.1f %% of a core (main thread %5.1f %%,"
                    " pacing loop alone %4.1f %%); %9.0f samples/s wall\n",
                    c.family, c.type, c.sample_rate, per_block, 100.0 * p.all_cpu / p.wall,
                    100.0 * p.main_cpu / p.wall, 100.0 * a.all_cpu / a.wall, samples / b.wall);
    }
    std::printf("%s\n", all_correct ? "every round kept every sample" : "ERROR: a round lost samples");
    return all_correct ? 0 : 1;
}
