/*
 * Checks that fitting an ellipsoid to magnetometer samples recovers the centre as bias and a
 * matrix that maps the samples onto the unit sphere. Most inputs are noise-free points on a path
 * over a known ellipsoid, so the expected answer follows from the centre and shape given. Some
 * tests feed those points straight to the fitter and read its counters and published solution;
 * others go through the calibration data set and read the sensor and the log. The last test takes
 * the whole route, from a generated noisy recording on disk to the fitted sensor.
 */
#include <QtTest>

#include <cmath>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "EllipsoidFitter.h"
#include "ScratchDirectory.h"

namespace {

using fixtures::largest_difference;

// A smooth path over the sphere: a slow spiral from pole to pole and back, n samples.
std::vector<Triad> sphere_path(std::size_t n, const Triad& centre, const Matrix3& shape)
{
    // s runs from 0 to 1, so n must be at least 2, or the division is 0 / 0. The polar angle goes
    // from 0 at s = 0 to pi at s = 0.5 and back to 0, while the azimuth turns through 40 rad,
    // about 6.4 turns. Neighbouring points stay close only when n is large, which matters because
    // the fitter compares successive samples.
    std::vector<Triad> points;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = double(i) / double(n - 1);
        const double polar = 3.14159265358979323846 * (0.5 - 0.5 * std::cos(2 * 3.14159265358979323846 * s));
        const double azimuth = 40 * s;
        const Triad u(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar));
        points.push_back(centre + shape * u);
    }
    return points;
}

Matrix3 scaled_identity(double k)
{
    Matrix3 m;
    m(0, 0) = m(1, 1) = m(2, 2) = k;
    return m;
}

// Soft iron: a sensor that reads the field through a non-symmetric, non-diagonal matrix.
Matrix3 soft_iron()
{
    Matrix3 m = scaled_identity(40);
    m(0, 1) = 3;
    m(1, 0) = -2;
    m(2, 0) = 4;
    m(1, 2) = 1.5;
    m(2, 2) = 55;
    return m;
}

Sensor magnetometer(const std::string& name, const std::vector<Triad>& raw)
{
    Sensor m(name);
    m.raw = raw;
    // The corrected samples start equal to the raw ones, matching a zero bias and an identity
    // matrix, and every sample gets a temperature so that the lists have equal length.
    m.corrected = raw;
    m.temperature.assign(raw.size(), Triad(25, 25, 25));
    return m;
}

// The samples go in path order, since the outlier check depends on the preceding sample. The
// returned fitter still holds its counters and published solution for inspection.
EllipsoidFitter fitted(const std::vector<Triad>& points, bool upper = false)
{
    EllipsoidFitter f(upper);
    f.reset();
    for (const Triad& p : points)
        f.add_sample(Triad(), p);
    return f;
}

}  // namespace

// The slots share no state: each builds its own points and data, so they can run alone or in any
// order.
class tst_magnetometer_fit : public QObject
{
    Q_OBJECT

private slots:
    void sphere_comes_out_as_centre_and_radius()
    {
        CalibrationData data;
        data.magnetometers.push_back(magnetometer("m1", sphere_path(3000, {4, -2, 1}, scaled_identity(50))));
        data.calibrate_magnetometers();
        const Sensor& m = data.magnetometers[0];
        QVERIFY2(norm(m.bias - Triad(4, -2, 1)) < 1e-6, to_text(m.bias).c_str());
        // A sphere of radius 50 needs a matrix of 1 / 50 = 0.02 on the diagonal to reach unit
        // norm.
        QVERIFY(largest_difference(m.calibration_matrix, scaled_identity(0.02)) < 1e-9);
        for (std::size_t i = 0; i < m.corrected.size(); i += 97)
            QVERIFY(std::fabs(norm(m.corrected[i]) - 1) < 1e-9);
        QCOMPARE(data.log.size(), std::size_t(1));
        QVERIFY2(data.log[0].rfind("Magnetometer RMS(norm(m_b) - 1.0) = ", 0) == 0, data.log[0].c_str());
        QVERIFY(m.norm_rms(1.0) < 1e-9);
    }

    void spike_is_dropped()
    {
        std::vector<Triad> points = sphere_path(2000, {4, -2, 1}, scaled_identity(50));
        const std::size_t spike = 1000;
        // The factor scales the point about the origin, not about the centre. Near the far pole
        // the point is about (4, -2, -49), of norm 49.2, so the spike jumps by about 24.6.
        points[spike] = points[spike] * 1.5;
        const EllipsoidFitter f = fitted(points);
        // The spike, and the sample after it, which is compared with the spike.
        QCOMPARE(f.dropped_count, uint64_t(2));
        QCOMPARE(f.accepted_count, uint64_t(points.size() - 2));
        QVERIFY(norm(f.published_centre - Triad(4, -2, 1)) < 1e-6);
        // A spike small enough is taken in.
        points[spike] = points[spike] * (1.01 / 1.5);
        // The earlier factor of 1.5 is divided out, leaving 1.01 times the original point, a jump
        // of about 0.5.
        QCOMPARE(fitted(points).dropped_count, uint64_t(0));
    }

    void unsettled_fits_never_publish()
    {
        struct Case
        {
            const char* name;
            std::vector<Triad> points;
        };
        // Nine samples are too few, the second centre is too far out, and the last case repeats a
        // single point 500 times, which cannot determine an ellipsoid.
        const Case cases[] = {
            {"nine samples", sphere_path(9, {4, -2, 1}, scaled_identity(50))},
            {"centre norm 20", sphere_path(3000, {20, 0, 0}, scaled_identity(50))},
            {"a plane", std::vector<Triad>(500, Triad(1, 2, 3))},
        };
        for (const Case& c : cases) {
            CalibrationData data;
            data.magnetometers.push_back(magnetometer("m1", c.points));
            data.calibrate_magnetometers();
            const Sensor& m = data.magnetometers[0];
            // Exact comparisons are right here: without a published solution the sensor keeps its
            // initial zero bias and identity matrix untouched.
            QVERIFY2(norm(m.bias) == 0, c.name);
            QVERIFY2(m.calibration_matrix == Matrix3::identity(), c.name);
            QVERIFY2(std::isfinite(m.norm_rms(1.0)), c.name);
        }
    }

    // A solution is published only while its matrix norm is below the limit: the sphere of
    // radius 50 settles at a norm of 0.0346 (sqrt(3) / 50).
    void matrix_norm_limit()
    {
        const std::vector<Triad> points = sphere_path(3000, {4, -2, 1}, scaled_identity(50));
        for (const auto& [limit, published] : {std::pair<float, bool>{0.03f, false}, {0.04f, true}}) {
            EllipsoidFitter f;
            f.matrix_norm_limit = limit;
            f.reset();
            for (const Triad& p : points)
                f.add_sample(Triad(), p);
            // A centre still at zero marks a fit that published nothing; the true centre has norm
            // 4.58, so the two outcomes cannot be confused.
            QCOMPARE(norm(f.published_centre) > 0, published);
        }
    }

    void triangular_shape_of_each_variant()
    {
        const std::vector<Triad> points = sphere_path(4000, {3, 1, -2}, soft_iron());
        for (bool upper : {false, true}) {
            const EllipsoidFitter f = fitted(points, upper);
            // Unit norm fixes the matrix only up to a rotation applied after it. Demanding a
            // triangular form with a positive diagonal picks one solution, so both variants must
            // fit the same points equally well.
            const Matrix3& W = f.published_matrix;
            QVERIFY(W(0, 0) > 0 && W(1, 1) > 0 && W(2, 2) > 0);
            if (upper)
                QVERIFY(W(1, 0) == 0 && W(2, 0) == 0 && W(2, 1) == 0);
            else
                QVERIFY(W(0, 1) == 0 && W(0, 2) == 0 && W(1, 2) == 0);
            QVERIFY(norm(f.published_centre - Triad(3, 1, -2)) < 1e-6);
            for (std::size_t i = 0; i < points.size(); i += 101)
                QVERIFY(std::fabs(norm(W * (points[i] - f.published_centre)) - 1) < 1e-9);
        }
    }

    void one_entry_for_every_magnetometer()
    {
        CalibrationData data;
        data.magnetometers.push_back(magnetometer("m1", sphere_path(3000, {4, -2, 1}, scaled_identity(50))));
        data.magnetometers.push_back(magnetometer("m2", sphere_path(5, {0, 0, 0}, scaled_identity(1))));
        data.calibrate_magnetometers();
        QCOMPARE(data.log.size(), std::size_t(1));
        const std::string& entry = data.log[0];
        // Both magnetometers report in one log entry, a line each, so the second report starts
        // just after the first newline. The 36 compared below is the length of the prefix.
        const std::size_t second = entry.find('\n') + 1;
        QVERIFY(entry.rfind("Magnetometer RMS(norm(m_b) - 1.0) = ", 0) == 0);
        QVERIFY(entry.compare(second, 36, "Magnetometer RMS(norm(m_b) - 1.0) = ") == 0);
        QCOMPARE(entry.substr(entry.rfind(" = ") + 3), std::string("0\n"));  // five points on the unit sphere

        CalibrationData none;
        none.calibrate_magnetometers();
        // Without magnetometers the log still gains one entry, an empty one.
        QCOMPARE(none.log, std::vector<std::string>{std::string()});
    }

    void truth_recovered_from_a_recording()
    {
        ScratchDirectory dir;
        RecordingTruth truth;
        truth.initial_attitude = {0.01, -0.02, 0.5};
        truth.schedule = fixtures::calibration_schedule(24, 6, 2, 20);
        truth.accelerometer.noise = 2e-3;
        truth.gyroscope.noise = 2e-4;
        truth.has_magnetometer = true;
        truth.magnetometer.bias = {0.05, -0.08, 0.03};
        truth.magnetometer.scale = {0.05, -0.03, 0.02};
        truth.magnetometer.misalignment(0, 1) = 0.02;
        truth.magnetometer.misalignment(2, 0) = -0.03;
        truth.magnetometer.noise = 1e-4;
        const std::string path = dir.path("mag.csv");
        CalibrationRecordingGenerator(truth).write(path);
        CalibrationData data(path);
        QCOMPARE(data.magnetometers.size(), std::size_t(1));
        data.use_magnetometers = 1;
        data.calibrate_magnetometers();
        const Sensor& m = data.magnetometers[0];
        // The corrected field has unit norm; the hard iron is the bias, and the soft iron is
        // the true calibration matrix divided by the field strength up to a rotation.
        // Noise of 1e-4 on a field of 0.47: the centre comes back to some 1e-5, the shape to
        // some 1e-4 of the true one.
        QVERIFY2(norm(m.bias - truth.magnetometer.bias) < 5e-5, to_text(m.bias).c_str());
        const double field = norm(truth.magnetic_field);
        const Matrix3 expected = truth.magnetometer.calibration_matrix();
        // The transpose product cancels the unknown rotation: for W = R E / field, W'W times the
        // field squared equals E'E, which can be compared term by term.
        Matrix3 MtM = transpose_product(m.calibration_matrix, m.calibration_matrix);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                MtM(i, j) *= field * field;
        const Matrix3 EtE = transpose_product(expected, expected);
        QVERIFY2(largest_difference(MtM, EtE) < 2e-4, (to_text(MtM) + "\n" + to_text(EtE)).c_str());
        // Noise of 1e-4 on a field of 0.47 leaves a relative scatter of about 2e-4, well inside
        // this limit.
        QVERIFY(m.norm_rms(1.0) < 1e-3);
    }
};

QTEST_GUILESS_MAIN(tst_magnetometer_fit)
#include "tst_magnetometer_fit.moc"
