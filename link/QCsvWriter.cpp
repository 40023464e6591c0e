#include "QCsvWriter.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QStringEncoder>

#include "QueueDrain.h"

#include <utility>

namespace {

// How the writer thread paces itself: it waits a while for more lines before it ends, long
// enough that a stream of messages keeps one thread busy instead of starting one per message,
// and lets lines gather after each write, so that a fast stream is written in a few large
// pieces rather than one system call per message.
constexpr QueueDrain::Pace pace{200, 5};
// The size of the pieces a pass writes its lines in.
constexpr qsizetype write_block = qsizetype(1) << 20;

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

bool QCsvWriter::release_held(std::vector<QString>& lines)
{
    if (!header_held) {
        held_header = lines.front();
        header_held = true;
        lines.erase(lines.begin());
        if (lines.empty())
            return false;
    }
    lines.insert(lines.begin(), std::exchange(held_header, QString()));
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
    QueueDrain::push(this, queue_mutex, queue, draining, line, &more);
    return true;
}

bool QCsvWriter::append_lines(const std::vector<QString>& lines)
{
    if (!writable.load())
        return false;
    if (lines.empty())
        return true;
    if (deferred) {
        std::vector<QString> released = lines;
        return !release_held(released) || append_lines(released);
    }
    QueueDrain::push_all(this, queue_mutex, queue, draining, lines, &more);
    return true;
}

void QCsvWriter::run()
{
    // A pass writes every line it took, even when close() has begun.
    QueueDrain::serve_passes(this, file_mutex, queue_mutex, queue, draining, more, pace, [this](QList<QString>& lines) {
        write_lines(lines);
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
    QList<QString> pending;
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

void QCsvWriter::write_lines(const QList<QString>& lines)
{
    if (lines.isEmpty() || !file || !writable.load())
        return;
    if (!file->isOpen() && !file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text)) {
        fail(QStringLiteral("Cannot open %1 for writing: %2").arg(path, file->errorString()));
        return;
    }
    // The lines go out as UTF-8 in large blocks: one write per block, not one per line. One
    // encoder serves the whole pass, so text is encoded as one stream would encode it.
    QStringEncoder encoder(QStringConverter::Utf8);
    QByteArray block;
    block.reserve(write_block + write_block / 8);
    const auto write_out = [&] {
        const bool written = block.isEmpty() || file->write(block) == block.size();
        block.resize(0);
        return written;
    };
    bool ok = true;
    for (const QString& line : lines) {
        const qsizetype used = block.size();
        // Room for the longest encoding of the line.
        block.resize(used + encoder.requiredSpace(line.size()));
        char* end = encoder.appendToBuffer(block.data() + used, line);
        block.resize(end - block.constData());
        if (block.size() >= write_block && !(ok = write_out()))
            break;
    }
    if (!(ok && write_out()) || !file->flush())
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
