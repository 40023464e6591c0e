#include "QSerialPortAsync.h"

QSerialPortAsync::QSerialPortAsync()
    : QSerialPort(nullptr)
    , tx_queue(new QPacketQueueAsync)
    , rx_queue(new QPacketQueueAsync)
{
    // Received chunks gather for a moment after each hand-over, so that a fast stream costs the
    // receive thread and the main thread one wake-up per spell, not one per read; the first
    // chunk after a pause goes on at once. Commands are written at once.
    rx_queue->set_gather_ms(receive_gather_ms);
    connect(this, &QIODevice::readyRead, this, &QSerialPortAsync::on_ready_read);
    // The queues emit from their own threads, so both of these are queued into this
    // object's (the main) thread.
    connect(rx_queue, &QPacketQueueAsync::PacketReceived, this, &QSerialPortAsync::bytes_received);
    connect(tx_queue, &QPacketQueueAsync::PacketReceived, this, &QSerialPortAsync::write_if_open);
}

QSerialPortAsync::~QSerialPortAsync()
{
    if (isOpen())
        close();
    delete tx_queue;
    delete rx_queue;
}

void QSerialPortAsync::on_ready_read()
{
    // Everything the port has buffered, in a chunk of just that size: readAll() would allocate
    // its 16-KiB read size for every chunk, and freeing that much at the top of the heap hands
    // memory back to the system with every chunk, which in a process of several threads costs
    // a TLB shootdown on every core.
    const qint64 available = bytesAvailable();
    if (available <= 0)
        return;
    QByteArray chunk = read(available);
    if (chunk.isEmpty())
        return;
    rx_queue->enqueue(chunk);
}

void QSerialPortAsync::write_async(QByteArray& bytes)
{
    if (isOpen())
        tx_queue->enqueue(bytes);
}

void QSerialPortAsync::write_if_open(QByteArray& bytes)
{
    if (isOpen())
        write(bytes);
}
