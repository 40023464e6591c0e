#include <QtTest>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "QMessenger.h"
#include "QPacketQueueAsync.h"
#include "QueueDrain.h"
#include "QueueWarningGuard.h"

namespace {

// Items carry (producer, sequence number) so that loss and reordering show per producer.
struct Tag
{
    int producer;
    int sequence;
};

// A queue on the link workers' own helper whose thread ends as soon as it finds its queue
// empty, so that every item can race the end of a pass, as items do at the end of the link
// queues' quiet spell (which no test can afford to wait out thousands of times).
class BriefWorker : public QThread
{
    Q_OBJECT

public:
    ~BriefWorker() override { QueueDrain::stop(this, queue_mutex, queue, more); }
    void enqueue(QByteArray& item) { QueueDrain::push(this, queue_mutex, queue, active, item, &more); }

signals:
    void PacketReceived(QByteArray& packet);

protected:
    void run() override
    {
        QueueDrain::serve(this, run_mutex, queue_mutex, queue, active, more, 0,
                          [this](QByteArray& item) { emit PacketReceived(item); });
    }

private:
    QList<QByteArray> queue;
    QMutex queue_mutex;
    QMutex run_mutex;
    QueueDrain::Wake more;
    bool active = false;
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
struct QueueTraits<BriefWorker> : QueueTraits<QPacketQueueAsync>
{
    static constexpr auto signal = &BriefWorker::PacketReceived;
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

// Counts the starts of a worker's thread, in that thread.
class StartCount
{
public:
    explicit StartCount(QThread* worker)
    {
        QObject::connect(worker, &QThread::started, worker, [this] { ++starts; }, Qt::DirectConnection);
    }
    int count() const { return starts.load(); }

private:
    std::atomic<int> starts{0};
};

}  // namespace

class TestQueues : public QObject
{
    Q_OBJECT

private:
    // Tallies what the worker emits, in the worker's thread.
    template <typename Queue>
    static void tally_in_worker(Queue* queue, Tally& tally)
    {
        using Traits = QueueTraits<Queue>;
        connect(
            queue, Traits::signal, queue, [&tally](typename Traits::Item& item) { tally.take(Traits::read(item)); },
            Qt::DirectConnection);
    }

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
    // A link queue serves them all with one thread start; a brief worker restarts over and over.
    template <typename Queue>
    void item_queued_while_a_pass_ends(int rounds)
    {
        using Traits = QueueTraits<Queue>;
        Queue queue;
        StartCount starts(&queue);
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
        if constexpr (std::is_same_v<Queue, BriefWorker>)
            QVERIFY(starts.count() > 1);
        else
            QCOMPARE(starts.count(), 1);
    }

    // Deleting a queue while items keep coming: the destructor returns, what was delivered is
    // the items in order with none missing, nothing comes after it, and the worker was never
    // killed inside a receiver. Items still queued at that moment are dropped.
    template <typename Queue>
    void destroyed_while_items_keep_coming()
    {
        using Traits = QueueTraits<Queue>;
        Tally tally(1);
        std::atomic<bool> inside{false};
        auto* queue = new Queue;
        connect(
            queue, Traits::signal, queue,
            [&](typename Traits::Item& item) {
                inside = true;
                tally.take(Traits::read(item));
                QThread::usleep(50);
                inside = false;
            },
            Qt::DirectConnection);
        int queued = 0;
        for (; queued < 200000 && tally.count.load() < 2000; ++queued) {
            auto item = Traits::make({0, queued});
            queue->enqueue(item);
            if (queued % 64 == 63)
                QThread::usleep(100);
        }
        delete queue;
        const int after_delete = tally.count.load();
        QVERIFY(after_delete > 0);
        QVERIFY(after_delete < queued);
        QCOMPARE(tally.faults.load(), 0);
        QVERIFY(!inside.load());
        QTest::qWait(20);
        QCOMPARE(tally.count.load(), after_delete);
    }

    // Items a while apart, the worker waiting for each: every item is taken at once (well
    // before the quiet spell would end a wait that nobody woke), in order, by one thread start.
    // Then the waiting worker is stopped at once when its queue goes.
    template <typename Queue>
    void items_spread_over_time()
    {
        using Traits = QueueTraits<Queue>;
        auto queue = std::make_unique<Queue>();
        StartCount starts(queue.get());
        Tally tally(1);
        tally_in_worker(queue.get(), tally);
        for (int i = 0; i < 10; ++i) {
            auto item = Traits::make({0, i});
            queue->enqueue(item);
            QTRY_VERIFY_WITH_TIMEOUT(tally.count.load() == i + 1, QueueDrain::quiet_spell_ms / 2);
            QTest::qWait(30);
        }
        QCOMPARE(tally.faults.load(), 0);
        QCOMPARE(starts.count(), 1);
        QVERIFY(queue->isRunning());

        QElapsedTimer stopping;
        stopping.start();
        queue.reset();
        QVERIFY2(stopping.elapsed() < QueueDrain::quiet_spell_ms / 2, "the destructor waited out the quiet spell");
    }

    // After a quiet spell the thread ends; the next item starts it again and is delivered.
    template <typename Queue>
    void thread_ends_after_a_quiet_spell()
    {
        using Traits = QueueTraits<Queue>;
        Queue queue;
        StartCount starts(&queue);
        Tally tally(1);
        tally_in_worker(&queue, tally);
        auto first = Traits::make({0, 0});
        queue.enqueue(first);
        QTRY_COMPARE_WITH_TIMEOUT(tally.count.load(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(queue.isFinished(), QueueDrain::quiet_spell_ms + 10000);
        auto second = Traits::make({0, 1});
        queue.enqueue(second);
        QTRY_COMPARE_WITH_TIMEOUT(tally.count.load(), 2, 10000);
        QCOMPARE(tally.faults.load(), 0);
        QCOMPARE(starts.count(), 2);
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
    // The same helper with a thread that ends whenever its queue is empty: each item races
    // the end of a pass and the start of the next.
    void brief_worker_item_queued_while_a_pass_ends() { item_queued_while_a_pass_ends<BriefWorker>(20000); }
    void brief_worker_many_items_data() { packet_queue_many_chunks_data(); }
    void brief_worker_many_items()
    {
        QFETCH(int, producers);
        QFETCH(int, per_producer);
        many_items_from_several_threads<BriefWorker>(producers, per_producer);
    }

    void packet_queue_destroyed_while_items_keep_coming() { destroyed_while_items_keep_coming<QPacketQueueAsync>(); }
    void messenger_destroyed_while_items_keep_coming() { destroyed_while_items_keep_coming<QMessenger>(); }

    void packet_queue_items_spread_over_time() { items_spread_over_time<QPacketQueueAsync>(); }
    void messenger_items_spread_over_time() { items_spread_over_time<QMessenger>(); }

    void packet_queue_thread_ends_after_a_quiet_spell() { thread_ends_after_a_quiet_spell<QPacketQueueAsync>(); }
    void messenger_thread_ends_after_a_quiet_spell() { thread_ends_after_a_quiet_spell<QMessenger>(); }
};

QTEST_MAIN(TestQueues)
#include "tst_queues.moc"
