/*
 * Opens up to max_ports serial ports, probes them and lets the replies gather in each port's
 * buffer while the event loop runs. scan() opens the ports and starts the timer, tick() repeats
 * the probes and then calls evaluate(), which parses the replies, frees the ports and emits the
 * result. The done flag spans the whole cycle, so scans cannot overlap.
 */
#include "QScanner.h"

#include <QIODevice>

#include "PortList.h"
#include "QParser.h"

namespace {

const QString not_found = QStringLiteral("Not found any TXB. check your connections.");

}  // namespace

QScanner::QScanner()
    : QThread(nullptr)
{
}

QScanner::~QScanner()
{
    // Ports remain here only when a scan is cut short; the timer is a child of this object and
    // goes with it.
    qDeleteAll(ports);
    ports.clear();
    found.clear();
}

void QScanner::run()
{
    scan();
}

// Board mode, firmware version and sensor model: the three requests a board always answers.
void QScanner::send_probes(QSerialPort* port)
{
    static const QByteArray probes = QByteArray::fromHex("AABBFF1800001701"
                                                         "AABB4D4200008F00"
                                                         "AABB534E0000A100");
    port->write(probes);
}

void QScanner::scan()
{
    if (!done)
        return;
    // Cleared before the first report, so a slot that calls scan() from it returns at the guard.
    done = false;
    emit scannerReport(QStringLiteral("Scanning ports..."));

    for (const PortList::Port_t& info : PortList::available_ports()) {
        if (ports.size() >= max_ports)
            break;
        auto* port = new QSerialPort(info.port_name);
        if (!port->open(QIODevice::ReadWrite)) {
            delete port;
            continue;
        }
        ports.append(port);
        port_names.append(info.port_name);
        send_probes(port);
    }

    timer = new QTimer(this);
    timer->setInterval(tick_interval_ms);
    connect(timer, &QTimer::timeout, this, [this] { tick(); });
    ticks = 0;
    timer->start();
}

void QScanner::tick()
{
    const uint8_t k = ticks;
    ticks = uint8_t(k + 1);
    // With k = 0 and 1 the probes are repeated; k = 2 evaluates.
    if (k < 2) {
        for (QSerialPort* port : ports)
            send_probes(port);
        return;
    }
    evaluate();
}

void QScanner::evaluate()
{
    found.clear();
    if (ports.isEmpty()) {
        emit scannerReport(not_found);
    } else {
        for (int i = 0; i < ports.size(); ++i) {
            QSerialPort* port = ports[i];
            // A new parser per port keeps good_frames and any partial frame from carrying over.
            QParser parser;
            parser.set_sync_bytes(0xAA, 0xBB);
            if (port->isOpen()) {
                QByteArray bytes = port->readAll();
                parser.parse(bytes);
                port->close();
            }
            if (parser.good_frames > 0)
                found.append(port_names[i]);
        }
        const qsizetype n = found.size();
        if (n > 1)
            emit scannerReport(QString::number(n) + QStringLiteral(" TXBs found."));
        else if (n == 1)
            emit scannerReport(QStringLiteral("One TXB found."));
        else
            emit scannerReport(not_found);
    }
    emit scannerReport(QStringLiteral("Scan complete."));

    // Freed before ScanFinished, so a receiver can open a reported port at once.
    qDeleteAll(ports);
    ports.clear();
    port_names.clear();
    ticks = 0;

    emit ScanFinished(QStringList(found));

    done = true;
    timer->stop();
    timer->deleteLater();  // we are inside its timeout
    timer = nullptr;
}
