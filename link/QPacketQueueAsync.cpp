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
    QueueDrain::stop(this, queue_mutex, queue, more);
}

void QPacketQueueAsync::enqueue(QByteArray& chunk)
{
    QueueDrain::push(this, queue_mutex, queue, draining, chunk, &more);
}

void QPacketQueueAsync::run()
{
    QueueDrain::serve(this, run_mutex, queue_mutex, queue, draining, more, pace,
                      [this](QByteArray& chunk) { emit PacketReceived(chunk); });
}
