/*
 * Checks the chain from an environment variable holding extra serial ports to a port that can be
 * opened and used. The tests start with the splitting of the variable's text, go on to the merged
 * list of system and extra ports and the device set built over it, and end with real traffic to an
 * emulated board. The environment is the state they share: a test sets the variable before it asks
 * for a list, and expected positions are counted from the number of system ports, so the tests
 * also run on a machine that has none.
 */
#include <QtTest>

#include <QSerialPort>
#include <QSerialPortInfo>

#include <cstring>

#include "EmuBoard.h"
#include "PortList.h"
#include "QParser.h"
#include "SerialDeviceSet.h"

class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed check, so
    // a variable set by one test cannot add ports to the next.
    void cleanup() { qunsetenv(PortList::extra_ports_variable); }

    void parse_extra_ports_data()
    {
        // The column names must match the QFETCH names in the test function, and the two lists run
        // in parallel: entry i of each describes the same port.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("descriptions");
        QTest::newRow("unset") << QString() << QStringList() << QStringList();
        QTest::newRow("one path") << "/dev/pts/3" << QStringList{"/dev/pts/3"} << QStringList{""};
        QTest::newRow("two paths in order") << "/tmp/b:/tmp/a" << QStringList{"/tmp/b", "/tmp/a"} << QStringList{"", ""};
        QTest::newRow("empty parts are skipped")
            << ":/tmp/a::/tmp/b:" << QStringList{"/tmp/a", "/tmp/b"} << QStringList{"", ""};
        // The first entry fixes both position and description, so the later "NRV BLE Dongle" is
        // dropped along with its path.
        QTest::newRow("a path named twice is listed once, as first named")
            << "/tmp/a=NRV TXB:/tmp/b:/tmp/a=NRV BLE Dongle" << QStringList{"/tmp/a", "/tmp/b"}
            << QStringList{"NRV TXB", ""};
        QTest::newRow("blanks belong to the path") << "/tmp/my board" << QStringList{"/tmp/my board"} << QStringList{""};
        QTest::newRow("descriptions")
            << "/tmp/txb=NRV TXB:/tmp/ble=NRV BLE Dongle:/tmp/plain" << QStringList{"/tmp/txb", "/tmp/ble", "/tmp/plain"}
            << QStringList{"NRV TXB", "NRV BLE Dongle", ""};
        QTest::newRow("the path ends at the first '='")
            << "/tmp/x=a=b (c)" << QStringList{"/tmp/x"} << QStringList{"a=b (c)"};
        QTest::newRow("an empty description is none") << "/tmp/x=" << QStringList{"/tmp/x"} << QStringList{""};
        QTest::newRow("a description without a path is skipped") << "=NRV TXB:/tmp/y" << QStringList{"/tmp/y"}
                                                                   << QStringList{""};
    }
    void parse_extra_ports()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, descriptions);
        QStringList parsed_paths;
        QStringList parsed_descriptions;
        // Collecting into whole lists lets one comparison check number, order and content
        // together.
        for (const PortList::Port_t& port : PortList::parse_extra_ports(value)) {
            parsed_paths << port.port_name;
            parsed_descriptions << port.description;
            QCOMPARE(port.friendly_name, PortList::friendly_name(port.description, port.port_name));
        }
        QCOMPARE(parsed_paths, paths);
        QCOMPARE(parsed_descriptions, descriptions);
    }

    void friendly_name()
    {
        QCOMPARE(PortList::friendly_name("NRV TXB", "ttyACM0"), QStringLiteral("NRV TXB (ttyACM0)"));
        // Without a description the space before the parenthesis goes too.
        QCOMPARE(PortList::friendly_name(QString(), "/tmp/txb"), QStringLiteral("(/tmp/txb)"));
    }

    // The system's ports come first, as the system lists them; the extra ports follow.
    void system_ports_then_extra_ports()
    {
        const QList<QSerialPortInfo> system = QSerialPortInfo::availablePorts();
        qputenv(PortList::extra_ports_variable, "/tmp/trelmo-a:/tmp/trelmo-b=NRV TXB");
        const QList<PortList::Port_t> ports = PortList::available_ports();
        // A failed QCOMPARE leaves the function, so this size check also keeps the indexing below
        // within range.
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
        QCOMPARE(ports[system.size() + 1].friendly_name, QStringLiteral("NRV TXB (/tmp/trelmo-b)"));

        // A system port named again among the extra ones is not listed twice.
        if (!system.isEmpty()) {
            // The system location is the full device path, while the list shows the short port
            // name, so the duplicate has to be recognised although the two texts can differ.
            qputenv(PortList::extra_ports_variable, system.first().systemLocation().toLocal8Bit());
            QCOMPARE(PortList::available_ports().size(), system.size());
        }
    }

    void port_name_in_friendly_name_data()
    {
        QTest::addColumn<QString>("friendly_name");
        QTest::addColumn<QString>("port_name");
        QTest::newRow("board") << "Board (COM12)" << "COM12";
        QTest::newRow("path") << "NRV TXB (/dev/pts/3)" << "/dev/pts/3";
        QTest::newRow("the last pair") << "NRV TXB (rev 2) (COM3)" << "COM3";
        QTest::newRow("text after the pair") << "Board (COM3) x" << "COM3";
        // The first ')' stands before any '(', so a search for the closing one must not simply
        // take the first in the text.
        QTest::newRow("a closing one before the opening one") << "a) b (COM4)" << "COM4";
        QTest::newRow("no parentheses") << "USB Serial Device COM5" << "";
        QTest::newRow("not closed") << "USB Serial Device (COM5" << "";
        QTest::newRow("empty") << "NRV TXB ()" << "";
    }
    void port_name_in_friendly_name()
    {
        QFETCH(QString, friendly_name);
        QFETCH(QString, port_name);
        QCOMPARE(SerialDeviceSet::port_name_in(friendly_name), port_name);
    }

    // The extra ports come after the system's, each with the description of its entry as
    // zero-terminated UTF-16 and its friendly name as a zero-terminated 8-bit string.
    void device_set_of_the_extra_ports()
    {
        const qsizetype system = QSerialPortInfo::availablePorts().size();
        // The bytes C5 8E are UTF-8 for U+014E, a character that needs both bytes of its UTF-16
        // unit.
        qputenv(PortList::extra_ports_variable,
                QString::fromUtf8("/tmp/trelmo-a=NRV \xC5\x8E:/tmp/trelmo-b").toLocal8Bit());
        SerialDeviceSet devices;
        QVERIFY(devices.open());
        const auto index = uint32_t(system);
        // Indexes count from zero: the extra ports sit at system and system + 1, and system + 2 is
        // one past the end.
        QVERIFY(devices.device(index + 1));
        QVERIFY(!devices.device(index + 2));

        uint8_t bytes[SerialDeviceSet::description_buffer_size];
        // The filler makes a write beyond the reported length visible: byte 13 must still be EE.
        std::memset(bytes, 0xEE, sizeof bytes);
        // Five characters of two bytes each plus a two-byte terminator make 12, so the 11-byte
        // buffer below is one too short.
        QCOMPARE(devices.bus_reported_description(index, bytes, int(sizeof bytes)), 12);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes), 13), QByteArray::fromHex("4e00520056002000" "4e010000" "ee"));
        // No description, and one that does not fit, cannot be read.
        QCOMPARE(devices.bus_reported_description(index + 1, bytes, int(sizeof bytes)), -1);
        QCOMPARE(devices.bus_reported_description(index, bytes, 11), -1);
        QCOMPARE(devices.bus_reported_description(index + 2, bytes, int(sizeof bytes)), -1);

        char name[SerialDeviceSet::friendly_name_buffer_size];
        QVERIFY(devices.friendly_name(index, name, int(sizeof name)));
        QCOMPARE(QString::fromLocal8Bit(name), QString::fromUtf8("NRV \xC5\x8E (/tmp/trelmo-a)"));
        QVERIFY(devices.friendly_name(index + 1, name, int(sizeof name)));
        QCOMPARE(QByteArray(name), QByteArray("(/tmp/trelmo-b)"));
        // The name has 15 characters and its terminating zero needs a sixteenth byte.
        QVERIFY(!devices.friendly_name(index + 1, name, 15));
        QVERIFY(devices.friendly_name(index + 1, name, 16));

        QCOMPARE(devices.port_name(index), QStringLiteral("/tmp/trelmo-a"));
        QCOMPARE(devices.port_name(index + 2), QString());
        // A listed port is opened by its path, whatever the path and the description hold.
        qputenv(PortList::extra_ports_variable, "/tmp/trelmo (1)/a(b=NRV TXB (rev 2)");
        // The set is opened again to take in the changed variable. The path has parentheses of its
        // own: the last '(' in the friendly name is followed by just "b)", so text cut from there
        // would not be the path.
        QVERIFY(devices.open());
        QCOMPARE(devices.port_name(index), QStringLiteral("/tmp/trelmo (1)/a(b"));
    }

    // An emulated board named in the variable is listed, opens as a serial port and answers
    // the three discovery probes with frames a parser accepts.
    void extra_port_answers_discovery_probes()
    {
        // Declared before the serial port, the board is destroyed after it, so its end of the line
        // outlasts the open port.
        EmuBoard board;
        QVERIFY(board.start());
        qputenv(PortList::extra_ports_variable, board.port_path().toLocal8Bit());
        const QList<PortList::Port_t> ports = PortList::available_ports();
        QVERIFY(!ports.isEmpty());
        QCOMPARE(ports.last().port_name, board.port_path());

        QSerialPort port(ports.last().port_name);
        QVERIFY(port.open(QIODevice::ReadWrite));
        // Each probe starts with the sync bytes AA BB and ends with the sum of the four bytes
        // between, low byte first: FF + 18 = 0117, sent as 17 01. A changed probe needs a matching
        // sum.
        port.write(QByteArray::fromHex("AABBFF1800001701" "AABB4D4200008F00" "AABB534E0000A100"));
        // The order matters: the board must first have received all three probes, then have sent
        // its answers. The short wait after that runs the event loop, which moves the arrived
        // bytes into the port's buffer, and readAll returns just what is there.
        QVERIFY(board.wait_for_host_frames(3));
        QVERIFY(board.wait_until_sent());
        QTest::qWait(100);
        QParser parser;
        parser.set_sync_bytes(0xAA, 0xBB);
        QByteArray answer = port.readAll();
        parser.parse(answer);
        // One good frame per probe, with no errors, shows that the answers arrived whole.
        QCOMPARE(parser.good_frames, 3);
        QCOMPARE(parser.error_count, 0);
    }
};

QTEST_MAIN(TestPortList)
#include "tst_port_list.moc"
