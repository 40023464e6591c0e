// Finding boards and dongles from the window: the port list built from the devices'
// descriptions, the probing scan when none is recognised, and which port each item opens.
#include <QtTest>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "BoardWindow.h"
#include "QScanner.h"
#include "QSerialPortAsync.h"

using namespace window_test;

// Drives a real MainWindow through port discovery and checks both what the user sees and which
// port is opened. Each test sets up its ports in ExtraPorts before it constructs the window,
// because construction alone starts the first scan. Ports whose description is recognised fill
// window.ports and the combo box at once; otherwise the scanner probes in the background until its
// done flag is set, which the tests wait for with the event loop running. Tests that connect then
// read the emulated board's log of received frames to prove which port was opened.
class TestBoardDiscovery : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with recognised_devices by the _data suffix and runs that slot once per
    // row. Each row must stream its values in the order the columns are added here.
    void recognised_devices_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("icons");
        QTest::addColumn<QStringList>("port_names");
        // In the rows below, kind 0 goes with the USB.png icon and kind 1 with Bluetooth.png.
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QString>("status");

        // The ports need not exist: recognising reads descriptions and opens nothing.
        QTest::newRow("two boards and a dongle, in enumeration order")
            << QStringList{"/tmp/trelmo-a=NRV TXB", "/tmp/trelmo-b=NRV TXB", "/tmp/trelmo-c=NRV BLE Dongle"}
            << QStringList{"NRV TXB", "NRV TXB", "NRV BLE Dongle"}
            << QStringList{"USB.png", "USB.png", "Bluetooth.png"}
            << QStringList{"/tmp/trelmo-a", "/tmp/trelmo-b", "/tmp/trelmo-c"} << QList<int>{0, 0, 1}
            << "3 TXBs found.";
        // The match is on the start of the description: "NRV TXB rev 2" is listed with its full
        // text, while "An NRV TXB" is not. The third entry has no '=' and so carries no
        // description at all. One match out of four also switches the status to its singular
        // wording.
        QTest::newRow("other devices add nothing and do not count")
            << QStringList{"/tmp/trelmo-a=USB Serial", "/tmp/trelmo-b=NRV TXB rev 2", "/tmp/trelmo-c",
                           "/tmp/trelmo-d=An NRV TXB"}
            << QStringList{"NRV TXB rev 2"} << QStringList{"USB.png"} << QStringList{"/tmp/trelmo-b"}
            << QList<int>{0} << "One TXB found.";
        // Only the low byte of each character is compared: U+014E reads as 'N'.
        // The port is the entry's path, whatever parentheses the path and the description hold.
        QTest::newRow("parentheses in the description and the path")
            << QStringList{"/tmp/trelmo(a)=NRV TXB (rev 2)", "/tmp/trelmo-(b=NRV BLE Dongle (2)"}
            << QStringList{"NRV TXB (rev 2)", "NRV BLE Dongle (2)"} << QStringList{"USB.png", "Bluetooth.png"}
            << QStringList{"/tmp/trelmo(a)", "/tmp/trelmo-(b"} << QList<int>{0, 1} << "2 TXBs found.";
        // The count does not wrap at 256.
        QStringList entries, texts, port_names;
        QList<int> kinds;
        for (int i = 0; i < 256; ++i) {
            port_names << QStringLiteral("/tmp/trelmo-%1").arg(i);
            entries << port_names.last() + QStringLiteral("=NRV TXB");
            texts << QStringLiteral("NRV TXB");
            kinds << 0;
        }
        // One icon stands for all 256 items, since the test checks icons only as far as this list
        // reaches.
        QTest::newRow("256 boards") << entries << texts << QStringList{"USB.png"} << port_names << kinds
                                    << "256 TXBs found.";
        // The bytes C5 8E are the UTF-8 form of U+014E, whose low byte 4E is 'N'. The expected
        // text starts with a plain 'N', so the item shows the reduced characters and not the
        // original description.
        QTest::newRow("characters beyond Latin-1")
            << QStringList{QString::fromUtf8("/tmp/trelmo-a=\xC5\x8ERV BLE Dongle")} << QStringList{"NRV BLE Dongle"}
            << QStringList{"Bluetooth.png"} << QStringList{"/tmp/trelmo-a"} << QList<int>{1} << "One TXB found.";
    }
    void recognised_devices()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, icons);
        QFETCH(QStringList, port_names);
        QFETCH(QList<int>, kinds);
        QFETCH(QString, status);

        // Declared before the window so that the entries are in place when its constructor scans,
        // and outlive it.
        ExtraPorts extra(entries);
        MainWindow window;
        auto* combo = child<QComboBox>(&window, "comboBox_ports");
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i) {
            shown << combo->itemText(i);
            // The bounds test comes first, so icons[i] is never read past the end when a row lists
            // fewer icons than items.
            QVERIFY(i >= icons.size() || icon_image(combo->itemIcon(i)) == resource_image(qPrintable(icons[i])));
        }
        QCOMPARE(shown, texts);
        QCOMPARE(status_text(window), status);
        QVERIFY(combo->isEnabled());
        QVERIFY(window.scanner->done);  // no probing

        QStringList names;
        QList<int> found_kinds;
        for (const MainWindow::Port_t& port : std::as_const(window.ports)) {
            names << port.port_name;
            found_kinds << port.kind;
        }
        QCOMPARE(names, port_names);
        QCOMPARE(found_kinds, kinds);

        // A second scan builds the list anew instead of adding to it.
        QTest::mouseClick(child<QPushButton>(&window, "pushButton_scan"), Qt::LeftButton);
        // For the first row this must still be 3; a scan that appended would give 6.
        QCOMPARE(window.ports.size(), port_names.size());
        QCOMPARE(combo->count(), texts.size());
    }

    // Nothing recognised: the probing scan runs, and finds the emulated board that answers.
    void probe_scan_finds_the_board()
    {
        Boards boards;
        EmuBoard& board = boards.add();
        // The bare path gives no description, so recognition finds nothing and probing has to take
        // over.
        ExtraPorts extra({board.port_path()});
        MainWindow window;
        // The scan begun by the constructor must end first, or the click below would count as a
        // press during probing.
        QTRY_VERIFY_WITH_TIMEOUT(window.scanner->done, 10000);
        auto* combo = child<QComboBox>(&window, "comboBox_ports");
        QCOMPARE(combo->count(), 1);

        // Attached after the first scan, so it records only the messages of the second one.
        QSignalSpy texts(window.statusBar(), &QStatusBar::messageChanged);
        auto* scan = child<QPushButton>(&window, "pushButton_scan");
        QTest::mouseClick(scan, Qt::LeftButton);
        // Checked before the event loop runs again, while probing is still under way.
        QVERIFY(!window.scanner->done);
        QVERIFY(!combo->isEnabled());
        QCOMPARE(combo->count(), 0);
        // A second press while probing only asks the user to wait.
        QTest::mouseClick(scan, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.scanner->done, 10000);

        QStringList shown;
        for (const QList<QVariant>& text : std::as_const(texts))
            shown << text.first().toString();
        // The whole sequence is compared: the description pass and its failure, the start of
        // probing, the reply to the second press, then the result. A second press that restarted
        // the scan would repeat the opening messages.
        QCOMPARE(shown, (QStringList{"Checking Ports...", "Cannot found any TXB.", "Scanning ports...",
                                     "UI is scanning ports. please wait...", "One TXB found.", "Scan complete."}));
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), board.port_path());
        QCOMPARE(icon_image(combo->itemIcon(0)), resource_image("USB.png"));
        QVERIFY(combo->isEnabled());
        // A port found by probing is not added to ports; its item carries the path as its text
        // instead.
        QVERIFY(window.ports.isEmpty());

        // The probe-found item opens its port.
        board.clear_host_log();
        // The log was emptied just before, so frames sent during probing cannot pass for the
        // opening requests.
        QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
        QVERIFY(window.serial->isOpen());
        QVERIFY(board.wait_for_host_frames(7));
        QCOMPARE(described(board.host_frames().mid(0, 7)), described(opening_requests()));
    }

    // A board behind a path and a description with parentheses: its item opens that path.
    void a_path_with_parentheses_opens_its_port()
    {
        Boards boards;
        EmuBoard& board = boards.add();
        QTemporaryDir dir;
        // The directory name has an unbalanced parenthesis, so cutting the path out of a combined
        // text by matching brackets would go wrong.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("TXB (1)(a")));
        const QString link = dir.filePath(QStringLiteral("TXB (1)(a/port)"));
        // The first argument is the target and the second the new link, so opening the link
        // reaches the emulated board.
        QVERIFY(QFile::link(board.port_path(), link));
        ExtraPorts extra({ExtraPorts::entry(link, "NRV TXB (rev 2)")});
        MainWindow window;
        QCOMPARE(window.ports.size(), 1);
        QCOMPARE(window.ports[0].port_name, link);
        QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
        QVERIFY(window.serial->isOpen());
        // The status names the link itself, not the port it points to.
        QCOMPARE(status_text(window), QStringLiteral("Connected to ") + link + QStringLiteral(",\tNRV TXB (rev 2)"));
        QVERIFY(board.wait_for_host_frames(7));
        QCOMPARE(described(board.host_frames().mid(0, 7)), described(opening_requests()));
    }

    // An unrecognised description leads to probing, and a board that never answers leaves the list
    // empty. The combo box then stays disabled, and the warning appears in the status bar and in
    // the message list.
    void nothing_found()
    {
        Boards boards;
        EmuBoard& silent = boards.add();
        silent.set_silent(true);
        ExtraPorts extra({ExtraPorts::entry(silent.port_path(), "Some Serial Device")});
        MainWindow window;
        auto* combo = child<QComboBox>(&window, "comboBox_ports");
        QVERIFY(!combo->isEnabled());
        QVERIFY(!window.scanner->done);
        QTRY_VERIFY_WITH_TIMEOUT(window.scanner->done, 10000);

        const QString warning = QStringLiteral("Not found any TXB. check your connections.");
        QCOMPARE(combo->count(), 0);
        QVERIFY(!combo->isEnabled());
        QCOMPARE(status_text(window), warning);
        QVERIFY(!child<QPushButton>(&window, "pushButton_message")->isHidden());
        QVERIFY(!window.messages.isEmpty());
        // Only the end of the entry is compared, as text precedes the warning mark.
        QVERIFY(window.messages.last().endsWith(QStringLiteral(" |Warning| ") + warning));
        QVERIFY(window.has_warning);

        QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
        QCOMPARE(status_text(window), QStringLiteral("Not found any device!"));
        QVERIFY(!window.serial->isOpen());
    }

    // Two boards of one description each open their own port; after a rescan that found a port
    // only by probing, that port opens, not the one used last.
    void each_item_opens_its_own_port()
    {
        Boards boards;
        EmuBoard& first = boards.add();
        EmuBoard& second = boards.add();
        ExtraPorts extra({ExtraPorts::entry(first.port_path(), board_description),
                          ExtraPorts::entry(second.port_path(), board_description)});
        MainWindow window;
        auto* combo = child<QComboBox>(&window, "comboBox_ports");
        auto* connect = child<QPushButton>(&window, "pushButton_connect");
        QCOMPARE(combo->count(), 2);

        combo->setCurrentIndex(0);
        QTest::mouseClick(connect, Qt::LeftButton);
        QCOMPARE(status_text(window),
                 QStringLiteral("Connected to ") + first.port_path() + QStringLiteral(",\tNRV TXB"));
        QVERIFY(first.wait_for_host_frames(7));

        // Choosing the other item while connected closes the port, and nothing more.
        combo->setCurrentIndex(1);
        // The selection change is handled inside setCurrentIndex, so the port is already closed
        // here without waiting.
        QVERIFY(!window.serial->isOpen());
        QCOMPARE(status_text(window), QStringLiteral("Port disconnected."));
        QCOMPARE(connect->toolTip(), QStringLiteral("Connect"));
        // Changing the item leaves the timer running and the tooltip at "Connect"; the scan
        // further down stops the timer and sets a different tooltip.
        QVERIFY(window.ui_timer.isActive());

        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(second.wait_for_host_frames(7));
        QCOMPARE(described(second.host_frames().mid(0, 7)), described(opening_requests()));

        // Scanning while connected disconnects completely first.
        first.clear_host_log();
        second.clear_host_log();
        // Replaces both entries with the first path alone, without a description, so the rescan
        // can find it only by probing.
        extra.set({first.port_path()});
        QTest::mouseClick(child<QPushButton>(&window, "pushButton_scan"), Qt::LeftButton);
        QVERIFY(!window.serial->isOpen());
        QVERIFY(!window.ui_timer.isActive());
        QCOMPARE(connect->toolTip(), QStringLiteral("Connect to COM port"));
        QVERIFY(window.ports.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(window.scanner->done, 10000);
        QCOMPARE(combo->count(), 1);

        // Probing has written to this board since the last clear, so its log is emptied again
        // before connecting.
        first.clear_host_log();
        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(first.wait_for_host_frames(7));
        QCOMPARE(described(first.host_frames().mid(0, 7)), described(opening_requests()));
        // The second board's log was cleared before the rescan, so zero shows that neither the
        // scan nor this connection reached the port used last.
        QCOMPARE(second.host_frame_count(), 0);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestBoardDiscovery)
#include "tst_board_discovery.moc"
