#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <atomic>

// Counts Qt's warnings that a queued call was dropped because an argument type has no
// metatype name. Qt warns only for the first such call of a connection, from whatever thread
// emitted, and drops the later ones silently; tests compare the count with 0 besides
// checking what arrived.
class QueueWarningGuard
{
public:
    QueueWarningGuard()
    {
        drops().store(0);
        previous() = qInstallMessageHandler(&QueueWarningGuard::handle);
    }
    ~QueueWarningGuard() { qInstallMessageHandler(previous()); }
    QueueWarningGuard(const QueueWarningGuard&) = delete;
    QueueWarningGuard& operator=(const QueueWarningGuard&) = delete;

    int dropped() const { return drops().load(); }

private:
    static std::atomic<int>& drops()
    {
        static std::atomic<int> count{0};
        return count;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String("Cannot queue arguments")))
            ++drops();
        if (previous())
            previous()(type, context, message);
    }
};
