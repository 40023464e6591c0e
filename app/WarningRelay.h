#pragma once

#include <QObject>
#include <QString>
#include <QtMessageHandler>

// Brings the program's warnings for its user (qCWarning and qCCritical of UserLog::category from
// any thread: the board object's reports of input it rejected, a file it could not read) to the
// GUI thread as signals, for the message log. Qt's own warnings and any other are not relayed.
// Each message still goes on to the handler that was installed before (the standard error,
// unless another was installed). The handler is in place while at least one relay exists.
// Every message of the category is relayed: the log counts repeats (a malformed message
// repeated by the board) into one entry, as it does for notices.
class WarningRelay : public QObject
{
    Q_OBJECT

public:
    explicit WarningRelay(QObject* parent = nullptr);
    ~WarningRelay() override;

signals:
    // Emitted in this object's thread, some time after the message was written.
    void warning(QString text);

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
};
