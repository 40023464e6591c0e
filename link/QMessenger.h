#pragma once

#include <QList>
#include <QMutex>
#include <QThread>

#include "QParser.h"

// The relay between the parser and the board object: messages parsed in the main thread are
// re-emitted from this thread, so the dispatcher runs on a later turn of the main event loop,
// never inside the parser's call.
class QMessenger : public QThread
{
    Q_OBJECT

public:
    QMessenger();
    ~QMessenger() override;

    // Copies the message (the parser clears its own as soon as the emission returns) and
    // starts the thread unless a pass is already active.
    void enqueue(QParser::Message_t& message);

    QList<QParser::Message_t> queue;
    QMutex queue_mutex;
    QMutex run_mutex;

signals:
    void PayloadReceived(QParser::Message_t& _message);

protected:
    void run() override;

private:
    bool draining = false;  // a pass of run() is active or about to start; guarded by queue_mutex
};
