// Decoding throughput of one-sample sensor-data blocks, the way the board object handles each
// message: create the family's decoder, read the header, run the scale setters, read the
// scaled samples, delete the decoder.

#include <QElapsedTimer>

#include <cstdio>
#include <vector>

#include "Gravity.h"
#include "QPayload.h"
#include "QPayload_TVA6xxD.h"
#include "QPayload_TVI81x.h"

namespace {

// A run of distinct messages of one type: 11-byte header (time advancing by 1.25 ms) and block.
std::vector<std::vector<uint8_t>> make_messages(std::size_t block_length, std::size_t count)
{
    std::vector<std::vector<uint8_t>> messages(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<uint8_t>& m = messages[i];
        m.resize(QPayload::header_size + block_length);
        // A step of 125 ticks is 1.25 ms, so a tick is 10 µs: message 0 is at 1 s, message 1 at
        // 1.00125 s.
        const uint64_t ticks = 100000 + i * 125;
        // Low byte first into bytes 2 to 9: 100000 (0x186A0) starts A0 86 01. Bytes 0 and 1 keep
        // the zeros that resize gave them.
        for (int b = 0; b < 8; ++b)
            m[2 + b] = uint8_t(ticks >> (8 * b));
        m[10] = uint8_t(i & 3);
        // The pattern wraps at 256, so message 256 has the block of message 0; their times still
        // differ.
        for (std::size_t b = QPayload::header_size; b < m.size(); ++b)
            m[b] = uint8_t(i * 31 + b * 7);
    }
    return messages;
}

template <typename Decode>
void measure(const char* label, const std::vector<std::vector<uint8_t>>& messages, Decode decode)
{
    // Collects each decoded sum and is printed at the end, so that the compiler cannot drop the
    // decoding as unused.
    double sink = 0;
    for (const auto& m : messages)  // warm-up
        sink += decode(m);

    QElapsedTimer timer;
    timer.start();
    uint64_t blocks = 0;
    // The clock is read once per pass over the messages, which keeps its cost out of the rate; the
    // run therefore ends up to one pass after the full second.
    while (timer.nsecsElapsed() < 1000000000LL) {
        for (const auto& m : messages)
            sink += decode(m);
        blocks += messages.size();
    }
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    std::printf("%-44s %12.0f blocks/s  (%llu blocks in %.2f s, checksum %.3g)\n", label, double(blocks) / seconds,
                static_cast<unsigned long long>(blocks), seconds, sink);
}

}  // namespace

int main()
{
    const auto accel_messages = make_messages(6, 4096);
    measure("type 2 accelerometer (17-byte payload)", accel_messages, [](const std::vector<uint8_t>& m) {
        // The cast is unchecked: the type number given to create must match the class named here.
        auto* decoder = static_cast<QPayload_TVA6xxD*>(QPayload::create(m, 2));
        decoder->scale_accel(g_in_ms2 / 16384);
        const double sum = decoder->time + decoder->status + decoder->accel[0] + decoder->accel[1] + decoder->accel[2];
        delete decoder;
        return sum;
    });

    for (int bits : {16, 32}) {
        // Six axis words and two more bytes: 6 * 2 + 2 = 14, 6 * 4 + 2 = 26; the 11-byte header
        // makes them 25 and 37.
        const auto imu_messages = make_messages(bits == 32 ? 26 : 14, 4096);
        const QByteArray label = QByteArray("type 21 IMU, ") + QByteArray::number(bits) + "-bit words ("
                                 + QByteArray::number(bits == 32 ? 37 : 25) + "-byte payload)";
        measure(label.constData(), imu_messages, [bits](const std::vector<uint8_t>& m) {
            // Both layouts are type 21, so the word width has to be passed along.
            auto* decoder = static_cast<QPayload_TVI81x*>(QPayload::create(m, 21, uint8_t(bits)));
            decoder->scale_accel(1.0 / 65536 / 800);
            decoder->scale_gyro(1.0 / 65536 / 40);
            decoder->scale_temperature(0.00565);
            double sum = decoder->time + decoder->temperature;
            for (int k = 0; k < 3; ++k)
                sum += decoder->accel[k] + decoder->gyro[k];
            delete decoder;
            return sum;
        });
    }
    return 0;
}
