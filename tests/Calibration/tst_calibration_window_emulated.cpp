// A calibration the way a newcomer tries it without a board: the emulated IMU turns through
// the calibration's static positions at one temperature, then at another; each round is
// recorded from the calibration tab; the run over both recordings gives a settings file whose
// coefficients are the emulated sensor's errors, its navigation test shows the calibrated data
// drift far less than the raw data, and the upload stores it on the board.
#include <QtTest>

#include <QListWidget>
#include <QFileInfo>
#include <QTextBrowser>

#include <cmath>
#include <string>

#include "CalibrationRecordingGenerator.h"
#include "CalibrationWindow.h"
#include "EmuLiveSensor.h"
#include "EmuMotion.h"
#include "EmuRegisterFileService.h"
#include "EmuCalibrationService.h"
#include "SettingsFileModel.h"
#include "SettingsFileWalker.h"

using namespace calibration_window_test;

namespace {

constexpr double rate = 200;

struct Expected
{
    const char* record;
    Triad value;
    double tolerance;
};

// The settings file holds, per axis, lines over temperature referred to 0 degC. Its scale is
// the calibration's factor less one, to first order the opposite of the sensor's scale error.
// The tolerances are the accuracy two short recordings give with noise of two codes (a few
// times the largest error of many runs): each is well below the error it checks.
std::vector<Expected> expected()
{
    const RecordingTruth truth = EmuMotion::calibration_truth(25);
    const TriadTruth& a = truth.accelerometer;
    return {
        {"Acc1 Bias", a.bias_at(-25), 3e-3},
        {"Acc1 Bias Temperature Slope", a.bias_slope, 1e-4},
        {"Acc1 Scale", (a.scale + a.scale_slope * -25) * -1, 3e-4},
        {"Acc1 Scale Temperature Slope", a.scale_slope * -1, 1.5e-5},
        {"Acc1 Reference Temperature", {}, 0},
    };
}

// Where the file's gyroscope leaves the emulator's, in the file's terms for rounds at the two
// temperatures; empty when every number lies within four times its scatter. The scatter is the
// SD over 64 pairs of rounds made as the emulator makes them (its errors, 200 Hz, noise of
// 0.005 m/s2 and two codes of 0.00625 deg/s), the largest of each record.
QString gyroscope_mismatch(const std::vector<settings_walker::Record>& records, double cold, double warm)
{
    settings_model::TriadModel file;
    if (!settings_model::decode(records, "Gyr1", file))
        return QStringLiteral("Gyr1: records missing\n");
    const settings_model::TriadModel truth =
        settings_model::joined(settings_model::gyroscope_terms(EmuMotion::calibration_truth(cold), cold), cold,
                               settings_model::gyroscope_terms(EmuMotion::calibration_truth(warm), warm), warm);
    const struct
    {
        const char* record;
        double scatter;
    } records_of[6] = {{"Bias", 1.33e-5},  {"Bias Temperature Slope", 5.1e-7}, {"Scale", 9.2e-5},
                       {"Scale Temperature Slope", 3.2e-6}, {"Nonorthogonality", 4.6e-5}, {"G-Sensitivity", 1.27e-6}};
    const std::vector<double> got = settings_model::numbers_of(file), want = settings_model::numbers_of(truth);
    QString mismatch;
    for (std::size_t n = 0; n < got.size(); ++n) {
        const std::size_t record = n < 12 ? n / 3 : n < 21 ? 4 : 5;
        const std::size_t first = n < 12 ? record * 3 : record == 4 ? 12 : 21;
        if (!(std::abs(got[n] - want[n]) <= 4 * records_of[record].scatter))
            mismatch += QStringLiteral("Gyr1 %1 [%2]: %3 for %4\n")
                            .arg(QLatin1String(records_of[record].record))
                            .arg(n - first)
                            .arg(got[n])
                            .arg(want[n]);
    }
    return mismatch;
}

// Where the settings file's records leave the expected values by more than their tolerances;
// empty when none does.
QString mismatches(const std::vector<settings_walker::Record>& records, const std::vector<Expected>& expected)
{
    QString mismatch;
    for (const Expected& e : expected) {
        const settings_walker::Record* r = settings_walker::find(records, e.record);
        const std::vector<float> v = r ? r->numbers() : std::vector<float>();
        if (v.size() != 3) {
            mismatch += QStringLiteral("%1: not three numbers\n").arg(QLatin1String(e.record));
            continue;
        }
        for (int axis = 0; axis < 3; ++axis)
            if (!(std::abs(double(v[std::size_t(axis)]) - component(e.value, axis)) <= e.tolerance))
                mismatch += QStringLiteral("%1 %2: %3 for %4\n")
                                .arg(QLatin1String(e.record))
                                .arg(QLatin1Char(char('x' + axis)))
                                .arg(double(v[std::size_t(axis)]))
                                .arg(component(e.value, axis));
    }
    return mismatch;
}

// Records the round under way with the tab's button, from just after it begins (within the 8 s
// the emulator gives) to a second into the next round's rest; the recording's file name, empty
// when the round was not recorded whole.
QString record_round(CalibrationWindow& bench, EmuLiveSensor& live, double rate)
{
    MainWindow& w = *bench.window;
    const int rows = int((live.round_duration() + 0.7) * rate);
    // Samples made before the round began may still be on their way: start once the window has
    // samples of the round's rest.
    const double round_start = live.motion_start();
    if (!QTest::qWaitFor([&] { return w.txb->last_time >= round_start + 0.3; }, 20000))
        return QString();
    bench.click("pushButton_calibration_record");
    if (!w.calibration_recording_on)
        return QString();
    const QString name = QFileInfo(w.txb->data_file_name).fileName();
    const bool whole = QTest::qWaitFor([&] { return w.txb->data_lines >= quint64(rows); }, 120000);
    bench.click("pushButton_calibration_record");
    if (!whole || w.calibration_recording_on)
        return QString();
    // The file names carry the time to the second.
    QTest::qWait(1100);
    return name;
}

// The figures a navigation test block of the report gives: the norms of its position (m),
// velocity (m/s) and attitude (deg) errors.
struct Drift
{
    double position = -1, velocity = -1, attitude = -1;
};

// The drift of every block headed "INS Test - " + label, in the order of the report.
QList<Drift> drifts(const QString& report, const QString& label)
{
    static const QRegularExpression block(
        QStringLiteral("INS Test - (.+)\nInitial Euler = .*\nAll Errors .*\n"
                       "Position Error = .* ~ (\\S+) \\(m\\)\nVelocity Error = .* ~ (\\S+) \\(m/s\\)\n"
                       "Attitude Error = .* ~ (\\S+) \\(deg\\)\n"));
    QList<Drift> out;
    for (auto it = block.globalMatch(report); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) == label)
            out.append({m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return out;
}

// Starts the calibration, waits for its run to end and checks that it ran through: no message
// box, no recording short of rests. The report is left in *report.
void run_calibration(CalibrationWindow& bench, QString* report)
{
    bench.click("pushButton_calibration_start");
    QVERIFY(bench.window->calibration_thread);
    QTRY_VERIFY_WITH_TIMEOUT(!bench.window->calibration_thread, 400000);
    *report = bench.widget<QTextBrowser>("textBrowser_calibration_report")->toPlainText();
    QVERIFY2(bench.user.boxes.isEmpty(), qPrintable(bench.user.last_text() + QLatin1Char('\n') + *report));
    QVERIFY2(!report->contains(QStringLiteral("Not enough static packets")), qPrintable(*report));
}

// The board's live sensor made the model of the family, the family's registers loaded; null
// if the emulator has no such model or registers.
EmuLiveSensor* live_sensor(CalibrationWindow& bench, const QString& family, const QString& model)
{
    EmuLiveSensor& live = bench.board.add_service<EmuLiveSensor>();
    if (!live.fit(family, model) || !bench.board.register_file().load_family(family))
        return nullptr;
    return &live;
}

// The settings file a run over two recordings, the reference first, writes.
QString settings_name(const QStringList& recordings)
{
    return QStringLiteral("Settings_Ref_%1_Slope_%2.bin").arg(recordings[0].chopped(4), recordings[1].chopped(4));
}

}  // namespace

class TestCalibrationWindowEmulated : public QObject
{
    Q_OBJECT

private slots:
    void two_temperatures_recorded_calibrated_and_uploaded();
    void accelerometer_walk_with_the_default_sensor();
};

void TestCalibrationWindowEmulated::two_temperatures_recorded_calibrated_and_uploaded()
{
    CalibrationWindow bench;
    const QString family = QStringLiteral("TVI81x"), model = QStringLiteral("TVI817_1Q");
    EmuLiveSensor* const live = live_sensor(bench, family, model);
    QVERIFY(live);
    // Decimation 9: 2000 / 10 = 200 Hz, enough for the calibration and cheap to stream.
    QVERIFY(bench.board.register_file().set_value(0x64, 9));
    // Each round rests at first for the emulator's default: the 12 s the calibration aligns
    // its navigation test over, and time to start the recording in.
    live->set_calibration(15);
    QVERIFY(bench.connect_with_sensor(family, model));
    MainWindow& w = *bench.window;
    w.txb->sensor->select_model(family, model);
    QTRY_COMPARE_WITH_TIMEOUT(w.txb->sensor->sample_rate, rate, 20000);

    // One round at each temperature.
    QStringList recordings;
    for (double temperature : {15.0, 35.0}) {
        live->set_calibration(temperature);
        recordings << record_round(bench, *live, rate);
        QVERIFY(!recordings.last().isEmpty());
    }
    QCOMPARE(recordings.size(), 2);
    QVERIFY(recordings[0] != recordings[1]);
    w.update_calibration_files_list();
    QCOMPARE(bench.recordings()->count(), 2);

    QString report;
    run_calibration(bench, &report);
    if (QTest::currentTestFailed())
        return;

    // The settings file: the emulated errors, found again.
    const QString name = settings_name(recordings);
    const QByteArray settings = bench.read_file(bench.calibration_path(name));
    const auto records = settings_walker::walk(settings.toStdString());
    const QString mismatch = mismatches(records, expected()) + gyroscope_mismatch(records, 15, 35);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // The navigation test: the body turned round and came back to rest as it began, so what
    // the report gives is drift. Over the round's 47 s raw data (biases of 0.5 deg/s and
    // 0.08 m/s2) drift 260 to 400 m, 11 to 17 m/s and 1.7 to 2.5 deg, calibrated data about
    // 3.5 m, 0.3 m/s and 0.1 deg; Overall.csv gives improvements of about 90 %.
    const QList<Drift> raw = drifts(report, QStringLiteral("Raw Accl + Raw Gyro"));
    const QList<Drift> calibrated = drifts(report, QStringLiteral("Calibrated Accl + Calibrated Gyro"));
    QCOMPARE(raw.size(), 2);
    QCOMPARE(calibrated.size(), 2);
    for (int k = 0; k < 2; ++k) {
        const Drift& r = raw[k];
        const Drift& c = calibrated[k];
        const QByteArray figures =
            QStringLiteral("recording %1: raw %2 m, %3 m/s, %4 deg; calibrated %5 m, %6 m/s, %7 deg")
                .arg(k + 1)
                .arg(r.position)
                .arg(r.velocity)
                .arg(r.attitude)
                .arg(c.position)
                .arg(c.velocity)
                .arg(c.attitude)
                .toUtf8();
        QVERIFY2(c.position >= 0 && c.position < 10 && c.velocity >= 0 && c.velocity < 1 && c.attitude >= 0 &&
                     c.attitude < 0.5,
                 figures.constData());
        QVERIFY2(r.position > 10 * c.position && r.velocity > 10 * c.velocity && r.attitude > 5 * c.attitude,
                 figures.constData());
    }
    // Overall.csv: the last test improved on the one before by most of its error, in percent.
    const QList<QByteArray> overall =
        bench.read_file(bench.calibration_path(QStringLiteral("Overall.csv"))).trimmed().split('\n');
    QCOMPARE(overall.size(), 3);
    for (int k = 1; k < 3; ++k) {
        const double improvement = overall[k].split(',').last().trimmed().toDouble();
        QVERIFY2(improvement > 80, overall[k].constData());
    }

    // Uploaded: the board stores the same bytes for the same sensor.
    QListWidget* bins = bench.settings_files();
    QCOMPARE(bins->count(), 1);
    QVERIFY(bench.select(bins, 0));
    bench.click("pushButton_calibration_upload");
    QTRY_VERIFY_WITH_TIMEOUT(
        bench.user.showed(QMessageBox::Information, "calibration", "Calibration file uploaded on the TXB."), 30000);
    QCOMPARE(bench.board.calibration().file(), settings);
    QTRY_COMPARE_WITH_TIMEOUT(bench.board.calibration().identity(), QByteArray("TVI81x\tTVI817_1Q\t"), 10000);
}

// The accelerometer walk of the README with the board's default sensor, a TVA685 at +-2 g (a
// code of 1/256 g, its noise an eighth of one): a round recorded at 15 degC, the window closed
// and started again, a round at 35 degC, both calibrated. Both recordings take part (each of
// its 13 rests found); the settings file holds the errors the emulated sensor reads through. The
// part records no temperature: the file holds no slopes, the two files' mean of each error, and
// the run says why. A recording of an earlier walk with an IMU, which the user unchecked before
// the restart, stays out.
void TestCalibrationWindowEmulated::accelerometer_walk_with_the_default_sensor()
{
    CalibrationWindow bench;
    const QString family = QStringLiteral("TVA6xx(D)"), model = QStringLiteral("TVA685");
    EmuLiveSensor* const live = live_sensor(bench, family, model);
    QVERIFY(live);
    live->set_calibration(15);
    {
        CalibrationRecordingGenerator imu(EmuMotion::calibration_truth(25));
        std::string earlier = imu.header();
        for (std::size_t i = 0; i < 3; ++i)
            earlier += imu.row_text(i);
        QVERIFY(QDir().mkpath(bench.calibration_folder()));
        QVERIFY(bench.write_file(QStringLiteral("TVI817_1Q_CRD_2024-05-01_14-03-59.csv"),
                                 QByteArray::fromStdString(earlier)));
    }

    QStringList recordings;
    for (double temperature : {15.0, 35.0}) {
        if (temperature != 15.0) {
            bench.restart();
            live->set_calibration(temperature);
        }
        QVERIFY(bench.connect_with_sensor(family, model));
        MainWindow& w = *bench.window;
        if (temperature == 15.0) {
            w.update_calibration_files_list();
            QListWidget* list = bench.recordings();
            QCOMPARE(list->count(), 1);
            QVERIFY(bench.select(list, 0));
            QTest::keyClick(list, Qt::Key_Space);
            QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
        }
        // The window takes the rate of the board's stream.
        QTRY_VERIFY_WITH_TIMEOUT(live->sample_rate() > 0 && w.txb->sensor->sample_rate == live->sample_rate(), 20000);
        recordings << record_round(bench, *live, w.txb->sensor->sample_rate);
        QVERIFY(!recordings.last().isEmpty());
    }
    MainWindow& w = *bench.window;
    w.update_calibration_files_list();
    QCOMPARE(bench.recordings()->count(), 3);

    QString report;
    run_calibration(bench, &report);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!report.contains(QStringLiteral("eliminated")), qPrintable(report));
    QCOMPARE(report.count(QStringLiteral("13 valid static packets detected")), 2);

    const QString name = settings_name(recordings);
    const auto records = settings_walker::walk(bench.read_file(bench.calibration_path(name)).toStdString());
    const TriadTruth a = EmuMotion::calibration_truth(25).accelerometer;
    // With noise this far below a code a rest's mean lies up to half a code from its value, and
    // the fit carries that: over a dozen layouts of biases and headings one such recording's
    // errors reached 8.6 mm/s2 in the bias and 8e-4 in the scale (0.55 mm/s2 and 7e-5 from the
    // same readings uncoded). A quarter of a code bounds both.
    const double quarter_code = 9.78 / 256 / 4;
    const Expected expected[] = {
        {"Acc1 Bias", a.bias, quarter_code},
        {"Acc1 Bias Temperature Slope", {}, 0},
        {"Acc1 Scale", a.scale * -1, quarter_code / 9.78},
        {"Acc1 Scale Temperature Slope", {}, 0},
    };
    const QString mismatch = mismatches(records, {std::begin(expected), std::end(expected)});
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY2(report.contains(QStringLiteral("The sensor records no temperature (the temperature columns of its "
                                            "recordings hold 0): %1 holds no temperature slopes; they are written "
                                            "as 0.")
                                 .arg(name)),
             qPrintable(report.right(600)));
}

QTEST_MAIN(TestCalibrationWindowEmulated)
#include "tst_calibration_window_emulated.moc"
