#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>

#include <cstddef>

// Reads one record file in its own thread, in chunks of at most chunk_size bytes, and hands
// each chunk on through PacketLoaded, then reports the position through Progress. The board
// object connects PacketLoaded with a blocking queued connection, so the chunk is parsed in
// the main thread while this thread waits: chunks arrive strictly in file order and at most
// one is in flight.
//
// The file is read up to the size it had when it was opened: a file that grows meanwhile (or
// a device without a size) cannot keep a load running for ever, and the progress never
// passes 100 %. A file that shrinks or fails to read ends the load early.
//
// The object owns itself: it is deleted in its own (the creating) thread once its thread
// has finished. Whoever deletes it earlier must first make sure no blocking emission of it
// can be waiting for the deleting thread (see QTXB), since the destructor waits for the
// thread.
class QFileAsync : public QThread
{
    Q_OBJECT

public:
    static constexpr qint64 chunk_size = 10000;

    // Opens the file read-only; a file that cannot be opened gives no chunk.
    explicit QFileAsync(const QString& path);
    ~QFileAsync() override;

    QFile file;

signals:
    void PacketLoaded(QByteArray bytes);
    void Progress(size_t _loaded_bytes, size_t _total_bytes);

protected:
    void run() override;
};
