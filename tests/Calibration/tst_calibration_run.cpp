#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "CalibrationRun.h"
#include "Geodesy.h"
#include "ScratchDirectory.h"
#include "SettingsFileModel.h"
#include "SettingsFileWalker.h"

namespace {

// An IMU recording made at a constant temperature; its biases and scale factors follow the
// temperature from 25 degC with known slopes.
RecordingTruth recording_at(double temperature, uint64_t seed)
{
    RecordingTruth truth = fixtures::temperature_dependent_imu(24, 6, 2e-3, 2e-4);
    truth.seed = seed;
    truth.temperature.start = truth.temperature.end = temperature;
    return truth;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Collects progress lines; the run calls it from several threads, one at a time.
struct ProgressLog
{
    std::vector<std::pair<std::string, int>> lines;
    CalibrationRun::Progress callback()
    {
        return [this](const std::string& text, int percent) { lines.emplace_back(text, percent); };
    }
};

// The rests of a recording as its gyroscope readings show them: runs of at least 0.8 s whose
// samples each lie in a window of 0.2 s that stays within 8 noise SDs on every axis (the SD of
// the first second, which is still), less 0.1 s at each end.
std::vector<std::pair<std::size_t, std::size_t>> rests_in(const std::vector<Triad>& rates, double rate)
{
    const auto half = std::size_t(0.1 * rate), shortest = std::size_t(0.8 * rate), first = std::size_t(rate);
    Triad mean, square;
    for (std::size_t i = 0; i < first; ++i) {
        mean += rates[i];
        for (int a = 0; a < 3; ++a)
            component(square, a) += component(rates[i], a) * component(rates[i], a);
    }
    std::vector<bool> still(rates.size(), false);
    for (std::size_t i = half; i + half < rates.size(); ++i) {
        still[i] = true;
        for (int a = 0; a < 3 && still[i]; ++a) {
            const double m = component(mean, a) / double(first);
            const double sd = std::sqrt(component(square, a) / double(first) - m * m);
            double lo = component(rates[i], a), hi = lo;
            for (std::size_t j = i - half; j <= i + half; ++j) {
                lo = std::min(lo, component(rates[j], a));
                hi = std::max(hi, component(rates[j], a));
            }
            still[i] = hi - lo < 8 * sd;
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> rests;
    for (std::size_t i = 0; i < rates.size();) {
        std::size_t j = i;
        while (j < rates.size() && still[j])
            ++j;
        if (j - i >= shortest)
            rests.emplace_back(i + half, j - half);
        i = j > i ? j : i + 1;
    }
    return rests;
}

// How far the mean rate of a rest of the recording, corrected by the settings file's
// accelerometer and gyroscope, and by the truth itself, lies from the earth rate in magnitude:
// the worst of its rests for each (rad/s), and the number of rests.
struct RestRates
{
    double file = 0, truth = 0;
    std::size_t rests = 0;
};

RestRates rest_rates(const CalibrationRecordingGenerator& recording, const settings_model::TriadModel& accelerometer,
                     const settings_model::TriadModel& gyroscope)
{
    const RecordingTruth& t = recording.truth();
    std::vector<Triad> a(recording.sample_count()), w(recording.sample_count());
    for (std::size_t i = 0; i < w.size(); ++i) {
        a[i] = recording.accelerometer_reading(i);
        w[i] = recording.gyroscope_reading(i);
    }
    RestRates out;
    for (const auto& [first, last] : rests_in(w, t.rate)) {
        Triad by_file, by_truth;
        for (std::size_t i = first; i < last; ++i) {
            const double T = recording.recorded_temperature(i);
            const double offset = recording.temperature(recording.time(i)) - t.temperature.reference;
            by_file += settings_model::apply(gyroscope, w[i], T, settings_model::apply(accelerometer, a[i], T));
            const Triad f = t.accelerometer.calibration_matrix(offset) * (a[i] - t.accelerometer.bias_at(offset));
            by_truth += t.gyroscope.calibration_matrix(offset) * (w[i] - t.gyroscope.bias_at(offset))
                - t.gyroscope.g_sensitivity * f;
        }
        const double n = double(last - first);
        out.file = std::max(out.file, std::fabs(norm(by_file * (1 / n)) - EARTH_RATE));
        out.truth = std::max(out.truth, std::fabs(norm(by_truth * (1 / n)) - EARTH_RATE));
        ++out.rests;
    }
    return out;
}

// The scatter of the settings file's gyroscope numbers over pairs of recording_at() files at
// 15 and 35 degC, in the file's record order (bias, bias slope, scale, scale slope, three each;
// non-orthogonality and g-sensitivity, nine each): the SD over 64 pairs, the largest of each
// record (rad/s, rad/s per degC, 1, 1 per degC, 1, rad/s per m/s^2).
double stated_scatter(std::size_t number)
{
    const double records[6] = {4.3e-6, 1.5e-7, 2.1e-5, 7.7e-7, 1.0e-5, 2.8e-7};
    return records[number < 12 ? number / 3 : number < 21 ? 4 : 5];
}

}  // namespace

class tst_calibration_run : public QObject
{
    Q_OBJECT

    ScratchDirectory dir;

private slots:
    // "angles.csv" goes to the working directory.
    void initTestCase() { dir.enter(); }
    void cleanupTestCase() { dir.leave(); }

    // Three recordings at 10, 25 and 40 degC and one with a bad number: the bad one says so in
    // its log while the others are calibrated, and the settings file carries the truth's
    // biases at 0 degC and temperature slopes.
    void settings_file_carries_the_truth_of_three_temperatures()
    {
        const std::string folder = dir.path("three");
        std::filesystem::create_directories(folder);
        const double temperatures[3] = {10, 25, 40};
        CalibrationRun run(6.62, 46.52, 526, 0.5 * 57.29577951308232, u"TVA6xxD", 0.00478, 0.061, 0.0625, 25);
        ProgressLog progress;
        run.set_progress(progress.callback());
        std::vector<std::string> paths;
        for (int k = 0; k < 3; ++k) {
            paths.push_back(folder + "/imu_" + std::to_string(int(temperatures[k])) + ".csv");
            CalibrationRecordingGenerator(recording_at(temperatures[k], uint64_t(k + 1))).write(paths.back());
        }
        // The fourth: a recording whose accelerometer column holds a bad number at row 500.
        {
            const std::string bad = folder + "/bad.csv";
            CalibrationRecordingGenerator(recording_at(30, 9)).write(bad);
            std::string text = read_bytes(bad);
            std::size_t at = 0;
            for (int line = 0; line < 501; ++line)
                at = text.find('\n', at) + 1;
            text.replace(text.find(',', at) + 1, 3, "1x5");
            std::ofstream(bad, std::ios::binary) << text;
            paths.push_back(bad);
        }
        for (const std::string& p : paths)
            run.add_file(p);
        run.set_concurrency(4);
        QVERIFY2(run.run(), run.settings_failure().c_str());

        // Loading in file order, then the calibrations (in any order), the settings step and
        // the reports in file order.
        QCOMPARE(progress.lines.size(), std::size_t(13));
        const int quarters[4] = {25, 50, 75, 100};
        for (std::size_t k = 0; k < 4; ++k) {
            QCOMPARE(progress.lines[k].first, "file \"" + paths[k] + "\" loaded.");
            QCOMPARE(progress.lines[k].second, quarters[k]);
            QCOMPARE(progress.lines[9 + k].first, "file \"" + paths[k] + "\" output report generated.");
            QCOMPARE(progress.lines[9 + k].second, quarters[k]);
        }
        for (std::size_t k = 4; k < 8; ++k)
            QVERIFY(progress.lines[k].first.find("\" calibrated.") != std::string::npos);
        QCOMPARE(progress.lines[8], std::make_pair(std::string("Generating setting..."), 0));

        QCOMPARE(run.outputs().size(), std::size_t(4));
        for (std::size_t k = 0; k < 3; ++k) {
            QVERIFY(run.data_sets()[k].ok);
            QVERIFY(run.outputs()[k].find("Scale (--)") != std::string::npos);
            QVERIFY(run.outputs()[k].find("INS Test - Calibrated Accl + Calibrated Gyro") != std::string::npos);
        }
        const std::string& bad = run.outputs()[3];
        QVERIFY(!run.data_sets()[3].ok);
        QVERIFY2(bad.find("Triad a1 not used: ") != std::string::npos && bad.find("1x5") != std::string::npos,
                 bad.c_str());
        QVERIFY(bad.find("No accelerometer triad: bad.csv cannot be calibrated") != std::string::npos);
        QVERIFY(bad.find("Not enough static packets found in bad.csv") != std::string::npos);

        // Three ok files add their lines to the folder's Overall.csv.
        std::ifstream overall(folder + "/Overall.csv");
        std::string line;
        std::vector<std::string> lines;
        while (std::getline(overall, line))
            lines.push_back(line);
        QCOMPARE(lines.size(), std::size_t(4));
        QCOMPARE(lines[0], std::string("name, states, temp_mean, temp_range, improvement"));

        const auto records = settings_walker::walk(read_bytes(folder + "/Settings_Ref_imu_10_Slope_imu_25.bin"));
        QCOMPARE(records.size(), std::size_t(18));
        QCOMPARE(records[0].items[0].data, std::string("TVA6xxD             "));
        const std::string mismatch = fixtures::settings_truth_mismatch(records, recording_at(25, 1));
        QVERIFY2(mismatch.empty(), mismatch.c_str());
        QCOMPARE(settings_walker::find(records, "temp_offset")->numbers(), std::vector<float>{25.0f});
    }

    // Two recordings, at 10 and 40 degC: the larger error rate is the mean plus the SD of the
    // two (computed in doubles, a rounding step above them with these recordings), so both
    // enter the temperature model. The settings file carries the truth's slopes, and biases
    // extrapolated to 0 degC rather than those of the 10 degC recording.
    void two_recordings_both_enter_the_temperature_model()
    {
        const std::string folder = dir.path("two");
        std::filesystem::create_directories(folder);
        CalibrationRun run(6.62, 46.52, 526, 0.5 * 57.29577951308232, u"TVA6xxD", 0.00478, 0.061, 0.0625, 25);
        const std::pair<double, uint64_t> recordings[2] = {{10, 1}, {40, 3}};
        for (const auto& [temperature, seed] : recordings) {
            const std::string path = folder + "/imu_" + std::to_string(int(temperature)) + ".csv";
            CalibrationRecordingGenerator(recording_at(temperature, seed)).write(path);
            run.add_file(path);
        }
        run.set_concurrency(2);
        QVERIFY2(run.run(), run.settings_failure().c_str());
        QVERIFY(run.data_sets()[0].ok && run.data_sets()[1].ok);

        const auto records = settings_walker::walk(read_bytes(folder + "/Settings_Ref_imu_10_Slope_imu_40.bin"));
        const std::string mismatch = fixtures::settings_truth_mismatch(records, recording_at(25, 1));
        QVERIFY2(mismatch.empty(), mismatch.c_str());
        // The 10 degC bias lies 10 slopes away from the bias at 0 degC.
        const RecordingTruth truth = recording_at(25, 1);
        const std::vector<float> bias = settings_walker::find(records, "Acc1 Bias")->numbers();
        QVERIFY(std::fabs(bias[0] - truth.accelerometer.bias_at(10 - 25).x) > 3e-3);
        QVERIFY(settings_walker::find(records, "Gyr1 Bias Temperature Slope")->numbers()[0] != 0.0f);
    }

    // Sixteen pairs of recordings at 15 and 35 degC, each calibrated by a run of its own (some
    // 30 s under the sanitizers). The settings file's gyroscope read at the recordings' own
    // rests gives the earth rate as closely as the truth does (within 1e-5 rad/s more), every
    // number lies within 4.5 times its scatter of the truth in the file's terms, and the mean
    // error of the pairs within three standard errors of that scatter (at least 1e-6): an error
    // common to every pair shows however far below the noise of one.
    void gyroscope_of_seed_pairs_within_the_scatter()
    {
        constexpr int pairs = 16;
        const double temperatures[2] = {15, 35};
        std::vector<double> sum(30, 0.0);
        std::string found;
        for (int k = 0; k < pairs; ++k) {
            const std::string folder = dir.path("pair_" + std::to_string(k));
            std::filesystem::create_directories(folder);
            CalibrationRun run(6.62, 46.52, 526, 0.5 * 57.29577951308232, u"TVI817_1Q", 0.00478, 0.061, 0.0625, 25);
            std::vector<CalibrationRecordingGenerator> recordings;
            for (int j = 0; j < 2; ++j) {
                recordings.emplace_back(recording_at(temperatures[j], uint64_t(2 * k + j + 1)));
                const std::string path = folder + "/imu_" + std::to_string(j) + ".csv";
                recordings.back().write(path);
                run.add_file(path);
            }
            run.set_concurrency(4);
            QVERIFY2(run.run(), run.settings_failure().c_str());
            const auto records = settings_walker::walk(read_bytes(folder + "/Settings_Ref_imu_0_Slope_imu_1.bin"));
            settings_model::TriadModel accelerometer, gyroscope;
            QVERIFY(settings_model::decode(records, "Acc1", accelerometer));
            QVERIFY(settings_model::decode(records, "Gyr1", gyroscope));

            for (const CalibrationRecordingGenerator& r : recordings) {
                const RestRates at_rest = rest_rates(r, accelerometer, gyroscope);
                QVERIFY(at_rest.rests >= 25);
                if (!(at_rest.file <= at_rest.truth + 1e-5))
                    found += "pair " + std::to_string(k) + " at rest " + QByteArray::number(at_rest.file, 'g', 3).toStdString()
                             + " rad/s off, the truth " + QByteArray::number(at_rest.truth, 'g', 3).toStdString() + "; ";
            }
            const settings_model::TriadModel truth = settings_model::joined(
                settings_model::gyroscope_terms(recordings[0].truth(), temperatures[0]), temperatures[0],
                settings_model::gyroscope_terms(recordings[1].truth(), temperatures[1]), temperatures[1]);
            const std::vector<double> file = settings_model::numbers_of(gyroscope), want = settings_model::numbers_of(truth);
            for (std::size_t n = 0; n < file.size(); ++n) {
                const double e = file[n] - want[n];
                sum[n] += e;
                if (!(std::fabs(e) < 4.5 * stated_scatter(n)))
                    found += "pair " + std::to_string(k) + " number " + std::to_string(n) + " off by "
                             + QByteArray::number(e, 'g', 3).toStdString() + "; ";
            }
        }
        for (std::size_t n = 0; n < sum.size(); ++n) {
            const double mean = sum[n] / pairs;
            if (std::fabs(mean) > std::max(3 * stated_scatter(n) / std::sqrt(double(pairs)), 1e-6))
                found += "number " + std::to_string(n) + " biased by " + QByteArray::number(mean, 'g', 3).toStdString()
                         + "; ";
        }
        QVERIFY2(found.empty(), found.c_str());
    }

    // One file: the four progress lines of a run; a file too short to calibrate gives no
    // settings file, and the run says why.
    void one_file_run_and_its_failure()
    {
        const std::string folder = dir.path("one");
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/short.csv";
        RecordingTruth truth = recording_at(25, 3);
        truth.schedule = {MotionSegment::rest(20)};
        CalibrationRecordingGenerator(truth).write(path);
        CalibrationRun run(6.62, 46.52, 526, 0, u"X", 1, 1, 1, 0);
        ProgressLog progress;
        run.set_progress(progress.callback());
        run.add_file(path);
        QVERIFY(!run.run());
        const std::vector<std::pair<std::string, int>> expected = {
            {"file \"" + path + "\" loaded.", 100},
            {"file \"" + path + "\" calibrated.", 100},
            {"Generating setting...", 0},
            {"Settings file not written: " + run.settings_failure(), 0},
            {"file \"" + path + "\" output report generated.", 100}};
        QCOMPARE(progress.lines, expected);
        QVERIFY2(run.settings_failure().find("File short.csv eliminated from the calibration process: Not enough static "
                                             "packets found in short.csv.")
                     != std::string::npos,
                 run.settings_failure().c_str());
        QCOMPARE(run.outputs().size(), std::size_t(1));
        QVERIFY(run.outputs()[0].find("Not enough static packets found in short.csv") != std::string::npos);
        QVERIFY(!std::filesystem::exists(folder + "/Settings_Ref_short.bin"));
        // The location reaches the data set in radians and the report in degrees again.
        QCOMPARE(run.data_sets()[0].latitude, 46.52 * 0.017453292519943295);
        QVERIFY(run.outputs()[0].find("Calibration Location = [46.52 N (deg), 6.62 E (deg), 526 (m)] \n")
                != std::string::npos);
    }

    // A file is calibrated only with more than 9 static intervals: 9 are refused, 10 are taken.
    void static_interval_bound_data()
    {
        QTest::addColumn<int>("intervals");
        QTest::addColumn<bool>("calibrated");
        QTest::newRow("9 intervals") << 9 << false;
        QTest::newRow("10 intervals") << 10 << true;
    }

    void static_interval_bound()
    {
        QFETCH(int, intervals);
        QFETCH(bool, calibrated);
        const std::string folder = dir.path("bound_" + std::to_string(intervals));
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/rests.csv";
        RecordingTruth truth = recording_at(25, 5);
        // The initial rest is an interval of its own.
        truth.schedule = fixtures::calibration_schedule(intervals - 1, 6, 2, 20);
        CalibrationRecordingGenerator(truth).write(path);
        CalibrationRun run(6.62, 46.52, 526, 0, u"X", 1, 1, 1, 0);
        run.add_file(path);
        run.run();
        QCOMPARE(run.data_sets().size(), std::size_t(1));
        QCOMPARE(run.data_sets()[0].static_intervals.size(), std::size_t(intervals));
        QCOMPARE(run.outputs().size(), std::size_t(1));
        const bool refused = run.outputs()[0].find("Not enough static packets found in rests.csv") != std::string::npos;
        QCOMPARE(refused, !calibrated);
    }

    // The worker limit is half the hardware threads; the pool starts files in order and keeps
    // at most limit + 1 alive.
    void worker_pool_follows_the_limit_data()
    {
        QTest::addColumn<unsigned>("hardware_threads");
        QTest::addColumn<unsigned>("limit");
        QTest::newRow("0") << 0u << 0u;
        QTest::newRow("1") << 1u << 0u;
        QTest::newRow("2") << 2u << 1u;
        QTest::newRow("5") << 5u << 2u;
    }

    void worker_pool_follows_the_limit()
    {
        QFETCH(unsigned, hardware_threads);
        QFETCH(unsigned, limit);
        QCOMPARE(CalibrationRun::worker_limit(hardware_threads), limit);

        std::mutex m;
        std::condition_variable changed;
        int running = 0, most = 0;
        const std::size_t n = 6;
        std::vector<bool> finished(n, false);
        bool joined_in_order = true;
        const int overlap = int(limit) + 1;
        CalibrationRun::run_in_order(n, limit, [&](std::size_t i) {
            std::unique_lock<std::mutex> lock(m);
            // Files start oldest first: when file i starts, every file more than limit
            // before it has been joined.
            for (std::size_t j = 0; j + limit < i; ++j)
                joined_in_order = joined_in_order && finished[j];
            most = std::max(most, ++running);
            changed.notify_all();
            // Each job waits (bounded) until the most the limit allows have run at once, so
            // the overlap is seen however the machine schedules the threads.
            changed.wait_for(lock, std::chrono::seconds(30), [&] { return most >= overlap; });
            --running;
            finished[i] = true;
        });
        QCOMPARE(most, overlap);
        QVERIFY(joined_in_order);
    }

    // The result file: two underscores before the date, Latin-1 text, and a file that cannot
    // be opened is reported.
    void result_file()
    {
        std::tm t{};
        t.tm_year = 124;
        t.tm_mon = 4;
        t.tm_mday = 1;
        t.tm_hour = 14;
        t.tm_min = 3;
        t.tm_sec = 59;
        QCOMPARE(CalibrationRun::result_file_name("/x/Calibration", t),
                 std::string("/x/Calibration/calibration_result__2024-05-01_14-03-59.txt"));
        const std::string path = dir.path("result.txt");
        QVERIFY(CalibrationRun::write_result_file(path, "Trelmo v3.32\n26 \xc2\xb0" "C \xe2\x82\xac",
                                                  {"first\n", "second \xc3\xa9\n"}));
        QCOMPARE(read_bytes(path), std::string("Trelmo v3.32\n26 \xb0" "C ?\nfirst\nsecond \xe9\n"));
        std::string failure;
        QVERIFY(!CalibrationRun::write_result_file(dir.path("missing/result.txt"), "h", {}, &failure));
        QCOMPARE(failure, std::string(std::strerror(ENOENT)));
    }
};

QTEST_APPLESS_MAIN(tst_calibration_run)
#include "tst_calibration_run.moc"
