#include <QtTest>

#include <QSignalSpy>

#include <memory>
#include <vector>

#include "EmuBoard.h"
#include "PortList.h"
#include "QScanner.h"

namespace {

const QString not_found = QStringLiteral("Not found any TXB. check your connections.");

// One emulated port of a given kind: a board, a port that answers nothing, one that answers
// only noise and frames with spoiled checksums, or a name that does not open.
struct FakePort
{
    explicit FakePort(char kind_)
        : kind(kind_)
    {
        if (kind == 'm')
            return;
        board = std::make_unique<EmuBoard>();
        if (kind == 's')
            board->set_silent(true);
        if (kind == 'n') {
            board->corrupt_next_replies(1000);
            board->set_garbage_before_replies(QByteArray::fromHex("AABB00AA55AABBFFFF"));
        }
    }
    bool start() { return kind == 'm' || board->start(); }
    QString name() const { return board ? board->port_path() : QStringLiteral("/nonexistent/trelmo-port"); }

    char kind;
    std::unique_ptr<EmuBoard> board;
};

}  // namespace

class TestScanner : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv(PortList::extra_ports_variable); }

    // Kinds: b board, s silent, n noise, m missing. Only boards are found, in port order.
    void scan_finds_the_boards_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("result");
        QTest::newRow("a board among a silent and a noise port") << "sbn" << "One TXB found.";
        QTest::newRow("two boards") << "bsb" << "2 TXBs found.";
        QTest::newRow("a port that does not open") << "mb" << "One TXB found.";
        QTest::newRow("no board") << "sn" << not_found;
        QTest::newRow("no extra port") << "" << not_found;
    }
    void scan_finds_the_boards()
    {
        QFETCH(QString, kinds);
        QFETCH(QString, result);
        std::vector<std::unique_ptr<FakePort>> fakes;
        QStringList names;
        QStringList boards;
        for (QChar kind : kinds) {
            fakes.push_back(std::make_unique<FakePort>(kind.toLatin1()));
            QVERIFY(fakes.back()->start());
            names << fakes.back()->name();
            if (kind == QLatin1Char('b'))
                boards << fakes.back()->name();
        }
        qputenv(PortList::extra_ports_variable, names.join(QLatin1Char(':')).toLocal8Bit());

        QScanner scanner;
        QSignalSpy reports(&scanner, &QScanner::scannerReport);
        QSignalSpy finished(&scanner, &QScanner::ScanFinished);
        QVERIFY(scanner.done);
        scanner.scan();
        QVERIFY(!scanner.done);
        QVERIFY(finished.wait(10000));

        QStringList texts;
        for (const QList<QVariant>& report : reports)
            texts << report.at(0).toString();
        QCOMPARE(texts, (QStringList{"Scanning ports...", result, "Scan complete."}));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toStringList(), boards);
        QCOMPARE(scanner.found, boards);
        QVERIFY(scanner.done);
        QVERIFY(scanner.ports.isEmpty());
        QCOMPARE(scanner.ticks, uint8_t(0));

        // Every port that opened got the three probes three times; the closed ports are free
        // to open again.
        for (const auto& fake : fakes) {
            if (!fake->board)
                continue;
            QTRY_COMPARE_WITH_TIMEOUT(fake->board->host_frame_count(), 9, 5000);
            const QList<EmuFrame> frames = fake->board->host_frames();
            for (int i = 0; i < 9; ++i) {
                const EmuFrame expected[3] = {{0xFF, 0x18, {}}, {'M', 'B', {}}, {'S', 'N', {}}};
                QCOMPARE(frames[i], expected[i % 3]);
            }
            QSerialPort again(fake->name());
            QVERIFY(again.open(QIODevice::ReadWrite));
        }
    }

    // One scan at a time: a scan asked for while one runs changes nothing; once it has
    // finished, a new one runs.
    void one_scan_at_a_time()
    {
        EmuBoard board;
        QVERIFY(board.start());
        qputenv(PortList::extra_ports_variable, board.port_path().toLocal8Bit());
        QScanner scanner;
        QSignalSpy reports(&scanner, &QScanner::scannerReport);
        QSignalSpy finished(&scanner, &QScanner::ScanFinished);
        scanner.scan();
        scanner.scan();
        QVERIFY(finished.wait(10000));
        QCOMPARE(reports.count(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(board.host_frame_count(), 9, 5000);

        scanner.scan();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished.at(1).at(0).toStringList(), QStringList{board.port_path()});
        QTRY_COMPARE_WITH_TIMEOUT(board.host_frame_count(), 18, 5000);
    }
};

QTEST_GUILESS_MAIN(TestScanner)
#include "tst_scanner.moc"
