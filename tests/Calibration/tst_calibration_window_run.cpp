// Calibration runs started from the window: generated recordings in the test's Calibration
// folder, the run on the calibrator thread with its progress, the result file and a settings
// file that carries the generator's truth, which then goes to the emulated board, comes back
// equal and is cleared. Also the runs that fail, and a window closed while a run goes on.
#include <QtTest>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextBrowser>

#include <cmath>
#include <string>
#include <vector>

#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "CalibrationWindow.h"
#include "EmuCalibrationService.h"
#include "QSensors.h"
#include "SettingsFileWalker.h"
#include "calibrator.h"

using namespace calibration_window_test;

namespace {

const QString hyphens(40, QLatin1Char('-'));

// An IMU recording made at a constant temperature; its biases and scale factors follow the
// temperature from 25 degC with known slopes.
RecordingTruth recording_at(double temperature, uint64_t seed)
{
    RecordingTruth truth = fixtures::temperature_dependent_imu(24, 6, 2e-3, 2e-4);
    truth.seed = seed;
    truth.temperature.start = truth.temperature.end = temperature;
    return truth;
}

// Writes the recordings into the Calibration folder and lists them.
void write_recordings(CalibrationWindow& bench, const std::vector<std::pair<QString, RecordingTruth>>& recordings)
{
    for (const auto& [name, truth] : recordings)
        CalibrationRecordingGenerator(truth).write(bench.calibration_path(name).toUtf8().toStdString());
    bench.window->update_calibration_files_list();
}

// Clicks Start and waits until the run has ended and the window has taken it down.
bool run_from_the_window(CalibrationWindow& bench)
{
    bench.click("pushButton_calibration_start");
    if (!bench.window->calibration_thread)
        return false;
    return QTest::qWaitFor([&] { return !bench.window->calibration_thread; }, 400000);
}

QStringList result_files()
{
    return QDir(CalibrationWindow::calibration_folder())
        .entryList({QStringLiteral("calibration_result__*.txt")}, QDir::Files, QDir::Name);
}

}  // namespace

class TestCalibrationWindowRun : public QObject
{
    Q_OBJECT

private slots:
    void start_refusals_data();
    void start_refusals();
    void calibration_through_the_window();
    void recordings_at_one_temperature();
    void number_that_is_no_number();
    void run_without_settings_file();
    void unwritable_result_file();
    void window_closed_during_a_run();
};

void TestCalibrationWindowRun::start_refusals_data()
{
    QTest::addColumn<QStringList>("files");  // "-": no Calibration folder at all
    QTest::addColumn<bool>("uncheck");
    QTest::addColumn<QString>("text");
    QTest::newRow("no folder") << QStringList{"-"} << false
                               << "Calibration folder doesn't exists. Record data and try again.";
    QTest::newRow("empty folder") << QStringList() << false << "Calibration folder is empty. Record data and try again.";
    QTest::newRow("no recording") << QStringList{"notes.csv"} << false
                                  << "Calibration folder is empty. Record data and try again.";
    QTest::newRow("nothing checked") << QStringList{"imu.csv"} << true << "select some calibration recorded files.";
}

// Without recordings to run on, Start warns and starts nothing.
void TestCalibrationWindowRun::start_refusals()
{
    QFETCH(QStringList, files);
    QFETCH(bool, uncheck);
    QFETCH(QString, text);
    CalibrationWindow bench;
    QVERIFY(bench.up());
    if (files == QStringList{"-"}) {
        QVERIFY(QDir(bench.calibration_folder()).removeRecursively());
    } else {
        for (const QString& name : files)
            QVERIFY(bench.write_file(name, name == QLatin1String("notes.csv") ? "Time, x\n" : "time, a1x\n"));
    }
    bench.window->update_calibration_files_list();
    if (uncheck)
        bench.recordings()->item(0)->setCheckState(Qt::Unchecked);
    bench.click("pushButton_calibration_start");
    QCOMPARE(bench.user.boxes.size(), 1);
    QCOMPARE(bench.user.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(bench.user.boxes[0].title, QStringLiteral("Calibration failed"));
    QCOMPARE(bench.user.boxes[0].text, text);
    QVERIFY(!bench.window->calibration_thread);
    QVERIFY(bench.widget<QWidget>("groupBox_calibration_panel")->isEnabled());
    QVERIFY(bench.widget<QWidget>("progressBar_calibration")->isHidden());
    if (uncheck)
        QCOMPARE(bench.window->calibration_report_header,
                 QStringLiteral("Trelmo v3.32\nCalibration done with these files:\n") + hyphens);
}

// The whole calibration through the window against the emulated board.
void TestCalibrationWindowRun::calibration_through_the_window()
{
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    MainWindow& w = *bench.window;
    write_recordings(bench, {{"imu_10.csv", recording_at(10, 1)},
                             {"imu_25.csv", recording_at(25, 2)},
                             {"imu_40.csv", recording_at(40, 3)}});
    QListWidget* list = bench.recordings();
    QCOMPARE(list->count(), 3);
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(list->item(i)->checkState(), Qt::Checked);
        paths << bench.calibration_path(list->item(i)->text());
    }

    bench.click("pushButton_calibration_start");
    QVERIFY(w.calibration_thread);
    QCOMPARE(w.calibration_thread->input_files(), paths);
    QCOMPARE(bench.status(), QStringLiteral("Calibration started."));
    QVERIFY(!bench.widget<QWidget>("groupBox_calibration_panel")->isEnabled());
    QVERIFY(bench.widget<QWidget>("progressBar_calibration")->isVisible());
    QVERIFY(w.calibration_movie);
    QTRY_VERIFY_WITH_TIMEOUT(!w.calibration_thread, 400000);

    // The window is back to idle.
    QVERIFY(bench.widget<QWidget>("groupBox_calibration_panel")->isEnabled());
    QVERIFY(bench.widget<QWidget>("progressBar_calibration")->isHidden());
    QVERIFY(!w.calibration_movie);
    QCOMPARE(window_test::icon_image(bench.widget<QPushButton>("pushButton_calibration_start")->icon()),
             window_test::resource_image("buffering.png"));
    QVERIFY(bench.user.boxes.isEmpty());

    // Progress: loading in file order, the calibrations in any order, the settings step, the
    // reports in file order; then every file's log.
    const QStringList report = bench.widget<QTextBrowser>("textBrowser_calibration_report")->toPlainText().split('\n');
    QStringList expected;
    for (const QString& path : paths)
        expected << QStringLiteral("file \"%1\" loaded.").arg(path);
    QCOMPARE(report.mid(0, 3), expected);
    for (int k = 3; k < 6; ++k)
        QVERIFY2(report[k].endsWith(QStringLiteral("\" calibrated.")), qPrintable(report[k]));
    QCOMPARE(report[6], QStringLiteral("Generating setting..."));
    for (int k = 0; k < 3; ++k)
        QCOMPARE(report[7 + k], QStringLiteral("file \"%1\" output report generated.").arg(paths[k]));
    QVERIFY(report.size() > 10 && report.mid(10).join('\n').contains(QStringLiteral("INS Test - Calibrated Accl")));

    // The result file: the header, a line end, every file's log; the desktop opens it.
    QCOMPARE(result_files().size(), 1);
    const QString result = bench.calibration_path(result_files()[0]);
    QVERIFY(QRegularExpression(QStringLiteral("calibration_result__\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.txt$"))
                .match(result)
                .hasMatch());
    const QByteArray text = bench.read_file(result);
    QVERIFY2(text.startsWith("Trelmo v3.32\nCalibration done with these files:\nimu_10.csv\nimu_25.csv\nimu_40.csv\n"
                             + hyphens.toLatin1() + "\n"),
             text.left(200).constData());
    QVERIFY(text.contains("Scale (--)"));
    QVERIFY(!text.contains("could not be fitted"));
    QCOMPARE(bench.user.opened, QList<QUrl>{QUrl::fromLocalFile(result)});

    // The settings file decodes to the truth of the recordings.
    const QString settings_name = QStringLiteral("Settings_Ref_imu_10_Slope_imu_25.bin");
    const QByteArray settings = bench.read_file(bench.calibration_path(settings_name));
    const auto records = settings_walker::walk(settings.toStdString());
    QCOMPARE(records[0].name, std::string("sensor_name"));
    QCOMPARE(records[0].items[0].data, std::string("TVI812              "));
    QCOMPARE(settings_walker::find(records, "accel_coeff")->numbers(), std::vector<float>{float(w.txb->sensor->accel_scale)});
    QCOMPARE(settings_walker::find(records, "gyro_coeff")->numbers(), std::vector<float>{float(w.txb->sensor->gyro_scale)});
    const std::string mismatch = fixtures::settings_truth_mismatch(records, recording_at(25, 1));
    QVERIFY2(mismatch.empty(), mismatch.c_str());

    // Upload: the board stores the same bytes and hears which sensor they are for.
    QListWidget* bins = bench.settings_files();
    QCOMPARE(bins->count(), 1);
    QCOMPARE(bins->item(0)->text(), settings_name);
    QVERIFY(bench.select(bins, 0));
    bench.click("pushButton_calibration_upload");
    QTRY_VERIFY2_WITH_TIMEOUT(
        bench.user.showed(QMessageBox::Information, "calibration", "Calibration file uploaded on the TXB."),
        qPrintable(bench.user.last_text() + QLatin1Char('|') + bench.status()), 30000);
    QCOMPARE(bench.board.calibration().file(), settings);
    QTRY_COMPARE_WITH_TIMEOUT(bench.board.calibration().identity(), QByteArray("TVI81x\tTVI812\t"), 10000);

    // Reconnect: the state reply shows the sensor calibrated.
    auto* label = bench.widget<QLabel>("label_calibrated");
    QVERIFY(label->isHidden());
    bench.click("pushButton_connect");
    QVERIFY(!w.serial->isOpen());
    bench.board.clear_host_log();
    bench.click("pushButton_connect");
    QVERIFY(w.serial->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 10000);
    QVERIFY(label->isEnabled());
    QCOMPARE(label->toolTip(),
             QStringLiteral("Sensor is calibrated. calibration settings saved on TXB and applied on the raw data."));

    // Download: the same bytes.
    bench.user.save_answers << bench.calibration_path(QStringLiteral("back"));
    bench.click("pushButton_calibration_download");
    QTRY_VERIFY_WITH_TIMEOUT(
        bench.user.showed(QMessageBox::Information, "File saved", "Calibration file downloaded and saved."), 10000);
    QCOMPARE(bench.read_file(bench.calibration_path(QStringLiteral("back.bin"))), settings);

    // Clear: the icon goes and the board's store is empty.
    bench.click("pushButton_calibration_clear");
    QTRY_VERIFY_WITH_TIMEOUT(
        bench.user.showed(QMessageBox::Information, "calibration", "Calibration file cleared from the TXB."), 10000);
    QVERIFY(label->isHidden());
    QVERIFY(bench.board.calibration().file().isEmpty());
}

// Three recordings at one temperature calibrate, but give no temperature slopes: the settings
// file keeps its name and holds them as 0, and the report, the tab and the run's end message
// say so.
void TestCalibrationWindowRun::recordings_at_one_temperature()
{
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    MainWindow& w = *bench.window;
    write_recordings(bench, {{"imu_a.csv", recording_at(25, 11)},
                             {"imu_b.csv", recording_at(25, 12)},
                             {"imu_c.csv", recording_at(25, 13)}});
    QCOMPARE(bench.recordings()->count(), 3);
    QSignalSpy status(w.statusBar(), &QStatusBar::messageChanged);
    QVERIFY(run_from_the_window(bench));
    QVERIFY2(bench.user.boxes.isEmpty(), qPrintable(bench.user.last_text()));

    const QString settings_name = QStringLiteral("Settings_Ref_imu_a_Slope_imu_b.bin");
    const auto records = settings_walker::walk(bench.read_file(bench.calibration_path(settings_name)).toStdString());
    for (const char* name : {"Acc1 Bias Temperature Slope", "Acc1 Scale Temperature Slope",
                             "Gyr1 Bias Temperature Slope", "Gyr1 Scale Temperature Slope"}) {
        const settings_walker::Record* r = settings_walker::find(records, name);
        QVERIFY2(r, name);
        QCOMPARE(r->numbers(), std::vector<float>(3, 0.0f));
    }

    const QString note = QStringLiteral("The temperature slopes could not be fitted from recordings at one "
                                        "temperature and are written as 0 in ")
                         + settings_name + QLatin1Char('.');
    QCOMPARE(result_files().size(), 1);
    const QString result = bench.calibration_path(result_files()[0]);
    const QByteArray text = bench.read_file(result);
    const QByteArray head = "Trelmo v3.32\nCalibration done with these files:\nimu_a.csv\nimu_b.csv\nimu_c.csv\n"
                            + hyphens.toLatin1() + "\n" + note.toLatin1() + "\n";
    QVERIFY2(text.startsWith(head), text.left(300).constData());
    QVERIFY(text.contains("Scale (--)"));
    QCOMPARE(bench.user.opened, QList<QUrl>{QUrl::fromLocalFile(result)});

    const QStringList report = bench.widget<QTextBrowser>("textBrowser_calibration_report")->toPlainText().split('\n');
    QCOMPARE(report.last(), note);
    QStringList shown;
    for (const QList<QVariant>& message : status)
        shown << message.at(0).toString();
    QVERIFY2(shown.contains(QStringLiteral("Calibration files and report saved in calibration folder. (") + result
                            + QStringLiteral(") ") + note),
             qPrintable(shown.join('\n')));
}

// A field of a recording that is no number: the report names the field, its column, the file
// and the line, and calls it what the column holds.
void TestCalibrationWindowRun::number_that_is_no_number()
{
    CalibrationWindow bench;
    QVERIFY(bench.up());
    write_recordings(bench, {{"bad.csv", recording_at(25, 14)}});
    const QString path = bench.calibration_path(QStringLiteral("bad.csv"));
    QByteArray text = bench.read_file(path);
    // Line 301: its second field, the first accelerometer's x.
    qsizetype at = 0;
    for (int line = 1; line < 301; ++line)
        at = text.indexOf('\n', at) + 1;
    const qsizetype field = text.indexOf(',', at) + 1;
    text.replace(field, text.indexOf(',', field) - field, "nan");
    QVERIFY(bench.write_file(QStringLiteral("bad.csv"), text));
    QVERIFY(run_from_the_window(bench));

    const QString told = QStringLiteral("Triad a1 not used: The field \"nan\" is not a real number in column \"a1x\" "
                                        "in file \"%1\" in line 301.")
                             .arg(path);
    QCOMPARE(result_files().size(), 1);
    const QString result = QString::fromLatin1(bench.read_file(bench.calibration_path(result_files()[0])));
    QVERIFY2(result.contains(told), qPrintable(result.left(600)));
    QVERIFY(bench.widget<QTextBrowser>("textBrowser_calibration_report")->toPlainText().contains(told));
}

// Recordings without enough rests give no settings file: the critical box instead of the
// desktop, and the result file with every file's log all the same.
void TestCalibrationWindowRun::run_without_settings_file()
{
    CalibrationWindow bench;
    QVERIFY(bench.up());
    RecordingTruth still = recording_at(25, 4);
    still.schedule = {MotionSegment::rest(20)};
    write_recordings(bench, {{"still_a.csv", still}, {"still_b.csv", still}});
    QVERIFY(run_from_the_window(bench));

    QCOMPARE(bench.user.boxes.size(), 1);
    QCOMPARE(bench.user.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(bench.user.boxes[0].title, QStringLiteral("Calibration failed"));
    QCOMPARE(bench.user.boxes[0].text, QStringLiteral("Calibration failed. check files or record calibration files again."));
    QVERIFY(bench.user.opened.isEmpty());
    QCOMPARE(result_files().size(), 1);
    const QByteArray text = bench.read_file(bench.calibration_path(result_files()[0]));
    QVERIFY(text.startsWith("Trelmo v3.32\nCalibration done with these files:\nstill_a.csv\nstill_b.csv\n"));
    QVERIFY(text.contains("Not enough static packets found in still_a.csv"));
    QVERIFY(text.contains("Not enough static packets found in still_b.csv"));
    QVERIFY(QDir(bench.calibration_folder()).entryList({QStringLiteral("*.bin")}, QDir::Files).isEmpty());
    QVERIFY(bench.status().startsWith(QStringLiteral("Calibration files and report saved in calibration folder. (")));
}

// A result file that cannot be written is reported; nothing claims it was saved and the desktop
// is not asked to open it.
void TestCalibrationWindowRun::unwritable_result_file()
{
    CalibrationWindow bench;
    QVERIFY(bench.up());
    write_recordings(bench, {{"imu_10.csv", recording_at(10, 5)}, {"imu_40.csv", recording_at(40, 6)}});
    // Folders in the way of every name the run could end with.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = -2; s < 600; ++s)
        QVERIFY(QDir(bench.calibration_folder())
                    .mkdir(QStringLiteral("calibration_result_") + now.addSecs(s).toString("_yyyy-MM-dd_hh-mm-ss")
                           + QStringLiteral(".txt")));
    QVERIFY(run_from_the_window(bench));

    QCOMPARE(bench.user.boxes.size(), 1);
    QCOMPARE(bench.user.boxes[0].icon, QMessageBox::Warning);
    QVERIFY2(bench.user.boxes[0].text.startsWith(QStringLiteral("The calibration result file could not be written: ")),
             qPrintable(bench.user.boxes[0].text));
    QVERIFY(bench.user.opened.isEmpty());
    QVERIFY(!bench.status().contains(QStringLiteral("saved")));
    // The run itself succeeded: its settings file is there.
    QCOMPARE(QDir(bench.calibration_folder()).entryList({QStringLiteral("Settings_Ref_*.bin")}, QDir::Files).size(), 1);
}

// Closing the window during a run waits for the run's end, with nothing of it reaching the
// window any more, and takes the calibrator down.
void TestCalibrationWindowRun::window_closed_during_a_run()
{
    CalibrationWindow bench;
    QVERIFY(bench.up());
    write_recordings(bench, {{"imu_10.csv", recording_at(10, 7)}, {"imu_40.csv", recording_at(40, 8)}});
    bench.click("pushButton_calibration_start");
    QPointer<calibrator> run = bench.window->calibration_thread;
    QVERIFY(run);
    QVERIFY(run->isRunning());
    bench.window.reset();
    QVERIFY(!run);
    // The run went to its end before the window went: its settings file is written.
    QCOMPARE(QDir(bench.calibration_folder()).entryList({QStringLiteral("Settings_Ref_*.bin")}, QDir::Files).size(), 1);
    QVERIFY(result_files().isEmpty());
    QVERIFY(bench.user.boxes.isEmpty());
}

QTEST_MAIN(TestCalibrationWindowRun)
#include "tst_calibration_window_run.moc"
