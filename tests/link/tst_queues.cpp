#include <QtTest>

#include <QSemaphore>

#include <atomic>
#include <thread>
#include <vector>

#include "QMessenger.h"
#include "QPacketQueueAsync.h"
#include "QueueWarningGuard.h"

namespace {

// Items carry (producer, sequence number) so that loss and reordering show per producer.
struct Tag
{
    int producer;
    int sequence;
};

template <typename Queue>
struct QueueTraits;

template <>
struct QueueTraits<QPacketQueueAsync>
{
    using Item = QByteArray;
    static constexpr auto signal = &QPacketQueueAsync::PacketReceived;
    static Item make(Tag tag)
    {
        Item item(8, '\0');
        qToLittleEndian<qint32>(tag.producer, item.data());
        qToLittleEndian<qint32>(tag.sequence, item.data() + 4);
        return item;
    }
    static Tag read(const Item& item)
    {
        return {qFromLittleEndian<qint32>(item.constData()), qFromLittleEndian<qint32>(item.constData() + 4)};
    }
};

template <>
struct QueueTraits<QMessenger>
{
    using Item = QParser::Message_t;
    static constexpr auto signal = &QMessenger::PayloadReceived;
    static Item make(Tag tag)
    {
        Item item;
        item.cmd = uint8_t(tag.producer);
        item.sub = 'x';
        item.length = 4;
        item.payload.resize(4);
        qToLittleEndian<qint32>(tag.sequence, item.payload.data());
        item.checksum = 0x1234;
        return item;
    }
    static Tag read(const Item& item)
    {
        if (item.payload.size() != 4 || item.length != 4 || item.sub != 'x' || item.checksum != 0x1234)
            return {-1, -1};
        return {item.cmd, qFromLittleEndian<qint32>(item.payload.data())};
    }
};

// Checks, per producer, that sequence numbers arrive complete and in order.
class Tally
{
public:
    explicit Tally(int producers)
        : next(producers, 0)
    {
    }
    void take(Tag tag)
    {
        ++count;
        if (tag.producer < 0 || tag.producer >= int(next.size()) || tag.sequence != next[tag.producer]++)
            ++faults;
    }
    std::atomic<int> count{0};
    std::atomic<int> faults{0};

private:
    std::vector<int> next;
};

}  // namespace

class TestQueues : public QObject
{
    Q_OBJECT

private:
    // Producers in several threads; the receiver lives in the main thread, so every item
    // crosses threads through a queued call that copies it under its metatype name.
    template <typename Queue>
    void many_items_from_several_threads(int producers, int per_producer)
    {
        using Traits = QueueTraits<Queue>;
        QueueWarningGuard guard;
        Queue queue;
        QObject receiver;
        Tally tally(producers);
        connect(&queue, Traits::signal, &receiver, [&](typename Traits::Item& item) {
            QCOMPARE(QThread::currentThread(), receiver.thread());
            tally.take(Traits::read(item));
        });

        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&queue, p, per_producer] {
                for (int i = 0; i < per_producer; ++i) {
                    auto item = Traits::make({p, i});
                    queue.enqueue(item);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();

        const int total = producers * per_producer;
        // Qt warns once per connection and then drops silently: stop waiting at the warning.
        QTRY_VERIFY_WITH_TIMEOUT(tally.count.load() == total || guard.dropped() > 0, 60000);
        QCOMPARE(guard.dropped(), 0);
        QCOMPARE(tally.count.load(), total);
        QCOMPARE(tally.faults.load(), 0);
        QTest::qWait(20);
        QCOMPARE(tally.count.load(), total);
    }

    // One item at a time, the next queued the moment the previous one is handed over, that is
    // while the worker is finishing its pass: each must be delivered without a later item.
    template <typename Queue>
    void item_queued_while_a_pass_ends(int rounds)
    {
        using Traits = QueueTraits<Queue>;
        Queue queue;
        QSemaphore delivered;
        Tally tally(1);
        connect(
            &queue, Traits::signal, &queue,
            [&](typename Traits::Item& item) {
                tally.take(Traits::read(item));
                delivered.release();
            },
            Qt::DirectConnection);
        for (int i = 0; i < rounds; ++i) {
            auto item = Traits::make({0, i});
            queue.enqueue(item);
            if (!delivered.tryAcquire(1, 10000))
                QFAIL(qPrintable(QStringLiteral("item %1 was left waiting in the queue").arg(i)));
        }
        QCOMPARE(tally.count.load(), rounds);
        QCOMPARE(tally.faults.load(), 0);
    }

    // Deleting a queue whose worker is busy stops it between items and returns.
    template <typename Queue>
    void destroyed_while_busy()
    {
        using Traits = QueueTraits<Queue>;
        std::atomic<int> delivered{0};
        auto* queue = new Queue;
        connect(
            queue, Traits::signal, queue,
            [&](typename Traits::Item&) {
                ++delivered;
                QThread::usleep(50);
            },
            Qt::DirectConnection);
        for (int i = 0; i < 20000; ++i) {
            auto item = Traits::make({0, i});
            queue->enqueue(item);
        }
        QTRY_VERIFY(delivered.load() > 0);
        delete queue;
        const int after_delete = delivered.load();
        QVERIFY(after_delete < 20000);
        QTest::qWait(20);
        QCOMPARE(delivered.load(), after_delete);
    }

private slots:
    void packet_queue_many_chunks_data()
    {
        QTest::addColumn<int>("producers");
        QTest::addColumn<int>("per_producer");
        QTest::newRow("one thread") << 1 << 50000;
        QTest::newRow("four threads") << 4 << 25000;
        QTest::newRow("eight threads, short bursts") << 8 << 500;
    }
    void packet_queue_many_chunks()
    {
        QFETCH(int, producers);
        QFETCH(int, per_producer);
        many_items_from_several_threads<QPacketQueueAsync>(producers, per_producer);
    }

    void messenger_many_messages_data() { packet_queue_many_chunks_data(); }
    void messenger_many_messages()
    {
        QFETCH(int, producers);
        QFETCH(int, per_producer);
        many_items_from_several_threads<QMessenger>(producers, per_producer);
    }

    void packet_queue_item_queued_while_a_pass_ends() { item_queued_while_a_pass_ends<QPacketQueueAsync>(20000); }
    void messenger_item_queued_while_a_pass_ends() { item_queued_while_a_pass_ends<QMessenger>(20000); }

    void packet_queue_destroyed_while_busy() { destroyed_while_busy<QPacketQueueAsync>(); }
    void messenger_destroyed_while_busy() { destroyed_while_busy<QMessenger>(); }
};

QTEST_MAIN(TestQueues)
#include "tst_queues.moc"
