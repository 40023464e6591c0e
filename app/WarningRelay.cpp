#include "WarningRelay.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

#include "UserLog.h"

namespace {

QMutex relays_mutex;
QList<WarningRelay*> relays;  // guarded by relays_mutex
// Read without the lock by a message raised while this thread relays one.
std::atomic<QtMessageHandler> previous_handler{nullptr};
thread_local bool relaying = false;

} // namespace

WarningRelay::WarningRelay(QObject* parent)
    : QObject(parent)
{
    QMutexLocker lock(&relays_mutex);
    if (relays.isEmpty())
        previous_handler = qInstallMessageHandler(&WarningRelay::handle);
    relays.append(this);
}

WarningRelay::~WarningRelay()
{
    // Once out of the list nothing more is posted to this object; what was posted already is
    // dropped with it.
    QMutexLocker lock(&relays_mutex);
    relays.removeOne(this);
    if (relays.isEmpty())
        qInstallMessageHandler(previous_handler.load());
}

void WarningRelay::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg) && UserLog::is_for_user(context) && !relaying) {
        relaying = true;
        {
            QMutexLocker lock(&relays_mutex);
            for (WarningRelay* relay : std::as_const(relays))
                QMetaObject::invokeMethod(
                    relay, [relay, message] { emit relay->warning(message); }, Qt::QueuedConnection);
        }
        relaying = false;
    }
    // Qt returns its default handler when none was installed before, so there is always one.
    if (QtMessageHandler next = previous_handler.load())
        next(type, context, message);
}
