#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>

// One direction of the serial port: chunks are queued from the main thread and re-emitted,
// in order, from this thread, so that the receiver runs on a later turn of its own event loop.
class QPacketQueueAsync : public QThread
{
    Q_OBJECT

public:
    QPacketQueueAsync();
    ~QPacketQueueAsync() override;

    // Queues a copy of the chunk and starts the thread unless a pass is already active.
    void enqueue(QByteArray& chunk);

    QList<QByteArray> queue;
    QMutex queue_mutex;
    QMutex run_mutex;

signals:
    void PacketReceived(QByteArray& _packet);

protected:
    void run() override;

private:
    bool draining = false;  // a pass of run() is active or about to start; guarded by queue_mutex
};
