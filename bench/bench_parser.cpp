// Parser throughput over a large buffer of mixed frames, on one core.
// The receiver is connected directly and copies every message, as the relay queue does.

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

Result run_once(const QByteArray& buffer, qsizetype chunk_size, int frames, qint64 payload_bytes)
{
    QParser parser;
    Receiver receiver;
    QObject::connect(&parser, &QParser::PayloadReceived, &receiver, &Receiver::on_payload, Qt::DirectConnection);

    const auto start = std::chrono::steady_clock::now();
    if (chunk_size <= 0) {
        QByteArray all = buffer;
        parser.parse(all);
    } else {
        for (qsizetype at = 0; at < buffer.size(); at += chunk_size) {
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

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);

    constexpr qsizetype target_size = 128 * 1000 * 1000;
    constexpr int max_payload = 1035;
    constexpr int rounds = 7;

    QRandomGenerator random(2101);
    QByteArray buffer;
    buffer.reserve(target_size + max_payload + Frame::overhead);
    QByteArray payload;
    QByteArray frame;
    int frames = 0;
    qint64 payload_bytes = 0;
    const char commands[] = {'M', 'S', 'm', 's', 'b', 'c'};
    while (buffer.size() < target_size) {
        payload.resize(random.bounded(max_payload + 1));
        for (char& c : payload)
            c = char(random.bounded(256));
        Frame::build(uint8_t(commands[random.bounded(int(sizeof commands))]), uint8_t(random.bounded(256)), payload, frame);
        buffer += frame;
        ++frames;
        payload_bytes += payload.size();
    }

    std::printf("bench_parser: %lld bytes, %d frames, payloads 0 to %d bytes (mean %.0f)\n",
                static_cast<long long>(buffer.size()), frames, max_payload, double(payload_bytes) / frames);
    std::printf("receiver connected directly, copying every message; best and median of %d rounds\n", rounds);

    const qsizetype chunk_sizes[] = {0, 4096};
    bool all_correct = true;
    for (qsizetype chunk_size : chunk_sizes) {
        std::vector<double> seconds;
        for (int r = 0; r < rounds; ++r) {
            const Result result = run_once(buffer, chunk_size, frames, payload_bytes);
            all_correct = all_correct && result.correct;
            seconds.push_back(result.seconds);
        }
        std::sort(seconds.begin(), seconds.end());
        const double best = seconds.front();
        const double median = seconds[seconds.size() / 2];
        const QByteArray label = chunk_size <= 0 ? QByteArray("one call") : "chunks of " + QByteArray::number(chunk_size);
        std::printf("%-16s best %8.1f MB/s %10.0f frames/s   median %8.1f MB/s %10.0f frames/s\n", label.constData(),
                    double(buffer.size()) / best / 1e6, frames / best, double(buffer.size()) / median / 1e6,
                    frames / median);
    }
    std::printf("target: 200 MB/s (MB = 10^6 bytes); %s\n",
                all_correct ? "every round parsed every frame" : "ERROR: a round lost or mangled frames");
    return all_correct ? 0 : 1;
}
