#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>

#include "QueueDrain.h"

// One direction of the serial port: chunks are queued from the main thread and re-emitted,
// in order, from this thread, so that the receiver runs on a later turn of its own event loop.
// The thread starts with the first chunk and stays while chunks keep coming; it ends after a
// quiet spell (QueueDrain::quiet_spell_ms) and is started again by the next chunk. The thread
// may let chunks gather for a moment after each pass (set_gather_ms), so that a fast stream
// wakes it, and its receiver, once per spell rather than once per chunk.
class QPacketQueueAsync : public QThread
{
    Q_OBJECT

public:
    QPacketQueueAsync();
    ~QPacketQueueAsync() override;

    // Queues a copy of the chunk; starts the thread, or wakes it while it waits for more.
    void enqueue(QByteArray& chunk);
    // How long chunks gather after each pass, 0 (the default) for none. Set before the first
    // chunk is queued.
    void set_gather_ms(int ms) { pace.gather_ms = ms; }

    QList<QByteArray> queue;
    QMutex queue_mutex;
    QMutex run_mutex;

signals:
    void PacketReceived(QByteArray& _packet);

protected:
    void run() override;

private:
    bool draining = false;  // a pass of run() is active or about to start; guarded by queue_mutex
    QueueDrain::Wake more;    // woken by enqueue while the thread waits for chunks
    QueueDrain::Pace pace;
};
