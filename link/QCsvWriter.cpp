#include "QCsvWriter.h"

#include <QMetaObject>
#include <QMutexLocker>

#include "QueueDrain.h"
#include "UserFile.h"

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
// Unbuffered: each write reaches the system at once, so a failing one is seen with the
// system's reason, and what the file holds is known to the byte.
constexpr QIODevice::OpenMode write_mode =
    QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text | QIODevice::Unbuffered;

// The bytes `text` with `lines` line feeds takes in the file: text mode writes CR LF there.
qint64 on_disk(qsizetype size, quint64 lines)
{
#ifdef Q_OS_WIN
    return qint64(size) + qint64(lines);
#else
    Q_UNUSED(lines);
    return qint64(size);
#endif
}

quint64 line_feeds(const char* begin, const char* end)
{
    return quint64(std::count(begin, end, '\n'));
}

QString rows_text(quint64 rows)
{
    return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}

}  // namespace

QCsvWriter::QCsvWriter(const QString& path, bool until_a_row)
    : QThread(nullptr)
    , path(path)
    , deferred(until_a_row)
{
    file = new QFile(path);
    if (!deferred) {
        if (file->open(write_mode)) {
            writable = true;
            opened_for_writing = true;
        }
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
    open_refused = true;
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

void QCsvWriter::note_first_text(quint64 lines)
{
    first_text_seen = true;
    header_lines = lines;
}

quint64 QCsvWriter::rows_in(quint64 lines) const
{
    const quint64 header = header_lines.load();
    return lines > header ? lines - header : 0;
}

quint64 QCsvWriter::rows_written() const
{
    return rows_in(lines_in_file.load());
}

bool QCsvWriter::append(const QString& line)
{
    if (!writable.load())
        return false;
    if (!first_text_seen)
        note_first_text(quint64(line.count(QLatin1Char('\n'))));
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
    if (!first_text_seen && !lines.empty())
        note_first_text(quint64(lines.front().count(QLatin1Char('\n'))));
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
    if (!first_text_seen)
        note_first_text(line_feeds(lines.begin(), lines.end()));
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
    // A file deleted (or replaced) while it was written holds none of its rows where the user
    // looks for them: said here, never "saved".
    if (writable.load() && file->isOpen() && !UserFile::names_open_file(path, *file)) {
        const quint64 lost = rows_written();
        lines_in_file = 0;
        file_removed = true;
        fail(QStringLiteral("%1 was removed while it was written: its %2 %3 lost.")
                 .arg(path, rows_text(lost), lost == 1 ? QStringLiteral("is") : QStringLiteral("are")));
    }
    const bool was_writable = writable.exchange(false);
    file->close();
    if (was_writable && file->error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot write %1: %2.").arg(path, file->errorString()));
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
    if (!file->isOpen()) {
        if (!file->open(write_mode)) {
            fail(QStringLiteral("Cannot open %1 for writing: %2").arg(path, file->errorString()));
            return;
        }
        opened_for_writing = true;
    }
    for (const QByteArray& block : blocks)
        if (!block.isEmpty() && !write_whole(block))
            return;
    if (!file->flush())
        fail(QStringLiteral("Cannot write %1: %2.").arg(path, file->errorString()));
}

bool QCsvWriter::write_whole(const QByteArray& block)
{
    // A short write (a disk that fills, a size limit) is followed by a write of the rest,
    // whose failure carries the system's reason; a short write alone tells none.
    qint64 done = 0;
    while (done < block.size()) {
        const qint64 n = file->write(block.constData() + done, block.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    const char* const begin = block.constData();
    if (done == block.size()) {
        const quint64 lines = line_feeds(begin, begin + done);
        whole_bytes += on_disk(block.size(), lines);
        lines_in_file += lines;
        return true;
    }
    const QString reason = file->errorString();
    // The file ends at the last whole line written, never inside a row.
    const char* const whole_end = std::find(std::make_reverse_iterator(begin + done),
                                            std::make_reverse_iterator(begin), '\n')
                                      .base();
    const quint64 lines = line_feeds(begin, whole_end);
    whole_bytes += on_disk(whole_end - begin, lines);
    lines_in_file += lines;
    QString message = QStringLiteral("Cannot write %1: %2.").arg(path, reason);
    // Only a torn row is cut: a device such as /dev/full has no size to set.
    if (whole_end == begin + done || file->resize(whole_bytes)) {
        const quint64 rows = rows_written();
        message += rows == 0 ? QStringLiteral(" It holds no row.")
                             : QStringLiteral(" It keeps its first %1.").arg(rows_text(rows));
    } else {
        message += QStringLiteral(" Cutting it back to its last whole row failed: %1.").arg(file->errorString());
    }
    fail(message);
    return false;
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
