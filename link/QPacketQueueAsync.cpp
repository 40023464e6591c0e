#include "QPacketQueueAsync.h"

#include <QMetaType>
#include <QMutexLocker>

#include "QueueDrain.h"

QPacketQueueAsync::QPacketQueueAsync()
    : QThread(nullptr)
{
    // The parser registers this name too; registering it here as well means a queue built
    // before any parser still delivers its chunks instead of dropping them with a warning.
    qRegisterMetaType<QByteArray>("QByteArray&");
}

QPacketQueueAsync::~QPacketQueueAsync()
{
    // Cooperative stop: drop what waits, ask a pass in progress to stop between chunks,
    // and wait for the thread to return.
    {
        QMutexLocker lock(&queue_mutex);
        queue.clear();
    }
    requestInterruption();
    wait();
}

void QPacketQueueAsync::enqueue(QByteArray& chunk)
{
    QueueDrain::push(this, queue_mutex, queue, draining, chunk);
}

void QPacketQueueAsync::run()
{
    QMutexLocker run_lock(&run_mutex);
    QList<QByteArray> pending;
    // Keep taking until the queue is seen empty under its mutex: a chunk queued while the
    // last batch was being emitted is served by this same pass.
    while (QueueDrain::take(queue_mutex, queue, draining, pending)) {
        for (QByteArray& chunk : pending) {
            if (isInterruptionRequested())
                return;
            emit PacketReceived(chunk);
        }
        pending.clear();
    }
}
