#pragma once

#include <QList>
#include <QMutex>
#include <QThread>

#include "QueueDrain.h"

#include "QParser.h"

// The relay between the parser and the board object: messages parsed in the main thread are
// re-emitted from this thread, so the dispatcher runs on a later turn of the main event loop,
// never inside the parser's call. The thread starts with the first message and stays while
// messages keep coming; it ends after a quiet spell and is started again by the next one. Woken
// by a message, the thread may let the ones that follow gather for a moment (set_burst_ms), so
// that the frames of one batch of reads wake it once rather than one by one.
class QMessenger : public QThread
{
    Q_OBJECT

public:
    QMessenger();
    ~QMessenger() override;

    // Copies the message (the parser clears its own as soon as the emission returns); starts
    // the thread, or wakes it while it waits for more.
    void enqueue(QParser::Message_t& message);
    // Drops what is queued and stops the thread (between two messages, or at once while it
    // waits), then waits for it. The owner calls it before it goes; the destructor does too.
    void stop();
    // How long messages gather once a message has woken the thread, 0 (the default) for none.
    // Set before the first message is queued.
    void set_burst_ms(int ms) { pace.burst_ms = ms; }

    QList<QParser::Message_t> queue;
    QMutex queue_mutex;
    QMutex run_mutex;

signals:
    void PayloadReceived(QParser::Message_t& _message);

protected:
    void run() override;

private:
    bool draining = false;  // a pass of run() is active or about to start; guarded by queue_mutex
    QueueDrain::Wake more;    // woken by enqueue while the thread waits for messages
    QueueDrain::Pace pace;
};
