// Connecting to the emulated board from the window and what its replies show: the opening
// requests, the online and offline states, firmware, battery and board mode, the restart, and
// the BLE dongle.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cerrno>

#include "BoardWindow.h"
#include "EmuBleService.h"
#include "EmuBootService.h"
#include "EmuSystemService.h"
#include "QSerialPortAsync.h"
#include "SystemReason.h"

using namespace window_test;

namespace {

// One emulated board presented with a description, and the window in front of it.
struct Bench
{
    // The members are initialised in the order they are declared, not as listed here: `boards`
    // must exist before `board` can be added to it, and `board` before its port path can go into
    // `extra`.
    explicit Bench(const char* description = board_description)
        : board(boards.add())
        , extra({ExtraPorts::entry(board.port_path(), description)})
    {
        // Made last, when the board runs and its port is already announced, so the window never
        // starts in front of a port list without the board.
        window = std::make_unique<MainWindow>();
    }

    // Widgets are found by their object name, so renaming one in the window's form breaks the
    // tests that name it.
    QPushButton* button(const char* name) { return child<QPushButton>(window.get(), name); }
    template <class T> T* widget(const char* name) { return child<T>(window.get(), name); }

    // A real mouse click rather than a call to the slot: a disabled button does not react to it,
    // so a test also notices when the window has wrongly switched the button off.
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Connects and waits until the board has had the opening requests (and `more` frames).
    // What the window showed right after the click is kept: replies soon replace it.
    bool connect_and_wait(int more = 0)
    {
        // Emptied before each connect, so the frame counts start at zero again. The offset of 7
        // used throughout this file to step over the opening requests holds only because of this.
        board.clear_host_log();
        click("pushButton_connect");
        // Read before control goes back to the event loop for the wait below, during which the
        // board's replies are handled and change these texts.
        status_after_connect = status_text(*window);
        title_after_connect = window->windowTitle();
        // Seven is the number of opening requests, so `more` = 2 waits for nine frames. When the
        // port did not open, the result is false at once, without waiting for frames that cannot
        // come.
        return window->serial->isOpen() && board.wait_for_host_frames(7 + more);
    }

    // Whether the host sent this frame after the first `skip` ones.
    bool sent(const EmuFrame& expected, int skip)
    {
        // Pass 7 to step over the opening requests, or a frame count taken just before the action
        // under test. A `skip` beyond the end of the log leaves an empty list, and the answer is
        // false.
        return board.host_frames().mid(skip).contains(expected);
    }

    // Counts from the last connect_and_wait(), which cleared the log. Frames that arrive later are
    // included too, so a caller that compares exactly has to cut the list.
    QList<EmuFrame> frames_after_opening() const { return board.host_frames().mid(7); }

    UserStandIn user;
    Boards boards;
    EmuBoard& board;
    ExtraPorts extra;
    std::unique_ptr<MainWindow> window;
    QString status_after_connect;
    QString title_after_connect;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. Every test builds its own window, so no state passes from one to
// the next and they can run alone or in any order.
class TestBoardConnection : public QObject
{
    Q_OBJECT

private:
    // Kept out of the private slots so that it is not run as a test itself. A failed check in here
    // returns only from this function: the test is marked as failed, but the caller carries on
    // with its next line.
    static void expect_offline(Bench& bench)
    {
        MainWindow& w = *bench.window;
        QVERIFY(!w.serial->isOpen());
        QVERIFY(!w.ui_timer.isActive());
        QCOMPARE(status_text(w), QStringLiteral("Port disconnected."));
        QCOMPARE(bench.button("pushButton_connect")->toolTip(), QStringLiteral("Connect to COM port"));
        // QIcon has no comparison of its own, so the icons are compared as images.
        QCOMPARE(icon_image(bench.button("pushButton_connect")->icon()), resource_image("connect.png"));
        QCOMPARE(icon_image(bench.button("pushButton_status")->icon()), resource_image("black.png"));
        for (const char* name : {"groupBox_fv_panel", "tabWidget_tools", "label_time_scope", "label_pps",
                                 "comboBox_time_scope", "comboBox_pps", "label_sensor_sps", "label_magnet_sps",
                                 "label_battery", "pushButton_restart", "tabWidget_conf_reg", "label_sensor",
                                 "label_family", "comboBox_family", "comboBox_sensor", "groupBox_da"})
            QVERIFY2(!bench.widget<QWidget>(name)->isEnabled(), name);
        QCOMPARE(bench.widget<QLabel>("label_battery")->toolTip(), QStringLiteral("Battery state not detected"));
        QCOMPARE(bench.widget<QLabel>("label_current")->text(), QStringLiteral("Disabled"));
        QCOMPARE(bench.widget<QProgressBar>("progressBar_txb_bl")->value(), 0);
        // The flag of a single tab is separate from the state of the whole tab widget: the widget
        // was just found disabled, yet tab 1 must not stay locked for the next connection.
        QVERIFY(bench.widget<QTabWidget>("tabWidget_tools")->isTabEnabled(1));
    }

private slots:
    // A board that never answers: each connect sends the same seven requests in the same
    // order, puts the window online, and each disconnect puts it back offline.
    void connect_and_disconnect()
    {
        Bench bench;
        // With no replies, whatever the window shows below comes from connecting alone, and no
        // answer can change it between two checks.
        bench.board.set_silent(true);
        MainWindow& w = *bench.window;
        // The second round shows that a disconnect leaves nothing behind that would change the
        // next connect.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(bench.connect_and_wait());
            // The wait above ends with the seventh frame. These 50 ms give an unwanted eighth one
            // time to arrive, which would then make the comparison of the whole list fail.
            QTest::qWait(50);
            QCOMPARE(described(bench.board.host_frames()), described(opening_requests()));

            // The tab character separates the port from its description; dongle() cuts the text at
            // the same place.
            QCOMPARE(bench.status_after_connect,
                     QStringLiteral("Connected to ") + bench.board.port_path() + QStringLiteral(",\tNRV TXB"));
            QVERIFY(w.ui_timer.isActive());
            QCOMPARE(w.ui_timer.interval(), 20);
            QCOMPARE(w.windowTitle(), QStringLiteral("Trelmo v3.32"));
            QCOMPARE(bench.button("pushButton_connect")->toolTip(), QStringLiteral("Disconnect"));
            QCOMPARE(icon_image(bench.button("pushButton_connect")->icon()), resource_image("disconnect.png"));
            for (const char* name : {"groupBox_fv_panel", "tabWidget_tools", "label_battery", "pushButton_restart",
                                     "tabWidget_conf_reg", "comboBox_family", "pushButton_status", "groupBox_da",
                                     "scrollArea_record", "pushButton_start", "pushButton_refresh_sd"})
                QVERIFY2(bench.widget<QWidget>(name)->isEnabled(), name);
            for (const char* name : {"pushButton_stop", "pushButton_pause", "pushButton_delete_sd", "listWidget_files"})
                QVERIFY2(!bench.widget<QWidget>(name)->isEnabled(), name);
            for (const char* name : {"checkBox_AX", "checkBox_GZ", "checkBox_I2"})
                QVERIFY2(bench.widget<QCheckBox>(name)->isChecked(), name);
            QVERIFY(bench.widget<QRadioButton>("radioButton_hex")->isChecked());
            QCOMPARE(bench.widget<QTabWidget>("tabWidget_tools")->currentIndex(), 0);
            QCOMPARE(bench.widget<QTabWidget>("tabWidget_charts")->currentIndex(), 0);
            QCOMPARE(w.txb->sensor_state, Sensor_Detect_Status::Unknown);
            // The silent board has sent no firmware text, which is also why the title above is
            // still the plain one.
            QVERIFY(!w.txb->firmware_received);
            QCOMPARE(w.txb->view_rate, 1000.0);
            for (int channel = 15; channel <= 18; ++channel)
                QVERIFY(w.txb->channel_flags[channel]);
            // Base 16 goes with the hex radio button found checked above. The cast is there
            // because QCOMPARE wants the same type on both sides.
            QCOMPARE(w.register_display_base, uint8_t(16));
            // isHidden() reads the widget's own flag, so it tells something even while the window
            // is not on the screen; isVisible() would then be false for every widget.
            QVERIFY(bench.widget<QLabel>("label_calibrated")->isHidden());

            bench.click("pushButton_connect");
            expect_offline(bench);
        }
    }

    void replies_reach_the_window()
    {
        Bench bench;
        MainWindow& w = *bench.window;
        // Set before the connect, so that the first battery reply already carries it: state 4 is
        // running on battery, here with 55% left.
        bench.board.system().set_battery(4, 55);
        QVERIFY(bench.connect_and_wait());
        const QString title = QStringLiteral("Trelmo v3.32 (Board Firmware: TXB emulated 1.0)");
        QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), title, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(bench.widget<QLabel>("label_battery")->toolTip(),
                                  QStringLiteral("TXB works on battery (55%)"), 10000);
        QCOMPARE(bench.widget<QLabel>("label_battery")->pixmap().toImage(),
                 QPixmap(QStringLiteral(":/files/battery_q2.png")).toImage());
        QTRY_COMPARE_WITH_TIMEOUT(bench.widget<QLabel>("label_txb_bl_info")->text(),
                                  QStringLiteral("TXB is in Normal Mode."), 10000);
        QCOMPARE(bench.button("pushButton_txb_bl_boot")->text(), QStringLiteral("Put TXB to Boot Mode"));
        QVERIFY(!bench.widget<QGroupBox>("groupBox_txb_bl")->isEnabled());
        QVERIFY(bench.button("pushButton_txb_bl_boot")->isEnabled());
        QVERIFY(bench.widget<QTabWidget>("tabWidget_charts")->isEnabled());

        // A second firmware reply in the same connection leaves the title alone.
        QSignalSpy firmware(w.txb, &QTXB::board_firmware_received);
        // The spy was made after the first firmware text had reached the title, so what it catches
        // is the answer to this request.
        w.txb->request_firmware_version();
        QTRY_VERIFY_WITH_TIMEOUT(!firmware.isEmpty(), 10000);
        QCOMPARE(w.windowTitle(), title);

        // A new connection starts from the plain title and carries the new text once.
        bench.click("pushButton_connect");
        // Changed while the port is closed. The title kept right after the click must be the plain
        // one, which shows that the old text was dropped before the new one came.
        bench.board.system().set_firmware("TXB 2.0");
        QVERIFY(bench.connect_and_wait());
        QCOMPARE(bench.title_after_connect, QStringLiteral("Trelmo v3.32"));
        QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), QStringLiteral("Trelmo v3.32 (Board Firmware: TXB 2.0)"), 10000);
    }

    // Disconnecting while the PC records closes the recording files with what they hold.
    void disconnect_ends_a_recording()
    {
        // Declared before the bench, so it is destroyed after it: the folder is still there until
        // the window and its recording are gone.
        QTemporaryDir dir;
        Bench bench;
        MainWindow& w = *bench.window;
        QVERIFY(bench.connect_and_wait());
        QTRY_COMPARE_WITH_TIMEOUT(w.txb->sensor_state, Sensor_Detect_Status::Detected, 10000);
        // The name has to be in place before recording is switched on, so that the files go into
        // the temporary folder.
        w.txb->data_file_name = dir.filePath(QStringLiteral("data.csv"));
        w.txb->set_recording(true);
        QVERIFY(w.txb->recording);

        bench.click("pushButton_connect");
        expect_offline(bench);
        QVERIFY(!w.txb->recording);
        QVERIFY(!w.txb->data_writer);
        QFile file(w.txb->data_file_name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString header = w.txb->data_csv_header();
        // Every text starts with an empty one, so without this check the next line would pass for
        // a missing header too.
        QVERIFY(!header.isEmpty());
        QVERIFY(QString::fromUtf8(file.readAll()).startsWith(header));
    }

    // The rows sit on both sides of the picture limits: 80 gives q3 and 81 gives q4, 20 gives q0
    // and 21 gives q1. A percentage above 100 is shown as it comes, as the row with 255, the
    // largest value of a uint8_t, expects.
    void battery_states_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("pixmap");
        QTest::addColumn<QString>("tip");
        QTest::newRow("not detected") << 0 << 50 << "battery_state_not_detected.png" << "Battery state not detected";
        QTest::newRow("fully charged") << 1 << 100 << "battery_fully_charged.png" << "Battery is fully charged";
        QTest::newRow("charging 80") << 2 << 80 << "battery_q3_charging.png" << "Battery is charging (80%)";
        QTest::newRow("charging 81") << 2 << 81 << "battery_q4_charging.png" << "Battery is charging (81%)";
        QTest::newRow("charging 41") << 2 << 41 << "battery_q2_charging.png" << "Battery is charging (41%)";
        QTest::newRow("not connected") << 3 << 0 << "battery_not_connected.png" << "Battery is not connected";
        QTest::newRow("on battery 20") << 4 << 20 << "battery_q0.png" << "TXB works on battery (20%)";
        QTest::newRow("on battery 21") << 4 << 21 << "battery_q1.png" << "TXB works on battery (21%)";
        QTest::newRow("on battery 255") << 4 << 255 << "battery_q4.png" << "TXB works on battery (255%)";
        // A state the board does not define changes nothing.
        QTest::newRow("unknown state") << 5 << 90 << "battery_fully_charged.png" << "Battery is fully charged";
    }
    void battery_states()
    {
        QFETCH(int, state);
        QFETCH(int, percent);
        QFETCH(QString, pixmap);
        QFETCH(QString, tip);
        // The entry reads path=description and its path leads to no board. Nothing is connected
        // here: the test calls the window's slot directly.
        ExtraPorts extra({"/tmp/trelmo-absent=NRV TXB"});
        MainWindow window;
        // A known state first, so the row with the undefined state can show that it was left
        // alone: it expects the picture and tip set here, not its own 90%.
        window.battery_state_received(BatteryState::FullyCharged, 100);
        window.battery_state_received(BatteryState(state), uint8_t(percent));
        auto* label = child<QLabel>(&window, "label_battery");
        QCOMPARE(label->toolTip(), tip);
        QCOMPARE(label->pixmap().toImage(), QPixmap(QStringLiteral(":/files/") + pixmap).toImage());
    }

    // Restart: the command goes out and the link stays open; the board then reports that it
    // restarts, which disconnects and tells the user to connect again.
    void restart()
    {
        Bench bench;
        QVERIFY(bench.connect_and_wait());
        QTRY_VERIFY_WITH_TIMEOUT(bench.button("pushButton_restart")->isEnabled(), 10000);
        const int before = bench.board.host_frame_count();
        bench.click("pushButton_restart");
        // Checked before the event loop runs again, so the board's report of the restart, which
        // closes the port, cannot have been handled yet.
        QVERIFY(bench.window->serial->isOpen());
        QCOMPARE(status_text(*bench.window), QStringLiteral("Restart command sent to TXB."));
        QVERIFY(bench.board.wait_for_host_frames(before + 1));
        QVERIFY(bench.sent(frame(0xFF, 0x14, QByteArray::fromHex("00001008")), before));

        QTRY_COMPARE_WITH_TIMEOUT(bench.user.boxes.size(), size_t(1), 10000);
        const UserStandIn::Box& box = bench.user.boxes.front();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Entering Boot Mode"));
        QCOMPARE(box.text, QStringLiteral("TXB is rebooting to normal mode. Wait until low speed white LED blinking on "
                                          "the TXB board and then press \"connect\" again."));
        QCOMPARE(box.parent, bench.window.get());
        QVERIFY(!bench.window->serial->isOpen());
        QCOMPARE(bench.widget<QLabel>("label_txb_bl_info")->text(), QStringLiteral("TXB is trying to enter normal mode."));
        QVERIFY(!bench.widget<QGroupBox>("groupBox_txb_bl")->isEnabled());
        QVERIFY(!bench.button("pushButton_txb_bl_boot")->isEnabled());
    }

    // Into the boot loader and out again with the update page's boot button.
    void boot_mode_and_back()
    {
        Bench bench;
        MainWindow& w = *bench.window;
        QVERIFY(bench.connect_and_wait());
        QTRY_COMPARE_WITH_TIMEOUT(bench.widget<QLabel>("label_txb_bl_info")->text(),
                                  QStringLiteral("TXB is in Normal Mode."), 10000);
        bench.click("pushButton_txb_bl_boot");
        // This text comes from the click itself. It is compared without waiting because the
        // board's report soon replaces it.
        QCOMPARE(bench.widget<QLabel>("label_txb_bl_info")->text(), QStringLiteral("Try to enter TXB in Boot mode"));
        QTRY_COMPARE_WITH_TIMEOUT(bench.user.boxes.size(), size_t(1), 10000);
        QVERIFY(bench.sent(frame(0xFF, 0x10), 7));
        QCOMPARE(bench.user.boxes.front().title, QStringLiteral("Entering Boot Mode"));
        QCOMPARE(bench.user.boxes.front().text,
                 QStringLiteral("TXB is rebooting to boot mode. Wait until low speed white LED blinking on the TXB "
                                "board and then press \"connect\" button. To exit from boot mode, power down it or "
                                "connect to TXB again and enter it to normal mode."));
        QVERIFY(!w.serial->isOpen());
        QCOMPARE(bench.widget<QLabel>("label_txb_bl_info")->text(), QStringLiteral("TXB is trying to enter boot mode."));
        QVERIFY(!bench.button("pushButton_txb_bl_boot")->isEnabled());

        // Connected again, the board reports its boot loader: only the update page is usable.
        const auto modes = std::make_shared<int>(0);
        // The counter is shared with the lambda instead of captured by reference: the connection
        // lasts as long as the window, which is destroyed after this function's later locals.
        QObject::connect(w.txb, &QTXB::txb_mode_detected, &w, [modes] { ++*modes; });
        QVERIFY(bench.connect_and_wait());
        auto* tools = bench.widget<QTabWidget>("tabWidget_tools");
        QTRY_COMPARE_WITH_TIMEOUT(tools->currentIndex(), 5, 10000);
        // The update tab asks for the mode once more as it opens; its answer is the same.
        QTRY_COMPARE_WITH_TIMEOUT(bench.board.host_frames().mid(7).count(frame(0xFF, 0x18)), 1, 10000);
        // One report answers the opening requests and one the tab's request. Waiting for both
        // means that no late answer can change the widgets checked next.
        QTRY_COMPARE_WITH_TIMEOUT(*modes, 2, 10000);
        QCOMPARE(bench.widget<QLabel>("label_txb_bl_info")->text(), QStringLiteral("TXB is in Boot Mode."));
        QCOMPARE(bench.button("pushButton_txb_bl_boot")->text(), QStringLiteral("Enter TXB to Normal Mode"));
        QVERIFY(bench.widget<QGroupBox>("groupBox_txb_bl")->isEnabled());
        QVERIFY(bench.button("pushButton_txb_bl_boot")->isEnabled());
        // No file chosen: the progress bar waits for one.
        QVERIFY(!bench.widget<QProgressBar>("progressBar_txb_bl")->isEnabled());
        for (int tab = 0; tab < 5; ++tab)
            QVERIFY(!tools->isTabEnabled(tab));
        for (const char* name : {"tabWidget_charts", "groupBox_view_rate", "groupBox_time_scope",
                                 "groupBox_charts_shared_tools", "groupBox_sensor", "pushButton_mouse_mode"})
            QVERIFY2(!bench.widget<QWidget>(name)->isEnabled(), name);

        // Out of the boot loader: the board restarts into its normal firmware.
        bench.click("pushButton_txb_bl_boot");
        QCOMPARE(bench.widget<QLabel>("label_txb_bl_info")->text(), QStringLiteral("Try to enter TXB in Normal mode"));
        QTRY_COMPARE_WITH_TIMEOUT(bench.user.boxes.size(), size_t(2), 10000);
        // The same frame that the restart button sends in restart().
        QVERIFY(bench.sent(frame(0xFF, 0x14, QByteArray::fromHex("00001008")), 7));
        QVERIFY(bench.user.boxes.back().text.startsWith(QLatin1String("TXB is rebooting to normal mode.")));
        QVERIFY(!w.serial->isOpen());

        QVERIFY(bench.connect_and_wait());
        QTRY_COMPARE_WITH_TIMEOUT(bench.widget<QLabel>("label_txb_bl_info")->text(),
                                  QStringLiteral("TXB is in Normal Mode."), 10000);
        // Tab 3 is left out because it opens only with a detected sensor, which may not have been
        // reported yet; normal_mode_before_a_sensor() checks it.
        for (int tab : {0, 1, 2, 4, 5})
            QVERIFY(tools->isTabEnabled(tab));
        QVERIFY(bench.widget<QWidget>("tabWidget_charts")->isEnabled());
    }

    // The current-measurement tab waits for a detected sensor.
    void normal_mode_before_a_sensor()
    {
        ExtraPorts extra({"/tmp/trelmo-absent=NRV TXB"});
        MainWindow window;
        auto* tools = child<QTabWidget>(&window, "tabWidget_tools");
        window.txb->sensor_state = Sensor_Detect_Status::Unknown;
        window.txb_status_detected(TXB_Mode_Status::Normal);
        QVERIFY(!tools->isTabEnabled(3));
        window.txb->sensor_state = Sensor_Detect_Status::Detected;
        // The sensor state is read when a mode report is handled, so the report has to be repeated
        // before the tab can open.
        window.txb_status_detected(TXB_Mode_Status::Normal);
        QVERIFY(tools->isTabEnabled(3));
        // A mode the board does not define changes nothing.
        window.txb_status_detected(TXB_Mode_Status(4));
        QCOMPARE(child<QLabel>(&window, "label_txb_bl_info")->text(), QStringLiteral("TXB is in Normal Mode."));
    }

    void dongle()
    {
        Bench bench(dongle_description);
        // Once as the BLE tab opens, once for the dongle's connect.
        QVERIFY(bench.connect_and_wait(2));
        // Only the first two frames are compared, since further requests may have followed by now.
        QCOMPARE(described(bench.frames_after_opening().mid(0, 2)), described({frame('b', 'f'), frame('b', 'f')}));
        QCOMPARE(bench.widget<QTabWidget>("tabWidget_tools")->currentIndex(), 2);
        QVERIFY(!bench.button("pushButton_ble_search")->isHidden());
        QVERIFY(!bench.widget<QListWidget>("listWidget_ble_list")->isHidden());
        QVERIFY(bench.button("pushButton_ble_boot")->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(bench.widget<QLabel>("label_ble_info")->text(),
                                  QStringLiteral("BLE dongle emulated 1.0"), 10000);
        QCOMPARE(bench.status_after_connect.section(QLatin1Char('\t'), 1), QStringLiteral("NRV BLE Dongle"));
    }

    // On a board the BLE tab offers the dongle's boot mode.
    void ble_boot_through_a_board()
    {
        Bench bench;
        QVERIFY(bench.connect_and_wait());
        auto* info = bench.widget<QLabel>("label_ble_info");
        QCOMPARE(info->text(), QStringLiteral("BLE is ready."));
        QVERIFY(bench.button("pushButton_ble_search")->isHidden());
        QVERIFY(!bench.button("pushButton_ble_boot")->isHidden());

        for (bool accepted : {true, false}) {
            // Set before the click, so the answer to this request already follows it. Each click
            // first puts the "Try to enter" text back, so the result of the first round cannot
            // pass for that of the second.
            bench.board.ble().set_boot_accepted(accepted);
            const int before = bench.board.host_frame_count();
            bench.click("pushButton_ble_boot");
            QCOMPARE(info->text(), QStringLiteral("Try to enter BLE in boot mode"));
            // Other requests may reach the board first: wait for this one, not for any frame.
            QTRY_VERIFY_WITH_TIMEOUT(bench.sent(frame('b', 0xBB), before), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(info->text(), accepted ? QStringLiteral("BLE entered to Boot mode")
                                                             : QStringLiteral("BLE cannot enter to Boot mode"),
                                      10000);
        }
    }

    // A port that does not open says why in words a user acts on: the system's reason for a
    // missing device, a port another program holds (Qt's lock on it), a name too long to be a
    // port's. Nothing goes online and the board receives nothing.
    void port_that_does_not_open_data()
    {
        QTest::addColumn<QString>("port");  // "board": the emulated board's port
        QTest::addColumn<bool>("held");     // opened by another program first
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such device") << "/tmp/trelmo-absent" << false << system_reason(ENOENT);
        // "board" stands for a path that is not known yet: the rows are made before the test
        // function adds its board.
        QTest::newRow("held by another program") << "board" << true << "the port is in use by another program";
        // "/tmp/" has 5 characters and 99,995 follow, which makes the 100,000 that the message
        // must name.
        const QString long_name = QStringLiteral("/tmp/") + QString(100000 - 5, QLatin1Char('p'));
        QTest::newRow("name of 100,000 characters") << long_name << false
                                                    << "the port's name is too long (100000 characters)";
    }
    void port_that_does_not_open()
    {
        QFETCH(QString, port);
        QFETCH(bool, held);
        QFETCH(QString, reason);
        Boards boards;
        EmuBoard& board = boards.add();
        if (port == QLatin1String("board"))
            port = board.port_path();
        // Lives until the end of the test, so in the row that opens it the port is still held when
        // the window tries.
        QSerialPort other(port);
        if (held)
            QVERIFY(other.open(QIODevice::ReadWrite));
        board.clear_host_log();
        ExtraPorts extra({ExtraPorts::entry(port, board_description)});
        MainWindow window;
        auto* connect = child<QPushButton>(&window, "pushButton_connect");
        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(!window.serial->isOpen());
        QCOMPARE(status_text(window), QStringLiteral("Cannot open NRV TXB: ") + reason + QLatin1Char('.'));
        QCOMPARE(connect->toolTip(), QStringLiteral("Connect to COM port"));
        QVERIFY(!window.ui_timer.isActive());
        QVERIFY(!child<QWidget>(&window, "tabWidget_tools")->isEnabled());
        // Gives a frame sent by mistake time to reach the board before the count is read.
        QTest::qWait(50);
        QCOMPARE(board.host_frame_count(), 0);
    }
};

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestBoardConnection)
#include "tst_board_connection.moc"
