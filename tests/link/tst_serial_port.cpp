#include <QtTest>

#include <QRandomGenerator>

#include "EmuBoard.h"
#include "EmuFrame.h"
#include "EmuSensorService.h"
#include "EmuSystemService.h"
#include "Frame.h"
#include "QMessenger.h"
#include "QParser.h"
#include "QSerialPortAsync.h"
#include "QueueWarningGuard.h"

namespace {

QByteArray frame_of(uint8_t cmd, uint8_t sub, const QByteArray& payload = QByteArray())
{
    QByteArray frame;
    Frame::build(cmd, sub, payload, frame);
    return frame;
}

QByteArray payload_of(const QParser::Message_t& message)
{
    return QByteArray(reinterpret_cast<const char*>(message.payload.data()), qsizetype(message.payload.size()));
}

}  // namespace

// A sender with the board object's frame signal.
class FrameSender : public QObject
{
    Q_OBJECT

signals:
    void Write(QByteArray bytes);
};

char* toString(const EmuFrame& frame)
{
    return qstrdup(frame.describe().constData());
}

// The receiving end of the live board object: parser, relay thread and a dispatcher slot
// with the board object's signature, wired the way the board object wires them.
class LinkReceiver : public QObject
{
    Q_OBJECT

public:
    LinkReceiver()
    {
        parser.set_sync_bytes(0xAA, 0xBB);
        connect(&parser, &QParser::PayloadReceived, &messenger, &QMessenger::enqueue);
        connect(&messenger, &QMessenger::PayloadReceived, this, &LinkReceiver::on_payload);
    }

    // What the board object does when the port has just been opened.
    void reset_link()
    {
        parser.reset();
        QMutexLocker lock(&messenger.queue_mutex);
        messenger.queue.clear();
    }

    QParser parser;
    QMessenger messenger;
    QList<QParser::Message_t> received;
    bool wrong_thread = false;

public slots:
    void on_payload(QParser::Message_t& message)
    {
        wrong_thread |= QThread::currentThread() != thread();
        received.append(message);
    }
};

class TestSerialPort : public QObject
{
    Q_OBJECT

    EmuBoard* board = nullptr;
    QSerialPortAsync* port = nullptr;
    LinkReceiver* receiver = nullptr;
    int chunks = 0;

    bool open_port()
    {
        if (!port->open(QIODevice::ReadWrite))
            return false;
        port->clear();
        return true;
    }

private slots:
    void init()
    {
        board = new EmuBoard;
        QString error;
        QVERIFY2(board->start(&error), qPrintable(error));
        port = new QSerialPortAsync;
        port->setPortName(board->port_path());
        port->setBaudRate(115200);
        receiver = new LinkReceiver;
        chunks = 0;
        connect(port, &QSerialPortAsync::bytes_received, &receiver->parser, &QParser::parse);
        connect(port, &QSerialPortAsync::bytes_received, port, [this] { ++chunks; });
    }
    void cleanup()
    {
        delete receiver;
        delete port;
        delete board;
        receiver = nullptr;
        port = nullptr;
        board = nullptr;
    }

    // Frames from several senders reach the board whole and in the order they were sent.
    void host_frames_arrive_whole_and_in_order()
    {
        QueueWarningGuard guard;
        QVERIFY(open_port());
        constexpr int writers = 4;
        constexpr int total = 100000;
        FrameSender senders[writers];
        for (FrameSender& sender : senders)
            connect(&sender, &FrameSender::Write, port, [this](QByteArray bytes) { port->write_async(bytes); });

        QList<EmuFrame> expected;
        expected.reserve(total);
        QRandomGenerator random(4);
        int sequence[writers] = {};
        for (int i = 0; i < total; ++i) {
            const int w = int(random.bounded(writers));
            QByteArray payload(4, '\0');
            qToLittleEndian<quint32>(quint32(sequence[w]++), payload.data());
            // Sync bytes inside payloads must travel unchanged.
            payload += QByteArray(int(random.bounded(6)), char(0xAA + (i & 1) * 0x11));
            expected.append({uint8_t('W'), uint8_t(w), payload});
            emit senders[w].Write(frame_of('W', uint8_t(w), payload));
            if (i % 1000 == 999)
                QCoreApplication::processEvents();
        }
        QVERIFY2(board->wait_for_host_frames(total, 300000),
                 qPrintable(QStringLiteral("%1 of %2 frames").arg(board->host_frame_count()).arg(total)));
        const QList<EmuFrame> got = board->host_frames();
        QCOMPARE(got.size(), total);
        for (int i = 0; i < total; ++i) {
            if (got[i] != expected[i])
                QCOMPARE(got[i], expected[i]);
        }
        QCOMPARE(board->host_bad_checksums(), 0);
        QCOMPARE(board->host_stray_bytes(), qint64(0));
        QCOMPARE(guard.dropped(), 0);
    }

    // A reply that comes in many reads is dispatched once, whole, after its last byte.
    void split_reply_dispatched_once_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<QByteArray>("firmware");
        QTest::newRow("one byte per write") << 1 << QByteArray("TXB 4.12 build 7");
        QTest::newRow("three bytes per write") << 3 << QByteArray("TXB 4.12 build 7");
        QTest::newRow("300-byte text, seven bytes per write") << 7 << QByteArray(300, 'v');
    }
    void split_reply_dispatched_once()
    {
        QFETCH(int, piece);
        QFETCH(QByteArray, firmware);
        QueueWarningGuard guard;
        QVERIFY(open_port());
        board->system().set_firmware(firmware);
        board->set_reply_split(piece, 5);
        QByteArray request = frame_of('M', 'B');
        // A loaded machine can stall this thread until every piece has arrived, so that the reply
        // comes in one or two reads; such a round shows nothing, and the exchange is repeated.
        for (int round = 1; round <= 5; ++round) {
            chunks = 0;
            receiver->received.clear();
            port->write_async(request);
            // Waiting here runs the event loop often enough to see the pieces as separate reads.
            QVERIFY(board->wait_for_host_frames(round));
            QTest::qWait(20);
            QVERIFY(board->wait_until_sent(30000));
            QTRY_COMPARE_WITH_TIMEOUT(receiver->received.size(), 1, 30000);
            QVERIFY(board->wait_until_sent());
            QTest::qWait(100);
            QCOMPARE(receiver->received.size(), 1);
            const QParser::Message_t& message = receiver->received.first();
            QCOMPARE(message.cmd, uint8_t('M'));
            QCOMPARE(message.sub, uint8_t('B'));
            QCOMPARE(payload_of(message), firmware);
            if (chunks > 2)
                break;
        }
        QVERIFY2(chunks > 2, qPrintable(QStringLiteral("%1 chunks").arg(chunks)));
        QCOMPARE(receiver->parser.error_count, 0);
        QVERIFY(!receiver->wrong_thread);
        QCOMPARE(guard.dropped(), 0);
    }

    // A fast stream of frames in many small reads, cut anywhere inside the frames: the reads
    // gather in the receive queue and are handed on in batches, yet the chunks reach the main
    // thread in the order they were read, with no byte lost or repeated, and every frame is
    // dispatched once, in the order sent.
    void many_small_reads_keep_frame_order_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("pause_ms");
        QTest::newRow("7-byte reads, back to back") << 7 << 0;
        QTest::newRow("61-byte reads, 1 ms apart") << 61 << 1;
        QTest::newRow("one frame and a bit per read, 1 ms apart") << 19 << 1;
    }
    void many_small_reads_keep_frame_order()
    {
        QFETCH(int, piece);
        QFETCH(int, pause_ms);
        QueueWarningGuard guard;
        QVERIFY(open_port());
        QByteArray stream;
        constexpr int frames = 3000;
        for (int i = 0; i < frames; ++i) {
            QByteArray payload(4 + i % 5, char(0xAA));
            qToLittleEndian<quint32>(quint32(i), payload.data());
            stream += EmuFrame::encode('M', 'b', payload);
        }
        QByteArray read;
        bool wrong_thread = false;
        connect(port, &QSerialPortAsync::bytes_received, port, [&](QByteArray& chunk) {
            wrong_thread |= QThread::currentThread() != port->thread();
            read += chunk;
        });
        board->send_split(stream, piece, pause_ms);
        QTRY_COMPARE_WITH_TIMEOUT(receiver->received.size(), frames, 60000);
        QVERIFY(board->wait_until_sent());
        QTest::qWait(50);
        QCOMPARE(read.size(), stream.size());
        QVERIFY(read == stream);
        QCOMPARE(receiver->received.size(), frames);
        for (int i = 0; i < frames; ++i) {
            const QParser::Message_t& message = receiver->received[i];
            if (message.payload.size() != size_t(4 + i % 5) || qFromLittleEndian<quint32>(message.payload.data()) != quint32(i))
                QFAIL(qPrintable(QStringLiteral("frame %1 out of order or damaged").arg(i)));
        }
        QVERIFY(chunks > 1);
        QCOMPARE(receiver->parser.error_count, 0);
        QVERIFY(!wrong_thread);
        QVERIFY(!receiver->wrong_thread);
        QCOMPARE(guard.dropped(), 0);
    }

    // The requests a connection opens with come back as the board's replies, in order.
    void opening_requests_answered_through_the_transport()
    {
        QVERIFY(open_port());
        receiver->reset_link();
        const QList<QByteArray> requests = {frame_of('S', 'N'), frame_of('M', 'B'), frame_of(0xFF, 0x18),
                                            frame_of('M', 'b'), frame_of('m', 'A'), frame_of('S', 'U', QByteArray(1, 10)),
                                            frame_of(0x97, 0x01)};
        for (QByteArray request : requests)
            port->write_async(request);
        QTRY_COMPARE_WITH_TIMEOUT(receiver->received.size(), requests.size(), 30000);
        const QList<QPair<int, int>> replies = {{'S', 0xDE}, {'M', 'B'}, {0xFF, 0x18}, {'M', 'b'},
                                                {'m', 'A'}, {'S', 'U'}, {0x97, 0x01}};
        for (int i = 0; i < replies.size(); ++i) {
            QCOMPARE(int(receiver->received[i].cmd), replies[i].first);
            QCOMPARE(int(receiver->received[i].sub), replies[i].second);
        }
        QCOMPARE(payload_of(receiver->received[5]), QByteArray(1, 10));
        const QList<EmuFrame> sent = board->host_frames();
        QCOMPARE(sent.size(), requests.size());
        for (int i = 0; i < requests.size(); ++i)
            QCOMPARE(sent[i].encoded(), requests[i]);
    }

    // Nothing reaches the board while the port is closed: not before opening, and not what
    // was queued just before closing.
    void nothing_written_while_closed()
    {
        QByteArray early = frame_of('M', 'B');
        for (int i = 0; i < 10; ++i)
            port->write_async(early);
        QVERIFY(port->tx_queue->queue.isEmpty());

        QVERIFY(open_port());
        QByteArray late = frame_of('M', 'b');
        port->write_async(late);
        port->close();
        QTest::qWait(200);
        QCOMPARE(board->host_byte_count(), qint64(0));

        QVERIFY(open_port());
        QByteArray marker = frame_of('S', 'N');
        port->write_async(marker);
        QVERIFY(board->wait_for_host_frames(1));
        QTest::qWait(100);
        const QList<EmuFrame> sent = board->host_frames();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().encoded(), marker);
    }

    // Resetting the link when the port opens drops a half-received frame and a message not
    // yet relayed; without it the old half frame swallows the next reply.
    void reset_link_discards_old_input_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("with reset_link") << true;
        QTest::newRow("without reset_link") << false;
    }
    void reset_link_discards_old_input()
    {
        QFETCH(bool, reset);
        QVERIFY(open_port());
        const QByteArray stale = EmuFrame::encode('M', 'B', "stale firmware text");
        board->send_raw(stale.left(9));
        QTRY_COMPARE_WITH_TIMEOUT(receiver->parser.byte_count, 9, 10000);
        QVERIFY(receiver->parser.state != 0);

        // A message parsed but not yet relayed: the relay thread is held at its start.
        receiver->messenger.run_mutex.lock();
        QParser::Message_t undelivered;
        undelivered.cmd = 'M';
        undelivered.sub = 'b';
        receiver->messenger.enqueue(undelivered);
        const int good_before = receiver->parser.good_frames;
        const int errors_before = receiver->parser.error_count;
        if (reset)
            receiver->reset_link();
        receiver->messenger.run_mutex.unlock();

        QCOMPARE(receiver->parser.byte_count, 9);
        board->send('M', 'B', "TXB 5.0");
        QVERIFY(board->wait_until_sent());
        QTRY_COMPARE_WITH_TIMEOUT(receiver->parser.byte_count, 9 + 15, 10000);
        // One message is relayed either way; then nothing more arrives.
        QTRY_COMPARE_WITH_TIMEOUT(receiver->received.size(), 1, 10000);
        QTest::qWait(100);
        if (reset) {
            QCOMPARE(receiver->received.size(), 1);
            QCOMPARE(payload_of(receiver->received.first()), QByteArray("TXB 5.0"));
            QCOMPARE(receiver->parser.good_frames, good_before + 1);
            QCOMPARE(receiver->parser.error_count, errors_before);
        } else {
            // The undelivered message arrives; the reply is lost inside the stale frame.
            QCOMPARE(receiver->received.size(), 1);
            QCOMPARE(receiver->received.first().sub, uint8_t('b'));
            QCOMPARE(receiver->parser.good_frames, good_before);
        }
    }

    // Noise and a frame with a bad checksum are skipped; the good frame after them arrives.
    void noise_and_bad_frames_are_skipped()
    {
        QVERIFY(open_port());
        QByteArray bad = EmuFrame::encode('M', 'b', QByteArray::fromHex("0150"));
        EmuFrame::corrupt_checksum(bad);
        board->send_raw(QByteArray::fromHex("00112233"));
        board->send_raw(bad);
        board->send('M', 'b', QByteArray::fromHex("0264"));
        QTRY_COMPARE_WITH_TIMEOUT(receiver->received.size(), 1, 10000);
        QTest::qWait(100);
        QCOMPARE(receiver->received.size(), 1);
        QCOMPARE(payload_of(receiver->received.first()), QByteArray::fromHex("0264"));
        QCOMPARE(receiver->parser.error_count, 1);
        QCOMPARE(receiver->parser.good_frames, 1);
    }
};

QTEST_MAIN(TestSerialPort)
#include "tst_serial_port.moc"
