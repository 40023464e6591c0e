#include <QtTest>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "GyroOptimizer.h"
#include "GyroTerms.h"
#include "ScratchDirectory.h"
#include "SettingsFileModel.h"

namespace {

TriadTruth gyroscope_truth()
{
    TriadTruth t;
    t.bias = {1e-3, -2e-3, 1.5e-3};
    t.scale = {3e-3, -2e-3, 1e-3};
    t.misalignment(0, 1) = 2e-3;
    t.misalignment(0, 2) = -1e-3;
    t.misalignment(1, 0) = 1e-3;
    t.misalignment(1, 2) = 1.5e-3;
    t.misalignment(2, 0) = -2e-3;
    t.misalignment(2, 1) = 5e-4;
    t.g_sensitivity(0, 0) = 2e-4;
    t.g_sensitivity(1, 2) = -1e-4;
    t.g_sensitivity(2, 1) = 1.5e-4;
    t.noise = 2e-4;
    return t;
}

RecordingTruth imu_truth()
{
    RecordingTruth truth;
    truth.initial_attitude = {0.01, -0.02, 0.5};
    truth.schedule = fixtures::calibration_schedule(24, 6, 2, 20);
    truth.accelerometer.bias = {0.03, -0.02, 0.05};
    truth.accelerometer.scale = {1e-3, -1e-3, 2e-3};
    truth.accelerometer.misalignment(1, 0) = 1e-3;
    truth.accelerometer.misalignment(0, 2) = -1e-3;
    truth.accelerometer.noise = 2e-3;
    truth.gyroscope = gyroscope_truth();
    return truth;
}

// Loaded, placed, static intervals and packets found, accelerometers calibrated: what the
// gyroscope fit starts from.
std::unique_ptr<CalibrationData> prepared(const std::string& path, const RecordingTruth& truth)
{
    auto data = std::make_unique<CalibrationData>();
    fixtures::load_generated(*data, path, truth);
    data->detect_static_intervals();
    data->build_packets();
    data->calibrate_accelerometers();
    return data;
}

// The fitted bias, matrix and acceleration sensitivity less the truth's, term by term (3, 9 and
// 9 numbers, the matrices row by row), in the axes the fit aligns the gyroscope to.
std::vector<double> fit_errors(const Sensor& gyro, const RecordingTruth& truth)
{
    Matrix3 M, G;
    settings_model::gyroscope_in_accelerometer_axes(truth, 0, M, G);
    const Triad b = gyro.bias - truth.gyroscope.bias;
    std::vector<double> e = {b.x, b.y, b.z};
    for (int k = 0; k < 9; ++k)
        e.push_back(gyro.calibration_matrix(k / 3, k % 3) - M(k / 3, k % 3));
    for (int k = 0; k < 9; ++k)
        e.push_back(gyro.g_sensitivity(k / 3, k % 3) - G(k / 3, k % 3));
    return e;
}

std::string figure(double v)
{
    return QByteArray::number(v, 'g', 3).toStdString();
}

std::string term_name(std::size_t k)
{
    if (k < 3)
        return std::string("b") + char('x' + k);
    return (k < 12 ? "M" : "G") + std::to_string((k - 3) % 9 / 3) + std::to_string((k - 3) % 3);
}

// The fit's scatter on imu_truth() recordings: the SD over 64 seeds of each term, the largest
// of its group (rad/s; the matrix; rad/s per m/s^2). The noise of 2e-4 rad/s over some 20000
// samples leaves the bias some 2e-6 rad/s and the matrix some 1e-5; the acceleration
// sensitivity, seen through the turns and the rests' vertical rate, some 4e-7.
double stated_scatter(std::size_t term)
{
    return term < 3 ? 2.2e-6 : term < 12 ? 1.5e-5 : 4.2e-7;
}

// A gyroscope without errors but an acceleration sensitivity common to its axes (a rate along
// gravity), on the usual rests at a latitude (degrees) with turns of the given duration; the
// accelerometer without errors. Noise of 1e-6 rad/s and 1e-5 m/s^2: the static detection
// needs some.
RecordingTruth perfect_truth(double latitude, double turn_seconds, double common_sensitivity)
{
    RecordingTruth truth;
    truth.place.x = latitude / 57.29577951308232;
    truth.initial_attitude = {0.01, -0.02, 0.5};
    truth.schedule = fixtures::calibration_schedule(24, 6, turn_seconds, 20);
    truth.accelerometer.noise = 1e-5;
    truth.gyroscope.noise = 1e-6;
    for (int a = 0; a < 3; ++a)
        truth.gyroscope.g_sensitivity(a, a) = common_sensitivity;
    return truth;
}

}  // namespace

class tst_gyroscope_fit : public QObject
{
    Q_OBJECT

    ScratchDirectory dir;
    RecordingTruth truth = imu_truth();
    std::unique_ptr<CalibrationData> base;

    // A copy of the prepared data set, its merged sensors bound to its own lists.
    CalibrationData fresh() const
    {
        CalibrationData copy = *base;
        copy.bind_merged_sensors();
        return copy;
    }

private slots:
    void initTestCase() { base = prepared(dir.path("imu.csv"), truth); }

    void model_terms()
    {
        const double o[6] = {0.1, -0.2, 0.3, 0.4, -0.5, 0.6};
        const Triad v(1.5, -2.5, 0.5);
        const MisalignmentJacobian J = misalignment_jacobian(v);
        const Triad direct = matrix_from_terms(Triad(), o) * v;
        const double rows[3] = {direct.x, direct.y, direct.z};
        for (int i = 0; i < 3; ++i) {
            double s = 0;
            for (int k = 0; k < 6; ++k)
                s += J[i][k] * o[k];
            QVERIFY(std::fabs(s - rows[i]) < 1e-15);
        }
        const Matrix3 S = identity_minus_terms(Triad(0.01, 0.02, 0.03), o);
        QCOMPARE(S(0, 0), 0.99);
        QCOMPARE(S(2, 1), -0.6);
        // H p: bias + scale + misalignment of the rate + both sensitivities of the force.
        double p[21] = {};
        for (int k = 0; k < 21; ++k)
            p[k] = 0.001 * (k + 1);
        const Triad w(0.3, -0.2, 0.1), a(0, 1, -9.8);
        const GyroDesign H = gyro_design(w, a);
        const Triad expected = Triad(p[0], p[1], p[2]) + matrix_from_terms(Triad(p[3], p[4], p[5]), p + 6) * w
            + matrix_from_terms(Triad(p[12], p[13], p[14]), p + 15) * a;
        const double e[3] = {expected.x, expected.y, expected.z};
        for (int i = 0; i < 3; ++i) {
            double s = 0;
            for (int k = 0; k < 21; ++k)
                s += H[i][k] * p[k];
            QVERIFY(std::fabs(s - e[i]) < 1e-15);
        }
        QCOMPARE(vector_angle({1, 2, 3}, {-2, -4, -6}), 0.0);
        QCOMPARE(vector_angle({1, 0, 0}, {0, 3, 0}), 1.5707963267948966);
        QVERIFY(vector_angle({0.3, 0.4, 0.5}, {0.3, 0.4, 0.5}) < 1e-7);
    }

    void truth_recovered_from_a_recording()
    {
        auto data = std::make_unique<CalibrationData>(fresh());
        data->bind_merged_sensors();
        QVERIFY(data->ok);
        QVERIFY(data->unbiased_gyro);
        data->calibrate_gyroscopes();
        QVERIFY(data->ok);
        QCOMPARE(data->log.back(), std::string());
        // Each term within 4.5 times its scatter of the truth.
        const std::vector<double> e = fit_errors(data->gyroscopes[0], truth);
        for (std::size_t k = 0; k < e.size(); ++k)
            QVERIFY2(std::fabs(e[k]) < 4.5 * stated_scatter(k),
                     (term_name(k) + " off by " + figure(e[k])).c_str());
        for (const EpochPacket& p : data->packets)
            QVERIFY(p.gyro == &data->gyroscope);
        std::size_t usable = 0;
        for (const EpochPacket& p : data->packets)
            usable += p.usable;
        QVERIFY(usable > data->packets.size() / 2);
    }

    // A set of seeds: the mean error of every term within three standard errors of the
    // stated scatter, so that no error common to the seeds hides below the noise.
    void mean_error_of_seeds_within_the_scatter()
    {
        constexpr std::size_t seeds = 6;
        std::vector<double> sum(21, 0.0);
        for (std::size_t seed = 1; seed <= seeds; ++seed) {
            RecordingTruth t = truth;
            t.seed = seed;
            // Seed 1 is the prepared recording.
            auto data = seed == 1 ? std::make_unique<CalibrationData>(fresh())
                                  : prepared(dir.path("seed" + std::to_string(seed) + ".csv"), t);
            data->calibrate_gyroscopes();
            QVERIFY(data->ok);
            const std::vector<double> e = fit_errors(data->gyroscopes[0], t);
            for (std::size_t k = 0; k < e.size(); ++k)
                sum[k] += e[k];
        }
        std::string found;
        for (std::size_t k = 0; k < sum.size(); ++k) {
            const double mean = sum[k] / seeds;
            if (std::fabs(mean) > 3 * stated_scatter(k) / std::sqrt(double(seeds)))
                found += term_name(k) + " " + figure(mean) + "; ";
        }
        QVERIFY2(found.empty(), ("mean errors beyond the scatter: " + found).c_str());
    }

    void perfect_gyroscope_comes_out_unchanged_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("turn_seconds");
        QTest::addColumn<double>("common_sensitivity");
        QTest::newRow("46.5 N, turns of 2 s") << 46.52 << 2.0 << 0.0;
        QTest::newRow("46.5 N, fast turns of 1 s") << 46.52 << 1.0 << 0.0;
        QTest::newRow("89 N, slow turns of 8 s") << 89.0 << 8.0 << 0.0;
        QTest::newRow("35 S, turns of 2 s") << -35.0 << 2.0 << 0.0;
        // The only error a rate along gravity, against the earth's vertical rate: the rate's
        // magnitude at rest would be met as well by the opposite vertical rate.
        QTest::newRow("46.5 N, a common acceleration sensitivity") << 46.52 << 2.0 << -3e-4;
    }

    // Without errors beyond the given acceleration sensitivity, the fit gives the gyroscope
    // back as it is: bias 0, matrix I, the sensitivity itself, each within 1e-6.
    void perfect_gyroscope_comes_out_unchanged()
    {
        QFETCH(double, latitude);
        QFETCH(double, turn_seconds);
        QFETCH(double, common_sensitivity);
        const RecordingTruth t = perfect_truth(latitude, turn_seconds, common_sensitivity);
        auto data = prepared(dir.path("perfect.csv"), t);
        data->calibrate_gyroscopes();
        QVERIFY(data->ok);
        const std::vector<double> e = fit_errors(data->gyroscopes[0], t);
        std::string found;
        for (std::size_t k = 0; k < e.size(); ++k)
            if (!(std::fabs(e[k]) < 1e-6))
                found += term_name(k) + " " + figure(e[k]) + "; ";
        QVERIFY2(found.empty(), found.c_str());
    }

    void packet_equations_data()
    {
        QTest::addColumn<double>("turn_seconds");
        QTest::newRow("turns of 0.8 s") << 0.8;
        QTest::newRow("turns of 2 s") << 2.0;
        QTest::newRow("turns of 6 s") << 6.0;
    }

    // The equations of every packet of an ideal sensor, rests taken from the schedule: the
    // gyroscope carries the start direction to the target (y = 0), and a small error p of the
    // gyroscope's readings moves y by A p, the change the equations ascribe to it.
    void packet_equations()
    {
        QFETCH(double, turn_seconds);
        RecordingTruth t = perfect_truth(46.52, turn_seconds, 0);
        t.accelerometer.noise = 0;
        t.gyroscope.noise = 0;
        const CalibrationRecordingGenerator generator(t);
        CalibrationData data;
        fixtures::load_generated(data, dir.path("ideal.csv"), t);
        for (const auto& [first, last] : generator.rest_samples())
            data.static_intervals.push_back({nullptr, first + 10, last - 10});
        data.build_packets();
        std::vector<EpochPacket> packets = data.packets;
        for (EpochPacket& p : packets) {
            p.list = &packets;
            p.accel = &data.accelerometer;
            p.gyro = &data.gyroscope;
        }
        auto equations = [&](GyroOptimizer& optimizer) {
            for (const EpochPacket& p : packets) {
                const Triad gs = p.previous_mean_accel() * (1 / norm(p.previous_mean_accel()));
                const Triad ge = p.next_mean_accel() * (1 / norm(p.next_mean_accel()));
                optimizer.add_packet_equations(p, gs, ge, true);
                optimizer.add_packet_equations(p, gs, ge, false);
            }
        };
        GyroOptimizer ideal(data.dt, data.latitude, data.longitude, data.height, data.heading);
        ideal.propagate_reference_attitudes(packets);
        equations(ideal);
        QCOMPARE(ideal.blocks.size(), 2 * packets.size());

        // An error of each kind: bias, scale, misalignment and both acceleration sensitivities.
        double p[21] = {};
        p[0] = 2e-5;
        p[4] = 1e-4;
        p[9] = -1e-4;
        p[14] = 1e-5;
        p[18] = -1e-5;
        Sensor& gyro = data.gyroscopes[0];
        for (std::size_t j = 0; j < gyro.corrected.size(); ++j) {
            const GyroDesign H = gyro_design(gyro.corrected[j], data.accelerometer.read_corrected(j));
            double d[3] = {};
            for (int row = 0; row < 3; ++row)
                for (int c = 0; c < 21; ++c)
                    d[row] += H[row][c] * p[c];
            gyro.corrected[j] += Triad(d[0], d[1], d[2]);
        }
        GyroOptimizer erring(data.dt, data.latitude, data.longitude, data.height, data.heading);
        erring.reference_attitudes = ideal.reference_attitudes;
        equations(erring);

        double worst_miss = 0, worst_prediction = 0;
        for (std::size_t k = 0; k < ideal.blocks.size(); ++k) {
            const GyroOptimizer::EquationBlock& b = ideal.blocks[k];
            const EpochPacket& packet = packets[k / 2];
            const double n = packet.epoch_count();
            // y is the direction's miss at the end, per step.
            worst_miss = std::max(worst_miss, norm(b.y) * n);
            double Ap[3] = {};
            for (int row = 0; row < 3; ++row)
                for (int c = 0; c < 21; ++c)
                    Ap[row] += b.A[row][c] * p[c];
            const Triad predicted(Ap[0], Ap[1], Ap[2]);
            const Triad moved = erring.blocks[k].y - b.y;
            if (packet.dynamic)
                worst_prediction = std::max(worst_prediction, norm(moved - predicted) / norm(moved));
        }
        // Runge-Kutta's step leaves up to 1.5e-7 rad at the fastest turns (2.5 rad in 0.8 s).
        // The step's direction taken at its middle predicts the errors' effect to 2.5 % there,
        // 1 % at turns of 2 s.
        QVERIFY2(worst_miss < 1e-6, QByteArray::number(worst_miss, 'g', 3).constData());
        QVERIFY2(worst_prediction < 0.1, QByteArray::number(worst_prediction, 'g', 3).constData());
    }

    void iterations_and_equations()
    {
        auto data = std::make_unique<CalibrationData>(fresh());
        data->bind_merged_sensors();
        Sensor& gyro = data->gyroscopes[0];
        std::vector<EpochPacket> packets = data->packets;
        for (EpochPacket& p : packets) {
            p.list = &packets;
            p.accel = &data->accelerometer;
            p.gyro = &gyro;
        }
        GyroOptimizer optimizer(data->dt, data->latitude, data->longitude, data->height, data->heading);
        std::ostringstream out;
        QVERIFY(optimizer.run(packets, out, 1));
        const std::vector<double>& PI = optimizer.objective_values();
        QVERIFY(PI.size() >= 2 && PI.size() <= 31);
        QVERIFY(std::fabs((PI.back() - PI[PI.size() - 2]) / PI[PI.size() - 2]) < 1e-4);
        QCOMPARE(out.str(), std::string());
        // Every packet of span 1 gives two blocks, every static one also its earth-rate row.
        QCOMPARE(optimizer.blocks.size(), 2 * packets.size());

        GyroOptimizer single(data->dt, 0, 0, 0, 0);
        EpochPacket p = packets[0];
        p.usable = 0;
        single.add_packet_equations(p, {0, 0, 1}, {0, 0, 1}, true);
        single.add_static_constraint(p);
        QVERIFY(single.blocks.empty());
        QVERIFY(single.N == SquareMatrix<21>());
        p.usable = 1;
        single.add_static_constraint(p);
        QVERIFY(single.blocks.empty());
        QVERIFY(single.N(0, 0) > 0);
        p.dynamic = 1;
        const SquareMatrix<21> before = single.N;
        single.add_static_constraint(p);
        QVERIFY(single.N == before);

        // A span beyond the limit gives no equation at all.
        for (EpochPacket& q : packets)
            q.span = 2;
        GyroOptimizer none(data->dt, 0, 0, 0, 0);
        QVERIFY_THROWS_EXCEPTION(singulat_mat_exception, none.run(packets, out, 1));
        QVERIFY(none.blocks.empty());
    }

    void saturation_stops_the_fit()
    {
        const CalibrationData* data = base.get();
        const std::size_t epoch = data->packets[data->static_intervals.size()].first_epoch + 20;
        // {rate on one axis at one epoch of a dynamic packet, saturated}
        for (const auto& [rate, saturated] : {std::pair<double, bool>{5.3, true}, {5.2, false}}) {
            CalibrationData copy = fresh();
            copy.gyroscopes[0].corrected[epoch].y = rate;
            const Triad bias = copy.gyroscopes[0].bias;
            copy.calibrate_gyroscope(copy.gyroscopes[0]);
            QCOMPARE(copy.log.back() == "Gyroscope saturation detected in imu.csv\n", saturated);
            QCOMPARE(norm(copy.gyroscopes[0].bias - bias) == 0, saturated);
        }
    }

    void two_gyroscopes_on_threads_or_not()
    {
        RecordingTruth two = truth;
        TriadTruth second = gyroscope_truth();
        second.bias = {-1e-3, 1e-3, 2e-3};
        two.more_gyroscopes = {second};
        auto threaded = prepared(dir.path("two.csv"), two);
        CalibrationData serial = *threaded;
        serial.bind_merged_sensors();
        serial.threads_per_sensor = 0;
        const std::size_t entries = threaded->log.size();
        threaded->calibrate_gyroscopes();
        serial.calibrate_gyroscopes();
        QCOMPARE(threaded->log.size(), entries + 2);
        QVERIFY(threaded->ok);
        for (std::size_t k = 0; k < 2; ++k) {
            const Sensor& a = threaded->gyroscopes[k];
            const Sensor& b = serial.gyroscopes[k];
            QVERIFY(a.bias.x == b.bias.x && a.bias.y == b.bias.y && a.bias.z == b.bias.z);
            QVERIFY(a.calibration_matrix == b.calibration_matrix && a.g_sensitivity == b.g_sensitivity);
        }
        QVERIFY(norm(threaded->gyroscopes[1].bias - second.bias) < 2e-5);
    }

    // With no usable packet the normal matrix is zero: the fit fails inside its thread, the
    // log says so, the file is marked unusable and the triad keeps what it had.
    void singular_fit_fails_the_file()
    {
        for (uint8_t threads : {uint8_t(0), uint8_t(1)}) {
            CalibrationData copy = fresh();
            copy.threads_per_sensor = threads;
            for (EpochPacket& p : copy.packets)
                p.usable = 0;
            const Triad bias = copy.gyroscopes[0].bias;
            const Triad sample = copy.gyroscopes[0].corrected[3000];
            copy.calibrate_gyroscopes();
            QVERIFY(!copy.ok);
            QCOMPARE(copy.log.back(), std::string("Gyroscope g1 calibration failed: Matrix is singular\n"));
            QVERIFY(norm(copy.gyroscopes[0].bias - bias) == 0);
            QVERIFY(norm(copy.gyroscopes[0].corrected[3000] - sample) < 1e-15);
        }
    }
};

QTEST_GUILESS_MAIN(tst_gyroscope_fit)
#include "tst_gyroscope_fit.moc"
