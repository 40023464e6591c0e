// The fusion filter of the 3-D view: its fast inverse square root, one step against an
// evaluation in double precision written here from the filter's objective function, and the
// estimate settling on the direction of gravity.
#include <QtTest>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "AttitudeFilter.h"

namespace {

using Quat = std::array<double, 4>;

// The filter's approximation of 1 / sqrt(v): the same first guess from the bits of the float,
// the Newton step in double precision.
double approximate_inverse_sqrt(double v)
{
    const float f = float(v);
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    i = 0x5f3759df - (i >> 1);
    float guess;
    std::memcpy(&guess, &i, sizeof guess);
    const double y = guess;
    return y * (1.5 - 0.5 * v * y * y);
}

// One step in double precision. The gradient is J^T f of the objective f(q) = (gravity as the
// estimate sees it in the sensor's frame) - (measured direction), with its Jacobian J.
Quat reference_step(Quat q, double rate, double beta, const std::array<double, 3>& g, std::array<double, 3> a)
{
    const auto [q0, q1, q2, q3] = q;
    Quat dq = {0.5 * (-q1 * g[0] - q2 * g[1] - q3 * g[2]), 0.5 * (q0 * g[0] + q2 * g[2] - q3 * g[1]),
               0.5 * (q0 * g[1] - q1 * g[2] + q3 * g[0]), 0.5 * (q0 * g[2] + q1 * g[1] - q2 * g[0])};
    if (a[0] != 0 || a[1] != 0 || a[2] != 0) {
        const double n = approximate_inverse_sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (double& c : a)
            c *= n;
        const double f[3] = {2 * (q1 * q3 - q0 * q2) - a[0], 2 * (q0 * q1 + q2 * q3) - a[1],
                             2 * (0.5 - q1 * q1 - q2 * q2) - a[2]};
        const double J[3][4] = {{-2 * q2, 2 * q3, -2 * q0, 2 * q1},
                                {2 * q1, 2 * q0, 2 * q3, 2 * q2},
                                {0, -4 * q1, -4 * q2, 0}};
        Quat s = {};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                s[c] += J[r][c] * f[r];
        const double m = approximate_inverse_sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + s[3] * s[3]);
        for (int c = 0; c < 4; ++c)
            dq[c] -= beta * s[c] * m;
    }
    for (int c = 0; c < 4; ++c)
        q[c] += dq[c] / rate;
    const double m = approximate_inverse_sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q)
        c *= m;
    return q;
}

Quat unit(Quat q)
{
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q)
        c /= n;
    return q;
}

} // namespace

using Triple = std::array<double, 3>;
Q_DECLARE_METATYPE(Quat)
Q_DECLARE_METATYPE(Triple)

class TestAttitudeFilter : public QObject
{
    Q_OBJECT

private slots:
    void fast_inverse_square_root()
    {
        // Within its stated error from tiny to huge values, and not the exact value: the
        // filter's numbers follow the approximation.
        double worst = 0;
        for (double v = 1e-30; v < 1e30; v *= 1.37) {
            const double exact = 1 / std::sqrt(double(float(v)));
            worst = qMax(worst, std::fabs(AttitudeFilter::fast_inverse_sqrt(float(v)) - exact) / exact);
        }
        QVERIFY2(worst < 0.002, qPrintable(QString::number(worst)));
        QVERIFY(worst > 0.001);
        QVERIFY(std::fabs(AttitudeFilter::fast_inverse_sqrt(1.0f) - 1.0f) > 0.001f);
        // Zero gives a large finite number, so a zero gradient stays zero rather than NaN.
        QVERIFY(std::isfinite(AttitudeFilter::fast_inverse_sqrt(0.0f)));
    }

    void one_step_data()
    {
        QTest::addColumn<Quat>("start");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("beta");
        QTest::addColumn<Triple>("gyro");
        QTest::addColumn<Triple>("accel");

        const Quat tilted = unit({0.82, -0.31, 0.44, 0.19});
        QTest::newRow("tilted, turning, accel in g") << tilted << 50.0 << 0.1 << Triple{0.4, -1.2, 0.7}
                                                     << Triple{0.12, -0.55, 0.81};
        QTest::newRow("tilted, still, accel in m/s2") << tilted << 50.0 << 0.1 << Triple{0, 0, 0}
                                                      << Triple{-3.1, 4.4, -8.2};
        QTest::newRow("other rate and gain") << unit({0.1, 0.9, -0.3, 0.2}) << 100.0 << 0.5 << Triple{-2, 0.3, 1}
                                             << Triple{1, 1, 1};
        // No direction from the accelerometer: the gyroscope alone for this step.
        QTest::newRow("zero accel") << tilted << 50.0 << 0.1 << Triple{0.4, -1.2, 0.7} << Triple{0, 0, 0};
        // Level and at rest the gradient is exactly zero: the estimate stays, with no NaN.
        QTest::newRow("level at rest") << Quat{1, 0, 0, 0} << 50.0 << 0.1 << Triple{0, 0, 0} << Triple{0, 0, 1};
    }

    void one_step()
    {
        QFETCH(Quat, start);
        QFETCH(double, rate);
        QFETCH(double, beta);
        QFETCH(Triple, gyro);
        QFETCH(Triple, accel);

        AttitudeFilter filter;
        filter.sample_frequency = float(rate);
        filter.gain = float(beta);
        filter.q0 = float(start[0]);
        filter.q1 = float(start[1]);
        filter.q2 = float(start[2]);
        filter.q3 = float(start[3]);
        filter.update_imu(float(gyro[0]), float(gyro[1]), float(gyro[2]), float(accel[0]), float(accel[1]),
                          float(accel[2]));

        const Quat expected = reference_step(start, rate, beta, gyro, accel);
        const float got[4] = {filter.q0, filter.q1, filter.q2, filter.q3};
        for (int c = 0; c < 4; ++c) {
            QVERIFY(std::isfinite(got[c]));
            QVERIFY2(std::fabs(got[c] - expected[c]) < 2e-6,
                     qPrintable(QStringLiteral("q%1: %2, expected %3").arg(c).arg(got[c]).arg(expected[c])));
        }
        // The step moves the estimate (except where nothing pulls it).
        if (gyro != Triple{0, 0, 0} || accel != Triple{0, 0, 1})
            QVERIFY(std::fabs(expected[0] - start[0]) + std::fabs(expected[1] - start[1]) > 1e-4);
    }

    void settles_on_gravity()
    {
        // Started level with the sensor tilted by 60 degrees and held still, the estimated
        // direction of gravity turns onto the measured one.
        AttitudeFilter filter;
        filter.sample_frequency = 50;
        const float ax = 0, ay = std::sin(1.047f), az = std::cos(1.047f);
        for (int i = 0; i < 2000; ++i)
            filter.update_imu(0, 0, 0, ax, ay, az);
        const float q0 = filter.q0, q1 = filter.q1, q2 = filter.q2, q3 = filter.q3;
        const float seen[3] = {2 * (q1 * q3 - q0 * q2), 2 * (q0 * q1 + q2 * q3), q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3};
        QVERIFY(std::fabs(seen[0] - ax) < 0.01f);
        QVERIFY(std::fabs(seen[1] - ay) < 0.01f);
        QVERIFY(std::fabs(seen[2] - az) < 0.01f);
    }
};

QTEST_APPLESS_MAIN(TestAttitudeFilter)
#include "tst_attitude_filter.moc"
