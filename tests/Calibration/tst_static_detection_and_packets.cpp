#include <QtTest>

#include <cmath>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "Geodesy.h"
#include "ScratchDirectory.h"

namespace {

// A triad whose moving statistics say "still" (0) or "moving" (1) per epoch, with thresholds
// between the two, so a test lays out the static runs epoch by epoch.
Sensor scripted_triad(const std::string& name, const std::vector<bool>& still)
{
    Sensor s(name);
    s.raw.assign(still.size(), Triad(0, 0, -9.8));
    s.corrected = s.raw;
    s.time.resize(still.size());
    s.temperature.resize(still.size());
    for (bool b : still) {
        const double v = b ? 0 : 1;
        s.moving_sd.push_back({v, v, v});
        s.moving_range.push_back({v, v, v});
    }
    for (double& t : s.static_thresholds)
        t = 0.5;
    return s;
}

std::vector<bool> still_between(std::size_t epochs, std::vector<std::pair<std::size_t, std::size_t>> runs)
{
    std::vector<bool> still(epochs, false);
    for (const auto& [first, end] : runs)
        for (std::size_t i = first; i < end; ++i)
            still[i] = true;
    return still;
}

CalibrationData data_set_with(const std::vector<bool>& still)
{
    CalibrationData data;
    data.accelerometers.push_back(scripted_triad("a1", still));
    data.epochs.resize(still.size());
    data.bind_merged_sensors();
    return data;
}

CalibrationData data_set_with_intervals(std::size_t n)
{
    CalibrationData data;
    for (std::size_t k = 0; k < n; ++k)
        data.static_intervals.push_back({nullptr, 100 * k + 10, 100 * k + 70});
    return data;
}

// A coarse accelerometer: a code of 1/256 g (a +-2 g part's), a noise of 5 mm/s2 (an eighth of
// a code), at 800 Hz, which the loading takes down to 400 Hz. After the 20 s a recording starts
// with it turns in 1.2 s to each of the six faces and six corners up, resting a second in each:
// every turn moves gravity in the body, so every rest is one an accelerometer can tell. Its
// biases put the first rest's value on x and y where the row says between two codes.
constexpr double coarse_code = 9.78 / 256;

std::vector<MotionSegment> faces_and_corners_up()
{
    const Triad ups[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 1, -1},
                         {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {0, 0, 1}};
    std::vector<MotionSegment> schedule{MotionSegment::rest(20)};
    for (std::size_t k = 1; k < sizeof ups / sizeof ups[0]; ++k) {
        const Triad from = ups[k - 1] * (1 / norm(ups[k - 1])), to = ups[k] * (1 / norm(ups[k]));
        // Turning the body by v moves the up direction, seen from the body, by -v.
        const Triad axis = cross(to, from);
        schedule.push_back(MotionSegment::turn(axis, std::atan2(norm(axis), dot(from, to)), 1.2));
        schedule.push_back(MotionSegment::rest(1.0));
    }
    return schedule;
}

RecordingTruth coarse_accelerometer(double x_fraction, double y_fraction)
{
    RecordingTruth truth;
    truth.rate = 800;
    truth.has_gyroscope = false;
    truth.has_temperature = false;
    truth.initial_attitude = {3.141592653589793, 0, 0};  // level, z up: x and y read their biases
    truth.schedule = faces_and_corners_up();
    TriadTruth& a = truth.accelerometer;
    a.bias = {(2 + x_fraction) * coarse_code, (-1 + y_fraction) * coarse_code, 0.05};
    a.scale = {5e-3, -4e-3, 3e-3};
    a.noise = 0.005;
    return truth;
}

// The recording as the board's codes give it: every accelerometer reading a whole code.
std::string write_coarse(const ScratchDirectory& dir, const std::string& name, const RecordingTruth& truth)
{
    const CalibrationRecordingGenerator generator(truth);
    return fixtures::write_rows(dir.path(name), "time, a1x, a1y, a1z, ta1x, ta1y, ta1z", generator.sample_count(),
                                [&generator](std::size_t i) {
                                    std::vector<double> row = generator.row_values(i);
                                    for (std::size_t k = 1; k <= 3; ++k)
                                        row[k] = std::round(row[k] / coarse_code) * coarse_code;
                                    return row;
                                });
}

}  // namespace

class tst_static_detection_and_packets : public QObject
{
    Q_OBJECT

private slots:
    void static_runs_are_trimmed()
    {
        struct Case
        {
            const char* name;
            std::size_t epochs;
            std::vector<std::pair<std::size_t, std::size_t>> runs;  // [first, end)
            std::vector<std::pair<uint64_t, uint64_t>> intervals;
        };
        const Case cases[] = {
            {"51 epochs", 400, {{100, 151}}, {{102, 149}}},
            {"exactly 50", 400, {{100, 150}}, {}},
            {"200 epochs", 400, {{100, 300}}, {{110, 290}}},
            {"still to the end", 400, {{300, 400}}, {{304, 395}}},
            {"two runs", 600, {{0, 120}, {200, 260}}, {{6, 114}, {203, 257}}},
        };
        for (const Case& c : cases) {
            CalibrationData data = data_set_with(still_between(c.epochs, c.runs));
            data.detect_static_intervals();
            QCOMPARE(data.static_intervals.size(), c.intervals.size());
            for (std::size_t k = 0; k < c.intervals.size(); ++k) {
                QCOMPARE(data.static_intervals[k].first, c.intervals[k].first);
                QCOMPARE(data.static_intervals[k].last, c.intervals[k].second);
                QVERIFY(data.static_intervals[k].sensor == nullptr);
            }
            for (std::size_t i = 0; i < c.epochs; ++i) {
                bool flagged = false;
                for (const auto& [first, last] : c.intervals)
                    flagged = flagged || (i >= first && i < last);
                QVERIFY2(data.epochs[i].is_static == (flagged ? 1 : 0), (std::string(c.name) + " " + std::to_string(i)).c_str());
            }
        }
    }

    void every_triad_must_be_still_but_magnetometers()
    {
        CalibrationData data = data_set_with(still_between(400, {{100, 300}}));
        data.gyroscopes.push_back(scripted_triad("g1", still_between(400, {{150, 300}})));
        data.magnetometers.push_back(scripted_triad("m1", still_between(400, {})));
        data.bind_merged_sensors();
        data.detect_static_intervals();
        QCOMPARE(data.static_intervals.size(), std::size_t(1));
        QCOMPARE(data.static_intervals[0].first, uint64_t(157));
        QVERIFY(data.all_static(200));
        QVERIFY(!data.all_static(120));
    }

    void detection_and_noise_entries()
    {
        CalibrationData data = data_set_with(still_between(400, {{100, 151}}));
        data.accelerometers[0].moving_sd[0] = {0.3, 0.4, 0};
        data.gyroscopes.push_back(scripted_triad("g1", still_between(400, {{0, 400}})));
        data.gyroscopes[0].moving_sd[0] = {0.01, 0, 0};
        data.gyroscopes[0].corrected.assign(400, Triad());
        data.bind_merged_sensors();
        data.latitude = 0.5;
        data.detect_static_intervals();
        QCOMPARE(data.log.size(), std::size_t(2));
        QCOMPARE(data.log[0], std::string("----------------------------------------\n"
                                          "Accl SD = 0.5 (m/s^2);\n"
                                          "Gyro SD = 0.572958 (deg/s);\n"));
        QCOMPARE(data.log[1], std::string("----------------------------------------\n"
                                          "1 valid static packets detected\n"
                                          "Test duration = 4 (s)\n"));
        QCOMPARE(data.accel_norm, normal_gravity(0.5, 0));
        QVERIFY(!data.unbiased_gyro);
    }

    // With noise below one code a rest holds its code, or flips between two where its value
    // falls near the boundary: how still a rest looks depends on where its value falls, not on
    // how still it is. Every rest of the recording is found, one interval in each, wherever the
    // first rest's value lies between two codes.
    void rests_of_a_coarse_accelerometer_data()
    {
        QTest::addColumn<double>("x_fraction");  // of a code from its middle, first rest
        QTest::addColumn<double>("y_fraction");
        QTest::newRow("first rest in the middle of a code on x") << 0.0 << 0.45;
        QTest::newRow("first rest in the middle of a code on x and y") << 0.0 << 0.0;
        QTest::newRow("first rest a tenth of a code from the middle") << 0.1 << -0.1;
    }

    void rests_of_a_coarse_accelerometer()
    {
        QFETCH(double, x_fraction);
        QFETCH(double, y_fraction);
        ScratchDirectory dir;
        const RecordingTruth truth = coarse_accelerometer(x_fraction, y_fraction);
        CalibrationData data(write_coarse(dir, "coarse.csv", truth));
        QCOMPARE(data.accelerometers.size(), std::size_t(1));
        fixtures::place_at_truth(data, truth);
        data.detect_static_intervals();

        // The rests in epochs of the loaded (decimated) series.
        const double decimation = 2;
        std::vector<std::pair<double, double>> rests;
        for (const auto& [first, last] : CalibrationRecordingGenerator(truth).rest_samples())
            rests.emplace_back(double(first) / decimation, double(last) / decimation);
        QString found;
        for (const StaticInterval& s : data.static_intervals)
            found += QStringLiteral(" %1-%2").arg(s.first).arg(s.last);
        QVERIFY2(data.static_intervals.size() == rests.size(),
                 qPrintable(QStringLiteral("%1 rests, intervals:%2").arg(rests.size()).arg(found)));
        // Each interval holds the middle of its rest and reaches at most a quarter into the
        // turns beside it, whose rate rises from and falls back to zero.
        const double quarter_turn = 0.3 * truth.rate / decimation;
        for (std::size_t k = 0; k < rests.size(); ++k) {
            const StaticInterval& s = data.static_intervals[k];
            const double middle = (rests[k].first + rests[k].second) / 2;
            QVERIFY2(double(s.first) < middle && double(s.last) > middle && double(s.first) >= rests[k].first - quarter_turn
                         && double(s.last) <= rests[k].second + quarter_turn,
                     qPrintable(found));
        }
    }

    void no_accelerometer_finds_nothing()
    {
        CalibrationData data;
        data.gyroscopes.push_back(scripted_triad("g1", still_between(400, {{0, 400}})));
        data.bind_merged_sensors();
        data.detect_static_intervals();
        data.build_packets();
        QVERIFY(data.static_intervals.empty());
        QVERIFY(data.packets.empty());
    }

    void packets_follow_the_intervals()
    {
        // {intervals, span limit, log_packets, expected entry}
        struct Case
        {
            std::size_t intervals;
            int span;
            std::size_t packets;
            const char* entry;
        };
        const Case cases[] = {
            {12, 1, 23, "----------------------------------------\nDetected 23 packets with 1 epochs\nDetected a total of 23 packets\n"},
            {12, 3, 33, "----------------------------------------\nDetected 23 packets with 1 epochs\nDetected 10 packets with 2 epochs\nDetected a total of 33 packets\n"},
            {1, 1, 1, "----------------------------------------\nDetected a total of 0 packets\n"},
            {0, 1, 0, "----------------------------------------\nDetected a total of 0 packets\n"},
        };
        for (const Case& c : cases) {
            CalibrationData data = data_set_with_intervals(c.intervals);
            data.max_packet_span = c.span;
            data.log_packets = 1;
            data.build_packets();
            QCOMPARE(data.packets.size(), c.packets);
            QCOMPARE(data.log.back(), std::string(c.entry));
            for (std::size_t k = 0; k < c.intervals; ++k) {
                const EpochPacket& p = data.packets[k];
                QCOMPARE(p.first_epoch, data.static_intervals[k].first);
                QCOMPARE(p.last_epoch, data.static_intervals[k].last);
                QCOMPARE(p.previous_static, uint64_t(k));
                QCOMPARE(p.next_static, uint64_t(k));
                QCOMPARE(int(p.dynamic), 0);
                QCOMPARE(p.span, uint64_t(1));
            }
            for (std::size_t k = c.intervals; k < c.packets; ++k) {
                const EpochPacket& p = data.packets[k];
                QCOMPARE(int(p.dynamic), 1);
                QCOMPARE(int(p.usable), 1);
                QCOMPARE(p.first_epoch, data.static_intervals[p.previous_static].last);
                QCOMPARE(p.last_epoch, data.static_intervals[p.next_static].first);
                QCOMPARE(p.next_static - p.previous_static, p.span);
                QVERIFY(p.list == &data.packets);
            }
        }
        // Without the option the entry is there and empty.
        CalibrationData quiet = data_set_with_intervals(3);
        quiet.build_packets();
        QCOMPARE(quiet.log.back(), std::string());
        QCOMPARE(quiet.packets[3].previous_static, uint64_t(0));
        QCOMPARE(quiet.packets[4].next_static, uint64_t(2));
    }

    void initial_gyroscope_offset_brings_a_navigation_test()
    {
        // {rate in deg/s on every axis of the first 300 samples, unbiased}
        const std::pair<double, bool> cases[] = {{0.2 / 1.7320508075688772, true}, {0.05, false}};
        for (const auto& [dps, unbiased] : cases) {
            CalibrationData data = data_set_with(still_between(1500, {{0, 1500}}));
            Sensor g = scripted_triad("g1", still_between(1500, {{0, 1500}}));
            const double r = dps * 0.017453292519943295;
            g.raw.assign(1500, Triad(r, r, r));
            g.corrected = g.raw;
            data.gyroscopes.push_back(g);
            data.gyroscopes.push_back(g);
            data.gyroscopes[1].name = "g2";
            data.bind_merged_sensors();
            data.detect_static_intervals();
            QCOMPARE(data.unbiased_gyro, unbiased);
            // Every gyroscope loses its own offset, not only the first that had one.
            QCOMPARE(data.gyroscopes[1].bias.x, unbiased ? r : 0.0);
            QCOMPARE(data.ins_summaries.size(), std::size_t(unbiased ? 1 : 0));
            if (unbiased) {
                QVERIFY(data.ins_summaries[0].rfind("INS Test - Raw Accl + Unbiased Gyro\n", 0) == 0);
                QCOMPARE(data.gyroscopes[0].bias.x, r);
                QVERIFY(std::fabs(data.gyroscopes[0].corrected[700].y) < 1e-15);
            } else {
                QCOMPARE(data.gyroscopes[0].corrected[700].y, r);
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_static_detection_and_packets)
#include "tst_static_detection_and_packets.moc"
