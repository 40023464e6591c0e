// Parser throughput over a large buffer of mixed frames, on one core.
// The receiver is connected directly and copies every message, as the relay queue does.
// Baseline of the same run: a bare loop that cuts the same buffer into the same messages
// (walks the frames by their length fields, checks each sum, copies each message) without a
// parser object or a signal.

#include <QCoreApplication>
#include <QObject>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Frame.h"
#include "QParser.h"

namespace {

// Builds a buffer of valid random frames in memory, then times how fast it is cut into messages,
// first by a plain loop and then by the parser, fed in one call or in pieces. main() keeps the
// buffer with its expected totals and passes the timed runs to a lambda that returns the best and
// median times. The plain loop has to be measured first, because the parser's lines are printed
// relative to its best time. Every round is checked against the totals, and one wrong round makes
// the exit code nonzero.
class Receiver : public QObject
{
public:
    std::vector<QParser::Message_t> kept;
    qint64 payload_bytes = 0;

    void on_payload(QParser::Message_t& message)
    {
        kept.push_back(message);
        payload_bytes += qint64(message.payload.size());
        if (kept.size() == 1024)  // handed on in batches, like a drained queue
            kept.clear();
    }
};

struct Result
{
    double seconds = 0;
    bool correct = false;
};

// A chunk_size of 0 or less hands the whole buffer over in one call. Parser and receiver are new
// in each round, so their counters can be compared with the totals of a single pass.
Result run_once(const QByteArray& buffer, qsizetype chunk_size, int frames, qint64 payload_bytes)
{
    QParser parser;
    Receiver receiver;
    // The slot runs inside parse(), so its copying falls within the timed span and its byte total
    // is complete when parse() returns. No event loop runs here to deliver queued calls.
    QObject::connect(&parser, &QParser::PayloadReceived, &receiver, &Receiver::on_payload, Qt::DirectConnection);

    const auto start = std::chrono::steady_clock::now();
    if (chunk_size <= 0) {
        QByteArray all = buffer;
        parser.parse(all);
    } else {
        for (qsizetype at = 0; at < buffer.size(); at += chunk_size) {
            // The chunk points into buffer without copying, so buffer must outlive it. Cuts ignore
            // frame borders: 4096 bytes hold 163 frames of 25 bytes and 21 bytes of the next,
            // which the parser has to carry over to the following call.
            QByteArray chunk = QByteArray::fromRawData(buffer.constData() + at, std::min(chunk_size, buffer.size() - at));
            parser.parse(chunk);
        }
    }
    const auto stop = std::chrono::steady_clock::now();

    Result result;
    result.seconds = std::chrono::duration<double>(stop - start).count();
    result.correct = parser.good_frames == frames && parser.error_count == 0 && receiver.payload_bytes == payload_bytes
        && parser.byte_count == int(buffer.size());
    return result;
}

// The bare loop: the buffer holds good frames only, back to back.
Result bare_loop(const QByteArray& buffer, int frames, qint64 payload_bytes)
{
    const auto start = std::chrono::steady_clock::now();
    const auto* data = reinterpret_cast<const uint8_t*>(buffer.constData());
    const qsizetype size = buffer.size();
    std::vector<QParser::Message_t> kept;
    QParser::Message_t message;
    int count = 0;
    qint64 bytes = 0;
    // The length fields are followed without a bounds check on the payload, so the buffer must end
    // on a whole frame.
    for (qsizetype at = 0; at + Frame::overhead <= size;) {
        const uint16_t length = uint16_t(data[at + 4] | (data[at + 5] << 8));
        uint32_t sum = 0;
        // Sums from the command byte to the end of the payload. With length 17 that is offsets 2
        // to 22; the checksum sits at 23 and 24, and the next frame starts at 25.
        for (qsizetype k = at + 2; k < at + 6 + length; ++k)
            sum += data[k];
        message.cmd = data[at + 2];
        message.sub = data[at + 3];
        message.length = length;
        message.payload.assign(data + at + 6, data + at + 6 + length);
        message.checksum = uint16_t(data[at + 6 + length] | (data[at + 7 + length] << 8));
        // The sum is cut to 16 bits before comparing, since long payloads can push it past 65535.
        if (uint16_t(sum) == message.checksum) {
            ++count;
            kept.push_back(message);
            bytes += length;
            if (kept.size() == 1024)
                kept.clear();
        }
        at += length + Frame::overhead;
    }
    Result result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.correct = count == frames && bytes == payload_bytes;
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);

    constexpr qsizetype target_size = 128 * 1000 * 1000;
    constexpr int rounds = 7;
    bool all_correct = true;

    // Two streams: payloads of any length up to 1035 bytes, and the 25-byte frames (17-byte
    // payloads) of a one-sample stream, where the cost per frame counts most.
    struct Stream
    {
        int min_payload;
        int max_payload;
    };
    for (const Stream stream : {Stream{0, 1035}, Stream{17, 17}}) {
        // The fixed seed gives the same frames on every run, so figures stay comparable.
        QRandomGenerator random(2101);
        QByteArray buffer;
        // The last frame may overshoot the target, so room for one more of the largest size avoids
        // a reallocation.
        buffer.reserve(target_size + stream.max_payload + Frame::overhead);
        QByteArray payload;
        QByteArray frame;
        int frames = 0;
        qint64 payload_bytes = 0;
        const char commands[] = {'M', 'S', 'm', 's', 'b', 'c'};
        while (buffer.size() < target_size) {
            // bounded() excludes its upper limit, hence the + 1; for 17 to 17 it becomes
            // bounded(1), which is 0.
            payload.resize(stream.min_payload + random.bounded(stream.max_payload - stream.min_payload + 1));
            for (char& c : payload)
                c = char(random.bounded(256));
            Frame::build(uint8_t(commands[random.bounded(int(sizeof commands))]), uint8_t(random.bounded(256)), payload,
                         frame);
            buffer += frame;
            ++frames;
            payload_bytes += payload.size();
        }

        std::printf("bench_parser: %lld bytes, %d frames, payloads %d to %d bytes (mean %.0f)\n",
                    static_cast<long long>(buffer.size()), frames, stream.min_payload, stream.max_payload,
                    double(payload_bytes) / frames);
        std::printf("receiver connected directly, copying every message; best and median of %d rounds\n", rounds);

        // A wrong round clears all_correct for good, but its time still counts. With 7 sorted
        // rounds the median is element 3.
        const auto measure = [&](auto run) {
            std::vector<double> seconds;
            for (int r = 0; r < rounds; ++r) {
                const Result result = run();
                all_correct = all_correct && result.correct;
                seconds.push_back(result.seconds);
            }
            std::sort(seconds.begin(), seconds.end());
            return std::make_pair(seconds.front(), seconds[seconds.size() / 2]);
        };
        const auto print = [&](const char* label, std::pair<double, double> best_median, double baseline_best) {
            const auto [best, median] = best_median;
            std::printf("%-16s best %8.1f MB/s %10.0f frames/s   median %8.1f MB/s %10.0f frames/s", label,
                        double(buffer.size()) / best / 1e6, frames / best, double(buffer.size()) / median / 1e6,
                        frames / median);
            // Both times cover the same bytes, so their quotient is the relative throughput: 0.20
            // s against 0.25 s prints 0.80. A baseline of 0 leaves the ratio out.
            if (baseline_best > 0)
                std::printf("   %.2f of the bare loop", baseline_best / best);
            std::printf("\n");
        };

        const auto bare = measure([&] { return bare_loop(buffer, frames, payload_bytes); });
        print("bare loop", bare, 0);
        const qsizetype chunk_sizes[] = {0, 4096};
        for (qsizetype chunk_size : chunk_sizes) {
            const auto ours = measure([&] { return run_once(buffer, chunk_size, frames, payload_bytes); });
            const QByteArray label =
                chunk_size <= 0 ? QByteArray("one call") : "chunks of " + QByteArray::number(chunk_size);
            print(label.constData(), ours, bare.first);
        }
    }
    std::printf("target: 200 MB/s (MB = 10^6 bytes); %s\n",
                all_correct ? "every round parsed every frame" : "ERROR: a round lost or mangled frames");
    return all_correct ? 0 : 1;
}
