#pragma once

#include <QObject>
#include <QString>
#include <QtMessageHandler>

// Brings Qt's warnings (qWarning and qCritical from any thread: Qt's own, and the board
// object's reports of input it rejected) to the GUI thread as signals, for the message log.
// Each message still goes on to the handler that was installed before. The handler is in
// place while at least one relay exists. Every message is relayed: the log counts repeats
// (a malformed message repeated by the board) into one entry, as it does for notices.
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
