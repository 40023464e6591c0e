#pragma once

#include <QByteArray>
#include <QSerialPort>

#include "QPacketQueueAsync.h"

// The board's serial port. Received bytes and bytes to send each pass through their own queue
// thread, so reading, parsing, dispatching and writing all run in the main thread but never
// inside one another.
class QSerialPortAsync : public QSerialPort
{
    Q_OBJECT

public:
    QSerialPortAsync();
    ~QSerialPortAsync() override;

    // Reads everything available and queues it as one chunk for bytes_received.
    void on_ready_read();
    // Queues a whole frame for writing; dropped silently while the port is closed.
    void write_async(QByteArray& bytes);
    // Writes from the transmit queue; dropped silently if the port closed meanwhile.
    void write_if_open(QByteArray& bytes);

    // How long received chunks may gather in the receive queue before they are handed on;
    // with the relay's share (QTXB) a received frame waits at most 16 ms for company, less than
    // the window's 20-ms tick, which is the soonest anything it brings is shown. A stream of a
    // frame every 10 ms (a sensor at 100 Hz) so wakes the main thread for every second frame
    // rather than every frame.
    static constexpr int receive_gather_ms = 15;

    QPacketQueueAsync* tx_queue = nullptr;
    QPacketQueueAsync* rx_queue = nullptr;

signals:
    void bytes_received(QByteArray& _bytes);
};
