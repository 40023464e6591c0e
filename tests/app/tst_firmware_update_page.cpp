// The firmware-update page against the emulated board in its boot loader: choosing and checking
// the image file, an update that succeeds, one the board refuses, and a disconnect during one.
#include <QtTest>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "../link/FirmwareImage.h"
#include "BoardWindow.h"
#include "EmuBootService.h"
#include "EmuSystemService.h"
#include "QSerialPortAsync.h"

using namespace window_test;
using namespace firmware_test;

class TestFirmwareUpdatePage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    FirmwareKey key = EmuBootService::test_key();
    std::unique_ptr<UserStandIn> user;
    std::unique_ptr<Boards> boards;
    EmuBoard* board = nullptr;
    std::unique_ptr<ExtraPorts> extra;
    std::unique_ptr<MainWindow> window;
    QByteArray plain;

    QPushButton* button(const char* name) { return child<QPushButton>(window.get(), name); }
    QLineEdit* field() { return child<QLineEdit>(window.get(), "lineEdit_txb_bl_file_address"); }
    QLabel* info() { return child<QLabel>(window.get(), "label_txb_bl_info"); }
    QProgressBar* progress() { return child<QProgressBar>(window.get(), "progressBar_txb_bl"); }

    QString file(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        write_file(path, bytes);
        return path;
    }

    // The four inputs a running update holds, as one pattern of their own enabled flags (a
    // disconnect also disables the page around them).
    QList<bool> inputs()
    {
        QList<bool> flags;
        for (QWidget* input : std::initializer_list<QWidget*>{button("pushButton_txb_bl_update"),
                                                              button("pushButton_txb_bl_boot"),
                                                              button("pushButton_txb_bl_load"), field()})
            flags << !input->testAttribute(Qt::WA_ForceDisabled);
        return flags;
    }

    // A board in its boot loader, connected through the window, its update page ready.
    void connect_in_boot_mode()
    {
        board->set_silent(false);
        board->system().set_mode(1);
        // Counted apart from this frame: a failed wait returns before the connection is cut.
        const auto modes = std::make_shared<int>(0);
        const QMetaObject::Connection counting =
            QObject::connect(window->txb, &QTXB::txb_mode_detected, window.get(), [modes] { ++*modes; });
        QTest::mouseClick(button("pushButton_connect"), Qt::LeftButton);
        QVERIFY(window->serial->isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(info()->text(), QStringLiteral("TXB is in Boot Mode."), 10000);
        // The update tab, opened by the first answer, asks once more: both answers are in.
        QTRY_COMPARE_WITH_TIMEOUT(*modes, 2, 10000);
        QObject::disconnect(counting);
        QVERIFY(child<QGroupBox>(window.get(), "groupBox_txb_bl")->isEnabled());
    }

private slots:
    void initTestCase()
    {
        qputenv(FirmwareKey::path_variable, file("test.key", key.text()).toLocal8Bit());
        plain = random_bytes(2 * 1024, 20);
    }
    void cleanupTestCase() { qunsetenv(FirmwareKey::path_variable); }

    void init()
    {
        user = std::make_unique<UserStandIn>();
        boards = std::make_unique<Boards>();
        board = &boards->add();
        extra = std::make_unique<ExtraPorts>(QStringList{ExtraPorts::entry(board->port_path(), board_description)});
        window = std::make_unique<MainWindow>();
        connect_in_boot_mode();
    }
    void cleanup()
    {
        window.reset();
        extra.reset();
        boards.reset();
        user.reset();
    }

    void file_field_data()
    {
        QTest::addColumn<QString>("name");  // in the test folder; empty for an empty field
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("an image") << "image.bin" << true << true;
        QTest::newRow("no such file") << "missing.bin" << false << false;
        QTest::newRow("suffix in capitals") << "image.BIN" << true << false;
        QTest::newRow("another suffix") << "image.hex" << true << false;
    }
    void file_field()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(bool, accepted);
        const QString path = dir.filePath(name);
        if (exists)
            write_file(path, firmware_file(plain, key));

        // From a refused file, so that every row shows a change.
        field()->setText(dir.filePath(QStringLiteral("none.bin")));
        QVERIFY(!button("pushButton_txb_bl_update")->isEnabled());
        field()->setText(path);
        QCOMPARE(window->txb->update.file_name, path);
        QCOMPARE(button("pushButton_txb_bl_update")->isEnabled(), accepted);
        QCOMPARE(progress()->isEnabled(), accepted);
        QCOMPARE(button("pushButton_txb_bl_update")->toolTip(),
                 accepted ? QStringLiteral("Update TXB Firmware") : QStringLiteral("File not exists. select a valid file."));

        // Emptying the field keeps the buttons as they were.
        field()->clear();
        QCOMPARE(window->txb->update.file_name, QString());
        QCOMPARE(button("pushButton_txb_bl_update")->isEnabled(), accepted);
    }

    void file_dialog()
    {
        const QString path = file("chosen.bin", firmware_file(plain, key));
        user->chosen_file = path;
        QTest::mouseClick(button("pushButton_txb_bl_load"), Qt::LeftButton);
        // The image's usual name, in the working folder: the root is not the user's to keep files in.
        QCOMPARE(user->file_dialogs,
                 QStringList{"Load TXB Update file|" + QDir::currentPath() + "/NVTXB_FW_V1.0.bin|Binary (*.bin)"});
        QCOMPARE(field()->text(), path);
        QCOMPARE(info()->text(), QStringLiteral("TXB update file is selected."));
        QVERIFY(button("pushButton_txb_bl_update")->isEnabled());

        // Cancelled: field and stored path are emptied, the buttons stay.
        user->chosen_file.clear();
        QTest::mouseClick(button("pushButton_txb_bl_load"), Qt::LeftButton);
        QCOMPARE(field()->text(), QString());
        QCOMPARE(window->txb->update.file_name, QString());
        QCOMPARE(info()->text(), QStringLiteral("TXB update file is selected."));
        QVERIFY(button("pushButton_txb_bl_update")->isEnabled());
    }

    // Files that cannot be a firmware image are refused before anything reaches the board,
    // and the box says which fault it found: on a board, an image of only the tag would leave
    // the application erased, and one that ends inside a cipher block a garbled last block.
    void files_that_cannot_be_right_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");  // %1 the path
        QTest::newRow("no tag") << random_bytes(2048, 30)
                                << "%1 does not begin with the 16-byte firmware tag: it is no TXB firmware file.";
        QTest::newRow("empty") << QByteArray() << "%1 is empty: a firmware file begins with the 16-byte firmware tag.";
        QTest::newRow("only the tag") << tag() << "%1 holds only the 16-byte firmware tag and no firmware image.";
        QTest::newRow("4103 bytes in all") << tag() + random_bytes(4087, 31)
                                           << "%1 holds a firmware image of 4087 bytes after its tag, which is no whole "
                                              "number of 16-byte cipher blocks: the file is incomplete or damaged.";
    }
    void files_that_cannot_be_right()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = file("refused.bin", content);
        field()->setText(path);
        QVERIFY(button("pushButton_txb_bl_update")->isEnabled());
        board->clear_host_log();
        QTest::mouseClick(button("pushButton_txb_bl_update"), Qt::LeftButton);
        QVERIFY(!window->txb->update.running());
        QCOMPARE(user->boxes.size(), size_t(1));
        QCOMPARE(user->boxes.front().icon, QMessageBox::Warning);
        QCOMPARE(user->boxes.front().title, QStringLiteral("Firmware file not valid."));
        QCOMPARE(user->boxes.front().text, reason.arg(path));
        QCOMPARE(info()->text(), QStringLiteral("Update failed. select a valid file."));
        QCOMPARE(inputs(), (QList<bool>{true, true, true, true}));
        QTest::qWait(100);
        QCOMPARE(described(board->host_frames()), QByteArrayList());
        QCOMPARE(board->boot().restart_count(), 0);
    }

    // What the page says when the update button is pressed, in order, with the key file and
    // without one (none named, or a named file that is missing): without a key the page never
    // says an update started or that the file is bad; one box says that the key is missing and
    // where it is named (the variable and the settings file), and the page keeps that text.
    void texts_with_and_without_a_key_data()
    {
        QTest::addColumn<int>("key");  // 0 the test key, 1 none named, 2 a missing file named
        QTest::newRow("key file") << 0;
        QTest::newRow("no key file named") << 1;
        QTest::newRow("key file missing") << 2;
    }
    void texts_with_and_without_a_key()
    {
        QFETCH(int, key);
        const QByteArray kept_variable = qgetenv(FirmwareKey::path_variable);
        QSettings settings(QString::fromLatin1(FirmwareKey::settings_organisation),
                           QString::fromLatin1(FirmwareKey::settings_application));
        const QVariant kept_setting = settings.value(QString::fromLatin1(FirmwareKey::settings_entry));
        settings.remove(QString::fromLatin1(FirmwareKey::settings_entry));
        settings.sync();
        if (key == 1)
            qunsetenv(FirmwareKey::path_variable);
        else if (key == 2)
            qputenv(FirmwareKey::path_variable, dir.filePath(QStringLiteral("missing.key")).toLocal8Bit());

        // The page's label whenever a box comes up, then the box, then the label at the end.
        QStringList texts;
        user->during_box = [&] {
            texts << QStringLiteral("page: ") + info()->text();
            texts << QStringLiteral("box: ") + user->boxes.back().title + QStringLiteral(" | ") + user->boxes.back().text;
        };
        field()->setText(file("image.bin", firmware_file(plain, this->key)));
        board->clear_host_log();
        board->boot().go_silent_at(0x11);
        QTest::mouseClick(button("pushButton_txb_bl_update"), Qt::LeftButton);
        texts << QStringLiteral("page: ") + info()->text();
        qputenv(FirmwareKey::path_variable, kept_variable);
        if (kept_setting.isValid())
            settings.setValue(QString::fromLatin1(FirmwareKey::settings_entry), kept_setting);

        if (key == 0) {
            QVERIFY(window->txb->update.running());
            QVERIFY(user->boxes.empty());
            QCOMPARE(inputs(), (QList<bool>{false, false, false, false}));
            QVERIFY(board->wait_for_host_frames(1));
            QCOMPARE(board->host_frames().first().sub, uint8_t(0x11));  // Erase
            return;
        }
        const QString title = QStringLiteral("No firmware key installed.");
        QCOMPARE(texts.size(), 3);
        QCOMPARE(user->boxes.size(), size_t(1));
        const QString message = user->boxes.front().text;
        QCOMPARE(texts[1], QStringLiteral("box: ") + title + QStringLiteral(" | ") + message);
        QVERIFY2(message.startsWith(QStringLiteral("No firmware key is installed")), qPrintable(message));
        if (key == 1) {
            QVERIFY2(message.contains(QLatin1String(FirmwareKey::path_variable)), qPrintable(message));
            QVERIFY2(message.contains(FirmwareKey::settings_file()), qPrintable(message));
        } else {
            QVERIFY2(message.contains(dir.filePath(QStringLiteral("missing.key"))), qPrintable(message));
        }
        QCOMPARE(texts[0], QStringLiteral("page: ") + message);
        QCOMPARE(texts[2], QStringLiteral("page: ") + message);
        QCOMPARE(user->boxes.front().icon, QMessageBox::Warning);
        QVERIFY(!window->txb->update.running());
        QCOMPARE(inputs(), (QList<bool>{true, true, true, true}));
        QTest::qWait(50);
        QVERIFY(board->host_frames().isEmpty());
    }

    // The board restarts with the new image. While the user reads the outcome, the board's
    // report that it restarts arrives, which disconnects and tells the user to connect again;
    // once the outcome is read, the page's inputs are usable again. A last run shorter than a
    // flash block but of whole cipher blocks is flashed as well, filled up to its block.
    void update_succeeds_data()
    {
        QTest::addColumn<int>("image_size");  // bytes after the tag
        QTest::newRow("two blocks") << 2 * 1024;
        QTest::newRow("two blocks and 480 bytes") << 2 * 1024 + 480;
    }
    void update_succeeds()
    {
        QFETCH(int, image_size);
        const QByteArray image = random_bytes(3 * 1024, 32);
        field()->setText(file("image.bin", firmware_file(image, key).left(16 + image_size)));
        board->clear_host_log();
        bool open_while_box = false;
        bool restart_reported_while_box = false;
        user->during_box = [&] {
            if (user->boxes.size() == 1) {
                open_while_box = window->serial->isOpen();
                restart_reported_while_box = QTest::qWaitFor(
                    [&] { return board->boot().restart_count() == 1 && user->boxes.size() == 2; }, 10000);
            }
        };
        QTest::mouseClick(button("pushButton_txb_bl_update"), Qt::LeftButton);
        QCOMPARE(inputs(), (QList<bool>{false, false, false, false}));
        QVERIFY(window->txb->update.running());

        QTRY_VERIFY_WITH_TIMEOUT(!user->boxes.empty(), 20000);
        QCOMPARE(user->boxes.size(), size_t(2));
        const UserStandIn::Box& box = user->boxes.front();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Update done."));
        QCOMPARE(box.text, QStringLiteral("Update done. TXB board will be restarted, wait until board startup and "
                                          "connect it again."));
        QVERIFY(open_while_box);
        QVERIFY(restart_reported_while_box);
        QCOMPARE(user->boxes.back().icon, QMessageBox::Information);
        QVERIFY(user->boxes.back().text.startsWith(QLatin1String("TXB is rebooting to normal mode.")));
        QVERIFY(!window->serial->isOpen());
        QCOMPARE(inputs(), (QList<bool>{true, true, true, true}));
        // The board erased the file's size, wrote every block, and holds the file's image.
        QList<EmuFrame> erases;
        int writes = 0;
        for (const EmuFrame& f : board->host_frames()) {
            if (f.cmd == 0xFF && f.sub == 0x11)
                erases << f;
            writes += f.cmd == 0xFF && f.sub == 0x12;
        }
        QCOMPARE(erases.size(), 1);
        QCOMPARE(EmuFrame::read_u32(erases[0].payload, 4), uint32_t(16 + image_size));
        QCOMPARE(writes, (image_size + 1023) / 1024);
        QCOMPARE(board->boot().decrypted_flash(uint32_t(image_size)).left(image_size), image.left(image_size));
        QVERIFY(board->boot().confirmed());
    }

    // Failure during the update: a warning, the inputs back, the link still open.
    void board_refuses()
    {
        field()->setText(file("image.bin", firmware_file(plain, key)));
        board->boot().refuse_next(0x11, 11);
        QTest::mouseClick(button("pushButton_txb_bl_update"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!user->boxes.empty(), 20000);
        const UserStandIn::Box& box = user->boxes.front();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Update failed."));
        QCOMPARE(box.text, QStringLiteral("Update failed in Erase step"));
        QCOMPARE(status_text(*window), QString());
        // The page shows the refusal, no longer the step it refused.
        QCOMPARE(info()->text(), QStringLiteral("Update failed in Erase step"));
        QVERIFY(window->serial->isOpen());
        QCOMPARE(inputs(), (QList<bool>{true, true, true, true}));
        QCOMPARE(board->boot().restart_count(), 0);
    }

    // Choosing another port closes the link and leaves the page as it was. Pressed then, the
    // update says at once that no board is connected, starts nothing and sends nothing, and the
    // page stays usable; connected to the board again, the same press starts the update.
    void update_without_a_board()
    {
        EmuBoard& other = boards->add();
        window.reset();
        extra->set({ExtraPorts::entry(board->port_path(), board_description),
                    ExtraPorts::entry(other.port_path(), board_description)});
        window = std::make_unique<MainWindow>();
        connect_in_boot_mode();
        field()->setText(file("image.bin", firmware_file(plain, key)));
        QVERIFY(button("pushButton_txb_bl_update")->isEnabled());

        auto* ports = child<QComboBox>(window.get(), "comboBox_ports");
        QTest::keyClick(ports, Qt::Key_Down);
        QCOMPARE(ports->currentIndex(), 1);
        QVERIFY(!window->serial->isOpen());
        board->clear_host_log();
        QSignalSpy written(window->txb, &QTXB::Write);
        QTest::mouseClick(button("pushButton_txb_bl_update"), Qt::LeftButton);
        QCOMPARE(info()->text(), QStringLiteral("No TXB board is connected: the update did not start. Connect the "
                                                "board in boot mode and start the update again."));
        QVERIFY(!window->txb->update.running());
        QCOMPARE(written.count(), 0);
        QVERIFY(user->boxes.empty());
        QCOMPARE(inputs(), (QList<bool>{true, true, true, true}));
        QCOMPARE(progress()->value(), 0);

        QTest::keyClick(ports, Qt::Key_Up);
        QCOMPARE(ports->currentIndex(), 0);
        connect_in_boot_mode();
        board->clear_host_log();
        board->boot().go_silent_at(0x11);
        QTest::mouseClick(button("pushButton_txb_bl_update"), Qt::LeftButton);
        QVERIFY(window->txb->update.running());
        QCOMPARE(info()->text(), QStringLiteral("Erasing flash."));
        QVERIFY(board->wait_for_host_frames(1));
        QCOMPARE(board->host_frames().first().sub, uint8_t(0x11));
        QCOMPARE(other.host_frame_count(), 0);
    }

    // Disconnected in the middle: the update ends without a report and its inputs come back.
    void disconnect_during_the_update()
    {
        field()->setText(file("image.bin", firmware_file(plain, key)));
        board->boot().go_silent_at(0x12);
        QTest::mouseClick(button("pushButton_txb_bl_update"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!board->host_frames().isEmpty() && board->host_frames().last().sub == 0x12, 10000);
        QVERIFY(window->txb->update.running());
        QCOMPARE(inputs(), (QList<bool>{false, false, false, false}));

        QTest::mouseClick(button("pushButton_connect"), Qt::LeftButton);
        QVERIFY(!window->serial->isOpen());
        QVERIFY(!window->txb->update.running());
        QCOMPARE(inputs(), (QList<bool>{true, true, true, true}));
        QCOMPARE(progress()->value(), 0);
        QTest::qWait(100);
        QVERIFY(user->boxes.empty());

        // Connected again, the page takes a new update.
        connect_in_boot_mode();
        QVERIFY(button("pushButton_txb_bl_update")->isEnabled());
    }

    // The board's side of the link ends in the middle of writing: the status bar says that the
    // link is lost, and the page that the update is incomplete and what to do next. No box,
    // and the inputs are back for the next try.
    void board_lost_during_the_update()
    {
        field()->setText(file("image.bin", firmware_file(plain, key)));
        const QString port = window->serial->portName();
        board->boot().go_silent_at(0x12);
        QTest::mouseClick(button("pushButton_txb_bl_update"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!board->host_frames().isEmpty() && board->host_frames().last().sub == 0x12, 10000);
        QCOMPARE(info()->text(), QStringLiteral("Writing flash."));

        board->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!window->serial->isOpen(), 10000);
        QVERIFY(!window->txb->update.running());
        QVERIFY2(status_text(*window).startsWith(QStringLiteral("Connection to ") + port + QStringLiteral(" lost: ")),
                 qPrintable(status_text(*window)));
        QCOMPARE(info()->text(), QStringLiteral("Update incomplete: the link to the TXB board closed in the Write step. "
                                                "The board stays in its boot loader: connect it again and start the "
                                                "update again."));
        QCOMPARE(inputs(), (QList<bool>{true, true, true, true}));
        QCOMPARE(progress()->value(), 0);
        QTest::qWait(100);
        QVERIFY(user->boxes.empty());
    }

    // The page tells the board's mode only while the board is connected: the boot loader's
    // and the normal firmware's report both give way once the link closes, however it closes.
    void the_mode_text_ends_with_the_link_data()
    {
        QTest::addColumn<bool>("boot");  // the board in its boot loader, else in its normal firmware
        QTest::addColumn<bool>("lost");  // the board's side closed, else the user disconnected
        QTest::newRow("boot mode, disconnected") << true << false;
        QTest::newRow("boot mode, the board lost") << true << true;
        QTest::newRow("normal mode, disconnected") << false << false;
    }
    void the_mode_text_ends_with_the_link()
    {
        QFETCH(bool, boot);
        QFETCH(bool, lost);
        if (!boot) {
            QTest::mouseClick(button("pushButton_connect"), Qt::LeftButton);
            QVERIFY(!window->serial->isOpen());
            board->system().set_mode(2);
            QTest::mouseClick(button("pushButton_connect"), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(info()->text(), QStringLiteral("TXB is in Normal Mode."), 10000);
        }
        if (lost)
            board->stop();
        else
            QTest::mouseClick(button("pushButton_connect"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->serial->isOpen(), 10000);
        QCOMPARE(info()->text(), QStringLiteral("No TXB board is connected."));
    }

    // A key file that other users can read is used, and the page says so for the run of the
    // update; one only its owner reads is used without a word.
    void a_key_others_can_read_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("told");
        QTest::newRow("0600") << 0600 << false;
        QTest::newRow("0400") << 0400 << false;
        QTest::newRow("0644") << 0644 << true;
        QTest::newRow("0640") << 0640 << true;
        QTest::newRow("0604") << 0604 << true;
    }
    void a_key_others_can_read()
    {
        QFETCH(int, mode);
        QFETCH(bool, told);
        const QByteArray kept_variable = qgetenv(FirmwareKey::path_variable);
        const QString path = file("mode.key", key.text());
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        qputenv(FirmwareKey::path_variable, path.toLocal8Bit());
        field()->setText(file("image.bin", firmware_file(plain, key)));
        board->clear_host_log();
        board->boot().go_silent_at(0x11);
        QTest::mouseClick(button("pushButton_txb_bl_update"), Qt::LeftButton);
        qputenv(FirmwareKey::path_variable, kept_variable);

        auto* caution = child<QLabel>(window.get(), "label_txb_bl_key");
        QVERIFY(caution);
        QCOMPARE(!caution->isHidden(), told);
        QCOMPARE(caution->text(),
                 told ? QStringLiteral("The firmware key file %1 can be read by other users of this computer (mode %2). "
                                       "A firmware key must stay private: make the file readable by you alone "
                                       "(chmod 600). The key was used.")
                            .arg(path, QStringLiteral("0") + QString::number(mode, 8))
                      : QString());
        // The key is used: the update runs and the board is asked to erase.
        QVERIFY(user->boxes.empty());
        QVERIFY(window->txb->update.running());
        QCOMPARE(info()->text(), QStringLiteral("Erasing flash."));
        QVERIFY(board->wait_for_host_frames(1));
        QCOMPARE(board->host_frames().first().sub, uint8_t(0x11));
    }
};

QTEST_MAIN(TestFirmwareUpdatePage)
#include "tst_firmware_update_page.moc"
