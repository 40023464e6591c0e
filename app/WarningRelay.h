#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtMessageHandler>

// Brings Qt's warnings (qWarning and qCritical from any thread: Qt's own, and the board
// object's reports of input it rejected) to the GUI thread as signals, for the message log.
// Each message still goes on to the handler that was installed before. The handler is in
// place while at least one relay exists.
//
// A burst of one text (a malformed message repeated by the board) must not bury the log: the
// first of a text is relayed at once, repeats of it within the next second are only counted,
// and when that second is over a text seen more than once is reported with its count.
class WarningRelay : public QObject
{
    Q_OBJECT

public:
    explicit WarningRelay(QObject* parent = nullptr);
    ~WarningRelay() override;

signals:
    // Emitted in this object's thread, some time after the message was written.
    void warning(QString text);
    // The second after `text` was relayed saw it `count` times in all (2 or more).
    void warning_repeated(QString text, int count);

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    // In this object's thread.
    void arrived(const QString& text);

    QHash<QString, int> bursts;  // text relayed within the last second, and times seen
};
