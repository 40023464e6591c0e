#include <QtTest>

#include <cmath>
#include <string>
#include <vector>

#include "AccelerometerModel.h"
#include "Attitude.h"
#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "GramSchmidt.h"
#include "ScratchDirectory.h"

namespace {

using fixtures::largest_difference;

constexpr double g = 9.80665;

// Unit directions spread over the sphere (a golden-angle spiral).
std::vector<Triad> directions(int n)
{
    std::vector<Triad> d;
    for (int k = 0; k < n; ++k) {
        const double z = 1 - 2 * (k + 0.5) / n;
        const double r = std::sqrt(1 - z * z);
        const double phi = k * 2.399963229728653;
        d.push_back({r * std::cos(phi), r * std::sin(phi), z});
    }
    return d;
}

// m = b + D T a, the sensing geometry of the accelerometer model.
Triad measured(const Triad& a, const double p[9])
{
    const double s1 = std::sin(p[6]), c1 = std::cos(p[6]), s2 = std::sin(p[7]), c2 = std::cos(p[7]);
    const double s3 = std::sin(p[8]), c3 = std::cos(p[8]);
    const Triad Ta(a.x, -s1 * a.x + c1 * a.y, s3 * a.x - s2 * c3 * a.y + c2 * c3 * a.z);
    return {p[0] + (1 + p[3]) * Ta.x, p[1] + (1 + p[4]) * Ta.y, p[2] + (1 + p[5]) * Ta.z};
}

// A data set of static intervals of 60 samples each, given their samples.
CalibrationData static_data_set(const std::vector<Triad>& samples, std::size_t per_interval)
{
    CalibrationData data;
    Sensor s("a1");
    s.raw = samples;
    s.corrected = samples;
    s.temperature.assign(samples.size(), Triad(25, 25, 25));
    data.accelerometers.push_back(s);
    data.epochs.resize(samples.size());
    for (std::size_t k = 0; k * per_interval < samples.size(); ++k)
        data.static_intervals.push_back({nullptr, k * per_interval, (k + 1) * per_interval - 1});
    data.bind_merged_sensors();
    data.accel_norm = g;
    data.build_packets();
    return data;
}

bool lower_triangular(const Matrix3& M)
{
    return M(0, 1) == 0 && M(0, 2) == 0 && M(1, 2) == 0 && M(0, 0) > 0 && M(1, 1) > 0 && M(2, 2) > 0;
}

bool upper_triangular(const Matrix3& M)
{
    return M(1, 0) == 0 && M(2, 0) == 0 && M(2, 1) == 0 && M(0, 0) > 0 && M(1, 1) > 0 && M(2, 2) > 0;
}

TriadTruth accelerometer_truth()
{
    TriadTruth t;
    t.bias = {0.05, -0.03, 0.08};
    t.scale = {2e-3, -1.5e-3, 1e-3};
    t.misalignment(0, 1) = 1e-3;
    t.misalignment(0, 2) = -2e-3;
    t.misalignment(1, 0) = 1.5e-3;
    t.misalignment(1, 2) = 5e-4;
    t.misalignment(2, 0) = -1e-3;
    t.misalignment(2, 1) = 2e-3;
    t.noise = 2e-3;
    return t;
}

RecordingTruth imu_truth()
{
    RecordingTruth truth;
    truth.initial_attitude = {0.01, -0.02, 0.5};
    truth.schedule = fixtures::calibration_schedule(24, 6, 2, 20);
    truth.accelerometer = accelerometer_truth();
    truth.gyroscope.noise = 5e-4;
    return truth;
}

CalibrationData load_generated(const std::string& path, const RecordingTruth& truth)
{
    CalibrationData data;
    fixtures::load_generated(data, path, truth);
    data.detect_static_intervals();
    data.build_packets();
    return data;
}

}  // namespace

class tst_accelerometer_fit : public QObject
{
    Q_OBJECT

private slots:
    // The residual is exact; the angle derivatives and the x entries are exact too (the y and
    // z bias and scale entries leave out a cosine factor, as the model is written).
    void residual_and_derivatives()
    {
        const double p[9] = {0.05, -0.03, 0.08, 2e-3, -1.5e-3, 1e-3, 0.01, -0.02, 0.015};
        const Triad a(3.1, -6.2, 6.8);
        const Triad m = measured(a, p);
        double J[9], dm[3], f = 0;
        accelerometer_model_residual(J, dm, f, m.x, m.y, m.z, p, 9.7);
        QVERIFY(std::fabs(f - (dot(a, a) - 9.7 * 9.7)) < 1e-10);
        for (int k : {0, 3, 6, 7, 8}) {
            double plus[9], minus[9];
            std::copy(p, p + 9, plus);
            std::copy(p, p + 9, minus);
            plus[k] += 1e-6;
            minus[k] -= 1e-6;
            double Jp[9], Jm[9], dmp[3], fp = 0, fm = 0;
            accelerometer_model_residual(Jp, dmp, fp, m.x, m.y, m.z, plus, 9.7);
            accelerometer_model_residual(Jm, dmp, fm, m.x, m.y, m.z, minus, 9.7);
            QVERIFY2(std::fabs((fp - fm) / 2e-6 - J[k]) < 1e-5 * std::max(1.0, std::fabs(J[k])),
                     std::to_string(k).c_str());
        }
        QCOMPARE(dm[0], -J[0]);
        QCOMPARE(dm[2], -J[2]);
    }

    // Noise-free intervals from a known geometry come back out of the solver; the solver's
    // floor on the noise keeps exact samples from giving infinite weights.
    void solver_recovers_a_known_geometry()
    {
        const double p[9] = {0.05, -0.03, 0.08, 2e-3, -1.5e-3, 1e-3, 1e-3, -2e-3, 1.5e-3};
        std::vector<Triad> samples;
        for (const Triad& d : directions(18))
            for (int i = 0; i < 60; ++i)
                samples.push_back(measured(d * g, p));
        CalibrationData data = static_data_set(samples, 60);
        std::vector<StaticInterval> intervals = data.static_intervals;
        for (StaticInterval& i : intervals)
            i.sensor = &data.accelerometers[0];
        Triad bias;
        Matrix3 W;
        solve_accelerometer_model(10, bias, W, intervals, g);
        QVERIFY(norm(bias - Triad(p[0], p[1], p[2])) < 1e-9);
        Matrix3 K;
        K(0, 0) = 1 + p[3];
        K(1, 0) = -p[6];
        K(1, 1) = 1 + p[4];
        K(2, 0) = p[8];
        K(2, 1) = -p[7];
        K(2, 2) = 1 + p[5];
        // The matrix is the first-order form of the geometry: equal to it up to the angles squared.
        QVERIFY(largest_difference(W, K.inverse()) < 1e-5);
    }

    void perfect_triad_stays_perfect()
    {
        std::vector<Triad> samples;
        for (const Triad& d : directions(14))
            for (int i = 0; i < 60; ++i)
                samples.push_back(d * g);
        CalibrationData data = static_data_set(samples, 60);
        data.calibrate_accelerometers();
        const Sensor& a = data.accelerometers[0];
        QVERIFY(data.ok);
        QVERIFY(norm(a.bias) < 1e-9);
        QVERIFY(largest_difference(a.calibration_matrix, Matrix3::identity()) < 1e-9);
        QCOMPARE(data.log.back(), std::string());
        QVERIFY(data.accel_deviation_max < 1e-9);
    }

    void truth_recovered_from_a_recording()
    {
        ScratchDirectory dir;
        const RecordingTruth truth = imu_truth();
        const TriadTruth& t = truth.accelerometer;
        for (int variant : {0, 1}) {
            CalibrationData data = load_generated(dir.path("imu.csv"), truth);
            QCOMPARE(data.static_intervals.size(), std::size_t(25));
            data.accel_model_variant = uint8_t(variant);
            data.calibrate_accelerometers();
            QVERIFY(data.ok);
            const Sensor& a = data.accelerometers[0];
            // Some 300 samples of noise 2e-3 m/s^2 per rest in 25 rests: the bias comes back to
            // well under a tenth of the noise, the scale and angles to some 1e-5.
            QVERIFY2(norm(a.bias - t.bias) < 2e-4, to_text(a.bias).c_str());
            // The fit cannot see how the triad is turned in the body: it keeps the triangular
            // factor of the true calibration matrix.
            Matrix3 Q, T;
            if (variant == 0)
                ql_decompose(t.calibration_matrix(), Q, T);
            else
                qr_decompose(t.calibration_matrix(), Q, T);
            QVERIFY2(largest_difference(a.calibration_matrix, T) < 3e-5, to_text(a.calibration_matrix).c_str());
            QVERIFY(variant == 0 ? lower_triangular(a.calibration_matrix) : upper_triangular(a.calibration_matrix));
            // Static packets now read normal gravity to within the noise.
            QVERIFY(data.accel_deviation_max < 0.01);
            QVERIFY(data.static_intervals[0].sensor == &data.accelerometer);
            QVERIFY(data.packets.back().gyro == &data.gyroscope);
        }
    }

    void threads_alignment_and_identical_results()
    {
        ScratchDirectory dir;
        RecordingTruth truth = imu_truth();
        // A second triad, mounted turned by some 0.01 rad about a skew axis.
        TriadTruth second = accelerometer_truth();
        second.bias = {-0.04, 0.02, 0.03};
        const Matrix3 turn = quaternion_to_dcm(rotation_vector_to_quaternion({0.006, -0.008, 0.004}));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (i != j)
                    second.misalignment(i, j) = turn(i, j) + 1e-4 * (i + 2 * j);
        truth.more_accelerometers = {second};
        truth.accelerometer.noise = truth.more_accelerometers[0].noise = 1e-3;

        CalibrationData threaded = load_generated(dir.path("two.csv"), truth);
        CalibrationData serial = load_generated(dir.path("two.csv"), truth);
        serial.threads_per_sensor = 0;
        QCOMPARE(threaded.accelerometers.size(), std::size_t(2));

        // Fit the second triad alone first, to see the alignment keep its bias.
        CalibrationData unaligned = load_generated(dir.path("two.csv"), truth);
        unaligned.calibrate_accelerometer(unaligned.accelerometers[1]);

        threaded.calibrate_accelerometers();
        serial.calibrate_accelerometers();
        for (std::size_t k = 0; k < 2; ++k) {
            const Sensor& a = threaded.accelerometers[k];
            const Sensor& b = serial.accelerometers[k];
            QVERIFY(a.bias.x == b.bias.x && a.bias.y == b.bias.y && a.bias.z == b.bias.z);
            QVERIFY(a.calibration_matrix == b.calibration_matrix);
            QVERIFY(a.corrected[5000].x == b.corrected[5000].x);
        }
        QVERIFY(norm(threaded.accelerometers[1].bias - unaligned.accelerometers[1].bias) < 1e-15);
        // After the alignment both triads see every rest's gravity in the same direction.
        for (StaticInterval interval : threaded.static_intervals) {
            interval.sensor = &threaded.accelerometers[0];
            const Triad first = interval.mean();
            interval.sensor = &threaded.accelerometers[1];
            QVERIFY(vector_angle(first, interval.mean()) < 2e-5);
        }
    }

    void rotation_between_triad_sets()
    {
        const std::vector<Triad> a = directions(10);
        const Quaternion q = rotation_vector_to_quaternion({0.3, -0.2, 0.5});
        const Matrix3 R = quaternion_to_dcm(q);
        // Measured pairs, so never exactly consistent: a little disagreement keeps S regular.
        std::vector<Triad> b;
        for (std::size_t k = 0; k < a.size(); ++k)
            b.push_back(R * a[k] + Triad(1e-6 * std::sin(k * 1.3), 1e-6 * std::cos(k * 0.7), 0));
        const Quaternion found = rotation_between(a, b);
        const double miss = std::fabs(found.w - q.w) + std::fabs(found.x - q.x) + std::fabs(found.y - q.y)
            + std::fabs(found.z - q.z);
        QVERIFY2(miss < 1e-5, std::to_string(miss).c_str());
        const Quaternion same = rotation_between(a, a);
        QCOMPARE(same.w, 1.0);
        QCOMPARE(same.x + same.y + same.z, 0.0);
    }

    void norm_deviation_without_static_packets()
    {
        std::vector<Triad> samples;
        for (const Triad& d : directions(12))
            for (int i = 0; i < 60; ++i)
                samples.push_back(d * (g * 1.01));
        CalibrationData data = static_data_set(samples, 60);
        for (EpochPacket& p : data.packets) {
            p.accel = &data.accelerometer;
            p.list = &data.packets;
        }
        double mean = 0, sd = 0, max = 0;
        norm_deviation_statistics(data.packets, g, mean, sd, max);
        QVERIFY(std::fabs(mean - 1) < 1e-9 && std::fabs(max - 1) < 1e-9 && sd < 1e-9);
        for (EpochPacket& p : data.packets)
            p.dynamic = 1;
        norm_deviation_statistics(data.packets, g, mean, sd, max);
        QVERIFY(std::isnan(mean) && std::isnan(sd));
        QCOMPARE(max, 0.0);
    }

    // Intervals that all read the same triad leave the model undetermined, and intervals on a
    // hyperboloid fit no ellipsoid: the fit fails, is named in the log with its reason, the
    // data set is marked unusable and the triad keeps its parameters, with or without threads.
    void undetermined_fit_fails_the_file()
    {
        std::vector<Triad> hyperboloid;
        for (int k = 0; k < 12; ++k) {
            const double z = -4 + 0.7 * k, phi = 1.3 * k, r = std::sqrt(81 + z * z);
            hyperboloid.insert(hyperboloid.end(), 60, Triad(r * std::cos(phi), r * std::sin(phi), z));
        }
        const struct
        {
            const char* name;
            std::vector<Triad> samples;
            std::string failure;
        } cases[] = {{"one reading", std::vector<Triad>(12 * 60, Triad(0.1, 0.2, -9.8)), "Matrix is singular"},
                     {"hyperboloid", hyperboloid, "the static intervals lie on no ellipsoid"}};
        for (const auto& c : cases)
            for (uint8_t threads : {uint8_t(0), uint8_t(1)}) {
                CalibrationData data = static_data_set(c.samples, 60);
                data.threads_per_sensor = threads;
                data.calibrate_accelerometers();
                QVERIFY2(!data.ok, c.name);
                QCOMPARE(data.log.back(), "Accelerometer a1 calibration failed: " + c.failure + "\n");
                const Sensor& a = data.accelerometers[0];
                QVERIFY(a.calibration_matrix == Matrix3::identity());
                QCOMPARE(a.bias.x, 0.0);
                QCOMPARE(a.corrected[100].z, c.samples[100].z);
            }
    }
};

QTEST_GUILESS_MAIN(tst_accelerometer_fit)
#include "tst_accelerometer_fit.moc"
