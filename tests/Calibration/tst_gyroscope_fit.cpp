#include <QtTest>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "GramSchmidt.h"
#include "GyroOptimizer.h"
#include "GyroTerms.h"
#include "ScratchDirectory.h"

namespace {

using fixtures::largest_difference;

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
        const Sensor& gyro = data->gyroscopes[0];
        // The fit aligns the gyroscope to the calibrated accelerometer's axes, which are the
        // body's turned by the rotation the accelerometer fit drops.
        Matrix3 Q, T;
        ql_decompose(truth.accelerometer.calibration_matrix(), Q, T);
        const Matrix3 expected_M = transpose_product(Q, truth.gyroscope.calibration_matrix());
        const Matrix3 expected_G = transpose_product(Q, truth.gyroscope.g_sensitivity) * Q;
        const std::string found = to_text(gyro.bias, "bias") + "\n" + to_text(gyro.calibration_matrix, "M") + "\n"
            + to_text(gyro.g_sensitivity, "G");
        // Noise of 2e-4 rad/s over some 20000 samples: the bias comes back to some 1e-5 rad/s,
        // the matrix to 1e-4; the acceleration sensitivity, seen only through the turns between
        // rests, to under 1e-4 rad/s per m/s^2 (its true terms are 1e-4 to 2e-4).
        QVERIFY2(norm(gyro.bias - truth.gyroscope.bias) < 2e-5, found.c_str());
        QVERIFY2(largest_difference(gyro.calibration_matrix, expected_M) < 2e-4, found.c_str());
        QVERIFY2(largest_difference(gyro.g_sensitivity, expected_G) < 8e-5, found.c_str());
        for (const EpochPacket& p : data->packets)
            QVERIFY(p.gyro == &data->gyroscope);
        std::size_t usable = 0;
        for (const EpochPacket& p : data->packets)
            usable += p.usable;
        QVERIFY(usable > data->packets.size() / 2);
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
