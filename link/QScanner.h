#pragma once

#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <cstdint>

// Finds boards by probing: every serial port the program offers (PortList) is opened and sent
// three requests a board always answers, again 250 and 500 ms later; at 750 ms each port's
// input is searched for a frame with a good checksum, and the names of the ports that gave one
// are reported. Runs in the calling (GUI) thread on a timer and never blocks; the thread
// itself is never started.
class QScanner : public QThread
{
    Q_OBJECT

public:
    static constexpr int tick_interval_ms = 250;
    static constexpr int max_ports = 255;

    QScanner();
    ~QScanner() override;

    // Starts a scan and returns at once; does nothing while a scan runs.
    void scan();

    QList<QSerialPort*> ports;
    QTimer* timer = nullptr;
    uint8_t ticks = 0;
    bool done = true;
    QStringList found;

signals:
    void scannerReport(QString report_text);
    void ScanFinished(QStringList portNames);

protected:
    void run() override;

private:
    void tick();
    void evaluate();
    static void send_probes(QSerialPort* port);

    QStringList port_names;  // the names the ports were opened by, index-aligned with `ports`
};
