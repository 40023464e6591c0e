#include "QPacketQueueAsync.h"

#include <QMetaType>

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
    QueueDrain::stop(this, queue_mutex, queue);
}

void QPacketQueueAsync::enqueue(QByteArray& chunk)
{
    QueueDrain::push(this, queue_mutex, queue, draining, chunk);
}

void QPacketQueueAsync::run()
{
    // A chunk queued while the last batch is being emitted is served by this same pass.
    QueueDrain::drain(this, run_mutex, queue_mutex, queue, draining,
                      [this](QByteArray& chunk) { emit PacketReceived(chunk); });
}
