#include <QtTest>

#include <cmath>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "Geodesy.h"
#include "PowerLaw.h"
#include "ScratchDirectory.h"
#include "singulat_mat_exception.h"

namespace {

constexpr double pi = 3.14159265358979323846;

Sensor constant_triad(const std::string& name, std::size_t n, const Triad& v)
{
    Sensor s(name);
    s.raw.assign(n, v);
    s.corrected = s.raw;
    s.temperature.assign(n, Triad(25, 25, 25));
    return s;
}

// A data set of a recording at rest: one static packet over all epochs.
struct StillPacket
{
    Sensor accel, gyro;
    std::vector<EpochPacket> list;

    StillPacket(std::size_t n, const Triad& f, const Triad& w)
        : accel(constant_triad("a1", n, f)), gyro(constant_triad("g1", n, w))
    {
        EpochPacket p;
        p.accel = &accel;
        p.gyro = &gyro;
        p.mag = &accel;
        p.last_epoch = n;
        p.span = 1;
        list.push_back(p);
        list[0].list = &list;
    }
};

// A generated recording loaded as the calibration loads it, merged sensors bound, placed at
// the generator's site and heading.
CalibrationData load_generated(const ScratchDirectory& dir, const RecordingTruth& truth, const std::string& name)
{
    CalibrationData data;
    fixtures::load_generated(data, dir.path(name), truth);
    return data;
}

RecordingTruth still_truth(double seconds)
{
    RecordingTruth truth;
    truth.initial_attitude = {0, 0, 0.3};
    truth.schedule = {MotionSegment::rest(seconds)};
    return truth;
}

}  // namespace

class tst_packet_kinematics_and_navigation : public QObject
{
    Q_OBJECT

private slots:
    void packet_rotation_and_gravity_propagation()
    {
        StillPacket turning(100, {0, 0, -9.81}, {0, 0, 0.5});
        const Triad r = turning.list[0].rotation();
        QVERIFY(norm(r - Triad(0, 0, 0.5)) < 1e-12);
        QVERIFY(!turning.list[0].is_rotating());
        turning.list[0].dynamic = 1;
        QVERIFY(turning.list[0].is_rotating());

        StillPacket still(100, {0.1, 0.2, -9.81}, {0, 0, 0});
        QCOMPARE(norm(still.list[0].rotation()), 0.0);
        QCOMPARE(still.list[0].gravity_propagation_error(), 0.0);
        QCOMPARE(still.list[0].mean_accel().x, 0.1);

        // Carrying gravity about an axis that is not along it moves it by the angle turned.
        StillPacket tilt(100, {0, 0, -9.81}, {0.1, 0, 0});
        QVERIFY(std::fabs(tilt.list[0].gravity_propagation_error() - 0.1) < 1e-3);
    }

    void saturation_limit()
    {
        // {largest rate, saturated}
        const std::pair<double, bool> cases[] = {{5.3, true}, {5.2, false}, {-5.3, true}};
        for (const auto& [rate, saturated] : cases) {
            StillPacket p(50, {0, 0, -9.81}, {0, 0, 0});
            p.gyro.corrected[30].y = rate;
            QCOMPARE(p.list[0].gyro_saturated(), saturated);
        }
        StillPacket empty(10, {0, 0, -9.81}, {9, 9, 9});
        empty.list[0].last_epoch = 0;
        QVERIFY(!empty.list[0].gyro_saturated());
    }

    void packet_navigation_of_perfect_data()
    {
        // At latitude 0, level and facing north: gravity and the earth's rate exactly.
        const double g = normal_gravity(0, 0);
        StillPacket p(500, {0, 0, -g}, {EARTH_RATE, 0, 0});
        p.list[0].run_ins_test(0, 0, 0);
        const EpochPacket& e = p.list[0];
        QVERIFY(e.position_error_forward < 1e-9 && e.position_error_backward < 1e-9);
        QVERIFY(e.velocity_error_forward < 1e-10 && e.velocity_error_backward < 1e-10);
        QVERIFY(e.attitude_error_forward < 1e-12 && e.attitude_error_backward < 1e-12);
        QVERIFY(std::isfinite(e.attitude_error_forward));

        // A horizontal force bias makes the forward run drift by about b t^2 / 2 (4.99 s).
        StillPacket biased(500, {0.01, 0, -g}, {EARTH_RATE, 0, 0});
        EpochPacket& b = biased.list[0];
        b.run_ins_test(0, 0, 0);
        // The start attitude comes from the same biased mean, so the tilt absorbs the bias.
        QVERIFY(b.position_error_forward < 1e-6);
        biased.accel.corrected.assign(500, Triad(0, 0, -g));
        biased.list.push_back(b);
        biased.list[0].first_epoch = 0;
        biased.list[0].last_epoch = 1;
        biased.list[1].previous_static = 0;
        biased.list[1].list = &biased.list;
        for (std::size_t i = 1; i < 500; ++i)
            biased.accel.corrected[i].x = 0.01;
        biased.list[1].run_ins_test(0, 0, 0);
        const double t = 4.99;
        QVERIFY(std::fabs(biased.list[1].position_error_forward - 0.005 * t * t) < 0.01 * 0.005 * t * t);
    }

    void attitude_from_static_triads()
    {
        CalibrationData data;
        const Triad level = data.attitude_from_gravity({0, 0, -9.81});
        QCOMPARE(level.x + 0.0, 0.0);
        QCOMPARE(level.y + 0.0, 0.0);
        QCOMPARE(data.attitude_from_gravity({9.81, 0, 0}).y, pi / 2);

        const double psi = 0.7;
        const Triad field(std::cos(psi) * 0.2, -std::sin(psi) * 0.2, 0.4);
        QVERIFY(std::fabs(data.attitude_from_gravity_and_field({0, 0, -9.81}, field).z - psi) < 1e-12);
        const Triad declination(std::cos(0.2), std::sin(0.2), 0);
        QVERIFY(std::fabs(data.attitude_from_gravity_and_declination({0, 0, -9.81}, field, declination).z - 0.5)
                < 1e-12);
        QVERIFY_THROWS_EXCEPTION(singulat_mat_exception,
                                 data.attitude_from_gravity_and_declination({0, 0, -9.81}, field, Triad()));
        QCOMPARE(data.rounded_attitude_from_gravity({0.04, 0, -9.81}, 10).y, 0.0);
    }

    void power_law_fits()
    {
        double a = 7, b = 7;
        QVERIFY(fit_power_law({1, 2, 4}, {2, 8, 32}, a, b));
        QVERIFY(std::fabs(a - 2) < 1e-12 && std::fabs(b - 2) < 1e-12);
        a = b = 7;
        QVERIFY(!fit_power_law({1, 1, 1}, {2, 3, 4}, a, b));
        QVERIFY(!fit_power_law({}, {}, a, b));
        QCOMPARE(a, 7.0);
        QCOMPARE(b, 7.0);
    }

    void perfect_stationary_recording_navigates_in_place()
    {
        ScratchDirectory dir;
        CalibrationData data = load_generated(dir, still_truth(600), "still.csv");
        QCOMPARE(data.epochs.size(), std::size_t(60001));
        data.navigation_test("Raw Accl + Raw Gyro");
        QCOMPARE(data.ins_summaries.size(), std::size_t(1));
        const std::string& block = data.ins_summaries[0];
        QVERIFY2(block.rfind("INS Test - Raw Accl + Raw Gyro\nInitial Euler = [", 0) == 0, block.c_str());
        QVERIFY2(block.find("All Errors w.r.t initial body frame in 600.01 (s)\n") != std::string::npos, block.c_str());
        QVERIFY(block.find("\nPosition Error = [") != std::string::npos);
        QVERIFY2(data.position_errors.back() < 1e-3, block.c_str());
        QVERIFY(data.velocity_errors.back() < 1e-5);
        QVERIFY(norm(data.attitude_error) < 1e-8);
        QVERIFY(std::fabs(data.epochs.back().attitude.z - 0.3) < 1e-8);
    }

    void bias_step_after_levelling_drifts_quadratically()
    {
        ScratchDirectory dir;
        CalibrationData data = load_generated(dir, still_truth(135), "step.csv");
        const double b = 0.02;
        const std::size_t k = 1200;  // 12 s of levelling at 100 Hz
        for (std::size_t i = k; i < data.accelerometers[0].corrected.size(); ++i)
            data.accelerometers[0].corrected[i].x += b;
        const std::size_t all = data.epochs.size();
        for (double t : {30.0, 60.0, 90.0, 120.0}) {
            data.epochs.resize(k + std::size_t(t * 100));
            data.navigation_test("step");
            const double expected = 0.5 * b * t * t;
            QVERIFY2(std::fabs(data.position_error.x - expected) < 0.05 * expected,
                     (std::to_string(t) + ": " + data.ins_summaries.back()).c_str());
            QVERIFY(std::fabs(data.position_error.y) < 0.05 * expected);
            data.epochs.resize(all);
        }
    }

    void recordings_the_test_cannot_run_on()
    {
        ScratchDirectory dir;
        RecordingTruth accelerometer_only = still_truth(20);
        accelerometer_only.has_gyroscope = false;
        CalibrationData no_gyro = load_generated(dir, accelerometer_only, "accel.csv");
        no_gyro.navigation_test("Raw Accl + Raw Gyro");
        QCOMPARE(no_gyro.log.back(),
                 std::string("INS Test - Raw Accl + Raw Gyro skipped: the recording has no gyroscope triad\n"));
        QVERIFY(no_gyro.position_errors.empty() && no_gyro.ins_summaries.empty());

        CalibrationData short_one = load_generated(dir, still_truth(10), "short.csv");
        short_one.navigation_test("Raw Accl + Raw Gyro");
        QCOMPARE(short_one.log.back(), std::string("INS Test - Raw Accl + Raw Gyro skipped: the recording is "
                                                   "shorter than the initial static time\n"));
        QVERIFY(short_one.position_errors.empty());

        CalibrationData off = load_generated(dir, still_truth(20), "off.csv");
        off.use_accelerometers = 0;
        off.use_gyroscopes = 0;
        const std::size_t entries = off.log.size();
        off.navigation_test("Raw Accl + Raw Gyro");
        QCOMPARE(off.log.size(), entries);
        QVERIFY(off.ins_summaries.empty());
    }

    void packet_test_fits_power_laws()
    {
        ScratchDirectory dir;
        RecordingTruth truth = still_truth(1);
        truth.schedule = fixtures::calibration_schedule(12, 5, 2, 20);
        truth.accelerometer.noise = 3e-3;
        truth.gyroscope.noise = 1e-4;
        CalibrationData data = load_generated(dir, truth, "packets.csv");
        data.detect_static_intervals();
        data.build_packets();
        QCOMPARE(data.static_intervals.size(), std::size_t(13));
        data.packet_ins_test = 1;
        data.navigation_test("Packets");
        QCOMPARE(data.position_errors.size(), std::size_t(1));
        const std::string& block = data.ins_summaries.back();
        QVERIFY2(block.rfind("INS Test - Packets\nPosErr(t) = ", 0) == 0, block.c_str());
        QVERIFY(block.find(" (m/s)\nPosErr(140s) = ") != std::string::npos);
        QVERIFY(std::isfinite(data.position_errors[0]) && std::isfinite(data.velocity_errors[0]));
        for (const EpochPacket& p : data.packets)
            if (p.dynamic)
                QVERIFY(p.position_error_forward < 1.0 && p.position_error_backward < 1.0);

        // Equal packet durations give no fit: a line and no values.
        data.max_packet_span = 0;
        data.navigation_test("None");
        QCOMPARE(data.ins_summaries.back(), std::string("INS Test - None\nNo power law fits the packet errors (0 packets)\n"));
        QCOMPARE(data.position_errors.size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(tst_packet_kinematics_and_navigation)
#include "tst_packet_kinematics_and_navigation.moc"
