#include <QtTest>

#include <string>
#include <vector>

#include "CalibrationData.h"
#include "Geodesy.h"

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
