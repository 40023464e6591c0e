// The record tab of the window: file names typed, browsed, asked for or made automatically, the
// checks before a file is (over)written, start, pause, stop, and how refused and failed
// recordings are shown. The board object's files are real, in a temporary working folder.

#include <QComboBox>
#include <QRadioButton>

#include <algorithm>

#include "../app/FileSizeLimit.h"
#include "../app/SystemReason.h"
#include "AnalysisWindow.h"
#include "RecordNames.h"

using namespace analysis_test;

class TestPcRecording : public QObject
{
    Q_OBJECT

private slots:
    void existing_file_data();
    void existing_file();
    void browse_dialog();
    void start_dialog_and_automatic_fallback();
    void start_after_a_calibration_recording();
    void refused_files_data();
    void refused_files();
    void interrupt_file_checked_after_the_data_file();
    void files_failing_together_give_one_box_data();
    void files_failing_together_give_one_box();
    void two_outputs_one_file_data();
    void two_outputs_one_file();
    void magnetometer_alone_without_sensor();
    void write_failure_ends_the_recording();
    void pause_resume_stop();
    void automatic_labelling();
    void rate_message_from_the_tree();
    void open_buttons();
};

namespace {

bool recording_state(AnalysisWindow& w)
{
    return !w.button("pushButton_start")->isEnabled() && w.button("pushButton_stop")->isEnabled() &&
           w.button("pushButton_pause")->isEnabled() && !w.child<QRadioButton>("radioButton_g")->isEnabled();
}

bool idle_state(AnalysisWindow& w)
{
    return w.button("pushButton_start")->isEnabled() && !w.button("pushButton_stop")->isEnabled() &&
           !w.button("pushButton_pause")->isEnabled() && w.box("checkBox_overwrite")->isEnabled();
}

} // namespace

void TestPcRecording::existing_file_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("overwrite off") << false;
    QTest::newRow("overwrite on") << true;
}

// A typed name is used as typed. An existing file is refused unless Overwrite is on; then it is
// emptied and recorded afresh.
void TestPcRecording::existing_file()
{
    QFETCH(bool, overwrite);
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    const QString name = w.path(QStringLiteral("run"));
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old rows\n");
    }
    w.edit("lineEdit_address_data")->setText(name);
    QCOMPARE(w.window->txb->data_file_name, name);
    QVERIFY(w.button("pushButton_open_data")->isEnabled());
    w.box("checkBox_overwrite")->setChecked(overwrite);
    QVERIFY(w.click("pushButton_start"));

    if (!overwrite) {
        QCOMPARE(w.user.boxes.size(), 1);
        QCOMPARE(w.user.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(w.user.boxes[0].title, QStringLiteral("saving data"));
        QCOMPARE(w.user.boxes[0].text, QStringLiteral("File \"") + name +
                                           QStringLiteral("\" exists, change file name or choose \"Overwrite\" option."));
        QVERIFY(!w.window->txb->recording);
        QVERIFY(idle_state(w));
        QCOMPARE(file_lines(name), QStringList{QStringLiteral("old rows")});
        return;
    }
    QVERIFY(w.user.boxes.isEmpty());
    QVERIFY(w.window->txb->recording);
    QVERIFY(recording_state(w));
    QVERIFY(w.click("pushButton_stop"));
    QCOMPARE(w.status(), QStringLiteral("File saved."));
    QCOMPARE(w.label("label_data_counter"), QStringLiteral("Recorded Data Count : 0"));
    QVERIFY(idle_state(w));
    QCOMPARE(file_lines(name), QStringList{QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)")});
}

// The browse dialog asks without confirming (the start checks), proposes its default name in
// the working folder and appends the suffix; cancelled, it names the record folder, which Start
// then refuses.
void TestPcRecording::browse_dialog()
{
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    w.button("pushButton_browse_data")->setEnabled(true);
    w.user.answers << w.path(QStringLiteral("LOG.CSV"));
    QVERIFY(w.click("pushButton_browse_data"));
    QCOMPARE(w.user.save_dialogs.size(), 1);
    const ScriptedUser::FileDialog& dialog = w.user.save_dialogs[0];
    QCOMPARE(dialog.caption, QStringLiteral("Save data file"));
    QCOMPARE(dialog.proposal, QStringLiteral("Recorded_Data.csv"));
    QCOMPARE(dialog.filter, QStringLiteral("CSV (*.csv)"));
    QCOMPARE(dialog.selected_filter, QStringLiteral("CSV (*.csv)"));
    QVERIFY(!dialog.confirm_overwrite);
    QCOMPARE(w.edit("lineEdit_address_data")->text(), w.path(QStringLiteral("LOG.CSV.csv")));
    QCOMPARE(w.window->txb->data_file_name, w.path(QStringLiteral("LOG.CSV.csv")));

    w.box("checkBox_record_magnet")->setChecked(true);
    QVERIFY(w.click("pushButton_browse_magnet"));
    QCOMPARE(w.user.save_dialogs.last().caption, QStringLiteral("Save file"));
    QCOMPARE(w.user.save_dialogs.last().proposal, QStringLiteral("Recorded_Magnet.csv"));
    const QString record = QDir::currentPath() + QStringLiteral("/Record");
    QCOMPARE(w.edit("lineEdit_address_magnet")->text(), record);
    QCOMPARE(w.window->txb->magnet_file_name, record);

    QVERIFY(w.click("pushButton_start"));
    QVERIFY(!w.window->txb->recording);
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("saving magnet")});
}

// An empty name asks at Start; a cancelled dialog takes the automatic name, in the record folder
// while automatic labelling never chose one. The name settled is the one recorded and shown.
void TestPcRecording::start_dialog_and_automatic_fallback()
{
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    w.window->record_names.clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7)); };
    w.child<QComboBox>("comboBox_sensor")->addItem(QStringLiteral("TVA/685"));
    w.edit("lineEdit_address_data")->clear();
    QVERIFY(w.click("pushButton_start"));

    QCOMPARE(w.user.save_dialogs.size(), 1);
    QCOMPARE(w.user.save_dialogs[0].caption, QStringLiteral("Save file"));
    QCOMPARE(w.user.save_dialogs[0].proposal, QStringLiteral("Recorded_Data_TVA_685.csv"));
    QVERIFY(!w.user.save_dialogs[0].confirm_overwrite);
    const QString expected =
        QDir::currentPath() + QStringLiteral("/Record/Recorded_Data_TVA_685_2024-05-01_14-03-07.csv");
    QCOMPARE(w.window->txb->data_file_name, expected);
    QCOMPARE(w.edit("lineEdit_address_data")->text(), expected);
    QVERIFY(w.window->txb->recording);
    QVERIFY(w.click("pushButton_stop"));
    QCOMPARE(w.status(), QStringLiteral("File saved."));
    QVERIFY(QFile::exists(expected));

    // A name from the dialog gets the suffix.
    w.edit("lineEdit_address_data")->clear();
    w.user.answers << w.path(QStringLiteral("log"));
    QVERIFY(w.click("pushButton_start"));
    QCOMPARE(w.window->txb->data_file_name, w.path(QStringLiteral("log.csv")));
    QVERIFY(w.click("pushButton_stop"));
    QVERIFY(QFile::exists(w.path(QStringLiteral("log.csv"))));
}

// A calibration recording names the board object's file itself; the next Start records under
// the name its line edit shows, not over the calibration file.
void TestPcRecording::start_after_a_calibration_recording()
{
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    const QString name = w.path(QStringLiteral("data.csv"));
    w.edit("lineEdit_address_data")->setText(name);
    QVERIFY(QMetaObject::invokeMethod(w.window.get(), "on_pushButton_calibration_record_clicked"));
    QVERIFY(w.window->txb->recording);
    const QString calibration = w.window->txb->data_file_name;
    QVERIFY(calibration != name);
    QVERIFY(QMetaObject::invokeMethod(w.window.get(), "on_pushButton_calibration_record_clicked"));
    QVERIFY(!w.window->txb->recording);
    const QStringList calibration_lines = file_lines(calibration);
    QVERIFY(calibration_lines.value(0).startsWith(QStringLiteral("time")));

    QVERIFY(w.click("pushButton_start"));
    QVERIFY(w.window->txb->recording);
    QCOMPARE(w.window->txb->data_file_name, name);
    QVERIFY(w.click("pushButton_stop"));
    QCOMPARE(w.status(), QStringLiteral("File saved."));
    QCOMPARE(file_lines(calibration), calibration_lines);
    QCOMPARE(file_lines(name), QStringList{QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)")});
}

void TestPcRecording::refused_files_data()
{
    QTest::addColumn<QString>("name");  // relative to the folder
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");  // start of the text; %1 is the full name
    QTest::newRow("a folder is no file to record in")
        << "folder" << true << "saving data" << "Cannot write %1: it is a folder.";
    QTest::newRow("a folder that does not exist")
        << "missing/data.csv" << false << "Recording failed" << "Recording not started: Cannot open %1";
}

// Each file that cannot be written is reported with its reason; nothing records and the tab
// stays idle, without a rate message.
void TestPcRecording::refused_files()
{
    QFETCH(QString, name);
    QFETCH(bool, overwrite);
    QFETCH(QString, title);
    QFETCH(QString, text);
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    QVERIFY(QDir(w.folder.path()).mkdir(QStringLiteral("folder")));
    const QString path = w.path(name);
    w.edit("lineEdit_address_data")->setText(path);
    w.box("checkBox_overwrite")->setChecked(overwrite);
    w.window->statusBar()->clearMessage();
    QVERIFY(w.click("pushButton_start"));

    QCOMPARE(w.user.boxes.size(), 1);
    QCOMPARE(w.user.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(w.user.boxes[0].title, title);
    QVERIFY2(w.user.boxes[0].text.startsWith(text.arg(path)), qPrintable(w.user.boxes[0].text));
    QVERIFY(!w.window->txb->recording);
    QVERIFY(!w.window->txb->data_writer);
    QVERIFY(idle_state(w));
    QVERIFY(w.status().isEmpty());
}

// The data file passes its check; the interrupt file exists: its warning, and nothing starts.
void TestPcRecording::interrupt_file_checked_after_the_data_file()
{
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    w.edit("lineEdit_address_data")->setText(w.path(QStringLiteral("data.csv")));
    w.box("checkBox_record_ints")->setChecked(true);
    QFile existing(w.path(QStringLiteral("ints.csv")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    w.edit("lineEdit_address_interrupt")->setText(existing.fileName());
    QVERIFY(w.click("pushButton_start"));
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("saving interrupts")});
    QVERIFY(!w.window->txb->recording);
    QVERIFY(!QFile::exists(w.path(QStringLiteral("data.csv"))));
}

void TestPcRecording::files_failing_together_give_one_box_data()
{
    // The data, interrupts and magnet names, relative to the folder; "missing/" does not exist.
    // `failed` are the indexes of the files the one box names, in that order.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("full_disk");
    // The box's first words: a file that opened has started the recording, however soon its
    // first write finds the disk full.
    QTest::addColumn<QString>("lead");
    QTest::addColumn<QList<int>>("failed");
    QTest::newRow("start: interrupts and magnet files in a missing folder")
        << QStringList{"data.csv", "missing/ints.csv", "missing/magnet.csv"} << false
        << QStringLiteral("Recording not started: ") << QList<int>{1, 2};
    QTest::newRow("start: all three in a missing folder")
        << QStringList{"missing/data.csv", "missing/ints.csv", "missing/magnet.csv"} << false
        << QStringLiteral("Recording not started: ") << QList<int>{0, 1, 2};
    QTest::newRow("recording: all three on a disk that takes no byte")
        << QStringList{"data.csv", "ints.csv", "magnet.csv"} << true
        << QStringLiteral("Recording stopped: ") << QList<int>{0, 1, 2};
}

// Files that fail for one cause fail one start, or stop one recording: one box says so, naming
// each file on a line of its own with its reason, and the tab is idle again.
void TestPcRecording::files_failing_together_give_one_box()
{
    QFETCH(QStringList, names);
    QFETCH(bool, full_disk);
    QFETCH(QString, lead);
    QFETCH(QList<int>, failed);
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    w.box("checkBox_record_ints")->setChecked(true);
    w.box("checkBox_record_magnet")->setChecked(true);
    const char* const edits[] = {"lineEdit_address_data", "lineEdit_address_interrupt", "lineEdit_address_magnet"};
    for (int i = 0; i < 3; ++i)
        w.edit(edits[i])->setText(w.path(names[i]));
    std::unique_ptr<FileSizeLimit> no_room;
    if (full_disk) {
        no_room = std::make_unique<FileSizeLimit>();
        QVERIFY(no_room->held);
    }
    QVERIFY(w.click("pushButton_start"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.user.boxes.isEmpty() && idle_state(w), 10000);
    no_room.reset();

    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Recording failed")});
    const QString text = w.user.boxes[0].text;
    QVERIFY2(text.startsWith(lead), qPrintable(text));
    const QStringList lines = text.mid(lead.size()).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), failed.size());
    const QString reason = full_disk ? QStringLiteral("Cannot write %1: ") + system_reason(EFBIG) + QLatin1Char('.')
                                     : QStringLiteral("Cannot open %1 for writing: ") + system_reason(ENOENT);
    for (qsizetype k = 0; k < failed.size(); ++k) {
        const QString expected = reason.arg(w.path(names[failed[k]]));
        QVERIFY2(lines[k].startsWith(expected), qPrintable(lines[k] + QStringLiteral(" / ") + expected));
    }
    QVERIFY(!w.window->txb->recording);
    QVERIFY(!w.window->txb->data_writer && !w.window->txb->interrupt_writer && !w.window->txb->magnet_writer);
}

void TestPcRecording::two_outputs_one_file_data()
{
    // Names relative to the working folder, which is the window's; "link.csv" links to "a.csv".
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("first_name");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("second_name");
    QTest::addColumn<bool>("exists");  // "a.csv" holds rows of an earlier recording
    QTest::newRow("data and magnet: a name and ./ the name")
        << int(RecordNames::Data) << "a.csv" << int(RecordNames::Magnet) << "./a.csv" << true;
    QTest::newRow("data and interrupts: a full and a relative name, no file yet")
        << int(RecordNames::Data) << "%1/a.csv" << int(RecordNames::Interrupts) << "a.csv" << false;
    QTest::newRow("interrupts and magnet: into a folder and out again")
        << int(RecordNames::Interrupts) << "a.csv" << int(RecordNames::Magnet) << "sub/../a.csv" << true;
    QTest::newRow("data and magnet: a link to the file")
        << int(RecordNames::Data) << "link.csv" << int(RecordNames::Magnet) << "a.csv" << true;
}

// Two outputs named for one file, Overwrite on and automatic labels off: refused with a warning
// naming both, before any file is opened; nothing records, and the file keeps what it held.
void TestPcRecording::two_outputs_one_file()
{
    QFETCH(int, first);
    QFETCH(QString, first_name);
    QFETCH(int, second);
    QFETCH(QString, second_name);
    QFETCH(bool, exists);
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    QVERIFY(QDir(w.folder.path()).mkdir(QStringLiteral("sub")));
    const QString file = w.path(QStringLiteral("a.csv"));
    const QByteArray kept = "Time(s),Ax(m/s2)\n0.1,2.0\n";
    if (exists) {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        QCOMPARE(earlier.write(kept), qint64(kept.size()));
    }
    QVERIFY(QFile::link(file, w.path(QStringLiteral("link.csv"))));
    first_name = first_name.arg(w.folder.path());

    const char* const edits[] = {"lineEdit_address_data", "lineEdit_address_interrupt", "lineEdit_address_magnet"};
    w.box("checkBox_overwrite")->setChecked(true);
    w.box("checkBox_record_ints")->setChecked(true);
    w.box("checkBox_record_magnet")->setChecked(true);
    for (const char* edit : edits)
        w.edit(edit)->setText(w.path(QLatin1String(edit) + QStringLiteral(".csv")));
    w.edit(edits[first])->setText(first_name);
    w.edit(edits[second])->setText(second_name);
    QVERIFY(w.click("pushButton_start"));

    QCOMPARE(w.user.boxes.size(), 1);
    QCOMPARE(w.user.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(w.user.boxes[0].title, QStringLiteral("One file for two outputs"));
    const auto word = [](int kind) { return QLatin1String(RecordNames::texts(RecordNames::Kind(kind)).kind_word); };
    QCOMPARE(w.user.boxes[0].text,
             QStringLiteral("The %1 file \"%2\" and the %3 file \"%4\" are one file, %5. Give each a name of its "
                            "own; nothing was written.")
                 .arg(word(first), first_name, word(second), second_name,
                      QDir(w.folder.path()).canonicalPath() + QStringLiteral("/a.csv")));
    QVERIFY(!w.window->txb->recording);
    QVERIFY(!w.window->txb->data_writer && !w.window->txb->interrupt_writer && !w.window->txb->magnet_writer);
    QVERIFY(idle_state(w));
    if (exists) {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), kept);
    } else {
        QVERIFY(!QFileInfo::exists(file));
    }
    for (const char* edit : edits)
        QVERIFY(!QFileInfo::exists(w.path(QLatin1String(edit) + QStringLiteral(".csv"))));
}

// Without a sensor only the magnetometer file is written; the data file's name is still settled
// and checked.
void TestPcRecording::magnetometer_alone_without_sensor()
{
    AnalysisWindow w;
    w.enable_record_tab();
    w.edit("lineEdit_address_data")->setText(w.path(QStringLiteral("data.csv")));
    w.box("checkBox_record_magnet")->setChecked(true);
    w.edit("lineEdit_address_magnet")->setText(w.path(QStringLiteral("magnet.csv")));
    QVERIFY(w.click("pushButton_start"));
    QVERIFY(w.user.boxes.isEmpty());
    QVERIFY(w.window->txb->recording);
    QVERIFY(recording_state(w));
    w.receive('m', 0x10, magnet_payload(100, 1, 2, 3, 4));
    w.receive('m', 0x10, magnet_payload(200, 1, 2, 3, 4));
    QTRY_COMPARE_WITH_TIMEOUT(w.window->txb->magnet_lines, quint64(2), 10000);
    QVERIFY(w.click("pushButton_stop"));
    QCOMPARE(w.status(), QStringLiteral("File saved."));
    QCOMPARE(w.label("label_magnet_counter"), QStringLiteral("Recorded Magnet Count : 2"));
    QCOMPARE(file_lines(w.path(QStringLiteral("magnet.csv"))).size(), 3);
    QVERIFY(!QFile::exists(w.path(QStringLiteral("data.csv"))));

    // Without the magnetometer file there is nothing to record: refused, and said so.
    w.box("checkBox_record_magnet")->setChecked(false);
    QVERIFY(w.click("pushButton_start"));
    QCOMPARE(w.user.titles(), QStringList{QStringLiteral("Recording failed")});
    QCOMPARE(w.user.boxes[0].text, QStringLiteral("Recording not started: no sensor is detected."));
    QVERIFY(idle_state(w));
}

// A file that fails while recording stops the recording: the reason is shown, the tab returns to
// idle and never claims the file was saved.
void TestPcRecording::write_failure_ends_the_recording()
{
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    w.box("checkBox_overwrite")->setChecked(true);
    const QString name = w.path(QStringLiteral("full.csv"));
    w.edit("lineEdit_address_data")->setText(name);
    // The disk takes no byte: the file opens, and its first write fails.
    FileSizeLimit full_disk;
    QVERIFY(full_disk.held);
    QVERIFY(w.click("pushButton_start"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.user.boxes.isEmpty(), 10000);
    QCOMPARE(w.user.boxes.size(), 1);
    QCOMPARE(w.user.boxes[0].title, QStringLiteral("Recording failed"));
    QVERIFY2(w.user.boxes[0].text.startsWith(QStringLiteral("Recording stopped: Cannot write ") + name),
             qPrintable(w.user.boxes[0].text));
    QVERIFY(!w.window->txb->recording);
    QVERIFY(idle_state(w));
    QVERIFY(w.status() != QLatin1String("File saved."));
    QCOMPARE(w.button("pushButton_pause")->text(), QStringLiteral("Pause"));
}

// Pause keeps the files open and writes nothing; Stop after a pause resets the button.
void TestPcRecording::pause_resume_stop()
{
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    w.box("checkBox_record_magnet")->setChecked(true);
    w.edit("lineEdit_address_data")->setText(w.path(QStringLiteral("data.csv")));
    w.edit("lineEdit_address_magnet")->setText(w.path(QStringLiteral("magnet.csv")));
    QVERIFY(w.click("pushButton_start"));
    QVERIFY(w.click("pushButton_pause"));
    QCOMPARE(w.button("pushButton_pause")->text(), QStringLiteral("Resume"));
    QCOMPARE(w.status(), QStringLiteral("Record paused."));
    QVERIFY(!w.window->txb->recording);
    QVERIFY(w.window->txb->magnet_writer);
    w.receive('m', 0x10, magnet_payload(100, 1, 2, 3, 4));
    QTRY_COMPARE_WITH_TIMEOUT(w.window->txb->magnet_arrivals, quint64(1), 10000);
    QCOMPARE(w.window->txb->magnet_lines, quint64(0));

    QVERIFY(w.click("pushButton_pause"));
    QCOMPARE(w.button("pushButton_pause")->text(), QStringLiteral("Pause"));
    QCOMPARE(w.status(), QStringLiteral("Recording..."));
    w.receive('m', 0x10, magnet_payload(200, 1, 2, 3, 4));
    QTRY_COMPARE_WITH_TIMEOUT(w.window->txb->magnet_lines, quint64(1), 10000);

    QVERIFY(w.click("pushButton_pause"));
    QVERIFY(w.click("pushButton_stop"));
    QCOMPARE(w.button("pushButton_pause")->text(), QStringLiteral("Pause"));
    QCOMPARE(w.status(), QStringLiteral("File saved."));
    QVERIFY(idle_state(w));
    QCOMPARE(file_lines(w.path(QStringLiteral("magnet.csv"))).size(), 2);
}

// Automatic labelling takes its folder from the data name, and every Start makes new names.
void TestPcRecording::automatic_labelling()
{
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    QVERIFY(QDir(w.folder.path()).mkdir(QStringLiteral("runs")));
    const QString runs = w.path(QStringLiteral("runs"));
    w.edit("lineEdit_address_data")->setText(runs + QStringLiteral("/run1.csv"));
    w.box("checkBox_record_magnet")->setChecked(true);
    QTime time(14, 3, 7);
    w.window->record_names.clock = [&time] { return QDateTime(QDate(2024, 5, 1), time); };
    w.box("checkBox_auto_label")->setChecked(true);
    QCOMPARE(w.window->auto_label_directory, runs);
    QCOMPARE(w.status(), QStringLiteral("Auto file labeling base directory: ") + runs);
    QCOMPARE(w.edit("lineEdit_address_data")->text(), QStringLiteral("Auto label"));
    QVERIFY(!w.edit("lineEdit_address_data")->isEnabled());
    QVERIFY(!w.button("pushButton_browse_magnet")->isEnabled());

    QStringList names;
    for (int run = 0; run < 2; ++run) {
        QVERIFY(w.click("pushButton_start"));
        QVERIFY(w.window->txb->recording);
        names << w.window->txb->data_file_name << w.window->txb->magnet_file_name;
        QVERIFY(w.click("pushButton_stop"));
        time = time.addSecs(1);
    }
    QCOMPARE(names, (QStringList{runs + QStringLiteral("/Recorded_Data__2024-05-01_14-03-07.csv"),
                                 runs + QStringLiteral("/Recorded_Magnet__2024-05-01_14-03-07.csv"),
                                 runs + QStringLiteral("/Recorded_Data__2024-05-01_14-03-08.csv"),
                                 runs + QStringLiteral("/Recorded_Magnet__2024-05-01_14-03-08.csv")}));
    for (const QString& name : names)
        QVERIFY2(QFile::exists(name), qPrintable(name));

    w.box("checkBox_auto_label")->setChecked(false);
    QCOMPARE(w.edit("lineEdit_address_data")->text(), runs + QStringLiteral("/Recorded_Data.csv"));
    QCOMPARE(w.edit("lineEdit_address_magnet")->text(), runs + QStringLiteral("/Recorded_Magnet.csv"));
    QVERIFY(w.edit("lineEdit_address_data")->isEnabled());
    QVERIFY(w.edit("lineEdit_address_magnet")->isEnabled());
    QVERIFY(!w.edit("lineEdit_address_interrupt")->isEnabled());
}

// The status names the rate of the configuration tree's combo.
void TestPcRecording::rate_message_from_the_tree()
{
    AnalysisWindow w;
    w.attach_sensor();
    w.enable_record_tab();
    w.window->txb->sensor->has_data_rate = 1;
    w.window->txb->sensor->decimation_max = 1999;
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("1000"), QStringLiteral("2000")});
    combo->setCurrentIndex(1);
    w.window->config_combos.append(combo);
    w.window->config_combo_index[QStringLiteral("Data_Rate")] = 0;
    auto* decimation = new QLineEdit(QStringLiteral("3"));
    w.window->config_line_edits.append(decimation);
    w.window->config_line_edit_index[QStringLiteral("Dec_rate")] = 0;
    w.edit("lineEdit_address_data")->setText(w.path(QStringLiteral("data.csv")));
    QVERIFY(w.click("pushButton_start"));
    QCOMPARE(w.status(), QStringLiteral("Recording with (2000 / 4) Hz data rate..."));
    QVERIFY(w.click("pushButton_stop"));
    w.window->config_line_edits.clear();
    delete decimation;
}

// An existing file opens through the desktop; a missing one is a warning.
void TestPcRecording::open_buttons()
{
    AnalysisWindow w;
    w.enable_record_tab();
    const QString name = w.path(QStringLiteral("open me.csv"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    w.edit("lineEdit_address_data")->setText(name);
    QVERIFY(w.click("pushButton_open_data"));
    QCOMPARE(w.user.opened, QList<QUrl>{QUrl::fromLocalFile(name)});

    w.box("checkBox_record_ints")->setEnabled(true);
    w.box("checkBox_record_ints")->setChecked(true);
    w.edit("lineEdit_address_interrupt")->setText(w.path(QStringLiteral("missing.csv")));
    QVERIFY(!w.button("pushButton_open_interrupt")->isEnabled());
    w.button("pushButton_open_interrupt")->setEnabled(true);
    QVERIFY(w.click("pushButton_open_interrupt"));
    QCOMPARE(w.user.boxes.size(), 1);
    QCOMPARE(w.user.boxes[0].title, QStringLiteral("openning file"));
    QCOMPARE(w.user.boxes[0].text, QStringLiteral("No such file or directory"));
    QCOMPARE(w.user.opened.size(), 1);
}

QTEST_MAIN(TestPcRecording)
#include "tst_pc_recording.moc"
