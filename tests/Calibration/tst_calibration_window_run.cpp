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

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "../app/DiskFault.h"
#include "../app/FifoGuard.h"
#include "CalibrationFixtures.h"
#include "CalibrationRecordingName.h"
#include "CalibrationRecordingGenerator.h"
#include "CalibrationWindow.h"
#include "EmuCalibrationService.h"
#include "EmuMotion.h"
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

// A recording of the emulated board's calibration motion at a temperature, as the board streams
// it at 200 Hz: the emulated sensor's errors, and the stream's noise of two codes of a TVI817_1Q's
// words (the accelerometer's held to 5 mm/s2) and of two codes of 0.1 degC in the temperature,
// which is read in whole codes. By default one round of the motion, as one recorded from the
// board; recordings one after the other at one temperature then have means a few thousandths of
// a degree apart while each wanders over more than a degree.
RecordingTruth emulated_recording(double temperature, uint64_t seed,
                                  std::vector<MotionSegment> schedule =
                                      EmuMotion::calibration_round(EmuMotion::default_initial_rest))
{
    RecordingTruth truth = EmuMotion::calibration_truth(temperature);
    truth.schedule = std::move(schedule);
    truth.rate = 200;
    truth.accelerometer.noise = 0.005;
    truth.gyroscope.noise = 0.0125 / 57.29577951308232;
    truth.temperature.noise = 0.2;
    truth.temperature.resolution = 0.1;
    truth.seed = seed;
    return truth;
}

// Clicks Start, which warns with text and starts nothing.
void start_refused(CalibrationWindow& bench, const QString& text)
{
    bench.click("pushButton_calibration_start");
    QCOMPARE(bench.user.boxes.size(), 1);
    QCOMPARE(bench.user.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(bench.user.boxes[0].title, QStringLiteral("Calibration failed"));
    QCOMPARE(bench.user.boxes[0].text, text);
    QVERIFY(!bench.window->calibration_thread);
    QVERIFY(bench.widget<QWidget>("groupBox_calibration_panel")->isEnabled());
    QVERIFY(bench.widget<QWidget>("progressBar_calibration")->isHidden());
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

// Every status message the window showed.
QStringList messages(const QSignalSpy& status)
{
    QStringList shown;
    for (const QList<QVariant>& message : status)
        shown << message.at(0).toString();
    return shown;
}

// The x component of every "Temperature Mean (deg C)" and "Temperature Range (deg C)" block of a
// report, in its order (per file: its accelerometer, then its gyroscope).
QList<double> report_figures(const QString& report, const QString& label)
{
    const QRegularExpression block(QRegularExpression::escape(label) + QStringLiteral("\n\\[(\\S+),"));
    QList<double> out;
    for (auto it = block.globalMatch(report); it.hasNext();)
        out << it.next().captured(1).toDouble();
    return out;
}

// The note of temperature slopes written as 0, for every triad, with the spread found.
QString unfitted_note(const QString& settings_name, const QString& span)
{
    return QStringLiteral("The mean temperatures of the recordings taken in span %2 deg C, less than the 2 deg C a "
                          "temperature slope needs: the temperature slopes are written as 0 in %1.")
        .arg(settings_name, span);
}

// The run's end message with what the user must know of first, on one line.
QString end_message(const QString& note, const QString& result)
{
    return QString(note).replace(QLatin1Char('\n'), QLatin1Char(' '))
           + QStringLiteral(" Calibration files and report saved in calibration folder. (") + result
           + QLatin1Char(')');
}

// A calibration recording spoilt as a user's can be: one field replaced.
void spoil(CalibrationWindow& bench, const QString& name, const QString& how)
{
    const QString path = bench.calibration_path(name);
    QByteArray text = CalibrationWindow::read_file(path);
    // File line 1001: sample 999, after sample 998 at 4.99 s.
    qsizetype at = 0;
    for (int line = 1; line < 1001; ++line)
        at = text.indexOf('\n', at) + 1;
    const qsizetype second = text.indexOf(',', at) + 1;
    if (how == QLatin1String("time gap"))
        text.replace(at, second - 1 - at, "1000000000000000");
    else
        text.replace(second, text.indexOf(',', second) - second, how.toLatin1());
    QVERIFY(CalibrationWindow::write_file(name, text));
}

// The reason the calibration library gives for a failed write: the C library's text.
QString library_reason(int error)
{
    return QString::fromUtf8(std::strerror(error));
}

// Recordings of the emulated accelerometer alone (its calibration motion, no gyroscope), as the
// board streams them; with_temperature false: a part without a temperature sensor, whose
// temperature columns hold 0.
RecordingTruth accelerometer_recording(double temperature, uint64_t seed, std::vector<MotionSegment> schedule,
                                       bool with_temperature)
{
    RecordingTruth truth = emulated_recording(temperature, seed, std::move(schedule));
    truth.has_gyroscope = false;
    truth.has_temperature = with_temperature;
    return truth;
}

// A recording's name as the tab's record button gives it, minutes apart by k.
QString recorded_name(const QString& model, int k)
{
    return QStringLiteral("%1_CRD_2024-05-01_14-%2-59.csv").arg(model).arg(k, 2, 10, QLatin1Char('0'));
}

QStringList settings_files_written()
{
    return QDir(CalibrationWindow::calibration_folder()).entryList({QStringLiteral("Settings_Ref_*.bin")}, QDir::Files);
}

std::vector<std::string> record_names(const std::vector<settings_walker::Record>& records)
{
    std::vector<std::string> names;
    for (const settings_walker::Record& r : records)
        names.push_back(r.name);
    return names;
}

}  // namespace

class TestCalibrationWindowRun : public QObject
{
    Q_OBJECT

private slots:
    void start_refusals_data();
    void start_refusals();
    void calibration_through_the_window();
    void recordings_at_one_temperature_data();
    void recordings_at_one_temperature();
    void recordings_at_15_and_35_degC();
    void files_left_out_data();
    void files_left_out();
    void recording_names_data();
    void recording_names();
    void recordings_of_another_sensor_data();
    void recordings_of_another_sensor();
    void model_names_in_another_case_data();
    void model_names_in_another_case();
    void accelerometer_settings_file_data();
    void accelerometer_settings_file();
    void recordings_without_accelerometer_data();
    void recordings_without_accelerometer();
    void number_that_is_no_number();
    void run_without_settings_file();
    void unwritable_result_file();
    void disk_full_during_a_run_data();
    void disk_full_during_a_run();
    void window_closed_during_a_run();
    void files_in_the_way_data();
    void files_in_the_way();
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
    start_refused(bench, text);
    if (QTest::currentTestFailed())
        return;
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

void TestCalibrationWindowRun::recordings_at_one_temperature_data()
{
    QTest::addColumn<bool>("emulated");  // false: readings of exactly one temperature
    QTest::addColumn<QList<double>>("temperatures");  // of the recordings
    QTest::addColumn<QString>("left_out");  // the line of a recording left out, if one is
    // Of three alike the one whose navigation error is above the others' by more than their
    // spread is left out, and said so.
    QTest::newRow("three at exactly 25 degC")
        << false << QList<double>{25, 25, 25}
        << "File imu_a.csv eliminated from the calibration process due to high error.";
    QTest::newRow("two at 25 degC as the emulated board records them") << true << QList<double>{25, 25} << QString();
    // Apart, but by less than a slope needs: no recordings at one temperature.
    QTest::newRow("two 1.6 degC apart") << true << QList<double>{25, 26.6} << QString();
}

// Recordings at one temperature calibrate, but give no temperature slopes: the settings file
// keeps its name and holds them as 0, and the report, the tab and the run's end message say so,
// naming the spread of the recordings' mean temperatures.
void TestCalibrationWindowRun::recordings_at_one_temperature()
{
    QFETCH(bool, emulated);
    QFETCH(QList<double>, temperatures);
    QFETCH(QString, left_out);
    const int count = int(temperatures.size());
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    MainWindow& w = *bench.window;
    std::vector<std::pair<QString, RecordingTruth>> recordings;
    QStringList names;
    for (int k = 0; k < count; ++k) {
        names << QStringLiteral("imu_%1.csv").arg(QLatin1Char(char('a' + k)));
        const double t = temperatures[k];
        recordings.emplace_back(names.last(),
                                emulated ? emulated_recording(t, uint64_t(11 + k)) : recording_at(t, uint64_t(11 + k)));
    }
    write_recordings(bench, recordings);
    QCOMPARE(bench.recordings()->count(), count);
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

    QCOMPARE(result_files().size(), 1);
    const QString result = bench.calibration_path(result_files()[0]);
    const QByteArray text = bench.read_file(result);
    // The spread the report's own figures give: its files' mean temperatures.
    const QList<double> means = report_figures(QString::fromLatin1(text), QStringLiteral("Temperature Mean (deg C)"));
    QCOMPARE(means.size(), 2 * count);
    double lowest = means[0], highest = means[0];
    for (double m : means) {
        lowest = std::min(lowest, m);
        highest = std::max(highest, m);
    }
    const double apart = temperatures.last() - temperatures.first();
    if (emulated) {
        // What the board gives: means apart by less than a hundredth from where they were set,
        // each recording's readings over more than a degree.
        QVERIFY2(highest - lowest > 1e-4 && std::fabs(highest - lowest - apart) < 0.01,
                 qPrintable(QString::number(highest - lowest)));
        for (double range : report_figures(QString::fromLatin1(text), QStringLiteral("Temperature Range (deg C)")))
            QVERIFY2(range > 1, qPrintable(QString::number(range)));
    } else {
        QCOMPARE(highest, lowest);
    }
    const QString note = (left_out.isEmpty() ? QString() : left_out + QLatin1Char('\n'))
                         + unfitted_note(settings_name, QString::number(highest - lowest, 'g', 3));
    QByteArray head = "Trelmo v3.32\nCalibration done with these files:\n";
    for (const QString& name : names)
        head += name.toLatin1() + "\n";
    head += hyphens.toLatin1() + "\n" + note.toLatin1() + "\n";
    QVERIFY2(text.startsWith(head), text.left(400).constData());
    QVERIFY(text.contains("Scale (--)"));
    QCOMPARE(bench.user.opened, QList<QUrl>{QUrl::fromLocalFile(result)});

    const QStringList report = bench.widget<QTextBrowser>("textBrowser_calibration_report")->toPlainText().split('\n');
    QCOMPARE(report.mid(report.size() - note.count(QLatin1Char('\n')) - 1).join(QLatin1Char('\n')), note);
    QVERIFY2(messages(status).contains(end_message(note, result)), qPrintable(messages(status).join('\n')));
    // The spread found is on the line as the window shows it, not past its edge.
    const QString line = end_message(note, result);
    const QString found = QStringLiteral("span %1 deg C").arg(QString::number(highest - lowest, 'g', 3));
    QVERIFY2(line.contains(found), qPrintable(line));
    QStatusBar* bar = w.statusBar();
    QVERIFY2(bar->fontMetrics().horizontalAdvance(line.left(line.indexOf(found) + found.size())) < bar->width(),
             qPrintable(line));
}

// Recordings at 15 and 35 degC, as long as the calibration tests' (24 rests) and made as the
// emulated board streams: every temperature slope is fitted, and the settings file carries the
// emulated sensor's errors within 2 % (these two fit within 1.2 % for the slopes and 1.9 % for
// the values at 0 degC); no note.
void TestCalibrationWindowRun::recordings_at_15_and_35_degC()
{
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    write_recordings(bench, {{"imu_15.csv", emulated_recording(15, 9, fixtures::calibration_schedule())},
                             {"imu_35.csv", emulated_recording(35, 10, fixtures::calibration_schedule())}});
    QVERIFY(run_from_the_window(bench));
    QVERIFY2(bench.user.boxes.isEmpty(), qPrintable(bench.user.last_text()));

    const auto records = settings_walker::walk(
        bench.read_file(bench.calibration_path(QStringLiteral("Settings_Ref_imu_15_Slope_imu_35.bin"))).toStdString());
    const RecordingTruth truth = EmuMotion::calibration_truth(25);
    const TriadTruth& a = truth.accelerometer;
    const TriadTruth& g = truth.gyroscope;
    // The settings file's scale is the calibration's factor less one, to first order the
    // opposite of the sensor's scale error.
    const std::pair<const char*, Triad> expected[] = {
        {"Acc1 Bias Temperature Slope", a.bias_slope},
        {"Acc1 Scale Temperature Slope", a.scale_slope * -1},
        {"Gyr1 Bias Temperature Slope", g.bias_slope},
        {"Gyr1 Scale Temperature Slope", g.scale_slope * -1},
        {"Acc1 Bias", a.bias_at(-25)},
        {"Acc1 Scale", (a.scale + a.scale_slope * -25) * -1},
        {"Gyr1 Bias", g.bias_at(-25)},
        {"Gyr1 Scale", (g.scale + g.scale_slope * -25) * -1},
    };
    QString mismatch;
    for (const auto& [name, value] : expected) {
        const settings_walker::Record* r = settings_walker::find(records, name);
        QVERIFY2(r && r->numbers().size() == 3, name);
        for (int axis = 0; axis < 3; ++axis) {
            const double written = double(r->numbers()[std::size_t(axis)]), truth_value = component(value, axis);
            if (!(std::fabs(written - truth_value) <= 0.02 * std::fabs(truth_value)))
                mismatch += QStringLiteral("%1 %2: %3 for %4\n")
                                .arg(QLatin1String(name))
                                .arg(QLatin1Char(char('x' + axis)))
                                .arg(written)
                                .arg(truth_value);
        }
    }
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    const QByteArray text = bench.read_file(bench.calibration_path(result_files().value(0)));
    QVERIFY(text.startsWith("Trelmo v3.32\nCalibration done with these files:\nimu_15.csv\nimu_35.csv\n"
                            + hyphens.toLatin1() + "\nData frequency"));
    QVERIFY(!text.contains("could not be fitted") && !text.contains("eliminated"));
}

void TestCalibrationWindowRun::files_left_out_data()
{
    QTest::addColumn<QString>("spoilt");  // how in.csv is spoilt ("noisy": ten times the noise)
    QTest::addColumn<bool>("alone");      // the only recording of the run
    QTest::addColumn<QString>("reason");  // %1: in.csv's path
    QTest::addColumn<QString>("own");     // the line of in.csv's own log that says why
    const QString no_accelerometer = QStringLiteral(": No accelerometer triad: in.csv cannot be calibrated (%1).");
    const QString field = QStringLiteral("Triad a1 not used: The field \"%1\" is not a real number in column \"a1x\" "
                                         "in file \"%2\" in line 1001.");
    QTest::newRow("NaN in an accelerometer column")
        << "nan" << false << no_accelerometer.arg(field.arg(QStringLiteral("nan"), QStringLiteral("%1")))
        << field.arg(QStringLiteral("nan"), QStringLiteral("%1"));
    QTest::newRow("text in an accelerometer column")
        << "1x5" << false << no_accelerometer.arg(field.arg(QStringLiteral("1x5"), QStringLiteral("%1")))
        << field.arg(QStringLiteral("1x5"), QStringLiteral("%1"));
    QTest::newRow("text in an accelerometer column, the only recording")
        << "1x5" << true << no_accelerometer.arg(field.arg(QStringLiteral("1x5"), QStringLiteral("%1")))
        << field.arg(QStringLiteral("1x5"), QStringLiteral("%1"));
    const QString gap = QStringLiteral("Triad a1 not used: a gap of 1e+15 s after 4.99 s is longer than 10 s");
    QTest::newRow("a time gap of 10^15 s") << "time gap" << false << no_accelerometer.arg(gap) << gap;
    QTest::newRow("a time gap of 10^15 s, the only recording") << "time gap" << true << no_accelerometer.arg(gap) << gap;
    QTest::newRow("too few rests") << "still" << false
                                   << QStringLiteral(": Not enough static packets found in in.csv.")
                                   << QStringLiteral("Not enough static packets found in in.csv");
    QTest::newRow("high error") << "noisy" << false << QStringLiteral(" due to high error.") << QString();
}

// A recording left out of the settings file is named with its own reason, in the same words at
// the end of the tab's report, under the result file's header and in the run's end message; its
// own log says why in the same words. "due to high error" is said only of a recording whose
// navigation error was high.
void TestCalibrationWindowRun::files_left_out()
{
    QFETCH(QString, spoilt);
    QFETCH(bool, alone);
    QFETCH(QString, reason);
    QFETCH(QString, own);
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVI81x"), QStringLiteral("TVI812")));
    MainWindow& w = *bench.window;
    const QString path = bench.calibration_path(QStringLiteral("in.csv"));
    RecordingTruth bad = emulated_recording(25, 31);
    if (spoilt == QLatin1String("still"))
        bad.schedule = {MotionSegment::rest(60)};
    if (spoilt == QLatin1String("noisy")) {
        bad.accelerometer.noise *= 10;
        bad.gyroscope.noise *= 10;
    }
    std::vector<std::pair<QString, RecordingTruth>> recordings{{QStringLiteral("in.csv"), bad}};
    if (!alone) {
        recordings.emplace_back(QStringLiteral("imu_10.csv"), emulated_recording(10, 32));
        recordings.emplace_back(QStringLiteral("imu_40.csv"), emulated_recording(40, 33));
    }
    write_recordings(bench, recordings);
    if (spoilt != QLatin1String("still") && spoilt != QLatin1String("noisy"))
        spoil(bench, QStringLiteral("in.csv"), spoilt);
    QSignalSpy status(w.statusBar(), &QStatusBar::messageChanged);
    QVERIFY(run_from_the_window(bench));

    const QString line = QStringLiteral("File in.csv eliminated from the calibration process")
                         + QString(reason).replace(QStringLiteral("%1"), path);
    if (alone) {
        QCOMPARE(bench.user.boxes.size(), 1);
        QCOMPARE(bench.user.boxes[0].text,
                 QStringLiteral("Calibration failed. check files or record calibration files again."));
    } else {
        QVERIFY2(bench.user.boxes.isEmpty(), qPrintable(bench.user.last_text()));
        QCOMPARE(QDir(bench.calibration_folder()).entryList({QStringLiteral("Settings_Ref_*.bin")}, QDir::Files),
                 QStringList{QStringLiteral("Settings_Ref_imu_10_Slope_imu_40.bin")});
    }
    QCOMPARE(result_files().size(), 1);
    const QString result = bench.calibration_path(result_files()[0]);
    const QString text = QString::fromLatin1(bench.read_file(result));
    const QString listed = alone ? QStringLiteral("in.csv\n") : QStringLiteral("imu_10.csv\nimu_40.csv\nin.csv\n");
    QVERIFY2(text.startsWith(QStringLiteral("Trelmo v3.32\nCalibration done with these files:\n") + listed + hyphens
                             + QLatin1Char('\n') + line + QStringLiteral("\nData frequency")),
             qPrintable(text.left(600)));
    if (!own.isEmpty())
        QVERIFY2(text.contains(QString(own).replace(QStringLiteral("%1"), path) + QLatin1Char('\n')),
                 qPrintable(text.left(1500)));
    QCOMPARE(text.count(QStringLiteral("due to high error")), spoilt == QLatin1String("noisy") ? 1 : 0);
    const QString report = bench.widget<QTextBrowser>("textBrowser_calibration_report")->toPlainText();
    QCOMPARE(report.split('\n').last(), line);
    QVERIFY2(messages(status).contains(end_message(line, result)), qPrintable(messages(status).join('\n')));
}

void TestCalibrationWindowRun::recording_names_data()
{
    QTest::addColumn<QString>("model");  // the model's text a recording is made with; empty: none
    QTest::addColumn<QString>("name");   // the recording's file name
    QTest::addColumn<QString>("told");   // the model part the name tells
    QTest::newRow("recorded") << "TVI817_1Q" << "TVI817_1Q_CRD_2024-05-01_14-03-59.csv" << "TVI817_1Q";
    QTest::newRow("catalogue text with a path") << "../TVI/812" << "__TVI_812_CRD_2024-05-01_14-03-59.csv"
                                                << "__TVI_812";
    QTest::newRow("the marker in the model") << "A_CRD_B" << "A_CRD_B_CRD_2024-05-01_14-03-59.csv" << "A_CRD_B";
    QTest::newRow("renamed") << QString() << "imu_15.csv" << QString();
    QTest::newRow("a copy") << QString() << "TVI812_CRD_2024-05-01_14-03-59_1.csv" << QString();
    QTest::newRow("no model") << QString() << "_CRD_2024-05-01_14-03-59.csv" << QString();
}

// A recording's name tells the sensor it was made with, as the model's text stands in a file name;
// a name the record button did not give tells none.
void TestCalibrationWindowRun::recording_names()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(QString, told);
    if (!model.isEmpty()) {
        const QDateTime when(QDate(2024, 5, 1), QTime(14, 3, 59));
        QCOMPARE(CalibrationRecordingName::of(model, when), name);
        QCOMPARE(CalibrationRecordingName::model_part(model), told);
    }
    QCOMPARE(CalibrationRecordingName::model_of(name), told);
}

void TestCalibrationWindowRun::recordings_of_another_sensor_data()
{
    QTest::addColumn<QString>("family");  // of the connected sensor; empty: none is connected
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("names");  // the checked recordings
    QTest::addColumn<QStringList>("kinds");  // of each: "imu", "accelerometer", or "imu without gz"
    QTest::addColumn<QString>("text");
    const QString imu1 = recorded_name(QStringLiteral("TVI817_1Q"), 1);
    const QString imu2 = recorded_name(QStringLiteral("TVI817_1Q"), 2);
    QTest::newRow("IMU recordings, an accelerometer connected")
        << "TVA80x" << "TVA806" << QStringList{imu1, imu2} << QStringList{"imu", "imu"}
        << "The checked recordings were made with the TVI817_1Q, not with the connected TVA806: a settings file for "
           "the TVA806 cannot be made from them. Connect the TVI817_1Q, or check recordings of the TVA806.";
    QTest::newRow("recordings of two sensors")
        << "TVI81x" << "TVI812" << QStringList{recorded_name(QStringLiteral("TVI812"), 3), imu1, imu2}
        << QStringList{"imu", "imu", "imu"}
        << "The checked recordings were made with more than one sensor (1 recording of the TVI812, 2 recordings "
           "of the TVI817_1Q). A settings file is for one sensor: check only recordings of the connected TVI812.";
    QTest::newRow("IMU recordings, no sensor connected")
        << QString() << QString() << QStringList{imu1, imu2} << QStringList{"imu", "imu"}
        << "The checked recordings were made with the TVI817_1Q, and no sensor is connected: connect the TVI817_1Q "
           "to make its settings file.";
    // Renamed: only its columns tell.
    QTest::newRow("IMU recordings renamed, an accelerometer connected")
        << "TVA80x" << "TVA806" << QStringList{"imu_15.csv", "imu_35.csv"} << QStringList{"imu", "imu"}
        << "imu_15.csv holds accelerometer and gyroscope readings, where recordings of the connected TVA806 hold "
           "accelerometer readings only: it is no recording of the TVA806, and a settings file for the TVA806 cannot "
           "be made with it. Uncheck it, or connect the sensor it was recorded with.";
    QTest::newRow("an accelerometer's recording among an IMU's")
        << "TVI81x" << "TVI812" << QStringList{"imu_10.csv", "in.csv"} << QStringList{"imu", "accelerometer"}
        << "in.csv holds accelerometer readings only, where recordings of the connected TVI812 hold accelerometer "
           "and gyroscope readings: it is no recording of the TVI812, and a settings file for the TVI812 cannot be "
           "made with it. Uncheck it, or connect the sensor it was recorded with.";
    // A triad short of a column: the recording is spoilt, and the column named.
    QTest::newRow("an IMU recording without its gyroscope z column")
        << "TVI81x" << "TVI812" << QStringList{"imu_10.csv", "in.csv"} << QStringList{"imu", "imu without g1z"}
        << "in.csv lacks the column g1z, which recordings of the connected TVI812 hold: the calibration cannot read "
           "its gyroscope readings. Uncheck it, or record it again.";
    QTest::newRow("an accelerometer's recording without its ta1z column")
        << "TVA6xx(D)" << "TVA685" << QStringList{recorded_name(QStringLiteral("TVA685"), 1)}
        << QStringList{"accelerometer without ta1z"}
        << "TVA685_CRD_2024-05-01_14-01-59.csv lacks the column ta1z, which recordings of the connected TVA685 hold: "
           "the calibration cannot read its accelerometer readings. Uncheck it, or record it again.";
    QTest::newRow("an accelerometer's recording without a1x and ta1x")
        << "TVA6xx(D)" << "TVA685" << QStringList{"in.csv"} << QStringList{"accelerometer without a1x ta1x"}
        << "in.csv lacks the columns a1x and ta1x, which recordings of the connected TVA685 hold: the calibration "
           "cannot read its accelerometer readings. Uncheck it, or record it again.";
}

// Recordings that are not all of the connected sensor: Start says so before anything runs, and
// no settings file is written for the connected sensor from them.
void TestCalibrationWindowRun::recordings_of_another_sensor()
{
    QFETCH(QString, family);
    QFETCH(QString, model);
    QFETCH(QStringList, names);
    QFETCH(QStringList, kinds);
    QFETCH(QString, text);
    CalibrationWindow bench;
    QVERIFY(family.isEmpty() ? bench.up() : bench.connect_with_sensor(family, model));
    // Only the header tells: a few rows of each recording are enough.
    for (int k = 0; k < names.size(); ++k) {
        RecordingTruth truth = recording_at(25, 1);
        truth.has_gyroscope = !kinds[k].startsWith(QLatin1String("accelerometer"));
        CalibrationRecordingGenerator generator(truth);
        QByteArray recording = QByteArray::fromStdString(generator.header());
        // The columns a kind goes without are renamed in the header.
        const qsizetype without = kinds[k].indexOf(QLatin1String(" without "));
        for (const QString& column : without < 0 ? QStringList() : kinds[k].mid(without + 9).split(' ')) {
            const QByteArray name = column.toLatin1();
            const qsizetype at = recording.indexOf(" " + name);
            QVERIFY(at >= 0);
            recording.replace(at + 1, name.size(), name.chopped(1) + "q");
        }
        for (std::size_t i = 0; i < 3; ++i)
            recording += QByteArray::fromStdString(generator.row_text(i));
        QVERIFY(bench.write_file(names[k], recording));
    }
    bench.window->update_calibration_files_list();
    QCOMPARE(bench.recordings()->count(), names.size());

    start_refused(bench, text);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(settings_files_written().isEmpty());
    QVERIFY(result_files().isEmpty());
}

void TestCalibrationWindowRun::model_names_in_another_case_data()
{
    QTest::addColumn<QStringList>("models");  // the model part of each recording's name
    QTest::newRow("in lower case") << QStringList{"tva685", "tva685"};
    QTest::newRow("in two cases") << QStringList{"TVA685", "Tva685"};
}

// Recordings whose names give the model in another case (a file system or a user changed it)
// are of the connected sensor: Start runs them.
void TestCalibrationWindowRun::model_names_in_another_case()
{
    QFETCH(QStringList, models);
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685")));
    for (int k = 0; k < models.size(); ++k) {
        RecordingTruth truth = recording_at(25, 1);
        truth.has_gyroscope = false;
        CalibrationRecordingGenerator generator(truth);
        QByteArray recording = QByteArray::fromStdString(generator.header());
        for (std::size_t i = 0; i < 3; ++i)
            recording += QByteArray::fromStdString(generator.row_text(i));
        QVERIFY(bench.write_file(recorded_name(models[k], k), recording));
    }
    bench.window->update_calibration_files_list();
    QCOMPARE(bench.recordings()->count(), models.size());
    bench.click("pushButton_calibration_start");
    QVERIFY2(bench.window->calibration_thread, qPrintable(bench.user.last_text()));
    QTRY_VERIFY_WITH_TIMEOUT(!bench.window->calibration_thread, 60000);
}

void TestCalibrationWindowRun::accelerometer_settings_file_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QList<double>>("temperatures");  // of the recordings; empty: no temperature sensor
    QTest::newRow("TVA806 at 15 and 35 degC") << "TVA80x" << "TVA806" << QList<double>{15, 35};
    QTest::newRow("TVA685, two rounds on the bench") << "TVA6xx(D)" << "TVA685" << QList<double>();
}

// An accelerometer's recordings give its settings file: labelled with it, its accelerometer
// records (and no gyroscope's), its constants, and the emulated sensor's errors: at 15 and
// 35 degC every value within 2 % (these fit within 1.1 % at 0 degC and 1.9 % for the slopes);
// from a part without a temperature sensor the errors found on the bench, and the slopes 0,
// as the note says.
void TestCalibrationWindowRun::accelerometer_settings_file()
{
    QFETCH(QString, family);
    QFETCH(QString, model);
    QFETCH(QList<double>, temperatures);
    CalibrationWindow bench;
    QVERIFY(bench.connect_with_sensor(family, model));
    MainWindow& w = *bench.window;
    const bool warm = !temperatures.isEmpty();
    std::vector<std::pair<QString, RecordingTruth>> recordings;
    for (int k = 0; k < 2; ++k) {
        const uint64_t seed = uint64_t(41 + k);
        recordings.emplace_back(
            recorded_name(model, k),
            warm ? accelerometer_recording(temperatures[k], seed, fixtures::calibration_schedule(), true)
                 : accelerometer_recording(25, seed, EmuMotion::calibration_round(EmuMotion::default_initial_rest),
                                           false));
    }
    write_recordings(bench, recordings);
    QSignalSpy status(w.statusBar(), &QStatusBar::messageChanged);
    QVERIFY(run_from_the_window(bench));
    QVERIFY2(bench.user.boxes.isEmpty(), qPrintable(bench.user.last_text()));
    QCOMPARE(result_files().size(), 1);
    const QString result = bench.calibration_path(result_files()[0]);
    QCOMPARE(bench.user.opened, QList<QUrl>{QUrl::fromLocalFile(result)});

    const QString settings_name = QStringLiteral("Settings_Ref_%1_Slope_%2.bin")
                                      .arg(recordings[0].first.chopped(4), recordings[1].first.chopped(4));
    QCOMPARE(settings_files_written(), QStringList{settings_name});
    const auto records =
        settings_walker::walk(bench.read_file(bench.calibration_path(settings_name)).toStdString());
    const std::vector<std::string> expected_names = {
        "sensor_name", "Acc1 Bias", "Acc1 Scale", "Acc1 Nonorthogonality", "Acc1 Reference Temperature",
        "Acc1 Bias Temperature Slope", "Acc1 Scale Temperature Slope", "accel_coeff", "gyro_coeff", "temp_coeff",
        "temp_offset"};
    QCOMPARE(record_names(records), expected_names);
    QCOMPARE(records[0].items[0].data, (model + QString(20 - model.size(), QLatin1Char(' '))).toStdString());
    const QSensors& sensor = *w.txb->sensor;
    QCOMPARE(settings_walker::find(records, "accel_coeff")->numbers(), std::vector<float>{float(sensor.accel_scale)});
    QCOMPARE(settings_walker::find(records, "gyro_coeff")->numbers(), std::vector<float>{float(sensor.gyro_scale)});

    // Bias and scale error at 0 degC and their slopes; from one temperature the bias and scale
    // error found there, within what two short recordings give (as from the emulated board).
    const TriadTruth a = EmuMotion::calibration_truth(25).accelerometer;
    struct Expected
    {
        const char* record;
        Triad value;
        double tolerance;  // relative when warm, else absolute
    };
    const std::vector<Expected> expected =
        warm ? std::vector<Expected>{{"Acc1 Bias Temperature Slope", a.bias_slope, 0.02},
                                     {"Acc1 Scale Temperature Slope", a.scale_slope * -1, 0.02},
                                     {"Acc1 Bias", a.bias_at(-25), 0.02},
                                     {"Acc1 Scale", (a.scale + a.scale_slope * -25) * -1, 0.02}}
             : std::vector<Expected>{{"Acc1 Bias Temperature Slope", {}, 0},
                                     {"Acc1 Scale Temperature Slope", {}, 0},
                                     {"Acc1 Bias", a.bias, 1e-3},
                                     {"Acc1 Scale", a.scale * -1, 1e-4}};
    QString mismatch;
    for (const Expected& e : expected) {
        const settings_walker::Record* r = settings_walker::find(records, e.record);
        QVERIFY2(r && r->numbers().size() == 3, e.record);
        for (int axis = 0; axis < 3; ++axis) {
            const double written = double(r->numbers()[std::size_t(axis)]), truth = component(e.value, axis);
            const double allowed = warm ? e.tolerance * std::fabs(truth) : e.tolerance;
            if (!(std::fabs(written - truth) <= allowed))
                mismatch += QStringLiteral("%1 %2: %3 for %4\n")
                                .arg(QLatin1String(e.record), QString(QLatin1Char(char('x' + axis))))
                                .arg(written)
                                .arg(truth);
        }
    }
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Every recording took part; without a temperature the note says why the slopes are 0.
    const QString text = QString::fromLatin1(bench.read_file(result));
    QVERIFY2(!text.contains(QStringLiteral("eliminated")), qPrintable(text.left(1500)));
    const QString note = warm ? QString()
                              : QStringLiteral("The sensor records no temperature (the temperature columns of its "
                                               "recordings hold 0): %1 holds no temperature slopes; they are written "
                                               "as 0.")
                                    .arg(settings_name);
    QVERIFY2(text.contains(hyphens + QLatin1Char('\n') + (warm ? QString() : note + QLatin1Char('\n'))
                           + QStringLiteral("Data frequency")),
             qPrintable(text.left(600)));
    QVERIFY2(messages(status).contains(
                 warm ? QStringLiteral("Calibration files and report saved in calibration folder. (%1)").arg(result)
                      : end_message(note, result)),
             qPrintable(messages(status).join('\n')));
}

void TestCalibrationWindowRun::recordings_without_accelerometer_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("text");  // of the box at the run's end
    QTest::newRow("a gyroscope's recordings")
        << "time, g1x, g1y, g1z, tg1x, tg1y, tg1z"
        << "Calibration failed. The recordings hold no accelerometer readings, which the calibration needs: no "
           "settings file can be made for a sensor without an accelerometer, however it is recorded.";
    // A triad short of one column is a recording spoilt, which recording again can mend.
    QTest::newRow("an accelerometer z column renamed")
        << "time, a1x, a1y, a1q, ta1x, ta1y, ta1z, g1x, g1y, g1z, tg1x, tg1y, tg1z"
        << "Calibration failed. check files or record calibration files again.";
    QTest::newRow("only an accelerometer temperature column left")
        << "time, ta1x, g1x, g1y, g1z, tg1x, tg1y, tg1z"
        << "Calibration failed. check files or record calibration files again.";
}

// Recordings of a sensor without an accelerometer can never give a settings file: the run's end
// says so, not that the files should be recorded again; recordings with an accelerometer
// triad short of a column are told to be recorded again.
void TestCalibrationWindowRun::recordings_without_accelerometer()
{
    QFETCH(QString, header);
    QFETCH(QString, text);
    CalibrationWindow bench;
    QVERIFY(bench.up());
    const qsizetype columns = header.count(QLatin1Char(',')) + 1;
    for (const char* name : {"gyro_a.csv", "gyro_b.csv"})
        fixtures::write_rows(bench.calibration_path(QLatin1String(name)).toStdString(), header.toStdString(), 3000,
                             [columns](std::size_t i) {
                                 std::vector<double> row(std::size_t(columns), 25);
                                 row[0] = double(i) * 0.01;
                                 return row;
                             });
    bench.window->update_calibration_files_list();
    QCOMPARE(bench.recordings()->count(), 2);
    QVERIFY(run_from_the_window(bench));

    QCOMPARE(bench.user.boxes.size(), 1);
    QCOMPARE(bench.user.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(bench.user.boxes[0].title, QStringLiteral("Calibration failed"));
    QCOMPARE(bench.user.boxes[0].text, text);
    QVERIFY(settings_files_written().isEmpty());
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
    // What the user must know of first: the files left out, then that the report was saved.
    QVERIFY2(bench.status().startsWith(QStringLiteral("File still_a.csv eliminated from the calibration process")),
             qPrintable(bench.status()));
    QVERIFY(bench.status().contains(QStringLiteral(" Calibration files and report saved in calibration folder. (")));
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
    QVERIFY2(bench.user.boxes[0].text.startsWith(QStringLiteral("The calibration result file could not be written: "))
                 && bench.user.boxes[0].text.endsWith(QStringLiteral(".txt: it is a folder, not a regular file")),
             qPrintable(bench.user.boxes[0].text));
    QVERIFY(bench.user.opened.isEmpty());
    QVERIFY(!bench.status().contains(QStringLiteral("saved")));
    // The run itself succeeded: its settings file is there.
    QCOMPARE(QDir(bench.calibration_folder()).entryList({QStringLiteral("Settings_Ref_*.bin")}, QDir::Files).size(), 1);
}

void TestCalibrationWindowRun::disk_full_during_a_run_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("earlier");  // an Overall.csv of earlier runs is there
    for (const bool earlier : {true, false}) {
        const char* overall = earlier ? ", Overall.csv of earlier runs" : ", no Overall.csv";
        QTest::newRow(qPrintable(QStringLiteral("full disk") + overall)) << int(DiskFault::FullDisk) << ENOSPC << earlier;
        QTest::newRow(qPrintable(QStringLiteral("file-size limit") + overall))
            << int(DiskFault::SizeLimit) << EFBIG << earlier;
    }
}

// A disk that takes no more during a run: each file that could not be written is named with
// the system's reason, the report file of earlier runs keeps every byte it had, and no file is
// left cut short or empty.
void TestCalibrationWindowRun::disk_full_during_a_run()
{
    QFETCH(int, fault);
    QFETCH(int, error);
    QFETCH(bool, earlier);
    CalibrationWindow bench;
    QVERIFY(bench.up());
    const QString folder = bench.calibration_folder();
    // Ten bytes short of a page: on the full disk the next line needs a page that is not there.
    // The size limit stops every file ten bytes past the earlier file (at 512 bytes, short of
    // the settings file's 974), or at ten bytes when there is none.
    const qsizetype room = 10;
    const qsizetype full = fault == DiskFault::FullDisk ? qsizetype(sysconf(_SC_PAGESIZE)) : 512;
    const QByteArray before = earlier ? QByteArray::fromStdString(fixtures::earlier_lines(
                                            "name, states, temp_mean, temp_range, improvement\n",
                                            "_old.csv, 12, 24.9, 0.3, 80", std::size_t(full - room)))
                                      : QByteArray();
    DiskFault disk(fault, folder, fault == DiskFault::FullDisk ? 64 << 20 : before.size() + room);
    if (!disk.available)
        QSKIP("a tmpfs cannot be mounted here");
    write_recordings(bench, {{"imu_10.csv", recording_at(10, 41)}, {"imu_25.csv", recording_at(25, 42)}});
    const QString overall = bench.calibration_path(QStringLiteral("Overall.csv"));
    if (earlier)
        QVERIFY(bench.write_file(QStringLiteral("Overall.csv"), before));
    if (fault == DiskFault::FullDisk)
        QVERIFY(fixtures::fill_disk(bench.calibration_path(QStringLiteral("filler")).toStdString()));
    QVERIFY(disk.arm());
    const bool ran = run_from_the_window(bench);
    disk.disarm();
    QVERIFY(ran);

    const QString reason = library_reason(error);
    const QString report = bench.widget<QTextBrowser>("textBrowser_calibration_report")->toPlainText();
    const QString settings = bench.calibration_path(QStringLiteral("Settings_Ref_imu_10_Slope_imu_25.bin"));
    QVERIFY2(report.contains(QStringLiteral("Settings file not written: settings file %1 could not be written: %2\n")
                                 .arg(settings, reason)),
             qPrintable(report.left(2000)));
    QCOMPARE(report.count(QStringLiteral("Report file %1 could not be written: %2\n").arg(overall, reason)), 2);
    QVERIFY(!QFile::exists(settings));
    if (earlier)
        QCOMPARE(bench.read_file(overall), before);
    else
        QVERIFY(!QFile::exists(overall));

    QCOMPARE(bench.user.boxes.size(), 2);
    QCOMPARE(bench.user.boxes[0].icon, QMessageBox::Warning);
    const QString text = bench.user.boxes[0].text;
    const QString lead = QStringLiteral("The calibration result file could not be written: ");
    QVERIFY2(text.startsWith(lead) && text.endsWith(QStringLiteral(": ") + reason), qPrintable(text));
    QVERIFY(!QFile::exists(text.mid(lead.size()).chopped(reason.size() + 2)));
    QVERIFY(result_files().isEmpty());
    QCOMPARE(bench.user.boxes[1].text, QStringLiteral("Calibration failed. check files or record calibration files again."));
    QVERIFY(bench.user.opened.isEmpty());
    QVERIFY(!bench.status().contains(QStringLiteral("saved")));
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

void TestCalibrationWindowRun::files_in_the_way_data()
{
    QTest::addColumn<QString>("name");  // in the Calibration folder
    QTest::addColumn<QString>("what");  // "FIFO", "link" to a file elsewhere, "dangling link" to none yet
    QTest::addColumn<bool>("close");    // the window is closed while the run goes on
    QTest::newRow("a FIFO at Overall.csv") << "Overall.csv" << "FIFO" << false;
    QTest::newRow("a FIFO at Overall.csv, the window closed during the run") << "Overall.csv" << "FIFO" << true;
    QTest::newRow("a FIFO at the settings file's name") << "Settings_Ref_imu_10_Slope_imu_40.bin" << "FIFO" << false;
    QTest::newRow("a link at Overall.csv") << "Overall.csv" << "link" << false;
    QTest::newRow("a link at the settings file's name to no file")
        << "Settings_Ref_imu_10_Slope_imu_40.bin" << "dangling link" << false;
}

// What stands in the Calibration folder at a name the run writes, in place of a regular file:
// the run ends, or the window closes, without waiting for anyone to open a FIFO; the report
// names what is in the way, a link is not written through, and the settings file takes the
// next free name rather than one anything holds.
void TestCalibrationWindowRun::files_in_the_way()
{
    QFETCH(QString, name);
    QFETCH(QString, what);
    QFETCH(bool, close);
    CalibrationWindow bench;
    QVERIFY(bench.up());
    write_recordings(bench, {{"imu_10.csv", recording_at(10, 9)}, {"imu_40.csv", recording_at(40, 10)}});
    const QString path = bench.calibration_path(name);
    const QString elsewhere = bench.folder.filePath(QStringLiteral("elsewhere"));
    const bool fifo = what == QLatin1String("FIFO");
    std::unique_ptr<FifoGuard> guard;
    if (fifo) {
        // An open to look whether the settings file's name is taken would read, one to append
        // to Overall.csv would write: the guard comes as the other end after a generous while.
        guard = std::make_unique<FifoGuard>(path, name.endsWith(QLatin1String(".bin")) ? FifoGuard::Waits::Reader
                                                                                         : FifoGuard::Waits::Writer);
        QVERIFY(guard->made);
    } else {
        if (what == QLatin1String("link"))
            QVERIFY(QFile(elsewhere).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(elsewhere, path));
    }
    bench.click("pushButton_calibration_start");
    QPointer<calibrator> run = bench.window->calibration_thread;
    QVERIFY(run);
    if (close) {
        bench.window.reset();
        QVERIFY(!run);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!run, 400000);
    }
    if (guard)
        QVERIFY2(!guard->released(), "the run waited for the FIFO to be opened");
    // Left as it was, and nothing written through the link.
    const QFileInfo info(path);
    QVERIFY(fifo ? info.exists() && !info.isFile() : info.isSymLink());
    if (what == QLatin1String("link"))
        QCOMPARE(bench.read_file(elsewhere), QByteArray());
    if (what == QLatin1String("dangling link"))
        QVERIFY(!QFileInfo::exists(elsewhere));
    const QString settings = name.endsWith(QLatin1String(".bin")) ? QStringLiteral("Settings_Ref_imu_10_Slope_imu_40_1.bin")
                                                                  : QStringLiteral("Settings_Ref_imu_10_Slope_imu_40.bin");
    QVERIFY(QFileInfo(bench.calibration_path(settings)).isFile() && !QFileInfo(bench.calibration_path(settings)).isSymLink());
    if (close)
        return;
    const QString report = bench.widget<QTextBrowser>("textBrowser_calibration_report")->toPlainText();
    if (name == QLatin1String("Overall.csv"))
        QCOMPARE(report.count(QStringLiteral("Report file %1 could not be written: it is a %2, not a regular file\n")
                                  .arg(path, fifo ? QStringLiteral("FIFO") : QStringLiteral("symbolic link"))),
                 2);
    QVERIFY2(bench.user.boxes.isEmpty(), qPrintable(bench.user.last_text()));
}

QTEST_MAIN(TestCalibrationWindowRun)
#include "tst_calibration_window_run.moc"
