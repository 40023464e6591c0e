/*
 * Qt Test cases for sensor triads and for whole recordings built from them. Most tests write a
 * small CSV with known times and values into a scratch directory, load it through Sensor or
 * CalibrationData, and compare samples, counts and log text with results worked out by hand.
 * Others fill a Sensor's arrays directly or call the numeric helpers, so the arithmetic is checked
 * without any file. The helpers in the unnamed namespace supply the rows and a plain reference
 * calculation. The tests share no state, so they can run alone or in any order.
 */
#include <QtTest>

#include <cmath>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "ReportFiles.h"
#include "ScratchDirectory.h"
#include "Sensor.h"
#include "SensorSeries.h"

namespace {

// Thirteen columns, in the order in which imu_row returns its thirteen values; a change to one
// needs the same change to the other.
const std::string imu_header = "time, a1x, a1y, a1z, ta1x, ta1y, ta1z, g1x, g1y, g1z, tg1x, tg1y, tg1z";

// An accelerometer at rest reading about (0, 0, -9.8) with a little deterministic jitter, a
// gyroscope reading gyro_dps degrees per second on x, sample i at time time(i).
std::vector<double> imu_row(double t, std::size_t i, double gyro_dps = 0)
{
    // The sine gives every run the same jitter, at most 0.001 in size, so a test can compute the
    // exact value of a given row again.
    const double j = 1e-3 * std::sin(double(i) * 1.7);
    return {t, j, -j, -9.8 + j, 25, 25, 25, gyro_dps + j, j, -j, 25, 25, 25};
}

// Row i gets the time i / rate, so at 500 Hz the rows lie 0.002 s apart.
std::string write_imu(const ScratchDirectory& dir, const std::string& name, double rate, std::size_t rows)
{
    return fixtures::write_rows(dir.path(name), imu_header, rows,
                                [rate](std::size_t i) { return imu_row(double(i) / rate, i); });
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Population SD and range of one axis over [first, end), computed the plain way.
void brute_force(const std::vector<Triad>& x, std::size_t first, std::size_t end, double& sd, double& range)
{
    // The range must hold at least one sample: x[first] is read below and the sums are divided by
    // end - first.
    double mean = 0;
    for (std::size_t k = first; k < end; ++k)
        mean += x[k].y;
    mean /= double(end - first);
    double variance = 0, lo = x[first].y, hi = x[first].y;
    for (std::size_t k = first; k < end; ++k) {
        variance += (x[k].y - mean) * (x[k].y - mean);
        lo = std::min(lo, x[k].y);
        hi = std::max(hi, x[k].y);
    }
    sd = std::sqrt(variance / double(end - first));
    range = hi - lo;
}

}  // namespace

// Qt Test calls each private slot as a test function. The class has no fields, so whatever a test
// needs is built inside it.
class tst_triads_and_data_sets : public QObject
{
    Q_OBJECT

private slots:
    void kinds_and_construction()
    {
        // The name "ga" is expected to be an accelerometer, so an a after the first letter still
        // decides the kind. A name with neither a, g nor m gives kind 0 and the text "NA".
        const std::pair<const char*, int> cases[] = {{"a1", 1}, {"g1", 2}, {"m1", 3}, {"x1", 0}, {"ga", 1}};
        const char* texts[] = {"Acc", "Gyr", "Mgn", "NA", "Acc"};
        // The bound 5 is the length of both arrays; a new case needs an entry in each and a larger
        // bound.
        for (std::size_t k = 0; k < 5; ++k) {
            Sensor s(cases[k].first);
            QCOMPARE(s.kind_text(), std::string(texts[k]));
            QCOMPARE(s.kind(), cases[k].second);
            // A fresh sensor must leave its readings unchanged: identity matrices for scale and
            // axes, a zero matrix for the effect of gravity.
            QVERIFY(s.calibration_matrix == Matrix3::identity());
            QVERIFY(s.nonorthogonality == Matrix3::identity());
            QVERIFY(s.g_sensitivity == Matrix3());
            QCOMPARE(s.bias_tables[0].count, uint64_t(0));
        }
        // A merged sensor of an empty group has no first member to count.
        std::vector<Sensor> none;
        Sensor merged;
        merged.average_group(&none);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, merged.sample_count());
    }

    void lost_frames_are_filled_by_gap()
    {
        ScratchDirectory dir;
        // Gap after row 400 of `periods` sample periods of 1 s (so that 1.5
        // periods reads back as exactly a half); {periods, inserted}.
        const std::pair<double, int> cases[] = {{3, 2}, {1.4, 0}, {1.5, 1}, {1, 0}, {0, 0}, {-5, 0}};
        for (const auto& [gap, inserted] : cases) {
            // With 3 periods, row 400 is at 400 s and row 401 at 403 s, so the samples for 401 s
            // and 402 s are missing. Gaps of 0 and -5 repeat a time or step back, and must insert
            // nothing.
            const double periods = gap; // a lambda may not capture a structured binding in C++17
            const std::string path = fixtures::write_rows(dir.path("gap.csv"), imu_header, 1000, [&](std::size_t i) {
                const double t = i <= 400 ? double(i) : 400 + periods + double(i - 401);
                return imu_row(t, i);
            });
            Sensor s;
            QVERIFY(s.load("a1", path, 1.0, 1));
            // The count is the gap rounded to whole periods, less one: 1.4 gives 1 - 1 = 0 and 1.5
            // gives 2 - 1 = 1.
            QCOMPARE(s.lost_frames, inserted);
            // The file has a single gap, so the longest run equals the total.
            QCOMPARE(s.max_lost_run, inserted);
            QCOMPARE(s.raw.size(), std::size_t(1000 + inserted));
            // The per-sample arrays are read with one common index, so filling a gap must lengthen
            // them all alike.
            QCOMPARE(s.time.size(), s.raw.size());
            QCOMPARE(s.corrected.size(), s.raw.size());
            QCOMPARE(s.temperature.size(), s.raw.size());
            QCOMPARE(s.moving_sd.size(), s.raw.size());
            if (inserted == 2) {
                // Linear between the neighbours, in time and in value.
                QCOMPARE(s.time[401], (2 * s.time[400] + s.time[403]) / 3);
                // The two inserted samples push file row 401 to index 403. Index 402 lies two
                // thirds of the way from 400 to 403, hence the double weight on the later
                // neighbour.
                QCOMPARE(s.raw[402].z, (s.raw[400].z + 2 * s.raw[403].z) / 3);
                QCOMPARE(s.temperature[401].x, 25.0);
            }
        }
    }

    // A single corrupt time would insert some 10^11 samples; non-finite numbers would reach
    // every statistic. Both make the triad unusable, with a reason in the data set's log.
    void corrupt_rows_reject_the_triad()
    {
        ScratchDirectory dir;
        struct Case
        {
            const char* name;
            // Turns a row's index and its good values into the text to write; an empty text drops
            // the row.
            std::function<std::string(std::size_t, const std::vector<double>&)> row;
            // Only the start of the message may be given, because the log is searched for it as a
            // part.
            const char* reason;
        };
        auto plain = [](std::size_t, const std::vector<double>& v) { return fixtures::row_text(v); };
        const Case cases[] = {
            {"huge time", [&](std::size_t i, const std::vector<double>& v) {
                 // Only the time is replaced: the text from the first comma on is kept, so the row
                 // still has all its columns.
                 return i == 500 ? "1000000000" + plain(i, v).substr(plain(i, v).find(',')) : plain(i, v);
             }, "Triad a1 not used: a gap of "},
            {"infinite time", [&](std::size_t i, const std::vector<double>& v) {
                 return i == 500 ? "1e999" + plain(i, v).substr(plain(i, v).find(',')) : plain(i, v);
             }, "Triad a1 not used: line 502 holds a number out of range"},
            {"infinite sample", [&](std::size_t i, const std::vector<double>& v) {
                 std::string s = plain(i, v);
                 return i == 10 ? s.substr(0, s.find(',') + 1) + "-1e400" + s.substr(s.find(',', s.find(',') + 1)) : s;
             }, "Triad a1 not used: line 12 holds a number out of range"},
            {"too short", [&](std::size_t i, const std::vector<double>& v) { return i < 650 ? plain(i, v) : ""; },
             "Triad a1 not used: 650 samples, at least 700 are needed"},
            {"mostly lost", [&](std::size_t i, const std::vector<double>& v) {
                 // Each of the 400 late rows follows a gap of 9 periods, so 8 frames are missing
                 // before it: 3200 in all against 1000 recorded. Of the 999 time steps 599 are
                 // still 0.01 s, so the median step stays that of 100 Hz.
                 std::vector<double> w = v;
                 // Past row 600 every row comes 9 periods after the one before.
                 w[0] = i < 600 ? double(i) * 0.01 : 5.99 + double(i - 599) * 0.09;
                 return plain(i, w);
             }, "Triad a1 not used: more frames are missing than were recorded"},
        };
        for (const Case& c : cases) {
            std::string text = imu_header + "\n";
            for (std::size_t i = 0; i < 1000; ++i) {
                const std::string row = c.row(i, imu_row(double(i) * 0.01, i));
                // This is how the "too short" case ends its file after 650 rows.
                if (!row.empty())
                    text += row + "\n";
            }
            const std::string path = dir.write("corrupt.csv", text);
            CalibrationData data(path);
            const std::string log = data.log_text();
            // The second argument prints the case and the whole log on failure, as the loop alone
            // would not show which case it was.
            QVERIFY2(contains(log, c.reason), (std::string(c.name) + ":\n" + log).c_str());
            QVERIFY2(data.accelerometers.empty(), c.name);
            QVERIFY2(contains(log, "No accelerometer triad: corrupt.csv cannot be calibrated"), c.name);
            // Without an accelerometer the data set is unusable, whatever became of the gyroscope
            // columns.
            QVERIFY(!data.ok);
        }
    }

    void decimation_units_and_block_means()
    {
        const std::vector<double> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        const std::vector<double> means = block_average(ten, 3);
        // The last block holds only the 10 and is divided by its own length, not by 3.
        QCOMPARE(means, (std::vector<double>{2, 5, 8, 10}));
        // A block length of zero gives an empty result instead of a division by zero.
        QVERIFY(block_average(ten, 0).empty());

        ScratchDirectory dir;
        const std::string path = fixtures::write_rows(dir.path("gyro.csv"), imu_header, 2101, [](std::size_t i) {
            return imu_row(double(i) * 0.01, i, 90);
        });
        Sensor g;
        QVERIFY(g.load("g1", path, 0.01, 3));
        QCOMPARE(g.raw.size(), std::size_t(701));  // 2101 / 3 rounded up, the last of one sample
        // The last block is row 2100 alone, so its mean time is 2100 * 0.01 = 21 s.
        QCOMPARE(g.time.back(), 21.0);
        // The file holds degrees per second and the sensor radians per second. As the last block
        // has one row, its jitter is not averaged and can be computed directly.
        const double expected = (90 + 1e-3 * std::sin(2100 * 1.7)) * 0.017453292519943295;
        QCOMPARE(g.raw.back().x, expected);
        Sensor exact;
        const std::string flat = fixtures::write_rows(dir.path("flat.csv"), imu_header, 800, [](std::size_t i) {
            return std::vector<double>{double(i) * 0.01, 0, 0, -9.8, 25, 25, 25, 90, 0, 0, 25, 25, 25};
        });
        QVERIFY(exact.load("g1", flat, 0.01, 1));
        // A constant 90 degrees per second must become half of pi.
        QCOMPARE(exact.raw[5].x, 1.5707963267948966);
    }

    void moving_statistics_against_brute_force()
    {
        std::vector<Triad> x;
        for (int i = 0; i < 120; ++i)
            x.push_back({0, 9.8 + std::sin(i * 0.37) * (i % 7) * 1e-2, 0});
        const std::vector<Triad> sd = moving_sd_series(x, 30), range = moving_range_series(x, 30);
        QCOMPARE(sd.size(), x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Each window covers the 30 samples from c - 15 to c + 14. Near the ends the centre is
            // held: with 120 samples, i = 0 uses 0 to 29 and i = 119 uses c = 104, samples 89 to
            // 118.
            const std::size_t c = std::clamp<std::size_t>(i, 15, x.size() - 16);
            double s = 0, r = 0;
            brute_force(x, c - 15, c + 15, s, r);
            // The limit is relative to the deviation itself, which leaves room for rounding in a
            // different way of summing.
            QVERIFY2(std::fabs(sd[i].y - s) <= 1e-9 * s, std::to_string(i).c_str());
            QCOMPARE(range[i].y, r);
        }
        // A series no longer than the window has no result. With 30 samples the clamp above would
        // have bounds 15 and 14, the lower one past the upper.
        QVERIFY(moving_sd_series(std::vector<Triad>(30), 30).empty());
    }

    void static_thresholds_from_the_first_700_samples()
    {
        ScratchDirectory dir;
        // Quiet for 700 samples, then 2 s of shaking ten times as strong, then quiet again.
        const std::string path = fixtures::write_rows(dir.path("still.csv"), imu_header, 1500, [](std::size_t i) {
            // The shaking starts at row 900, well after the 700 samples that set the threshold;
            // inside them it would raise the threshold and hide itself.
            std::vector<double> row = imu_row(double(i) * 0.01, i);
            if (i >= 900 && i < 1100)
                row[1] += 1e-2 * std::sin(double(i) * 2.3);
            return row;
        });
        Sensor a;
        QVERIFY(a.load("a1", path, 0.01, 1));
        double largest = 0;
        for (std::size_t i = 0; i < 700; ++i)
            largest = std::max(largest, a.moving_sd[i].x);
        // The threshold on each axis is three times the largest moving deviation of the opening
        // samples; x is checked here.
        QCOMPARE(a.static_thresholds[0], 3 * largest);
        QVERIFY(a.is_static(50) && a.is_static(800) && a.is_static(1400));
        QVERIFY(!a.is_static(1000));
        QVERIFY(!a.is_static(1500));  // past the end
        // A NaN on one axis is enough to make a sample not static, even where its neighbours are
        // quiet.
        a.moving_sd[60].z = std::nan("");
        QVERIFY(!a.is_static(60));
    }

    void initial_gyroscope_bias()
    {
        // This is a tenth of the degree to radian factor used above, so 0.1 degrees per second. A
        // rate exactly at the limit is not removed; it has to exceed it.
        const double limit = 0.0017453292519943296;
        // {constant rate on x, whether it becomes the bias}
        const std::pair<double, bool> cases[] = {{limit, false}, {2 * limit, true}, {limit / 2, false}};
        for (const auto& [rate, removed] : cases) {
            Sensor g("g1");
            // With a single sample the mean is the rate itself, so the bias can be compared
            // directly.
            g.corrected.assign(1, Triad(rate, 0, 0));
            QCOMPARE(g.remove_initial_bias(1), removed);
            QCOMPARE(g.bias.x, removed ? rate : 0.0);
            // QCOMPARE on doubles is relative, so a comparison with 0.0 passes only if the
            // subtraction leaves exactly zero.
            QCOMPARE(g.corrected[0].x, removed ? 0.0 : rate);
        }
        // A mean of 1 is far over the limit, but only the kind matters here: an accelerometer's
        // mean must not be taken as a bias.
        Sensor a("a1");
        a.corrected.assign(10, Triad(1, 0, 0));
        QVERIFY(!a.remove_initial_bias(10));
    }

    void frequency_detection()
    {
        ScratchDirectory dir;
        struct Case
        {
            const char* name;
            std::vector<double> times;
            // The complete log entry, line end included, as it is compared for equality.
            const char* entry;
            double dt;
        };
        std::vector<double> hundred;
        for (int i = 0; i < 50; ++i)
            hundred.push_back(i * 0.01);
        // In "upper median" the sorted steps are 0.0099, 0.0099, 0.0101 and 0.0101 s. The upper of
        // the middle two gives 99.01 Hz, rounded to 99; the lower would give 101 and the mean 100.
        // The period is then 1 / 99, from the rounded frequency.
        const Case cases[] = {
            {"100 Hz", hundred, "Data frequency = 100Hz\n", 0.01},
            {"upper median", {0, 0.0099, 0.02, 0.0299, 0.04}, "Data frequency = 99Hz\n", 1.0 / 99},
            {"one time", {0}, "Unable to identify data frequency. Assuming default frequency of 100Hz.\n", 0.01},
            {"equal times", {1, 1, 1, 1}, "Unable to identify data frequency. Assuming default frequency of 100Hz.\n",
             0.01},
            {"below 1 Hz", {0, 2, 4, 6}, "Unable to identify data frequency. Assuming default frequency of 100Hz.\n",
             0.01},
            {"steps of 4e-9 s", {0, 4e-9, 8e-9}, "Unable to identify data frequency. Assuming default frequency of 100Hz.\n",
             0.01},
        };
        for (const Case& c : cases) {
            // The times need enough decimals to keep steps of 4e-9 s apart; rounded off, that case
            // would turn into the one with equal times.
            std::string text = "time, a1x\n";
            for (double t : c.times)
                text += report_files::fixed(t, 10) + ", 1\n";
            // A default object loads nothing, so the single log entry checked below comes from
            // detect_frequency.
            CalibrationData data;
            data.detect_frequency(dir.write("times.csv", text));
            QCOMPARE(data.log.size(), std::size_t(1));
            QVERIFY2(data.log[0] == c.entry, c.name);
            QCOMPARE(data.dt, c.dt);
        }
        CalibrationData text_time;
        text_time.detect_frequency(dir.write("text.csv", "time, a1x\nnoon, 1\n"));
        QCOMPARE(text_time.log[0], std::string("Unable to identify data frequency. Assuming default frequency of 100Hz.\n"));
    }

    void decimation_by_rate()
    {
        ScratchDirectory dir;
        // {rate, factor}: the first divisor from ceil(rate / 400); a prime rate keeps that first
        // candidate instead of falling to 1 Hz.
        const std::pair<double, int> cases[] = {{400, 1}, {500, 2}, {1000, 4}, {1200, 3}, {2000, 5}, {1009, 3}};
        // For 1000 Hz the search starts at ceil(2.5) = 3, which does not divide 1000, and ends at
        // 4, giving 250 Hz. For 2000 Hz the start, 5, already divides the rate.
        for (const auto& [rate, factor] : cases) {
            // 710 rows per factor leave 710 samples after decimation, above the 700 a triad needs.
            const std::string path = write_imu(dir, "rate.csv", rate, std::size_t(710 * factor));
            CalibrationData data(path);
            const std::string log = data.log_text();
            const std::string line = "File " + path + " with frequency " + std::to_string(int(rate))
                + "(Hz) will be downsampled with rate " + std::to_string(factor) + "\n";
            // The message must appear when rows are really averaged and be absent at factor 1.
            QVERIFY2(contains(log, line) == (factor > 1), log.c_str());
            QCOMPARE(data.accelerometers.size(), std::size_t(1));
            // The period becomes that of the averaged samples: 4 / 1000 = 0.004 s at 1000 Hz.
            QVERIFY(std::fabs(data.dt - factor / rate) < 1e-15);
            QCOMPARE(data.epochs.size(), data.accelerometers[0].sample_count());
        }
    }

    void loading_entry()
    {
        ScratchDirectory dir;
        const std::string header = "time, a1x, a1y, a1z, ta1x, ta1y, ta1z, a2x, a2y, a2z, ta2x, ta2y, ta2z, "
                                   "g1x, g1y, g1z, tg1x, tg1y, tg1z, a3x, a3y";
        // 1000 Hz with three frames missing after row 2000.
        const std::string path = fixtures::write_rows(dir.path("sets.csv"), header, 3000, [](std::size_t i) {
            // Row 2000 is at 2.000 s and row 2001 at 2.004 s, four periods later, so three frames
            // are missing.
            const double t = (i <= 2000 ? double(i) : double(i + 3)) * 0.001;
            std::vector<double> row = imu_row(t, i);
            // The six values of a1 and its temperatures are copied out first, since inserting a
            // vector's own range into itself is not allowed. Put back at index 7, they become a2,
            // just before the gyroscope.
            std::vector<double> a2(row.begin() + 1, row.begin() + 7);
            row.insert(row.begin() + 7, a2.begin(), a2.end());
            // These two zeros fill a3x and a3y. The third triad lacks its other columns and must
            // not be counted.
            row.push_back(0);
            row.push_back(0);
            return row;
        });
        CalibrationData data(path);
        QCOMPARE(data.accelerometers.size(), std::size_t(2));
        QCOMPARE(data.gyroscopes.size(), std::size_t(1));
        QCOMPARE(data.magnetometers.size(), std::size_t(0));
        QCOMPARE(data.file_name, std::string("sets.csv"));
        QCOMPARE(data.directory, dir.path("") );
        QVERIFY(data.ok);
        QCOMPARE(data.log.size(), std::size_t(2));
        QCOMPARE(data.log[0], std::string("Data frequency = 1000Hz\n"));
        // The loss is counted in recorded frames of 0.001 s, not in averaged samples of 0.004 s.
        // The same three frames are missing from all three triads but are reported once, not
        // summed to nine.
        const std::string expected = "File " + path + " with frequency 1000(Hz) will be downsampled with rate 4\n"
            "----------------------------------------\n"
            "File " + path + " loaded\n"
            "Identified 2 sets of accelerometer data triads\n"
            "Identified 1 sets of gyroscope data triads\n"
            "Identified 0 sets of magnetometer data triads\n"
            "----------------------------------------\n"
            "Data Loss Detected and Linearly Compensated\n"
            "Total Data Loss = 3 frames ~ 0.003s\n"
            "Maximum Local Data Loss = 3 frames ~ 0.003s\n";
        QCOMPARE(data.log[1], expected);
        QCOMPARE(data.dt, 0.004);
        // 3000 rows and 3 inserted ones make 3003; divided by 4 and rounded up, that is 751.
        QCOMPARE(data.accelerometers[0].sample_count(), std::size_t(751));
        QCOMPARE(data.accelerometers[1].name, std::string("a2"));
        QCOMPARE(data.duration(), 0.004 * 751);
    }

    void unreadable_file_and_plain_name()
    {
        // A file that cannot be opened must not stop the constructor: it falls back to 100 Hz,
        // finds no triads and leaves ok false.
        CalibrationData data("no-such-recording.csv");
        QCOMPARE(data.file_name, std::string("no-such-recording.csv"));
        QCOMPARE(data.directory, std::string("no-such-recording.csv/"));
        QCOMPARE(data.log[0], std::string("Unable to identify data frequency. Assuming default frequency of 100Hz.\n"));
        QVERIFY(contains(data.log[1], "Identified 0 sets of accelerometer data triads\n"));
        QVERIFY(data.epochs.empty());
        QVERIFY(!data.ok);
        QCOMPARE(data.dt, 0.01);
    }

    void missing_column_ends_the_kind()
    {
        ScratchDirectory dir;
        const std::string path = fixtures::write_rows(dir.path("partial.csv"),
                                                      "time, a1x, a1y, a1z, ta1x, ta1y, g1x, g1y, g1z, tg1x, tg1y, tg1z",
                                                      800, [](std::size_t i) {
                                                          std::vector<double> r = imu_row(double(i) * 0.01, i);
                                                          // Index 6 is ta1z, which the header above leaves out
                                                          // as well, so the remaining values stay under their
                                                          // names.
                                                          r.erase(r.begin() + 6);
                                                          return r;
                                                      });
        CalibrationData data(path);
        QVERIFY(data.accelerometers.empty());
        QCOMPARE(data.gyroscopes.size(), std::size_t(1));
        QVERIFY(!data.ok);
        // An incomplete set of columns is never taken up as a triad, so there is no rejection to
        // log. The gyroscope is still found, as each kind is searched separately.
        QVERIFY(!contains(data.log_text(), "Triad a1 not used"));
    }

    void merged_sensor_reads_the_group_mean()
    {
        std::vector<Sensor> group(2, Sensor("a1"));
        group[0].raw = {{1, 2, 3}, {4, 5, 6}};
        group[1].raw = {{3, 2, 1}, {0, 1, 2}};
        group[0].corrected = group[0].raw;
        // These differ from the raw values, so that a mix-up shows: the mean y at index 1 is (5 +
        // 2) / 2 = 3.5 corrected, but 3 raw.
        group[1].corrected = {{0, 0, 0}, {2, 2, 2}};
        Sensor merged;
        merged.average_group(&group);
        QCOMPARE(merged.sample_count(), std::size_t(2));
        const Triad r = merged.read_raw(1), c = merged.read_corrected(1);
        QCOMPARE(r.x, 2.0);
        QCOMPARE(r.z, 4.0);
        QCOMPARE(c.y, 3.5);
        // The mean runs over samples and members: (1 + 4 + 3 + 0) / 4 = 2.
        QCOMPARE(merged.mean_raw(0, 2).x, 2.0);
    }

    void temperature_extremes_and_smoothing()
    {
        Sensor s("a1");
        // Each extreme is taken per axis, so the lowest x and the highest y both come from the
        // third sample; z is constant and has a range of zero.
        s.temperature = {{20, 30, 25}, {22, 28, 25}, {18, 31, 25}};
        QCOMPARE(s.mean_temperature().x, 20.0);
        QCOMPARE(s.max_temperature().y, 31.0);
        QCOMPARE(s.min_temperature().x, 18.0);
        QCOMPARE(s.temperature_range().z, 0.0);

        // Values linear in temperature stay on the line; far gaps of no weight are left out.
        std::vector<double> T, Y, t_out, y_out;
        for (int i = 0; i <= 100; ++i) {
            T.push_back(20 + i * 0.1);
            Y.push_back(2 * (20 + i * 0.1) + 1);
        }
        // This point lies on the same line, 2 * 90 + 1 = 181, but far from the others, which end
        // at 30.
        T.push_back(90);
        Y.push_back(181);
        kernel_smooth(T, Y, 1.0, t_out, y_out);
        QVERIFY(!t_out.empty());
        for (std::size_t k = 0; k < t_out.size(); ++k) {
            // Temperatures in the wide gap have no sample near them; dividing by their zero weight
            // would give NaN here.
            QVERIFY(std::isfinite(t_out[k]) && std::isfinite(y_out[k]));
            QVERIFY(std::fabs(y_out[k] - (2 * t_out[k] + 1)) < 1e-9);
        }
        // Two equal temperatures span no range to smooth over. The result must be empty although
        // t_out still held the previous one, so the outputs are replaced, not added to.
        kernel_smooth({5, 5}, {1, 2}, 1.0, t_out, y_out);
        QVERIFY(t_out.empty());

        // The smoothing kernels keep a straight line, also near the ends of a short series,
        // where only the shorter kernels fit.
        for (std::size_t n : {5, 8, 12, 40}) {
            std::vector<Triad> line;
            for (std::size_t i = 0; i < n; ++i)
                line.push_back({double(i), 2.0 * double(i), 1});
            const std::vector<Triad> smooth = smooth_triads(line);
            for (std::size_t i = 2; i + 2 < n; ++i)
                QVERIFY2(std::fabs(smooth[i].y - 2.0 * double(i)) < 1e-12, std::to_string(n).c_str());
            // The two outermost samples at each end take the value of the third one in, which is
            // why the loop above checks only from 2 to n - 3.
            QCOMPARE(smooth[0].x, smooth[2].x);
            QCOMPARE(smooth[n - 1].x, smooth[n - 3].x);
        }

        float history[8] = {1, 3, 1, 3, 0, 0, 0, 0};
        // The values 1, 3, 1, 3 have mean 2 and population deviation 1; dividing by n - 1 would
        // give about 1.15.
        QCOMPARE(history_sd(history, 4), 1.0f);
        QCOMPARE(history_sd(history, 4, 1), 0.0f);
        // A count of zero gives 0 rather than a division by zero.
        QCOMPARE(history_sd(history, 0), 0.0f);
    }
};

// This main creates a QCoreApplication, so the tests run without a display. The moc file has to be
// included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_triads_and_data_sets)
#include "tst_triads_and_data_sets.moc"
