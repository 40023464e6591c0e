#include <QtTest>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "QCsvWriter.h"

namespace {

QByteArray read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot open>");
    return file.readAll();
}

}  // namespace

// Re-emits a signal in the thread it lives in.
class FailureRelay : public QObject
{
    Q_OBJECT

signals:
    void failed(const QString& message);
};

class TestCsvWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
    }

    // Lines arrive from several threads, singly and in batches, while the writer thread is
    // busy; each producer's lines must all be in the file, in that producer's order.
    void concurrent_producers_lose_nothing()
    {
        constexpr int producers = 4;
        constexpr int lines_each = 20000;
        const QString file_path = path("stress.csv");
        {
            QCsvWriter writer(file_path);
            QVERIFY(writer.is_open());
            std::atomic<int> refused{0};
            std::vector<std::thread> threads;
            for (int p = 0; p < producers; ++p) {
                threads.emplace_back([&writer, &refused, p] {
                    for (int i = 0; i < lines_each;) {
                        // Every seventh step hands a batch of up to five lines.
                        if (i % 7 == 0) {
                            std::vector<QString> batch;
                            for (int k = 0; k < 5 && i < lines_each; ++k, ++i)
                                batch.push_back(QStringLiteral("%1,%2\n").arg(p).arg(i));
                            if (!writer.append_lines(batch))
                                ++refused;
                        } else {
                            if (!writer.append(QStringLiteral("%1,%2\n").arg(p).arg(i)))
                                ++refused;
                            ++i;
                        }
                    }
                });
            }
            for (std::thread& t : threads)
                t.join();
            QCOMPARE(refused.load(), 0);
            // Every line reaches the file without waiting for a later append or for close().
            QTRY_COMPARE_WITH_TIMEOUT(read_all(file_path).count('\n'), qsizetype(producers * lines_each), 20000);
            writer.close();
        }

        const QList<QByteArray> lines = read_all(file_path).split('\n');
        QCOMPARE(lines.size(), producers * lines_each + 1);
        QVERIFY(lines.last().isEmpty());
        std::vector<int> next(producers, 0);
        for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
            const QList<QByteArray> fields = lines[n].split(',');
            QCOMPARE(fields.size(), 2);
            const int p = fields[0].toInt();
            QVERIFY(p >= 0 && p < producers);
            QCOMPARE(fields[1].toInt(), next[p]);
            ++next[p];
        }
        for (int p = 0; p < producers; ++p)
            QCOMPARE(next[p], lines_each);
    }

    // A line appended while a pass is writing is written by the writer on its own, with no
    // later append or close() to start another pass. A large line keeps the pass busy; the
    // small one is appended as soon as that pass has taken the queue, while it is still
    // writing. The test looks for the taken queue without sleeping (a poll that sleeps can
    // miss the whole write), and tries again until it has caught a pass at work.
    void line_appended_during_a_pass_is_not_left_waiting()
    {
        const QString file_path = path("during.csv");
        QCsvWriter writer(file_path);
        const QString big = QString(8 * 1024 * 1024, QLatin1Char('x')) + QLatin1Char('\n');
        const auto queue_taken = [&writer] {
            QMutexLocker lock(&writer.queue_mutex);
            return writer.queue.isEmpty();
        };
        qint64 expected = 0;
        int during_a_pass = 0;
        for (int round = 0; round < 40 && during_a_pass < 2; ++round) {
            writer.append(big);
            QDeadlineTimer deadline(20000);
            while (!queue_taken() && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            QVERIFY(queue_taken());
            writer.append(QStringLiteral("small\n"));
            if (writer.file_mutex.tryLock())
                writer.file_mutex.unlock();
            else
                ++during_a_pass;
            expected += big.size() + 6;
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(file_path).size(), expected, 20000);
        }
        QVERIFY(during_a_pass > 0);
        writer.close();
    }

    // What close() must write, from the appending thread, for a few shapes of queue; the text
    // is written exactly as appended (no separator or line end of the writer's own, UTF-8).
    void close_writes_everything_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("nothing appended") << QStringList() << QByteArray();
        QTest::newRow("one line") << QStringList{QStringLiteral("Time(s),Ax(g)\n")} << QByteArray("Time(s),Ax(g)\n");
        QTest::newRow("pieces without line ends")
            << QStringList{QStringLiteral("a"), QStringLiteral(","), QStringLiteral("b\n"), QString(), QStringLiteral("c")}
            << QByteArray("a,b\nc");
        QTest::newRow("utf-8") << QStringList{QStringLiteral("Temp(\u00b0C)\n")} << QByteArray("Temp(\xc2\xb0" "C)\n");
        // Several megabytes: the file is written in pieces, and no line may be cut or doubled
        // where one piece ends, multi-byte characters included.
        QStringList many;
        QByteArray many_bytes;
        for (int i = 0; i < 150000; ++i) {
            many << QStringLiteral("%1,\u00b0\U0001F600,1.2345678901\n").arg(i);
            many_bytes += many.last().toUtf8();
        }
        QTest::newRow("several megabytes") << many << many_bytes;
    }

    void close_writes_everything()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, expected);
        const QString file_path = path("close.csv");
        QCsvWriter writer(file_path);
        for (const QString& line : lines)
            QVERIFY(writer.append(line));
        writer.close();
        QVERIFY(!writer.is_open());
        QCOMPARE(read_all(file_path), expected);
        QVERIFY(writer.error_string().isEmpty());
        // Closed: further lines are refused, and a second close does nothing.
        QVERIFY(!writer.append(QStringLiteral("late\n")));
        writer.close();
        QCOMPARE(read_all(file_path), expected);
    }

    // Many lines appended in one go and closed at once: close waits for the pass that has
    // taken them, then writes what is left, in order.
    void close_right_after_a_burst()
    {
        const QString file_path = path("burst.csv");
        QByteArray expected;
        {
            QCsvWriter writer(file_path);
            for (int i = 0; i < 50000; ++i) {
                const QString line = QStringLiteral("%1\n").arg(i);
                expected += line.toLatin1();
                writer.append(line);
            }
            writer.close();
        }
        QCOMPARE(read_all(file_path), expected);
    }

    // Deleting a writer that was never closed still writes what it was given.
    void destructor_finishes_the_file()
    {
        const QString file_path = path("destructor.csv");
        QByteArray expected;
        {
            QCsvWriter writer(file_path);
            for (int i = 0; i < 1000; ++i) {
                const QString line = QStringLiteral("line %1\n").arg(i);
                expected += line.toLatin1();
                writer.append_lines({line});
            }
        }
        QCOMPARE(read_all(file_path), expected);
    }

    void existing_file_is_truncated()
    {
        const QString file_path = path("existing.csv");
        {
            QFile old(file_path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(10000, 'x'));
        }
        QCsvWriter writer(file_path);
        QVERIFY(writer.is_open());
        QCOMPARE(QFileInfo(file_path).size(), 0);
        writer.append(QStringLiteral("new\n"));
        writer.close();
        QCOMPARE(read_all(file_path), QByteArray("new\n"));
    }

    // A path whose folder is a plain file cannot be opened, even by root. The failure is
    // visible at once and is signalled once, after construction; lines are refused.
    void unopenable_path_is_reported()
    {
        const QString blocker = path("blocker");
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString file_path = blocker + QStringLiteral("/data.csv");
        QCsvWriter writer(file_path);
        QSignalSpy spy(&writer, &QCsvWriter::failed);
        QVERIFY(!writer.is_open());
        QVERIFY(writer.error_string().contains(file_path));
        QVERIFY(!writer.append(QStringLiteral("lost\n")));
        QVERIFY(!writer.append_lines({QStringLiteral("lost\n")}));
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), writer.error_string());
        writer.close();
        QTest::qWait(10);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!QFile::exists(file_path));
    }

    // A device that accepts the open but no data: the writer thread reports the failure once,
    // and lines handed over afterwards are refused.
    void write_failure_is_reported()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("needs /dev/full");
        QCsvWriter writer(QStringLiteral("/dev/full"));
        QVERIFY(writer.is_open());
        // The report comes from the writer thread: a spy on the writer itself would append in
        // that thread while this one reads it. Spy on a queued relay in this thread instead.
        FailureRelay relay;
        connect(&writer, &QCsvWriter::failed, &relay, &FailureRelay::failed, Qt::QueuedConnection);
        QSignalSpy spy(&relay, &FailureRelay::failed);
        QVERIFY(writer.append(QStringLiteral("0.0000000000,1.0000000000\n")));
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.at(0).at(0).toString().contains(QStringLiteral("/dev/full")));
        QVERIFY(!writer.is_open());
        QVERIFY(!writer.append(QStringLiteral("more\n")));
        writer.close();
        QTest::qWait(10);
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TestCsvWriter)
#include "tst_csvwriter.moc"
