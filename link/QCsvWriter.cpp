#include "QCsvWriter.h"

#include <QMetaObject>
#include <QMutexLocker>

#include "QueueDrain.h"

#include <algorithm>
#include <utility>

namespace {

// How the writer thread paces itself: it waits a while for more lines before it ends, long
// enough that a stream of messages keeps one thread busy instead of starting one per message,
// and lets lines gather after each write, so that a fast stream is written in a few large
// pieces rather than one system call per message.
constexpr QueueDrain::Pace pace{200, 5};
// The size of the blocks the queue gathers lines into, each written with one call.
constexpr qsizetype write_block = qsizetype(1) << 20;
// The room a new block starts with: enough for a pass's worth of a fast stream's rows, and it
// grows if more comes before the pass takes it.
constexpr qsizetype first_room = qsizetype(1) << 16;

}  // namespace

QCsvWriter::QCsvWriter(const QString& path, bool until_a_row)
    : QThread(nullptr)
    , path(path)
    , deferred(until_a_row)
{
    file = new QFile(path);
    if (!deferred) {
        if (file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text))
            writable = true;
        else
            fail_to_open(file->errorString());
        return;
    }
    // Whether the file could be written, with nothing in it changed: an existing file is
    // opened without truncating, a missing one is made and removed again.
    QFile probe(path);
    const bool existed = probe.exists();
    if (!probe.open(existed ? QIODevice::ReadWrite : QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail_to_open(probe.errorString());
        return;
    }
    probe.close();
    if (!existed)
        probe.remove();
    writable = true;
}

void QCsvWriter::fail_to_open(const QString& reason)
{
    const QString message = QStringLiteral("Cannot open %1 for writing: %2").arg(path, reason);
    {
        QMutexLocker lock(&error_mutex);
        error_text = message;
    }
    // Nobody can be connected yet: deliver the report once the creator's event loop runs.
    QMetaObject::invokeMethod(
        this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
}

bool QCsvWriter::release_held(QList<QByteArray>& lines)
{
    if (!header_held) {
        held_header = lines.takeFirst();
        header_held = true;
        if (lines.isEmpty())
            return false;
    }
    lines.prepend(std::exchange(held_header, QByteArray()));
    deferred = false;
    return true;
}

QCsvWriter::~QCsvWriter()
{
    close();
}

bool QCsvWriter::append(const QString& line)
{
    if (!writable.load())
        return false;
    if (deferred)
        return append_lines({line});
    QueueDrain::push_with(this, queue_mutex, draining, &more, [&] {
        // Room for the longest encoding of the line.
        QByteArray& block = block_for(encoder.requiredSpace(line.size()));
        const qsizetype used = block.size();
        block.resize(used + encoder.requiredSpace(line.size()));
        block.resize(encoder.appendToBuffer(block.data() + used, line) - block.constData());
    });
    return true;
}

QByteArray& QCsvWriter::block_for(qsizetype bytes)
{
    if (queue.isEmpty() || queue.last().size() >= write_block) {
        queue.append(QByteArray());
        queue.last().reserve(std::max(first_room, bytes));
    }
    return queue.last();
}

bool QCsvWriter::append_lines(const std::vector<QString>& lines)
{
    if (!writable.load())
        return false;
    QList<QByteArray> encoded;
    encoded.reserve(qsizetype(lines.size()));
    for (const QString& line : lines)
        encoded.append(QByteArray(encoder.encode(line)));
    return push(encoded);
}

bool QCsvWriter::append_bytes(QByteArrayView lines)
{
    if (!writable.load())
        return false;
    if (deferred) {
        QList<QByteArray> held{lines.toByteArray()};
        return push(held);
    }
    // The common case, a block of rows: copied straight into the last block queued.
    QueueDrain::push_with(this, queue_mutex, draining, &more, [&] { block_for(lines.size()).append(lines); });
    return true;
}

bool QCsvWriter::push(QList<QByteArray>& lines)
{
    if (!writable.load())
        return false;
    if (lines.isEmpty() || (deferred && !release_held(lines)))
        return true;
    QueueDrain::push_with(this, queue_mutex, draining, &more, [&] {
        for (const QByteArray& line : lines)
            block_for(line.size()).append(line);
    });
    return true;
}

void QCsvWriter::run()
{
    // A pass writes every line it took, even when close() has begun.
    QueueDrain::serve_passes(this, file_mutex, queue_mutex, queue, draining, more, pace, [this](QList<QByteArray>& blocks) {
        write_lines(blocks);
        return true;
    });
}

void QCsvWriter::close()
{
    // A pass in progress writes what it took and ends without waiting for more; then the rest
    // is written here. The thread that closes is the one that appends, so nothing new arrives
    // meanwhile.
    QueueDrain::finish(this, queue_mutex, queue, more);
    QMutexLocker file_lock(&file_mutex);
    if (!file)
        return;
    QList<QByteArray> pending;
    {
        QMutexLocker lock(&queue_mutex);
        pending.swap(queue);
        draining = false;
    }
    write_lines(pending);
    const bool was_writable = writable.exchange(false);
    file->close();
    if (was_writable && file->error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot write %1: %2").arg(path, file->errorString()));
    delete file;
    file = nullptr;
}

QString QCsvWriter::error_string() const
{
    QMutexLocker lock(&error_mutex);
    return error_text;
}

void QCsvWriter::write_lines(const QList<QByteArray>& blocks)
{
    if (blocks.isEmpty() || !file || !writable.load())
        return;
    if (!file->isOpen() && !file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text)) {
        fail(QStringLiteral("Cannot open %1 for writing: %2").arg(path, file->errorString()));
        return;
    }
    bool ok = true;
    for (const QByteArray& block : blocks)
        if (!block.isEmpty() && !(ok = file->write(block) == block.size()))
            break;
    if (!ok || !file->flush())
        fail(QStringLiteral("Cannot write %1: %2").arg(path, file->errorString()));
}

void QCsvWriter::fail(const QString& message)
{
    writable = false;
    {
        QMutexLocker lock(&error_mutex);
        if (!error_text.isEmpty())
            return;
        error_text = message;
    }
    emit failed(message);
}
