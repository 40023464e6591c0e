#include "QParser.h"

#include <QMutexLocker>

#include "QueueDrain.h"

#include <cstring>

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
    // Drop what is still queued, then let a pass in progress finish: the thread ends by
    // itself once it finds the queue empty.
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
}

void QParser::finish_frame()
{
    if (message.checksum == sum) {
        ++good_frames;
        emit PayloadReceived(message);
    } else {
        Message_t copy = message;
        emit FramingError(copy);
        ++error_count;
    }
    state = 0;
    clear_message();
}

void QParser::parse_byte(uint8_t byte)
{
    ++byte_count;
    if (state <= 6)
        sum = static_cast<uint16_t>(sum + byte);

    switch (state) {
    case 0:
        if (byte == sync1)
            state = 1;
        break;
    case 1:
        if (byte != sync2)
            ++error_count;
        clear_message();
        state = (byte == sync2) ? 2 : 0;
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

void QParser::parse(QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        if (state == 0) {
            // Skip to the next first sync byte in one step; bytes outside a frame count but
            // add nothing that survives (the sum is cleared by the second sync byte).
            const void* hit = std::memchr(data + i, sync1, static_cast<size_t>(size - i));
            const qsizetype next = hit ? static_cast<const uint8_t*>(hit) - data : size;
            byte_count += static_cast<int>(next - i);
            i = next;
            if (i == size)
                break;
            parse_byte(data[i++]);
        } else if (state == 6) {
            // Payload run: append as many bytes as the frame still needs, summing on the way.
            const qsizetype need = static_cast<qsizetype>(message.length) - static_cast<qsizetype>(message.payload.size());
            const qsizetype take = std::min(need, size - i);
            uint32_t run_sum = 0;
            for (qsizetype k = 0; k < take; ++k)
                run_sum += data[i + k];
            sum = static_cast<uint16_t>(sum + run_sum);
            message.payload.insert(message.payload.end(), data + i, data + i + take);
            byte_count += static_cast<int>(take);
            i += take;
            if (message.payload.size() >= message.length)
                state = 7;
        } else {
            parse_byte(data[i++]);
        }
    }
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
