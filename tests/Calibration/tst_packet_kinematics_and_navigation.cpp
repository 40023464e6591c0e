/*
 * Tests packet kinematics, packet grouping, the navigation tests and the fits and summaries built
 * on them, against values that can be worked out by hand. The first tests build packets from
 * constant readings in memory, with StillPacket holding the sensors its packet points to. The
 * later ones load a generated recording through a scratch directory, may alter its corrected
 * series, epochs or switches, and then run navigation_test. Results are read back from the
 * packets, from the error series or from the text blocks and log of CalibrationData. Readings are
 * in rad/s and m/s^2, and 100 samples make one second.
 */
#include <QtTest>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Attitude.h"
#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "Geodesy.h"
#include "InsSummary.h"
#include "PowerLaw.h"
#include "Quaternion.h"
#include "ScratchDirectory.h"
#include "singulat_mat_exception.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Raw and corrected start out equal, so a test that later edits only one of them decides which
// series the code under test sees.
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
    // The packet in the list points at these members, so a copy of a StillPacket would still refer
    // to the sensors of the one it was copied from.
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
        // Set after push_back, because push_back stores a copy of p; the pointer has to lead to
        // the member vector, through which a packet finds its neighbours.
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

// Qt Test runs each private slot as a test of its own. The class has no data members, so the tests
// share no state and do not depend on their order.
class tst_packet_kinematics_and_navigation : public QObject
{
    Q_OBJECT

private slots:
    void packet_rotation_and_gravity_propagation()
    {
        // A rate of 0.5 rad/s over the packet's span of 1 s makes a rotation vector of 0.5 rad
        // about z.
        StillPacket turning(100, {0, 0, -9.81}, {0, 0, 0.5});
        const Triad r = turning.list[0].rotation();
        QVERIFY(norm(r - Triad(0, 0, 0.5)) < 1e-12);
        // The turn of 0.5 rad alone does not make the packet a rotating one; it must be marked
        // dynamic as well.
        QVERIFY(!turning.list[0].is_rotating());
        turning.list[0].dynamic = 1;
        QVERIFY(turning.list[0].is_rotating());

        StillPacket still(100, {0.1, 0.2, -9.81}, {0, 0, 0});
        QCOMPARE(norm(still.list[0].rotation()), 0.0);
        QCOMPARE(still.list[0].gravity_propagation_error(), 0.0);
        QCOMPARE(still.list[0].mean_accel().x, 0.1);

        // Carrying gravity about an axis that is not along it moves it by the angle turned.
        StillPacket tilt(100, {0, 0, -9.81}, {0.1, 0, 0});
        // 0.1 rad/s for 1 s tips gravity by 0.1 rad. The error is relative to gravity's size: in
        // m/s^2 it would be about 0.98. The tolerance also covers the gap between an angle of 0.1
        // and its chord, 2 sin(0.05) = 0.09996.
        QVERIFY(std::fabs(tilt.list[0].gravity_propagation_error() - 0.1) < 1e-3);
    }

    void saturation_limit()
    {
        // {largest rate, saturated}
        const std::pair<double, bool> cases[] = {{5.3, true}, {5.2, false}, {-5.3, true}};
        for (const auto& [rate, saturated] : cases) {
            StillPacket p(50, {0, 0, -9.81}, {0, 0, 0});
            // One sample out of 50, on one axis of the corrected series, is enough to mark the
            // whole packet.
            p.gyro.corrected[30].y = rate;
            QCOMPARE(p.list[0].gyro_saturated(), saturated);
        }
        StillPacket empty(10, {0, 0, -9.81}, {9, 9, 9});
        // With its end at epoch 0 the packet covers no samples, so the rates of 9 rad/s stored in
        // the sensor must not count.
        empty.list[0].last_epoch = 0;
        QVERIFY(!empty.list[0].gyro_saturated());
    }

    void packet_navigation_of_perfect_data()
    {
        // At latitude 0, level and facing north: gravity and the earth's rate exactly.
        const double g = normal_gravity(0, 0);
        // At the equator the earth's rotation axis is horizontal and points north, so a level,
        // north-facing body senses the whole rate on x and none on z. At rest the accelerometer
        // reads the reaction to gravity, -g on the downward z axis.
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
        // The second half needs a start attitude free of the bias, so the series is made clean
        // again and the bias returns below from sample 1 on.
        biased.accel.corrected.assign(500, Triad(0, 0, -g));
        // b refers into this vector, and growing it may move the elements, so b must not be used
        // after this line.
        biased.list.push_back(b);
        biased.list[0].first_epoch = 0;
        // The first packet shrinks to the single clean epoch 0. The second keeps all 500 epochs
        // and names the first as its previous static packet, so it is levelled from a reading
        // without bias and the bias shows up as drift.
        biased.list[0].last_epoch = 1;
        biased.list[1].previous_static = 0;
        biased.list[1].list = &biased.list;
        for (std::size_t i = 1; i < 500; ++i)
            biased.accel.corrected[i].x = 0.01;
        biased.list[1].run_ins_test(0, 0, 0);
        // 500 samples span 499 steps of 0.01 s. The expected drift is 0.005 * 4.99^2 = 0.1245 m,
        // checked to one percent.
        const double t = 4.99;
        QVERIFY(std::fabs(biased.list[1].position_error_forward - 0.005 * t * t) < 0.01 * 0.005 * t * t);
    }

    void attitude_from_static_triads()
    {
        CalibrationData data;
        const Triad level = data.attitude_from_gravity({0, 0, -9.81});
        // Adding 0.0 turns a negative zero into a positive one, so the sign of a zero angle plays
        // no part.
        QCOMPARE(level.x + 0.0, 0.0);
        QCOMPARE(level.y + 0.0, 0.0);
        // Gravity's reaction lying wholly along +x means the nose points straight up, a pitch of a
        // quarter turn.
        QCOMPARE(data.attitude_from_gravity({9.81, 0, 0}).y, pi / 2);

        const double psi = 0.7;
        // A field of 0.2 north and 0.4 down, seen by a level body heading 0.7 rad: x gets 0.2
        // cos(psi) and y gets -0.2 sin(psi). The down part does not affect the heading while the
        // body is level.
        const Triad field(std::cos(psi) * 0.2, -std::sin(psi) * 0.2, 0.4);
        QVERIFY(std::fabs(data.attitude_from_gravity_and_field({0, 0, -9.81}, field).z - psi) < 1e-12);
        // The declination is passed as a horizontal direction, here 0.2 rad from x towards y. That
        // angle comes off the heading: 0.7 - 0.2 = 0.5.
        const Triad declination(std::cos(0.2), std::sin(0.2), 0);
        QVERIFY(std::fabs(data.attitude_from_gravity_and_declination({0, 0, -9.81}, field, declination).z - 0.5)
                < 1e-12);
        // A zero vector has no direction to take an angle from, so the call must throw and not
        // return a heading.
        QVERIFY_THROWS_EXCEPTION(singulat_mat_exception,
                                 data.attitude_from_gravity_and_declination({0, 0, -9.81}, field, Triad()));
        // Unrounded, the pitch would be about 0.04 / 9.81 = 0.004 rad; the rounding brings it to
        // zero.
        QCOMPARE(data.rounded_attitude_from_gravity({0.04, 0, -9.81}, 10).y, 0.0);
    }

    // Static packets join the first group whose last packet reads alike in the axis (within
    // 0.097942 m/s^2) and ended strictly between 0 and 5 s before; else they start a group keyed
    // by the number of groups so far.
    void static_packets_group_by_reading_and_gap()
    {
        // {x of the second packet, its start in epochs after the first ends at 100, joins}
        const struct
        {
            // The first packet reads 1.0, so 1.09 and 0.91 differ by 0.09 and are within the
            // limit, while 1.1 differs by 0.1 and is outside it.
            double x;
            // 499 epochs are 4.99 s and still join, 500 are exactly 5 s and do not. A gap of 0, or
            // a start before the first packet's end, is refused as well.
            int gap;
            bool joins;
        } cases[] = {{1.09, 100, true},  {1.1, 100, false}, {0.91, 100, true}, {1.0, 0, false},
                     {1.0, 499, true},   {1.0, 500, false}, {1.0, -50, false}};
        for (const auto& c : cases) {
            // The sum is formed as an int before the conversion; its smallest value is 100 - 50 =
            // 50, so it cannot wrap round. In that overlapping case x is 1.0 too, and writing the
            // second packet leaves the first one's reading unchanged.
            const auto start = std::size_t(100 + c.gap);
            Sensor a("a1");
            a.raw.assign(start + 100 + 100, Triad(1.0, 0, -9.7));
            for (std::size_t i = start; i < start + 100; ++i)
                a.raw[i].x = c.x;
            a.corrected = a.raw;
            std::vector<EpochPacket> list(2);
            list[0].accel = list[1].accel = &a;
            list[0].last_epoch = 100;
            list[1].first_epoch = start;
            list[1].last_epoch = start + 100;
            CalibrationData data;
            const auto groups = data.group_static_packets(list, 0);
            QCOMPARE(groups.size(), std::size_t(c.joins ? 1 : 2));
            // The first group is made while there are none, hence the key 0.
            QCOMPARE(groups.begin()->first, 0);
            QCOMPARE(groups.begin()->second.size(), std::size_t(c.joins ? 2 : 1));
        }

        // A third packet that reads like the first group joins it, not the newer second one.
        Sensor a("a1");
        a.raw.assign(600, Triad(1.0, 0, -9.7));
        for (std::size_t i = 200; i < 300; ++i)
            a.raw[i].x = 3.0;
        a.corrected = a.raw;
        std::vector<EpochPacket> list(3);
        // The packets cover epochs 0 to 100, 200 to 300 and 400 to 500. The third starts 3 s after
        // the first ends, so the first group is still within reach although the second packet,
        // which reads 3.0, lies between them.
        for (int k = 0; k < 3; ++k) {
            list[std::size_t(k)].accel = &a;
            list[std::size_t(k)].first_epoch = uint64_t(200 * k);
            list[std::size_t(k)].last_epoch = uint64_t(200 * k + 100);
        }
        CalibrationData data;
        const auto groups = data.group_static_packets(list, 0);
        QCOMPARE(groups.size(), std::size_t(2));
        QCOMPARE(groups.at(0).size(), std::size_t(2));
        // The start epoch identifies the member: the third packet, not the second, was added to
        // group 0.
        QCOMPARE(groups.at(0)[1].first_epoch, uint64_t(400));
        QCOMPARE(groups.at(1).size(), std::size_t(1));
    }

    // Rests that differ by turns about x read the same x in a true frame; a triad turned in
    // its mounting does not. The fit turns the triads so that each group agrees in x again,
    // composing the turn before the matrix they hold.
    void accelerometer_frame_alignment()
    {
        const double g = 9.7942;
        // The turn has no x component, because a turn about x leaves the x readings as they are
        // and the groups could not reveal it. At pitch 0 this mounting shifts x by about 0.035 and
        // 0.052 m/s^2 between roll 0 and the two other rolls, small enough for the rests still to
        // be grouped.
        const Matrix3 mounting = quaternion_to_dcm(rotation_vector_to_quaternion({0, 0.02, -0.015}));
        // Three groups of three rests, one second each a second apart: within a group the rests
        // are turned about x by a little, between groups the board is pitched.
        std::vector<Triad> readings;
        // Pitch is the outer loop, so readings 3 * group to 3 * group + 2 belong together. The
        // pitches put x near 0, 2.9 and -4.7 m/s^2, far enough apart for the groups not to merge.
        for (double pitch : {0.0, 0.3, -0.5})
            for (double roll : {0.0, 0.3, -0.3})
                readings.push_back(mounting * transpose_times(euler_to_dcm({roll, pitch, 0}), Triad(0, 0, -g)));

        CalibrationData data;
        Sensor a("a1");
        const std::size_t rest = 100;
        // Nine rests, each with a gap before it, take 1800 samples; the last 100 are room for the
        // two extra packets.
        const std::size_t n = readings.size() * 2 * rest + rest;
        a.raw.assign(n, Triad(0, 5, 5));  // what the triad reads between rests
        data.packets.clear();
        for (std::size_t k = 0; k < readings.size(); ++k) {
            EpochPacket p;
            // Rest k starts after k + 1 gaps and k rests: rest 0 at epoch 100, rest 8 at 1700.
            p.first_epoch = (2 * k + 1) * rest;
            p.last_epoch = p.first_epoch + rest;
            p.span = 1;
            data.packets.push_back(p);
            for (std::size_t i = p.first_epoch; i < p.last_epoch; ++i)
                a.raw[i] = readings[k];
        }
        // After the last rest, within a second and reading its x, a dynamic packet and a static
        // one of 0.2 s that would spoil the fit if they took part.
        for (std::size_t i = n - 90; i < n - 20; ++i)
            a.raw[i] = Triad(readings.back().x + 0.05, 9, 0);
        EpochPacket moving;
        moving.first_epoch = n - 90;
        moving.last_epoch = n - 50;
        moving.dynamic = 1;
        data.packets.push_back(moving);
        EpochPacket short_rest;
        short_rest.first_epoch = n - 40;
        short_rest.last_epoch = n - 20;
        data.packets.push_back(short_rest);

        // A bias and a matrix other than identity make the order of composition visible: C * M and
        // M * C differ here.
        a.bias = {0.01, 0.02, -0.03};
        a.calibration_matrix(0, 0) = 1.01;
        a.calibration_matrix(1, 0) = 0.002;
        a.calibration_matrix(2, 2) = 0.99;
        // The corrected series gets its length first, then apply_calibration fills it from the raw
        // one.
        a.corrected.resize(n);
        a.apply_calibration();
        const std::vector<Triad> before = a.corrected;
        const Matrix3 M = a.calibration_matrix;
        // The sensor is stored as a copy and the fit changes that copy, so the results are read
        // from data.accelerometers, while before and M keep the state prior to the fit.
        data.accelerometers.push_back(a);

        // Gives the largest difference in x between a rest and the first rest of its group, taking
        // one sample per rest since each rest is constant.
        auto spread = [&](const std::vector<Triad>& series) {
            double largest = 0;
            for (std::size_t group = 0; group < 3; ++group)
                for (std::size_t k = 1; k < 3; ++k) {
                    // For group 1 and k = 2 this is rest 5, at epoch 1100, compared with rest 3 at
                    // epoch 700.
                    const std::size_t i = (2 * (3 * group + k) + 1) * rest, first = (2 * 3 * group + 1) * rest;
                    largest = std::max(largest, std::fabs(series[i].x - series[first].x));
                }
            return largest;
        };
        const double spread_before = spread(before);
        // Makes sure there is a misalignment to remove, about 0.053 m/s^2; without it the final
        // comparison would say little.
        QVERIFY(spread_before > 0.05);

        const Triad v = data.fit_accel_alignment();
        const Sensor& fitted = data.accelerometers[0];
        const Matrix3 C = quaternion_to_dcm(rotation_vector_to_quaternion(v));
        // The returned vector must be the very turn that was put into the matrix, multiplied from
        // the left.
        QVERIFY(fixtures::largest_difference(fitted.calibration_matrix, C * M) < 1e-15);
        // Corrected is the matrix times raw less bias, so a turn from the left turns each
        // corrected sample by C. The stride of 37 also lands between the rests, where the series
        // has to be updated too.
        for (std::size_t i = 0; i < n; i += 37)
            QVERIFY(norm(fitted.corrected[i] - C * before[i]) < 1e-12);
        // The turn acts after the bias is taken off, so the bias has to stay as it was.
        QCOMPARE(fitted.bias.x, 0.01);
        // The descent's fixed step leaves it some 1e-3 rad about the best turn.
        QVERIFY2(spread(fitted.corrected) < spread_before / 4,
                 qPrintable(QString("%1 -> %2").arg(spread_before).arg(spread(fitted.corrected))));
    }

    void power_law_fits()
    {
        double a = 7, b = 7;
        // The points lie on 2 x^2: 1 gives 2, 2 gives 8 and 4 gives 32, so factor and exponent are
        // both 2.
        QVERIFY(fit_power_law({1, 2, 4}, {2, 8, 32}, a, b));
        QVERIFY(std::fabs(a - 2) < 1e-12 && std::fabs(b - 2) < 1e-12);
        a = b = 7;
        // Equal abscissas leave the slope undetermined, and empty input has nothing to fit. Both
        // must return false and leave a and b at the 7 set beforehand.
        QVERIFY(!fit_power_law({1, 1, 1}, {2, 3, 4}, a, b));
        QVERIFY(!fit_power_law({}, {}, a, b));
        QCOMPARE(a, 7.0);
        QCOMPARE(b, 7.0);
    }

    // Mean and population spread of each error vector over the data sets, component by
    // component; attitudes printed in degrees.
    void summary_of_navigation_errors()
    {
        std::vector<CalibrationData> sets(2);
        sets[0].position_error = {1, 2, 3};
        sets[1].position_error = {3, 2, 1};
        sets[0].velocity_error = {0.5, 0, 0};
        sets[1].velocity_error = {0.5, 0, 0};
        sets[0].attitude_error = {0, 0, 0.01};
        sets[1].attitude_error = {0, 0, 0.03};
        std::vector<InsSummary> results;
        std::ostringstream out;
        print_ins_summary(sets, "Full", results, out);
        QCOMPARE(results.size(), std::size_t(1));
        QCOMPARE(results[0].type, std::string("Full"));
        // Six triples: mean then spread for position, velocity and attitude. Position x of 1 and 3
        // has mean 2 and population spread 1; dividing by n - 1 would give 1.414. Attitudes stay
        // in radians here.
        const double expected[18] = {2, 2, 2, 1, 0, 1, 0.5, 0, 0, 0, 0, 0, 0, 0, 0.02, 0, 0, 0.01};
        for (int k = 0; k < 18; ++k)
            QVERIFY2(std::fabs(results[0].values[k] - expected[k]) < 1e-15, qPrintable(QString::number(k)));
        // Each line ends with the norm of its vector: spreads of 1, 0 and 1 give 1.41421. The
        // attitude mean of 0.02 rad is printed as 1.1459 degrees.
        const std::string text = out.str();
        QVERIFY2(text.rfind("Calibration Type = Full\nINS Test Results Summary\nPosition Error Mean = [", 0) == 0,
                 text.c_str());
        QVERIFY2(text.find("Position Error SD = [1.0000000000, 0.0000000000, 1.0000000000] ~ 1.41421 (m)\n")
                     != std::string::npos,
                 text.c_str());
        QVERIFY2(text.find("Velocity Error SD = ") != std::string::npos, text.c_str());
        QVERIFY2(text.find("Attitude Error Mean = [0.0000000000, 0.0000000000, 1.1459155903] ~ 1.14592 (deg)\n")
                     != std::string::npos,
                 text.c_str());

        // Without a type the first line is left out; no data set gives zeros.
        std::ostringstream empty;
        // Results are appended, so the entry from the first call remains and the zeros are in the
        // second.
        print_ins_summary({}, "", results, empty);
        QCOMPARE(results.size(), std::size_t(2));
        QCOMPARE(results[1].values[0], 0.0);
        QVERIFY(empty.str().rfind("INS Test Results Summary\n", 0) == 0);
    }

    void perfect_stationary_recording_navigates_in_place()
    {
        ScratchDirectory dir;
        CalibrationData data = load_generated(dir, still_truth(600), "still.csv");
        // 600 s at 100 Hz with both end points make 60001 epochs; the report counts each as 0.01
        // s, hence 600.01.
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
        // The longest pass needs 12 s of levelling and 120 s of drift, 132 s in all, which fits in
        // 135 s.
        CalibrationData data = load_generated(dir, still_truth(135), "step.csv");
        const double b = 0.02;
        const std::size_t k = 1200;  // 12 s of levelling at 100 Hz
        // Only samples after levelling get the step. A bias present from the start would be taken
        // up by the initial tilt and cause almost no drift.
        for (std::size_t i = k; i < data.accelerometers[0].corrected.size(); ++i)
            data.accelerometers[0].corrected[i].x += b;
        const std::size_t all = data.epochs.size();
        for (double t : {30.0, 60.0, 90.0, 120.0}) {
            // The run ends with the epochs, so cutting them sets the drift time; the sensors'
            // series keep their full length.
            data.epochs.resize(k + std::size_t(t * 100));
            data.navigation_test("step");
            // With b = 0.02 the drift is 9 m after 30 s and 144 m after 120 s.
            const double expected = 0.5 * b * t * t;
            QVERIFY2(std::fabs(data.position_error.x - expected) < 0.05 * expected,
                     (std::to_string(t) + ": " + data.ins_summaries.back()).c_str());
            // Errors are given in the initial body frame, so the drift stays on x. In north and
            // east axes the heading of 0.3 rad would put about 0.3 of it on y.
            QVERIFY(std::fabs(data.position_error.y) < 0.05 * expected);
            // Restores the count for the next, longer pass; the epochs added back are
            // default-made.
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
        // The 20 s length matches that of the last case, so the missing gyroscope is the reason
        // for the skip, and the log names it.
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
        // Counted after loading, so entries made while loading do not matter. With both sensors
        // switched off the test returns without a log line, unlike the two skips above.
        const std::size_t entries = off.log.size();
        off.navigation_test("Raw Accl + Raw Gyro");
        QCOMPARE(off.log.size(), entries);
        QVERIFY(off.ins_summaries.empty());
    }

    void packet_test_fits_power_laws()
    {
        ScratchDirectory dir;
        RecordingTruth truth = still_truth(1);
        // Replaces the 1 s rest; still_truth only supplies the initial attitude.
        truth.schedule = fixtures::calibration_schedule(12, 5, 2, 20);
        truth.accelerometer.noise = 3e-3;
        truth.gyroscope.noise = 1e-4;
        CalibrationData data = load_generated(dir, truth, "packets.csv");
        // The packets are built from the static intervals, so detection has to come first.
        data.detect_static_intervals();
        data.build_packets();
        QCOMPARE(data.static_intervals.size(), std::size_t(13));
        // Switches navigation_test from one run over the recording to a run per packet, reported
        // as power laws of error against time.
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
        // The span limit of 0 leaves no packet to fit, as the text says. The block is still added
        // to the summaries, but position_errors keeps just the value of the earlier run.
        data.navigation_test("None");
        QCOMPARE(data.ins_summaries.back(), std::string("INS Test - None\nNo power law fits the packet errors (0 packets)\n"));
        QCOMPARE(data.position_errors.size(), std::size_t(1));
    }
};

// Runs the tests under a core application without a GUI. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_packet_kinematics_and_navigation)
#include "tst_packet_kinematics_and_navigation.moc"
