#include "QFileAsync.h"

#include <algorithm>

QFileAsync::QFileAsync(const QString& path)
    : QThread(nullptr)
    , file(path)
{
    // Unbuffered: chunks are large, and each read sees the file as it is now.
    file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

QFileAsync::~QFileAsync()
{
    // Normally the thread has long finished; stop between chunks otherwise.
    requestInterruption();
    wait();
}

void QFileAsync::run()
{
    const qint64 total = file.isOpen() ? std::max<qint64>(file.size(), 0) : 0;
    qint64 loaded = 0;
    const auto read_chunk = [&] {
        if (loaded >= total || isInterruptionRequested())
            return QByteArray();
        // Empty when the file shrank or cannot be read any more: the load ends there.
        return file.read(std::min(chunk_size, total - loaded));
    };
    QByteArray chunk = read_chunk();
    while (!chunk.isEmpty()) {
        loaded += chunk.size();
        emit PacketLoaded(chunk);  // returns once the chunk has been parsed
        // The next chunk is read before this one's progress goes out, so that the main
        // thread finds the report and the next chunk waiting together and wakes once for both.
        chunk = read_chunk();
        emit Progress(size_t(loaded), size_t(total));
    }
    file.close();
}
