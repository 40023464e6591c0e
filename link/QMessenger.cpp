#include "QMessenger.h"

#include <QMetaType>
#include <QMutexLocker>

#include "QueueDrain.h"

QMessenger::QMessenger()
    : QThread(nullptr)
{
    // Also registered by the parser; here as well so that the relay never depends on which
    // object happened to be built first.
    qRegisterMetaType<QParser::Message_t>("QParser::Message_t");
    qRegisterMetaType<QParser::Message_t>("QParser::Message_t&");
}

QMessenger::~QMessenger()
{
    // Cooperative stop: drop what waits, ask a pass in progress to stop between messages,
    // and wait for the thread to return.
    {
        QMutexLocker lock(&queue_mutex);
        queue.clear();
    }
    requestInterruption();
    wait();
}

void QMessenger::enqueue(QParser::Message_t& message)
{
    QueueDrain::push(this, queue_mutex, queue, draining, message);
}

void QMessenger::run()
{
    QMutexLocker run_lock(&run_mutex);
    QList<QParser::Message_t> pending;
    while (QueueDrain::take(queue_mutex, queue, draining, pending)) {
        for (QParser::Message_t& message : pending) {
            if (isInterruptionRequested())
                return;
            emit PayloadReceived(message);
            // A queued receiver got its own copy at emission; free this one right away.
            std::vector<uint8_t>().swap(message.payload);
        }
        pending.clear();
    }
}
