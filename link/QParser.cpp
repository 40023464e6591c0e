#include "QParser.h"

#include <QMutexLocker>

#include "QueueDrain.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The counters are int, and a fast stream passes 2^31 bytes within an hour: they wrap
// modulo 2^32 instead of overflowing (which would be undefined behaviour).
int wrapping_add(int counter, qsizetype amount)
{
    const unsigned total = static_cast<unsigned>(counter) + static_cast<unsigned>(amount);
    if (total <= static_cast<unsigned>(INT_MAX))
        return static_cast<int>(total);
    return static_cast<int>(total - static_cast<unsigned>(INT_MAX) - 1u) + INT_MIN;
}

uint16_t add_bytes(uint16_t sum, const uint8_t* data, qsizetype count)
{
    uint32_t run_sum = 0;
    for (qsizetype k = 0; k < count; ++k)
        run_sum += data[k];
    return static_cast<uint16_t>(sum + run_sum);
}

}  // namespace

QParser::QParser()
    : QThread(nullptr)
{
    // Queued signals with reference arguments cross threads only under these names.
    qRegisterMetaType<QByteArray>("QByteArray&");
    qRegisterMetaType<QParser::Message_t>("QParser::Message_t");
    qRegisterMetaType<QParser::Message_t>("QParser::Message_t&");
}

QParser::~QParser()
{
    // Drop what is still queued, then let a pass in progress finish its chunks: the thread
    // ends by itself once it finds the queue empty. Never terminate it, since a thread killed
    // inside parse() or a receiver can leave a mutex locked.
    {
        QMutexLocker lock(&queue_mutex);
        chunks.clear();
    }
    wait();
}

void QParser::set_sync_bytes(uint8_t first, uint8_t second)
{
    sync1 = first;
    sync2 = second;
    reset();
}

void QParser::clear_message()
{
    message.cmd = 0;
    message.sub = 0;
    message.length = 0;
    message.checksum = 0;
    message.payload.clear();  // keeps the capacity for the next frame
    sum = 0;
}

void QParser::reset()
{
    state = 0;
    clear_message();
    rescan.clear();
}

void QParser::set_longest_payload(uint8_t cmd, uint8_t sub, uint16_t bound)
{
    auto& table = longest[cmd];
    if (!table) {
        table = std::make_unique<std::array<std::atomic<uint16_t>, 256>>();
        for (std::atomic<uint16_t>& entry : *table)
            entry.store(0xFFFF, std::memory_order_relaxed);
    }
    (*table)[sub].store(bound, std::memory_order_relaxed);
}

void QParser::clear_longest_payload(uint8_t cmd, uint8_t sub)
{
    if (const auto& table = longest[cmd])
        (*table)[sub].store(0xFFFF, std::memory_order_relaxed);
}

bool QParser::plausible_length(uint8_t cmd, uint8_t sub, uint16_t length) const
{
    const auto& table = longest[cmd];
    return !table || length <= (*table)[sub].load(std::memory_order_relaxed);
}

void QParser::rescan_frame(int received)
{
    // The machine keeps every field as received, so the frame's bytes are rebuilt from them.
    rescan.clear();
    if (received >= 2)
        rescan.push_back(sync2);
    if (received >= 3)
        rescan.push_back(message.cmd);
    if (received >= 4)
        rescan.push_back(message.sub);
    if (received >= 5)
        rescan.push_back(uint8_t(message.length & 0xFF));
    if (received >= 6) {
        rescan.push_back(uint8_t(message.length >> 8));
        rescan.insert(rescan.end(), message.payload.begin(), message.payload.end());
    }
    if (received >= 8)
        rescan.push_back(uint8_t(message.checksum & 0xFF));
    if (received >= 9)
        rescan.push_back(uint8_t(message.checksum >> 8));
}

void QParser::finish_frame()
{
    if (message.checksum == sum) {
        good_frames = wrapping_add(good_frames, 1);
        emit PayloadReceived(message);
        state = 0;
        clear_message();
    } else {
        refuse_frame(9);
    }
}

void QParser::refuse_frame(int received)
{
    Message_t copy = message;
    emit FramingError(copy);
    error_count = wrapping_add(error_count, 1);
    bad_frames = wrapping_add(bad_frames, 1);
    // The sync word was false or the frame was hit: a good frame may start inside it.
    rescan_frame(received);
    state = 0;
    clear_message();
}

void QParser::parse_byte(uint8_t byte)
{
    byte_count = wrapping_add(byte_count, 1);
    consume(&byte, 1);
}

void QParser::step(uint8_t byte)
{
    if (state <= 6)
        sum = static_cast<uint16_t>(sum + byte);

    switch (state) {
    case 0:
        if (byte == sync1)
            state = 1;
        break;
    case 1:
        clear_message();
        if (byte == sync2) {
            state = 2;
        } else {
            error_count = wrapping_add(error_count, 1);
            state = byte == sync1 ? 1 : 0;  // it may start the frame itself
        }
        break;
    case 2:
        message.cmd = byte;
        state = 3;
        break;
    case 3:
        message.sub = byte;
        state = 4;
        break;
    case 4:
        message.length = byte;
        state = 5;
        break;
    case 5:
        message.length = static_cast<uint16_t>(byte * 256 + message.length);
        if (!plausible_length(message.cmd, message.sub, message.length)) {
            refuse_frame(6);
            break;
        }
        state = message.length != 0 ? 6 : 7;
        break;
    case 6:
        message.payload.push_back(byte);
        if (message.payload.size() >= message.length)
            state = 7;
        break;
    case 7:
        message.checksum = byte;
        state = 8;
        break;
    case 8:
        message.checksum = static_cast<uint16_t>(byte * 256 + message.checksum);
        finish_frame();
        break;
    default:
        reset();
        break;
    }
}

qsizetype QParser::parse_whole_frame(const uint8_t* frame, qsizetype available)
{
    // Only the common case: the second sync byte matches and every byte of the frame is here.
    // Anything else (a bad sync byte, an implausible length, a frame cut by the end of the
    // chunk) takes the byte-wise path, which gives the same result one byte at a time.
    if (available < 8 || frame[1] != sync2)
        return 0;
    const uint16_t length = static_cast<uint16_t>(frame[4] | (frame[5] << 8));
    const qsizetype size = qsizetype(length) + 8;
    if (available < size || !plausible_length(frame[2], frame[3], length))
        return 0;
    clear_message();
    message.cmd = frame[2];
    message.sub = frame[3];
    message.length = length;
    message.payload.assign(frame + 6, frame + 6 + length);
    message.checksum = static_cast<uint16_t>(frame[6 + length] | (frame[7 + length] << 8));
    sum = add_bytes(0, frame + 2, 4 + qsizetype(length));
    finish_frame();
    return size;
}

qsizetype QParser::step_span(const uint8_t* data, qsizetype size)
{
    // Same result as step() for every byte, with the long runs taken in one step: the bytes
    // between frames, a frame that lies whole in the span, and the payload of one that does not.
    qsizetype i = 0;
    while (i < size && rescan.empty()) {
        if (state == 0) {
            const void* hit = std::memchr(data + i, sync1, static_cast<size_t>(size - i));
            const qsizetype next = hit ? static_cast<const uint8_t*>(hit) - data : size;
            sum = add_bytes(sum, data + i, next - i);
            i = next;
            if (i == size)
                break;
            if (const qsizetype taken = parse_whole_frame(data + i, size - i))
                i += taken;
            else
                step(data[i++]);
        } else if (state == 6) {
            const qsizetype need = qsizetype(message.length) - qsizetype(message.payload.size());
            const qsizetype take = std::min(need, size - i);
            sum = add_bytes(sum, data + i, take);
            message.payload.insert(message.payload.end(), data + i, data + i + take);
            i += take;
            if (message.payload.size() >= message.length)
                state = 7;
        } else {
            step(data[i++]);
        }
    }
    return i;
}

void QParser::consume(const uint8_t* data, qsizetype size)
{
    // A failed frame's bytes are searched before anything that came after them; a failure
    // among those puts its own bytes first again. No recursion: nested false frames cannot
    // grow the stack.
    qsizetype i = 0;
    for (;;) {
        if (!rescan.empty()) {
            std::vector<uint8_t> bytes;
            bytes.swap(rescan);
            for (qsizetype j = 0; j < qsizetype(bytes.size());) {
                j += step_span(bytes.data() + j, qsizetype(bytes.size()) - j);
                if (!rescan.empty()) {
                    rescan.insert(rescan.end(), bytes.begin() + j, bytes.end());
                    break;
                }
            }
            continue;
        }
        if (i >= size)
            break;
        i += step_span(data + i, size - i);
    }
}

void QParser::parse(QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    byte_count = wrapping_add(byte_count, bytes.size());
    consume(data, bytes.size());
}

bool QParser::end_of_stream()
{
    if (state == 0)
        return false;
    // What remains of the frame is searched again; a frame found to start inside it may be
    // cut short by the end too, and is searched in turn.
    while (state != 0) {
        rescan_frame(state);
        state = 0;
        clear_message();
        consume(nullptr, 0);
    }
    return true;
}

void QParser::enqueue(QByteArray& bytes)
{
    QueueDrain::push(this, queue_mutex, chunks, draining, bytes);
}

void QParser::run()
{
    QMutexLocker run_lock(&run_mutex);
    QList<QByteArray> pending;
    while (QueueDrain::take(queue_mutex, chunks, draining, pending)) {
        for (QByteArray& chunk : pending)
            parse(chunk);
        pending.clear();
    }
}
