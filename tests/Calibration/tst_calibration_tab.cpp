// The calibration tab of the window against the emulated board: the two file lists of the
// Calibration folder and what removes and opens their files, the settings file to and from the
// board with the files it refuses to send, the board's calibration state, and calibration
// recordings from the emulated IMU's stream.
#include <QtTest>

#include <QLabel>
#include <QMenu>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>

#include "../app/FileSizeLimit.h"
#include "../charts/ChartWindow.h"
#include "CalibrationWindow.h"
#include "EmuCalibrationService.h"
#include "EmuImuMotion.h"
#include "EmuStreamService.h"
#include "QSensors.h"
#include "QUpdate.h"
#include "SettingsBlob.h"
#include "calibrator.h"

using namespace calibration_window_test;

namespace {

const QByteArray recording_header = "time, a1x, a1y, a1z, ta1x, ta1y, ta1z, g1x, g1y, g1z, tg1x, tg1y, tg1z\n";

QStringList texts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A small settings file as the calibration writes them, for the sensor named (padded to 20);
// null: a file that names none.
QByteArray settings_file(const char* sensor = "TVI812")
{
    SettingsBlob image;
    if (sensor) {
        image.add_record("sensor_name");
        image.add_text(QByteArray(sensor).leftJustified(20, ' ').toStdString());
    }
    image.add_record("accel_coeff");
    image.add_number(0.0024);
    image.add_record("Acc1 Bias");
    for (double v : {0.01, -0.02, 0.03})
        image.add_number(v);
    return QByteArray(reinterpret_cast<const char*>(image.bytes().data()), qsizetype(image.bytes().size()));
}

// Closes any menu that opens while it lives, and counts them.
struct MenuWatch
{
    MenuWatch()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                ++opened;
                menu->close();
            }
        });
        timer.start(10);
    }
    QTimer timer;
    int opened = 0;
};

// Shows every box as a window of its own, as the desktop does, and closes it once it has the
// focus; the window gets the focus back, as the desktop gives it back. Each box thus moves the
// application's focus window away and back.
class ShowingUser : public TabUser
{
public:
    explicit ShowingUser(QWidget* window)
        : window(window)
    {
    }

    QAbstractButton* run(QMessageBox& box) override
    {
        box.show();
        shown_active << QTest::qWaitForWindowActive(&box);
        box.hide();
        window->activateWindow();
        shown_active.last() = shown_active.last() && QTest::qWaitForWindowActive(window);
        return TabUser::run(box);
    }

    QWidget* window;
    QList<bool> shown_active;  // per box: it had the focus, and the window had it back after
};

// The check mark of each listed recording, by name: "+" checked, "-" not.
QStringList marks(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << (list->item(i)->checkState() == Qt::Checked ? QStringLiteral("+") : QStringLiteral("-"))
                   + list->item(i)->text();
    return out;
}

}  // namespace

class TestCalibrationTab : public QObject
{
    Q_OBJECT

private slots:
    void file_lists();
    void check_marks_after_a_refresh_data();
    void check_marks_after_a_refresh();
    void check_marks_across_a_restart();
    void removing_a_listed_file_data();
    void removing_a_listed_file();
    void opening_a_listed_file_data();
    void opening_a_listed_file();
    void download_data();
    void download();
    void unasked_file_data();
    void unasked_file();
    void calibration_state_data();
    void calibration_state();
    void upload_refusals_data();
    void upload_refusals();
    void upload_and_clear();
    void recording_from_the_stream();
    void refused_recordings();
};

// Recordings start with "time" (case counts), settings files end in .bin; both name filters
// ignore case, and a refresh keeps the user's check marks.
void TestCalibrationTab::file_lists()
{
    CalibrationWindow bench;
    QVERIFY(bench.up());
    QVERIFY(bench.write_file(QStringLiteral("x.csv"), "time, a1x, a1y, a1z\n0,1,2,3\n"));
    QVERIFY(bench.write_file(QStringLiteral("a.CSV"), "time, a1x\n"));
    QVERIFY(bench.write_file(QStringLiteral("Upper.csv"), "Time, a1x\n"));
    QVERIFY(bench.write_file(QStringLiteral("report.csv"), "name, states\n"));
    QVERIFY(bench.write_file(QStringLiteral("short.csv"), "tim"));
    QVERIFY(bench.write_file(QStringLiteral("c.Bin"), "\x01"));
    QVERIFY(bench.write_file(QStringLiteral("B.bin"), "\x01"));
    QVERIFY(bench.write_file(QStringLiteral("notes.txt"), "time"));
    QVERIFY(QDir(bench.calibration_folder()).mkdir(QStringLiteral("folder.csv")));
    MainWindow& w = *bench.window;
    w.update_calibration_files_list();

    QListWidget* recordings = bench.recordings();
    QCOMPARE(texts(recordings), QStringList({"a.CSV", "x.csv"}));
    for (int i = 0; i < recordings->count(); ++i) {
        QListWidgetItem* item = recordings->item(i);
        QCOMPARE(item->checkState(), Qt::Checked);
        QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
        QCOMPARE(window_test::icon_image(item->icon()), window_test::resource_image("open_file.png"));
    }
    QCOMPARE(texts(bench.settings_files()), QStringList({"B.bin", "c.Bin"}));
    QCOMPARE(window_test::icon_image(bench.settings_files()->item(0)->icon()), window_test::resource_image("bin.png"));
    QVERIFY(!bench.settings_files()->item(0)->data(Qt::CheckStateRole).isValid());

    // The user's uncheck outlasts a refresh.
    recordings->item(1)->setCheckState(Qt::Unchecked);
    w.update_calibration_files_list();
    QCOMPARE(recordings->item(0)->checkState(), Qt::Checked);
    QCOMPARE(recordings->item(1)->checkState(), Qt::Unchecked);

    // Without the folder both lists keep what they show.
    QVERIFY(QDir(bench.calibration_folder()).removeRecursively());
    w.update_calibration_files_list();
    QCOMPARE(recordings->count(), 2);
    QCOMPARE(bench.settings_files()->count(), 2);
}

void TestCalibrationTab::removing_a_listed_file_data()
{
    QTest::addColumn<bool>("menu");
    QTest::addColumn<QString>("selected");  // empty: nothing selected
    QTest::addColumn<bool>("vanished");     // the file went before the user removes it
    QTest::addColumn<QString>("status");
    for (bool menu : {false, true}) {
        const char* way = menu ? "menu" : "Delete key";
        QTest::newRow(qPrintable(QStringLiteral("%1, no item").arg(way))) << menu << QString() << false << QString();
        QTest::newRow(qPrintable(QStringLiteral("%1, one item").arg(way)))
            << menu << "b.csv" << false << "File b.csv removed.";
        QTest::newRow(qPrintable(QStringLiteral("%1, a file that will not go").arg(way)))
            << menu << "b.csv" << true << "File b.csv remove failed.";
    }
}

void TestCalibrationTab::check_marks_after_a_refresh_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("About box") << "about";
    QTest::newRow("status box") << "status";
    QTest::newRow("tab switch") << "tab";
    QTest::newRow("a new recording arriving") << "record";
    QTest::newRow("another file removed") << "remove";
}

// A recording the user unchecked stays unchecked through every refresh of the list, and the run
// Start begins leaves it out; a recording that arrives comes checked.
void TestCalibrationTab::check_marks_after_a_refresh()
{
    QFETCH(QString, trigger);
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    MainWindow& w = *bench.window;
    ShowingUser user(&w);
    for (const char* name : {"a.csv", "b.csv", "c.csv"})
        QVERIFY(bench.write_file(QLatin1String(name), recording_header));
    bench.click_tab(0);
    bench.click_tab(5);
    QListWidget* list = bench.recordings();
    QCOMPARE(marks(list), QStringList({"+a.csv", "+b.csv", "+c.csv"}));

    // The user unchecks b.csv with the keyboard.
    QVERIFY(bench.select(list, 1));
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(marks(list), QStringList({"+a.csv", "-b.csv", "+c.csv"}));

    QStringList expected{"+a.csv", "-b.csv", "+c.csv"};
    if (trigger == QLatin1String("about")) {
        bench.click("pushButton_info");
    } else if (trigger == QLatin1String("status")) {
        bench.click("pushButton_status");
    } else if (trigger == QLatin1String("tab")) {
        bench.click_tab(0);
        bench.click_tab(5);
    } else if (trigger == QLatin1String("record")) {
        bench.click("pushButton_calibration_record");
        QVERIFY(w.calibration_recording_on);
        const QString name = QFileInfo(w.txb->data_file_name).fileName();
        bench.click("pushButton_calibration_record");
        QVERIFY(!w.calibration_recording_on);
        expected << QLatin1Char('+') + name;
    } else {
        QVERIFY(bench.select(list, 2));
        QTest::keyClick(list, Qt::Key_Delete);
        expected.removeLast();
    }
    QCOMPARE(user.shown_active, QList<bool>(user.boxes.size(), true));
    QCOMPARE(marks(list), expected);

    // Start takes the checked recordings only; the run's end, its box included, keeps the marks.
    QStringList checked;
    for (const QString& mark : expected)
        if (mark.startsWith(QLatin1Char('+')))
            checked << mark.mid(1);
    QString header = QStringLiteral("Trelmo v3.32\nCalibration done with these files:\n");
    QStringList paths;
    for (const QString& name : checked) {
        header += name + QLatin1Char('\n');
        paths << bench.calibration_path(name);
    }
    bench.click("pushButton_calibration_start");
    QVERIFY(w.calibration_thread);
    QCOMPARE(w.calibration_thread->input_files(), paths);
    QCOMPARE(w.calibration_report_header, header + QString(40, QLatin1Char('-')));
    QTRY_VERIFY_WITH_TIMEOUT(!w.calibration_thread, 60000);
    QVERIFY(!user.boxes.isEmpty());
    QCOMPARE(user.boxes.last().title, QStringLiteral("Calibration failed"));
    QCOMPARE(user.shown_active, QList<bool>(user.boxes.size(), true));
    QCOMPARE(marks(list), expected);
}

// The marks the user set stay across a restart: the README's walk closes the window between
// two rounds, and the recordings left out (of another sensor, of an earlier round) stay out. A
// recording removed and made again under its name comes checked, as a new one does.
void TestCalibrationTab::check_marks_across_a_restart()
{
    CalibrationWindow bench;
    QVERIFY(bench.up());
    for (const char* name : {"a.csv", "b.csv", "c.csv"})
        QVERIFY(bench.write_file(QLatin1String(name), recording_header));
    bench.window->update_calibration_files_list();
    QListWidget* list = bench.recordings();
    QVERIFY(bench.select(list, 0));
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(bench.select(list, 1));
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(bench.select(list, 0));
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(marks(list), QStringList({"+a.csv", "-b.csv", "+c.csv"}));

    bench.restart();
    QVERIFY(bench.up());
    bench.click_tab(0);
    bench.click_tab(5);
    list = bench.recordings();
    QCOMPARE(marks(list), QStringList({"+a.csv", "-b.csv", "+c.csv"}));

    QVERIFY(bench.select(list, 1));
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(marks(list), QStringList({"+a.csv", "+c.csv"}));
    QVERIFY(bench.write_file(QStringLiteral("b.csv"), recording_header));
    bench.restart();
    QVERIFY(bench.up());
    bench.window->update_calibration_files_list();
    QCOMPARE(marks(bench.recordings()), QStringList({"+a.csv", "+b.csv", "+c.csv"}));
    // Kept in the test's settings, not the user's.
    QVERIFY(QSettings(QStringLiteral("Trelmo"), QStringLiteral("Trelmo")).fileName().startsWith(bench.folder.path()));
}

// The Delete key and the menu's "Remove" act on the one selected item; with none selected
// nothing happens.
void TestCalibrationTab::removing_a_listed_file()
{
    QFETCH(bool, menu);
    QFETCH(QString, selected);
    QFETCH(bool, vanished);
    QFETCH(QString, status);
    CalibrationWindow bench;
    QVERIFY(bench.up());
    for (const char* name : {"a.csv", "b.csv"})
        QVERIFY(bench.write_file(QLatin1String(name), "time\n"));
    bench.window->update_calibration_files_list();
    QListWidget* list = bench.recordings();
    if (!selected.isEmpty())
        QVERIFY(bench.select(list, texts(list).indexOf(selected)));
    QCOMPARE(list->selectedItems().size(), selected.isEmpty() ? 0 : 1);
    if (vanished)
        QVERIFY(QFile::remove(bench.calibration_path(selected)));

    if (menu && selected.isEmpty()) {
        MenuWatch watch;
        bench.right_click(list, 1);
        QCOMPARE(watch.opened, 0);
    } else if (menu) {
        chart_window_test::ChartWindow::choose_from_menu([](QMenu* m) {
            QStringList entries;
            for (QAction* action : m->actions())
                entries << action->text();
            return entries == QStringList({"Remove", "Open Path", "Open File"}) ? QStringLiteral("Remove") : QString();
        });
        bench.right_click(list, 1);
    } else {
        QTest::keyClick(list, Qt::Key_Delete);
    }

    QCOMPARE(bench.status(), status);
    QVERIFY(QFile::exists(bench.calibration_path(QStringLiteral("a.csv"))));
    QCOMPARE(QFile::exists(bench.calibration_path(QStringLiteral("b.csv"))), selected.isEmpty());
    // A removal, done or failed, refreshes the lists.
    QCOMPARE(texts(list), selected.isEmpty() ? QStringList({"a.csv", "b.csv"}) : QStringList({"a.csv"}));
}

void TestCalibrationTab::opening_a_listed_file_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("vanished");
    QTest::newRow("Open Path") << "Open Path" << false;
    QTest::newRow("Open File") << "Open File" << false;
    QTest::newRow("Open File, file gone") << "Open File" << true;
    QTest::newRow("Open Path, file gone") << "Open Path" << true;
}

// The desktop opens the folder or the file; a file that went gives the warning instead.
void TestCalibrationTab::opening_a_listed_file()
{
    QFETCH(QString, entry);
    QFETCH(bool, vanished);
    CalibrationWindow bench;
    QVERIFY(bench.up());
    QVERIFY(bench.write_file(QStringLiteral("s.bin"), "\x01"));
    bench.window->update_calibration_files_list();
    QListWidget* list = bench.settings_files();
    QVERIFY(bench.select(list, 0));
    if (vanished)
        QVERIFY(QFile::remove(bench.calibration_path(QStringLiteral("s.bin"))));
    chart_window_test::ChartWindow::choose_from_menu([entry](QMenu*) { return entry; });
    bench.right_click(list, 0);

    if (vanished) {
        QVERIFY(bench.user.opened.isEmpty());
        QVERIFY(bench.user.showed(QMessageBox::Warning, "Opening data file", "No such file or directory"));
        return;
    }
    QVERIFY(bench.user.boxes.isEmpty());
    const QString expected = entry == QLatin1String("Open Path") ? bench.calibration_folder() + QLatin1Char('/')
                                                                 : bench.calibration_path(QStringLiteral("s.bin"));
    QCOMPARE(bench.user.opened, QList<QUrl>{QUrl::fromLocalFile(expected)});
}

void TestCalibrationTab::download_data()
{
    QTest::addColumn<QString>("answer");  // empty: cancelled
    QTest::addColumn<QString>("saved");   // relative to the Calibration folder
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");    // %1: the chosen path; a trailing '*' matches any rest
    QTest::addColumn<bool>("full_disk");  // the disk takes no byte while the file is saved
    QTest::newRow("cal.BIN") << "cal.BIN" << "cal.BIN.bin" << "File saved" << "Calibration file downloaded and saved."
                             << false;
    QTest::newRow("back.bin") << "back.bin" << "back.bin" << "File saved" << "Calibration file downloaded and saved."
                              << false;
    QTest::newRow("cancelled") << QString() << QString() << QString() << QString() << false;
    QTest::newRow("no such folder") << "missing/cal.bin" << QString() << "File problem"
                                    << "Cannot save the calibration file as %1: No such file or directory." << false;
    QTest::newRow("name too long") << QString(300, QLatin1Char('n')) + ".bin" << QString() << "File problem"
                                   << "Cannot save the calibration file as %1: a part of the name is longer than the "
                                      "system allows*"
                                   << false;
    // Opens, but takes no byte: nothing may say the file was saved.
    QTest::newRow("full disk") << "full.bin" << QString() << "File problem"
                               << "The calibration file could not be written to *" << true;
}

// The board's stored file is saved under the chosen name, ".bin" added unless it ends so (case
// counts); a cancelled dialog asks the board for nothing.
void TestCalibrationTab::download()
{
    QFETCH(QString, answer);
    QFETCH(QString, saved);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, full_disk);
    CalibrationWindow bench;
    const QByteArray stored = settings_file();
    bench.board.calibration().set_file(stored);
    bench.board.calibration().set_state(2);
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    QTRY_VERIFY_WITH_TIMEOUT(bench.widget<QPushButton>("pushButton_calibration_download")->isVisible(), 10000);
    if (!answer.isEmpty())
        bench.user.save_answers << bench.calibration_path(answer);
    bench.board.clear_host_log();
    std::unique_ptr<FileSizeLimit> limit;
    if (full_disk) {
        limit = std::make_unique<FileSizeLimit>();
        QVERIFY(limit->held);
    }
    bench.click("pushButton_calibration_download");

    QCOMPARE(bench.user.save_dialogs,
             QStringList{"Save calibration setting bin file|" + bench.calibration_path("Calibration.bin") + "|BIN (*.bin)"});
    if (answer.isEmpty()) {
        QVERIFY(bench.sent_all());
        QCOMPARE(bench.calibration_frames(0x00), 0);
        QVERIFY(bench.user.boxes.isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!bench.user.boxes.isEmpty(), 10000);
    QCOMPARE(bench.calibration_frames(0x00), 1);
    QCOMPARE(bench.user.boxes.last().title, title);
    if (text.contains(QStringLiteral("%1")))
        text = text.arg(QDir::toNativeSeparators(bench.calibration_path(answer)));
    if (text.endsWith(QLatin1Char('*')))
        QVERIFY2(bench.user.boxes.last().text.startsWith(text.chopped(1)), qPrintable(bench.user.boxes.last().text));
    else
        QCOMPARE(bench.user.boxes.last().text, text);
    QCOMPARE(bench.user.boxes.size(), 1);
    if (!saved.isEmpty())
        QCOMPARE(bench.read_file(bench.calibration_path(saved)), stored);
}

void TestCalibrationTab::unasked_file_data()
{
    QTest::addColumn<QString>("before");  // what the user did first: "", "cancelled" or "downloaded"
    QTest::newRow("none asked") << QString();
    QTest::newRow("after a cancelled download") << QStringLiteral("cancelled");
    QTest::newRow("after a download") << QStringLiteral("downloaded");
    // The board held no file and sent none; the window was connected again since.
    QTest::newRow("after a download unanswered before a new connection") << QStringLiteral("unanswered");
}

// A calibration file the board sends when no download waits for it is not saved anywhere, and
// only the log says it came.
void TestCalibrationTab::unasked_file()
{
    QFETCH(QString, before);
    CalibrationWindow bench;
    const QByteArray stored = settings_file();
    const bool unanswered = before == QLatin1String("unanswered");
    bench.board.calibration().set_file(unanswered ? QByteArray() : stored);
    bench.board.calibration().set_state(2);
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    MainWindow& w = *bench.window;
    QTRY_VERIFY_WITH_TIMEOUT(bench.widget<QPushButton>("pushButton_calibration_download")->isVisible(), 10000);
    if (unanswered) {
        bench.user.save_answers << bench.calibration_path(QStringLiteral("asked.bin"));
        const int asked = bench.calibration_frames(0x00);
        bench.click("pushButton_calibration_download");
        QTRY_COMPARE_WITH_TIMEOUT(bench.calibration_frames(0x00), asked + 1, 10000);
        bench.click("pushButton_connect");
        QTRY_VERIFY_WITH_TIMEOUT(!w.serial->isOpen(), 10000);
        const int frames = int(bench.board.host_frames().size());
        bench.click("pushButton_connect");
        QVERIFY(w.serial->isOpen());
        QVERIFY(bench.board.wait_for_host_frames(frames + 7));
        QTRY_VERIFY_WITH_TIMEOUT(w.txb->sensor_state == Sensor_Detect_Status::Detected, 20000);
        bench.board.calibration().set_file(stored);
    } else if (before == QLatin1String("downloaded")) {
        bench.user.save_answers << bench.calibration_path(QStringLiteral("back.bin"));
        bench.click("pushButton_calibration_download");
        QTRY_VERIFY_WITH_TIMEOUT(!bench.user.boxes.isEmpty(), 10000);
        QCOMPARE(bench.user.last_text(), QStringLiteral("Calibration file downloaded and saved."));
    } else if (before == QLatin1String("cancelled")) {
        bench.click("pushButton_calibration_download");
        QCOMPARE(bench.user.save_dialogs.size(), 1);
    }
    const auto boxes = bench.user.boxes.size();
    const QStringList files = QDir(bench.calibration_folder()).entryList(QDir::Files);

    const QByteArray unasked = stored + "other";
    bench.board.send(0x97, 0x00, unasked);
    const QString line = QStringLiteral(" |Notice| The board sent a calibration file (%1 bytes) that no download asked "
                                        "for; it was not saved.")
                             .arg(unasked.size());
    const auto logged = [&] {
        return std::any_of(w.messages.cbegin(), w.messages.cend(), [&](const QString& m) { return m.endsWith(line); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(logged(), 10000);
    QCOMPARE(bench.user.boxes.size(), boxes);
    QCOMPARE(QDir(bench.calibration_folder()).entryList(QDir::Files), files);
    if (before == QLatin1String("downloaded"))
        QCOMPARE(bench.read_file(bench.calibration_path(QStringLiteral("back.bin"))), stored);
    QVERIFY2(!w.messages.join('\n').contains(QStringLiteral("QFSFileEngine")), qPrintable(w.messages.join('\n')));
}

void TestCalibrationTab::calibration_state_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("buttons");
    QTest::newRow("0") << 0 << false << true << "Calibration does not exists." << false;
    QTest::newRow("1") << 1 << true << false << "Calibration setting saved on the TXB is not for current sensor." << true;
    QTest::newRow("2") << 2 << true << true
                       << "Sensor is calibrated. calibration settings saved on TXB and applied on the raw data." << true;
}

// Each state reply of a connect shows the board's calibration in the top bar.
void TestCalibrationTab::calibration_state()
{
    QFETCH(int, state);
    QFETCH(bool, icon);
    QFETCH(bool, enabled);
    QFETCH(QString, tip);
    QFETCH(bool, buttons);
    CalibrationWindow bench;
    bench.board.calibration().set_state(uint8_t(state));
    QSignalSpy replies(bench.window->txb, &QTXB::sensor_calibrated);
    // The status bar as the window's handling of each reply leaves it: opening the tab after the
    // connect clears it again.
    QStringList shown;
    QObject::connect(bench.window->txb, &QTXB::sensor_calibrated, bench.window.get(),
                     [&] { shown << bench.status(); });
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    QTRY_VERIFY_WITH_TIMEOUT(!replies.isEmpty(), 10000);
    auto* label = bench.widget<QLabel>("label_calibrated");
    QCOMPARE(label->isVisible(), icon);
    QCOMPARE(label->isEnabled(), enabled);
    QCOMPARE(label->toolTip(), tip);
    QCOMPARE(shown.size(), 1);
    if (icon)
        QCOMPARE(shown[0], tip);
    else
        QVERIFY2(!shown[0].contains(QStringLiteral("alibrat")), qPrintable(shown[0]));
    QCOMPARE(bench.widget<QWidget>("pushButton_calibration_download")->isVisible(), buttons);
    QCOMPARE(bench.widget<QWidget>("pushButton_calibration_clear")->isVisible(), buttons);

    // A state the board object does not know never reaches the tab; the tab itself would show
    // only the two buttons for one.
    bench.board.calibration().set_state(7);
    replies.clear();
    bench.window->txb->request_calibration_state();
    QVERIFY(bench.board.wait_until_sent());
    QTest::qWait(100);
    QVERIFY(replies.isEmpty());
    QCOMPARE(label->isVisible(), icon);
    bench.window->sensor_calibrated(::calibration_state(7));
    QCOMPARE(label->isVisible(), icon);
    QVERIFY(bench.widget<QWidget>("pushButton_calibration_download")->isVisible());
    QVERIFY(bench.widget<QWidget>("pushButton_calibration_clear")->isVisible());
}

void TestCalibrationTab::upload_refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");  // null: no file selected
    QTest::addColumn<QString>("text");      // the warning; a trailing '*' matches any rest
    QTest::newRow("nothing selected")
        << QByteArray() << "Select a valid file from calibration bin files in the list box. if you have a bin "
                           "calibration file, move it to Calibration folder.";
    QTest::newRow("empty") << QByteArray("") << "The calibration file is empty; nothing was sent.";
    QTest::newRow("70000 bytes") << settings_file().leftJustified(70000, '\0')
                                 << "The calibration file is larger than 65535 bytes, the most one upload can carry; "
                                    "nothing was sent.";
    QByteArray image = QUpdate().file_tag;
    for (int i = 0; i < 4096; ++i)
        image.append(char(QRandomGenerator::global()->bounded(256)));
    QTest::newRow("firmware image") << image << "upload.bin is no calibration settings file (*";
    const QByteArray whole = settings_file();
    QTest::newRow("settings file cut short")
        << whole.left(whole.size() - 3)
        << QStringLiteral("upload.bin is no calibration settings file (the file ends inside an item at byte %1); "
                          "nothing was sent.")
               .arg(whole.size() - 4);
    QTest::newRow("settings file with bytes after it")
        << whole + "xx" << "upload.bin is no calibration settings file (2 bytes follow the last record); nothing was sent.";
    // The board would apply it to the connected TVI812's samples, and take it for the TVI812's.
    QTest::newRow("another sensor's settings file")
        << settings_file("TVI817_1Q")
        << "upload.bin is the settings file of the TVI817_1Q, not of the connected TVI812: the board would apply the "
           "TVI817_1Q's coefficients to the TVI812's samples; nothing was sent. Connect the TVI817_1Q to upload it, "
           "or make a settings file from recordings of the TVI812.";
    QTest::newRow("a sensor whose name begins as the connected one's")
        << settings_file("TVI8121")
        << "upload.bin is the settings file of the TVI8121, not of the connected TVI812: the board would apply the "
           "TVI8121's coefficients to the TVI812's samples; nothing was sent. Connect the TVI8121 to upload it, or "
           "make a settings file from recordings of the TVI812.";
    QTest::newRow("a settings file that names no sensor")
        << settings_file(nullptr)
        << "upload.bin names no sensor it is for, and the board would apply it to the connected TVI812; nothing was "
           "sent.";
}

// What is no whole settings file of one frame is refused with its reason, and nothing reaches
// the board: neither the file nor the sensor identity.
void TestCalibrationTab::upload_refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    if (!bytes.isNull()) {
        QVERIFY(bench.write_file(QStringLiteral("upload.bin"), bytes));
        bench.window->update_calibration_files_list();
        QVERIFY(bench.select(bench.settings_files(), 0));
    }
    // The identity the detection sent may still be on its way; it is no part of the refusal.
    QVERIFY(bench.sent_all());
    bench.board.clear_host_log();
    bench.click("pushButton_calibration_upload");

    QCOMPARE(bench.user.boxes.size(), 1);
    QCOMPARE(bench.user.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(bench.user.boxes[0].title, QStringLiteral("Invalid file"));
    if (text.endsWith(QLatin1Char('*')))
        QVERIFY2(bench.user.boxes[0].text.startsWith(text.chopped(1)), qPrintable(bench.user.boxes[0].text));
    else
        QCOMPARE(bench.user.boxes[0].text, text);
    QVERIFY(!bench.status().contains(QStringLiteral("Calibration sent to the TXB.")));
    QVERIFY(bench.sent_all());
    QCOMPARE(bench.calibration_frames(0x00), 0);
    QCOMPARE(bench.calibration_frames('s'), 0);
}

// A whole settings file of the connected sensor goes to the board with the sensor's identity,
// and the board's acknowledgement is shown; a clear hides the state again.
void TestCalibrationTab::upload_and_clear()
{
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    const QByteArray file = settings_file();
    QVERIFY(bench.write_file(QStringLiteral("Settings_Ref_x.bin"), file));
    bench.window->update_calibration_files_list();
    QVERIFY(bench.select(bench.settings_files(), 0));
    bench.click("pushButton_calibration_upload");
    QCOMPARE(bench.status(), QStringLiteral("Calibration sent to the TXB."));
    QTRY_VERIFY_WITH_TIMEOUT(
        bench.user.showed(QMessageBox::Information, "calibration", "Calibration file uploaded on the TXB."), 10000);
    QCOMPARE(bench.board.calibration().file(), file);
    QTRY_COMPARE_WITH_TIMEOUT(bench.board.calibration().identity(), QByteArray("TVI81x\tTVI812\t"), 10000);

    bench.window->txb->request_calibration_state();
    QTRY_VERIFY_WITH_TIMEOUT(bench.widget<QPushButton>("pushButton_calibration_clear")->isVisible(), 10000);
    bench.click("pushButton_calibration_clear");
    QTRY_VERIFY_WITH_TIMEOUT(
        bench.user.showed(QMessageBox::Information, "calibration", "Calibration file cleared from the TXB."), 10000);
    for (const char* name : {"label_calibrated", "pushButton_calibration_download", "pushButton_calibration_clear"})
        QVERIFY2(bench.widget<QWidget>(name)->isHidden(), name);
    QVERIFY(bench.board.calibration().file().isEmpty());
}

// The record button records the emulated IMU's samples into the Calibration folder under the
// model's name, stopping a PC recording first; a second click ends the file.
void TestCalibrationTab::recording_from_the_stream()
{
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812"), QStringLiteral("../TVI/812")));
    MainWindow& w = *bench.window;
    QSensors& sensor = *w.txb->sensor;
    // The user's pick of the part, as the window passes it on.
    sensor.select_model(QStringLiteral("TVI81x"), QStringLiteral("TVI812"));
    w.txb->set_recording(true);
    QVERIFY(w.txb->recording);
    auto* record = bench.widget<QPushButton>("pushButton_calibration_record");
    auto* tools = bench.widget<QTabWidget>("tabWidget_tools");
    QCOMPARE(record->text(), QStringLiteral("Record Calibration"));

    bench.click("pushButton_calibration_record");
    QVERIFY(w.calibration_recording_on);
    QVERIFY(w.txb->recording && w.txb->calibration_format);
    QCOMPARE(bench.status(), QStringLiteral("Calibration file record stoped."));
    QCOMPARE(record->text(), QStringLiteral("Stop Record"));
    QVERIFY(!tools->isTabEnabled(0));
    QVERIFY(w.calibration_movie);
    // The catalogue's text cannot lead the file out of the folder.
    const QFileInfo file(w.txb->data_file_name);
    QCOMPARE(file.absolutePath(), bench.calibration_folder());
    QVERIFY2(QRegularExpression(QStringLiteral("^__TVI_812_CRD_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.csv$"))
                 .match(file.fileName())
                 .hasMatch(),
             qPrintable(file.fileName()));

    const EmuImuMotion::Grade* grade = EmuImuMotion::grade(QStringLiteral("TVI81x"), QStringLiteral("TVI812"));
    QVERIFY(grade);
    EmuStreamService::Stream stream;
    stream.type = sensor.type;
    stream.rate_hz = 500;
    stream.count = 150;
    stream.start_ticks = 2000;
    stream.data_bits = 16;
    stream.codes = [grade](int sample, int bits) { return EmuImuMotion::codes(*grade, sample, bits); };
    QVERIFY(bench.board.stream().start(stream));
    QTRY_COMPARE_WITH_TIMEOUT(w.txb->data_lines, quint64(stream.count), 20000);

    bench.click("pushButton_calibration_record");
    QVERIFY(!w.calibration_recording_on && !w.txb->recording);
    QCOMPARE(record->text(), QStringLiteral("Start Record"));
    QVERIFY(tools->isTabEnabled(0));
    QVERIFY(!w.calibration_movie);
    QCOMPARE(window_test::icon_image(record->icon()), window_test::resource_image("recording.png"));

    const QList<QByteArray> lines = bench.read_file(file.filePath()).split('\n');
    QCOMPARE(lines.first() + '\n', recording_header);
    QCOMPARE(lines.size(), 1 + stream.count + 1);  // the last line end leaves an empty piece
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < stream.count; ++i) {
        const QList<QByteArray> fields = lines[1 + i].split(',');
        QCOMPARE(fields.size(), 13);
        QVERIFY(std::abs(fields[0].trimmed().toDouble() - double(EmuStreamService::block_ticks(stream, i)) * 1e-5)
                < 1e-9);
        bool number = true;
        for (int k = 1; k < 4; ++k)
            QVERIFY(std::abs(fields[k].trimmed().toDouble(&number) - EmuImuMotion::accel(i, k - 1))
                    <= EmuImuMotion::accel_step(*grade, 16));
        QVERIFY(number);
    }
    // The recording is listed once it is in the folder.
    QCOMPARE(texts(bench.recordings()), QStringList{file.fileName()});
}

// A sensor without the calibration layout is refused with the board object's reason, and the
// tab stays as it was.
void TestCalibrationTab::refused_recordings()
{
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVGxxx"), QStringLiteral("TVG120")));
    MainWindow& w = *bench.window;
    bench.click("pushButton_calibration_record");
    QCOMPARE(bench.user.boxes.size(), 1);
    QCOMPARE(bench.user.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(bench.user.boxes[0].text,
             QStringLiteral("Calibration recording not started: samples of TVGxxx have no calibration layout."));
    QVERIFY(!w.calibration_recording_on && !w.txb->recording);
    QCOMPARE(bench.widget<QPushButton>("pushButton_calibration_record")->text(), QStringLiteral("Record Calibration"));
    QVERIFY(bench.widget<QTabWidget>("tabWidget_tools")->isTabEnabled(0));
    QVERIFY(!w.calibration_movie);
    QVERIFY(QDir(bench.calibration_folder()).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(TestCalibrationTab)
#include "tst_calibration_tab.moc"
