#include <QtTest>

#include <QSerialPort>
#include <QSerialPortInfo>

#include "EmuBoard.h"
#include "PortList.h"
#include "QParser.h"

class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv(PortList::extra_ports_variable); }

    void parse_extra_ports_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("unset") << QString() << QStringList();
        QTest::newRow("one path") << "/dev/pts/3" << QStringList{"/dev/pts/3"};
        QTest::newRow("two paths in order") << "/tmp/b:/tmp/a" << QStringList{"/tmp/b", "/tmp/a"};
        QTest::newRow("empty parts are skipped") << ":/tmp/a::/tmp/b:" << QStringList{"/tmp/a", "/tmp/b"};
        QTest::newRow("a path named twice is listed once") << "/tmp/a:/tmp/b:/tmp/a" << QStringList{"/tmp/a", "/tmp/b"};
        QTest::newRow("blanks belong to the path") << "/tmp/my board" << QStringList{"/tmp/my board"};
    }
    void parse_extra_ports()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, paths);
        QCOMPARE(PortList::parse_extra_ports(value), paths);
    }

    void friendly_name()
    {
        QCOMPARE(PortList::friendly_name("NRV TXB", "ttyACM0"), QStringLiteral("NRV TXB (ttyACM0)"));
        QCOMPARE(PortList::friendly_name(QString(), "/tmp/txb"), QStringLiteral("(/tmp/txb)"));
    }

    // The system's ports come first, as the system lists them; the extra ports follow.
    void system_ports_then_extra_ports()
    {
        const QList<QSerialPortInfo> system = QSerialPortInfo::availablePorts();
        qputenv(PortList::extra_ports_variable, "/tmp/trelmo-a:/tmp/trelmo-b");
        const QList<PortList::Port_t> ports = PortList::available_ports();
        QCOMPARE(ports.size(), system.size() + 2);
        for (int i = 0; i < system.size(); ++i) {
            QCOMPARE(ports[i].port_name, system[i].portName());
            QCOMPARE(ports[i].description, system[i].description());
            QCOMPARE(ports[i].friendly_name, PortList::friendly_name(system[i].description(), system[i].portName()));
        }
        QCOMPARE(ports[system.size()].port_name, QStringLiteral("/tmp/trelmo-a"));
        QCOMPARE(ports[system.size()].description, QString());
        QCOMPARE(ports[system.size()].friendly_name, QStringLiteral("(/tmp/trelmo-a)"));
        QCOMPARE(ports[system.size() + 1].port_name, QStringLiteral("/tmp/trelmo-b"));

        // A system port named again among the extra ones is not listed twice.
        if (!system.isEmpty()) {
            qputenv(PortList::extra_ports_variable, system.first().systemLocation().toLocal8Bit());
            QCOMPARE(PortList::available_ports().size(), system.size());
        }
    }

    // An emulated board named in the variable is listed, opens as a serial port and answers
    // the three discovery probes with frames a parser accepts.
    void extra_port_answers_discovery_probes()
    {
        EmuBoard board;
        QVERIFY(board.start());
        qputenv(PortList::extra_ports_variable, board.port_path().toLocal8Bit());
        const QList<PortList::Port_t> ports = PortList::available_ports();
        QVERIFY(!ports.isEmpty());
        QCOMPARE(ports.last().port_name, board.port_path());

        QSerialPort port(ports.last().port_name);
        QVERIFY(port.open(QIODevice::ReadWrite));
        port.write(QByteArray::fromHex("AABBFF1800001701" "AABB4D4200008F00" "AABB534E0000A100"));
        QVERIFY(board.wait_for_host_frames(3));
        QVERIFY(board.wait_until_sent());
        QTest::qWait(100);
        QParser parser;
        parser.set_sync_bytes(0xAA, 0xBB);
        QByteArray answer = port.readAll();
        parser.parse(answer);
        QCOMPARE(parser.good_frames, 3);
        QCOMPARE(parser.error_count, 0);
    }
};

QTEST_MAIN(TestPortList)
#include "tst_port_list.moc"
