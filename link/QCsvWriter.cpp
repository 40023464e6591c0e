#include "QCsvWriter.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QTextStream>

#include "QueueDrain.h"

namespace {

// How long the writer thread waits for more lines before it ends: long enough that a stream
// of messages keeps one thread busy instead of starting one per message.
constexpr int linger_ms = 200;
// The pause after each write, so that a fast stream is written in a few large pieces rather
// than one system call per message.
constexpr int batch_ms = 5;

}  // namespace

QCsvWriter::QCsvWriter(const QString& path)
    : QThread(nullptr)
    , path(path)
{
    file = new QFile(path);
    if (file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text)) {
        writable = true;
        return;
    }
    const QString message = QStringLiteral("Cannot open %1 for writing: %2").arg(path, file->errorString());
    {
        QMutexLocker lock(&error_mutex);
        error_text = message;
    }
    // Nobody can be connected yet: deliver the report once the creator's event loop runs.
    QMetaObject::invokeMethod(
        this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
}

QCsvWriter::~QCsvWriter()
{
    close();
}

bool QCsvWriter::append(const QString& line)
{
    if (!writable.load())
        return false;
    QueueDrain::push(this, queue_mutex, queue, draining, line);
    more.wakeOne();
    return true;
}

bool QCsvWriter::append_lines(const std::vector<QString>& lines)
{
    if (!writable.load())
        return false;
    if (lines.empty())
        return true;
    // The handshake of QueueDrain::push, for several lines under one lock.
    bool start_needed = false;
    {
        QMutexLocker lock(&queue_mutex);
        for (const QString& line : lines)
            queue.append(line);
        start_needed = !draining;
        draining = true;
    }
    if (start_needed)
        QueueDrain::restart(this);
    more.wakeOne();
    return true;
}

void QCsvWriter::run()
{
    QList<QString> pending;
    for (;;) {
        QMutexLocker file_lock(&file_mutex);
        if (!QueueDrain::take_or_linger(queue_mutex, queue, draining, pending, more, linger_ms, closing))
            return;
        write_lines(pending);
        pending.clear();
        file_lock.unlock();
        QThread::msleep(batch_ms);
    }
}

void QCsvWriter::close()
{
    // A pass in progress writes what it took and ends without lingering; then the rest is
    // written here. The thread that closes is the one that appends, so nothing new arrives
    // meanwhile.
    {
        QMutexLocker lock(&queue_mutex);
        closing = true;
    }
    more.wakeAll();
    wait();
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
    QTextStream stream(file);
    stream.setEncoding(QStringConverter::Utf8);
    for (const QString& line : lines)
        stream << line;
    stream.flush();
    if (stream.status() != QTextStream::Ok || !file->flush())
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
