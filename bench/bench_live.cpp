// The whole live sensor-data path of a one-sample family: bytes into the live board object's
// parser, through the relay thread and the main thread's event loop into QTXB::on_payload,
// decoded, scaled and appended to the series. Bytes are fed in 4096-byte chunks, with the
// event loop run after each chunk as the serial port's queued deliveries would interleave.
//
// Prints samples per second of wall time, and per second of CPU time (main thread, and all
// threads together), beside a bare loop measured in the same run: the same bytes walked frame
// by frame, checked, decoded and scaled in place and appended to lists of the same kind as the
// board object's series. Run under `taskset -c N` to hold every thread to one core.

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "BenchClock.h"
#include "Frame.h"
#include "QSensors.h"
#include "QTXB.h"

namespace {

QByteArray frame(uint8_t cmd, uint8_t sub, const QByteArray& payload)
{
    QByteArray bytes;
    Frame::build(cmd, sub, payload, bytes);
    return bytes;
}

// Type 2 blocks at 3200 Hz of board time, x, y, z a ramp each.
QByteArray stream_of(int blocks)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(blocks) * (17 + Frame::overhead));
    QByteArray payload(17, '\0');
    for (int i = 0; i < blocks; ++i) {
        const uint64_t ticks = uint64_t(i) * 100000 / 3200;
        payload[0] = 0x0F;
        payload[1] = 0;
        for (int b = 0; b < 8; ++b)
            payload[2 + b] = char((ticks >> (8 * b)) & 0xFF);
        payload[10] = char(i & 3);
        for (int axis = 0; axis < 3; ++axis) {
            const auto code = uint16_t(int16_t((i * 7 + axis * 1000) % 20000 - 10000));
            payload[11 + 2 * axis] = char(code & 0xFF);
            payload[12 + 2 * axis] = char(code >> 8);
        }
        bytes += frame('S', 0xE2, payload);
    }
    return bytes;
}

struct Result
{
    double wall = 0, main_cpu = 0, all_cpu = 0;
    bool correct = false;
};

// The series the bare loop fills: what the board object keeps of a type 2 block.
struct BareSeries
{
    QList<double> time;
    QList<double> accel[3];
    QList<double> interrupt_time;
    QList<uint8_t> interrupt[2];
};

int16_t le16(const char* at)
{
    return int16_t(uint16_t(uint8_t(at[0]) | uint8_t(at[1]) << 8));
}

Result run_bare(const QByteArray& stream, int blocks, double scale)
{
    BareSeries series;
    const auto start = std::chrono::steady_clock::now();
    const double main_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const double all_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const char* const bytes = stream.constData();
    const qsizetype size = stream.size();
    qsizetype at = 0;
    while (at + Frame::overhead <= size) {
        if (uint8_t(bytes[at]) != 0xAA || uint8_t(bytes[at + 1]) != 0xBB) {
            ++at;
            continue;
        }
        const int length = uint8_t(bytes[at + 4]) | uint8_t(bytes[at + 5]) << 8;
        if (at + Frame::overhead + length > size)
            break;
        uint16_t sum = 0;
        for (qsizetype i = at + 2; i < at + 6 + length; ++i)
            sum = uint16_t(sum + uint8_t(bytes[i]));
        const char* p = bytes + at + 6;
        at += Frame::overhead + length;
        if (sum != uint16_t(uint8_t(p[length]) | uint8_t(p[length + 1]) << 8) || length < 17)
            continue;
        uint64_t ticks = 0;
        for (int b = 0; b < 8; ++b)
            ticks |= uint64_t(uint8_t(p[2 + b])) << (8 * b);
        const double t = double(ticks) * 1e-5;
        series.time.append(t);
        for (int axis = 0; axis < 3; ++axis)
            series.accel[axis].append(double(le16(p + 11 + 2 * axis)) * scale);
        if (series.interrupt_time.isEmpty() || t > series.interrupt_time.last()) {
            series.interrupt_time.append(t);
            for (int line = 0; line < 2; ++line)
                series.interrupt[line].append(uint8_t((uint8_t(p[10]) >> line) & 1));
        }
    }
    const auto stop = std::chrono::steady_clock::now();

    Result result;
    result.wall = std::chrono::duration<double>(stop - start).count();
    result.main_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - main_start;
    result.all_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - all_start;
    const int last = blocks - 1;
    result.correct = series.time.size() == blocks &&
                     series.accel[1].last() == double(int16_t((last * 7 + 1000) % 20000 - 10000)) * scale &&
                     series.interrupt[1].size() == blocks;
    return result;
}

Result run_once(const QByteArray& report, const QByteArray& stream, int blocks, double& scale_used)
{
    auto txb = std::make_unique<QTXB>(QTXB::LiveBoard);
    QByteArray first = report;
    txb->parser.parse(first);
    while (txb->sensor_state != Sensor_Detect_Status::Detected)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    constexpr qsizetype chunk_size = 4096;
    const auto start = std::chrono::steady_clock::now();
    const double main_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    const double all_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (qsizetype at = 0; at < stream.size(); at += chunk_size) {
        QByteArray chunk = QByteArray::fromRawData(stream.constData() + at, std::min(chunk_size, stream.size() - at));
        txb->parser.parse(chunk);
        QCoreApplication::processEvents();
    }
    const auto wanted = quint64(blocks) + 1;
    while (txb->message_count < wanted)
        QCoreApplication::processEvents();
    const auto stop = std::chrono::steady_clock::now();

    Result result;
    result.wall = std::chrono::duration<double>(stop - start).count();
    result.main_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - main_start;
    result.all_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - all_start;
    const double scale = txb->sensor->accel_scale;
    scale_used = scale;
    const int last = blocks - 1;
    result.correct = txb->time_series.size() == blocks && txb->accel_series[2].size() == blocks &&
                     txb->accel_series[1].last() == double(int16_t((last * 7 + 1000) % 20000 - 10000)) * scale &&
                     txb->time_series.last() == double(uint64_t(last) * 100000 / 3200) * 1e-5 &&
                     txb->interrupt_series[1].size() == blocks;
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);

    constexpr int blocks = 1000000;
    constexpr int rounds = 5;
    const QByteArray lines("TVA685\tTVA682\tTVA688\n");
    const QByteArray name("TVA6xx(D)\t");
    QByteArray report_payload;
    report_payload += char(0);
    report_payload += char(lines.size());
    report_payload += lines;
    report_payload += char(name.size());
    report_payload += name;
    const QByteArray report = frame('S', 0xDE, report_payload);
    const QByteArray stream = stream_of(blocks);

    std::printf("bench_live: %d one-sample blocks (type 2, %lld bytes), fed in 4096-byte chunks through\n"
                "parser, relay thread and QTXB::on_payload into the series; best and median of %d rounds\n",
                blocks, static_cast<long long>(stream.size()), rounds);
    // Rounds of the two alternate, so that both see the same load of the machine.
    std::vector<Result> results;
    std::vector<Result> bare;
    bool all_correct = true;
    double scale = 0;
    for (int r = 0; r < rounds; ++r) {
        results.push_back(run_once(report, stream, blocks, scale));
        bare.push_back(run_bare(stream, blocks, scale));
        all_correct = all_correct && results.back().correct && bare.back().correct;
    }
    const auto by_wall = [](const Result& a, const Result& b) { return a.wall < b.wall; };
    std::sort(results.begin(), results.end(), by_wall);
    std::sort(bare.begin(), bare.end(), by_wall);
    auto line = [&](const char* label, const Result& r) {
        std::printf("%-12s %10.0f samples/s wall   %10.0f per main-thread CPU s   %10.0f per CPU s, all threads\n",
                    label, blocks / r.wall, blocks / r.main_cpu, blocks / r.all_cpu);
    };
    line("best", results.front());
    line("median", results[results.size() / 2]);
    line("bare best", bare.front());
    line("bare median", bare[bare.size() / 2]);
    std::printf("ratio (ours / bare, wall): best %.2f, median %.2f\n", bare.front().wall / results.front().wall,
                bare[bare.size() / 2].wall / results[results.size() / 2].wall);
    std::printf("target: 3000000 samples/s, free and on one core; %s\n",
                all_correct ? "every round kept every sample" : "ERROR: a round lost or mangled samples");
    return all_correct ? 0 : 1;
}
