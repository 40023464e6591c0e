#include "QMessenger.h"

#include <QMetaType>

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
    stop();
}

void QMessenger::stop()
{
    QueueDrain::stop(this, queue_mutex, queue, more);
}

void QMessenger::enqueue(QParser::Message_t& message)
{
    QueueDrain::push(this, queue_mutex, queue, draining, message, &more);
}

void QMessenger::run()
{
    QueueDrain::serve(this, run_mutex, queue_mutex, queue, draining, more, pace,
                      [this](QParser::Message_t& message) {
        emit PayloadReceived(message);
        // A queued receiver got its own copy at emission; free this one right away.
        std::vector<uint8_t>().swap(message.payload);
    });
}
