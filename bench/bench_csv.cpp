// Cost of PC recording for a 3-axis family: rendering data rows of decoded blocks (type 2:
// time and three axes; type 7: time, three axes and temperature) and handing them to a CSV
// writer thread that writes them to a file. Prints rows per second, the time the decoding
// thread spends per row, and what that is in one core at 64000 rows per second (the fastest
// 3-axis stream, 64 kHz analog parts); then the CPU share of paced streams, the fastest ones
// among them. Last, the board object's interrupt and magnetometer rows: the handler's cost
// per message with and without recording.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "CsvNumber.h"
#include "Gravity.h"
#include "QCsvWriter.h"
#include "QPayload.h"
#include "QPayload_TVA21x.h"
#include "QPayload_TVA6xxA.h"
#include "QPayload_TVA6xxD.h"
#include "QPayload_TVA73xD.h"
#include "QSensors.h"
#include "QTXB.h"

namespace {

constexpr double fastest_rows_per_second = 64000;

// Decoded blocks of one type, scaled as the board object does; time advancing by 15.6 us.
std::vector<std::unique_ptr<QPayload>> make_blocks(int type, std::size_t block_length, std::size_t count,
                                                   uint16_t rate_code = 0)
{
    std::vector<std::unique_ptr<QPayload>> blocks;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> m(QPayload::header_size + block_length);
        m[0] = uint8_t(rate_code);
        m[1] = uint8_t(rate_code >> 8);
        const uint64_t ticks = 100000 + i * 156 / 100;
        for (int b = 0; b < 8; ++b)
            m[2 + b] = uint8_t(ticks >> (8 * b));
        for (std::size_t b = QPayload::header_size; b < m.size(); ++b)
            m[b] = uint8_t(i * 31 + b * 7);
        QPayload* p = QPayload::create(m, type);
        if (auto* d = qobject_cast<QPayload_TVA6xxD*>(p)) {
            d->scale_accel(g_in_ms2 / 16384);
        } else if (auto* d = qobject_cast<QPayload_TVA73xD*>(p)) {
            d->scale_accel(g_in_ms2 / 256000);
            d->scale_temperature(0.0625);
        } else if (auto* d = qobject_cast<QPayload_TVA6xxA*>(p)) {
            d->scale_accel(2.010115261735587e-05);
        } else if (auto* d = qobject_cast<QPayload_TVA21x*>(p)) {
            d->scale_accel(0.00029146671295166016);
        }
        blocks.emplace_back(p);
    }
    return blocks;
}

void report(const char* label, uint64_t rows, double seconds, double thread_seconds)
{
    const double per_row_ns = thread_seconds / double(rows) * 1e9;
    std::printf("%-46s %11.0f rows/s  %7.1f ns/row in the decoding thread  %5.2f%% of a core at 64000 rows/s\n",
                label, double(rows) / seconds, per_row_ns, per_row_ns * 1e-9 * fastest_rows_per_second * 100);
}

// Rendering only.
void measure_render(const char* label, const std::vector<std::unique_ptr<QPayload>>& blocks)
{
    qsizetype sink = 0;
    for (const auto& b : blocks)
        sink += b->to_csv(',', '\n').size();
    QElapsedTimer timer;
    timer.start();
    uint64_t rows = 0;
    while (timer.nsecsElapsed() < 1000000000LL) {
        for (const auto& b : blocks)
            sink += b->to_csv(',', '\n').size();
        rows += blocks.size();
    }
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    report(label, rows, seconds, seconds);
    if (sink == 0)
        std::printf("(nothing rendered)\n");
}

// Rendering and appending to a writer, then closing it: rows/s end to end, and the process
// CPU time (decoding thread and writer thread together) per row. `rows_per_append` rows go
// to the writer as one text, as a multi-sample block's rows do (64 at the 64 kHz rates); 1 is
// the worst case of one append per row.
void measure_record(const char* label, const std::vector<std::unique_ptr<QPayload>>& blocks, const QString& path,
                    std::size_t rows_per_append)
{
    constexpr int rounds = 400;
    QCsvWriter writer(path);
    if (!writer.is_open()) {
        std::printf("%s: %s\n", label, qPrintable(writer.error_string()));
        return;
    }
    writer.append(QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)\n"));
    const std::clock_t cpu_start = std::clock();
    QElapsedTimer timer;
    timer.start();
    uint64_t rows = 0;
    QString text;
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            text += blocks[i]->to_csv(',', '\n');
            if ((i + 1) % rows_per_append == 0) {
                writer.append(text);
                text.clear();
            }
        }
        rows += blocks.size();
    }
    const double append_seconds = double(timer.nsecsElapsed()) * 1e-9;
    writer.close();
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    const double cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    report(label, rows, seconds, append_seconds);
    std::printf("%-46s %11s         %7.1f ns/row of CPU, both threads    %5.2f%% of a core at 64000 rows/s\n", "", "",
                cpu_seconds / double(rows) * 1e9, cpu_seconds / double(rows) * fastest_rows_per_second * 100);
}

// The stream as it arrives: `per_second` blocks of 64 rows per second for two seconds, each
// rendered and handed to the writer when it comes. A block is one decoder of 64 samples, or
// 64 one-sample decoders (`calls` renderer calls per block). The process CPU time over the wall
// time is what recording costs (plus the pacing loop's own wake-ups).
void measure_paced(const char* label, const std::vector<std::unique_ptr<QPayload>>& blocks, const QString& path,
                   int per_second, int calls, bool record = true)
{
    using clock = std::chrono::steady_clock;
    QCsvWriter writer(path);
    const std::clock_t cpu_start = std::clock();
    const clock::time_point start = clock::now();
    std::size_t next = 0;
    const int count = 2 * per_second;
    for (int block = 0; block < count; ++block) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(1000000) * block / per_second));
        if (!record)
            continue;
        QString text;
        text.reserve(64 * 80);
        for (int call = 0; call < calls; ++call, next = (next + 1) % blocks.size())
            text += blocks[next]->to_csv(',', '\n');
        writer.append(text);
    }
    writer.close();
    const double seconds = std::chrono::duration<double>(clock::now() - start).count();
    const double cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    std::printf("%-46s %11.0f rows/s  %5.2f%% of a core (CPU %.3f s in %.3f s)\n", label, 64.0 * count / seconds,
                cpu_seconds / seconds * 100, cpu_seconds, seconds);
}

void measure_numbers()
{
    std::vector<double> values(4096);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (double(int16_t(i * 7919)) * g_in_ms2) / 16384;
    for (int fast = 1; fast >= 0; --fast) {
        QString out;
        out.reserve(1 << 17);
        QElapsedTimer timer;
        timer.start();
        uint64_t count = 0;
        while (timer.nsecsElapsed() < 500000000LL) {
            out.resize(0);
            for (double v : values) {
                if (fast)
                    CsvNumber::append_fixed(out, v);
                else
                    out += QString::number(v, 'f', 10);
                out += QLatin1Char(',');
            }
            count += values.size();
        }
        std::printf("%-46s %7.1f ns/number\n", fast ? "number, fast formatter" : "number, QString::number 'f' 10",
                    double(timer.nsecsElapsed()) / double(count));
    }
}

// One stream handler of the board object, fed `count` messages made by `make`, with its file
// recording or not; CPU time per message, both threads.
template <typename Make>
double handler_ns(bool record, const QString& folder, int count, Make make)
{
    QTXB txb(1);
    txb.sensor = new QSensors;
    txb.sensor->type = 28;
    txb.sensor->interrupt_mask = 0x01;
    txb.sensor->accel_axes = 0x01;
    txb.sensor_state = Sensor_Detect_Status::Detected;
    txb.data_file_name = folder + QStringLiteral("/data.csv");
    txb.interrupt_file_name = folder + QStringLiteral("/interrupts.csv");
    txb.magnet_file_name = folder + QStringLiteral("/magnet.csv");
    txb.record_interrupts = true;
    txb.record_magnet = true;
    if (record)
        txb.set_recording(true);
    std::vector<QParser::Message_t> messages(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        messages[std::size_t(i)] = make(i);
    // Process CPU time, so that the writer thread counts too; the files are closed within it.
    const std::clock_t cpu_start = std::clock();
    for (QParser::Message_t& message : messages)
        txb.on_payload(message);
    txb.set_recording(false);
    return double(std::clock() - cpu_start) / CLOCKS_PER_SEC * 1e9 / count;
}

void measure_sample_rows(const QString& folder)
{
    constexpr int count = 200000;
    auto interrupt = [](int i) {
        QParser::Message_t m;
        m.cmd = 'S';
        m.sub = 0xCC;
        const uint64_t ticks = 100000 + uint64_t(i) * 25;
        for (int b = 0; b < 8; ++b)
            m.payload.push_back(uint8_t(ticks >> (8 * b)));
        m.payload.push_back(uint8_t(i & 1));
        return m;
    };
    auto magnet = [](int i) {
        QParser::Message_t m;
        m.cmd = 'm';
        m.sub = 0x10;
        const uint32_t ticks = 100000 + uint32_t(i) * 100;
        for (int b = 0; b < 4; ++b)
            m.payload.push_back(uint8_t(ticks >> (8 * b)));
        for (int k = 0; k < 4; ++k) {
            const uint16_t raw = uint16_t(i * (k + 3) * 37 - 9000);
            m.payload.push_back(uint8_t(raw));
            m.payload.push_back(uint8_t(raw >> 8));
        }
        return m;
    };
    const double interrupt_off = handler_ns(false, folder, count, interrupt);
    const double interrupt_on = handler_ns(true, folder, count, interrupt);
    const double magnet_off = handler_ns(false, folder, count, magnet);
    const double magnet_on = handler_ns(true, folder, count, magnet);
    std::printf("%-46s %7.1f ns of CPU/message, %7.1f ns recording (+%.1f ns/row)\n", "interrupt sample handler", interrupt_off,
                interrupt_on, interrupt_on - interrupt_off);
    std::printf("%-46s %7.1f ns of CPU/message, %7.1f ns recording (+%.1f ns/row)\n", "magnetometer sample handler", magnet_off,
                magnet_on, magnet_on - magnet_off);
    // The magnetometer's fastest rate is 1000 Hz; interrupt samples at one per 64-sample block
    // of the fastest stream (4000/s) and, far above that, at 64000/s.
    std::printf("%-46s %5.3f%% of a core (1000 magnetometer + 4000 interrupt rows/s), %5.2f%% at 64000 interrupt rows/s\n",
                "recording of these rows", ((magnet_on - magnet_off) * 1000 + (interrupt_on - interrupt_off) * 4000) * 1e-7,
                (interrupt_on - interrupt_off) * 64000 * 1e-7);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    measure_numbers();
    const auto accel = make_blocks(2, 6, 4096);
    const auto accel_temperature = make_blocks(7, 11, 4096);
    measure_render("render, type 2 (4 fields)", accel);
    measure_render("render, type 7 (5 fields)", accel_temperature);
    measure_record("render and write, type 2, 64 rows per append", accel, dir.filePath(QStringLiteral("a.csv")), 64);
    measure_record("render and write, type 7, 64 rows per append", accel_temperature, dir.filePath(QStringLiteral("b.csv")),
                   64);
    measure_record("render and write, type 2, 1 row per append", accel, dir.filePath(QStringLiteral("c.csv")), 1);
    measure_record("render and write, type 7, 1 row per append", accel_temperature, dir.filePath(QStringLiteral("d.csv")),
                   1);
    measure_paced("pacing loop alone, 1000 blocks/s", accel, dir.filePath(QStringLiteral("h.csv")), 1000, 64, false);
    measure_paced("pacing loop alone, 4000 blocks/s", accel, dir.filePath(QStringLiteral("i.csv")), 4000, 64, false);
    measure_paced("paced, type 2 rows, 64 per block, 1000/s", accel, dir.filePath(QStringLiteral("e.csv")), 1000, 64);
    measure_paced("paced, type 7 rows, 64 per block, 1000/s", accel_temperature, dir.filePath(QStringLiteral("f.csv")),
                  1000, 64);
    // The fastest streams: 64 kHz three-axis analog parts (type 31, code 63) and 256 kHz
    // single-axis parts (type 28, code 255), 64 samples per block.
    const auto analog_triad = make_blocks(31, 3 * 256, 256, 63);
    const auto analog_axis = make_blocks(28, 256, 256, 255);
    measure_paced("paced, type 31 blocks, 64 kHz", analog_triad, dir.filePath(QStringLiteral("j.csv")), 1000, 1);
    measure_paced("paced, type 28 blocks, 256 kHz", analog_axis, dir.filePath(QStringLiteral("k.csv")), 4000, 1);
    measure_sample_rows(dir.path());
    return 0;
}
