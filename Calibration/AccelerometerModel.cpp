/*
 * Calibrates an accelerometer triad from periods at rest, where the reading must have magnitude g.
 * prefit_accelerometer fits an ellipsoid to the interval means and writes bias and matrix into the
 * sensor itself. solve_accelerometer_model reads samples as already corrected, repeats
 * accelerometer_model_step (which calls accelerometer_model_residual per sample) from zero
 * parameters, and hands back a further bias and matrix without touching the sensor.
 * rotation_between and norm_deviation_statistics stand apart from both fits.
 */
#include "AccelerometerModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "EllipsoidQuadric.h"
#include "GramSchmidt.h"
#include "Sensor.h"

namespace {

constexpr int prefit_passes = 5;
// The smallest noise variance the solver weighs with: constant samples (a perfect triad) would
// otherwise give infinite weights and NaN parameters. Far below any real sensor's noise.
constexpr double smallest_variance = 1e-12;

}  // namespace

void prefit_accelerometer(std::vector<StaticInterval>& intervals, double g)
{
    if (intervals.empty())
        return;
    // Only the first interval's sensor is corrected, so all intervals passed in have to belong to
    // that one triad.
    Sensor& sensor = *intervals.front().sensor;
    for (int pass = 0; pass < prefit_passes; ++pass) {
        // Least squares for the coefficients q with v . q = 1 at each mean; the right-hand sides
        // being 1, r is just the sum of v. An interval adds at most rank one, so fewer than nine
        // leave N singular.
        SquareMatrix<9> N;
        double r[9] = {};
        for (const StaticInterval& interval : intervals) {
            double v[9];
            quadric_terms(interval.mean(), v);
            for (int i = 0; i < 9; ++i) {
                r[i] += v[i];
                for (int j = 0; j < 9; ++j)
                    N(i, j) += v[i] * v[j];
            }
        }
        const SquareMatrix<9> Ni = N.inverse();
        double q[9];
        for (int i = 0; i < 9; ++i) {
            q[i] = 0;
            for (int j = 0; j < 9; ++j)
                q[i] += Ni(i, j) * r[j];
        }
        double s = 1;
        Matrix3 U;
        Triad c;
        // As the fit is written, no ellipsoid gives square roots of negative numbers: the triad
        // cannot be calibrated from these intervals, and saying so is clearer than NaN.
        if (!ellipsoid_factor(q, s, U, c))
            throw std::runtime_error("the static intervals lie on no ellipsoid");
        // With the ellipsoid as |U x + c|^2 = s + c . c, k scales its radius to g.
        const double k = g / std::sqrt(s + dot(c, c));
        Matrix3 W;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                W(i, j) = k * U(i, j);
        const Triad b_prime = (U.inverse() * c) * -1.0;
        // b_prime is in units of the corrected readings and goes back through the inverse of the
        // old matrix into raw units. This must therefore come before the matrix is replaced.
        sensor.bias = sensor.bias + sensor.calibration_matrix.inverse() * b_prime;
        sensor.calibration_matrix = W * sensor.calibration_matrix;
        // The next pass averages corrected samples; without this it would fit the same means and
        // compose the same correction again.
        sensor.apply_calibration();
    }
}

void accelerometer_model_residual(double J[9], double dm[3], double& f, double m_x, double m_y, double m_z,
                                  const double p[9], double g)
{
    const double c1 = std::cos(p[6]), c2 = std::cos(p[7]), c3 = std::cos(p[8]);
    const double s1 = std::sin(p[6]), s2 = std::sin(p[7]), s3 = std::sin(p[8]);
    const double t1 = s1 / c1, t2 = s2 / c2, t3 = s3 / c3;
    const double gx = 1 + p[3], gy = 1 + p[4], gz = 1 + p[5];
    const double u = (m_x - p[0]) / gx, v = (m_y - p[1]) / gy, w = (m_z - p[2]) / gz;
    // Forward substitution through the lower-triangular T, so each component needs those before
    // it. With p all zero, a is m itself, and the reading (0, 0, 10) with g = 9.8 gives f = 100 -
    // 96.04 = 3.96.
    const double a_x = u;
    const double a_y = (v + s1 * a_x) / c1;
    const double a_z = (w - s3 * a_x + c3 * s2 * a_y) / (c2 * c3);
    f = a_x * a_x + a_y * a_y + a_z * a_z - g * g;
    const double K_x = a_x + t1 * a_y + (t1 * t2 - t3 / c2) * a_z;
    const double K_y = a_y + t2 * a_z;
    J[0] = -2 * K_x / gx;
    J[1] = -2 * K_y / gy;
    J[2] = -2 * a_z / gz;
    J[3] = -2 * K_x * (m_x - p[0]) / (gx * gx);
    J[4] = -2 * K_y * (m_y - p[1]) / (gy * gy);
    J[5] = -2 * a_z * (m_z - p[2]) / (gz * gz);
    J[6] = 2 * K_y * (u / (c1 * c1) + v * t1 / c1);
    J[7] = 2 * a_z * (u * (t1 / (c2 * c2) - t3 * t2 / c2) + v / (c1 * c2 * c2) + w * t2 / (c2 * c3));
    J[8] = 2 * a_z * (w * t3 / (c2 * c3) - u / (c2 * c3 * c3));
    // f depends on the reading and the bias only through m - b, so the two derivatives differ in
    // sign alone.
    dm[0] = -J[0];
    dm[1] = -J[1];
    dm[2] = -J[2];
}

void accelerometer_model_step(const double p[9], std::vector<double>& x, std::vector<double>& y,
                              std::vector<double>& z, const double variances[3], double g, double p_out[9])
{
    const std::size_t n = x.size();
    SquareMatrix<9> N;
    double r[9] = {};
    // The residuals, derivatives and weights at the old parameters, for the adjustment.
    std::vector<double> f(n), w(n);
    std::vector<std::array<double, 9>> J(n);
    std::vector<std::array<double, 3>> dm(n);
    for (std::size_t i = 0; i < n; ++i) {
        accelerometer_model_residual(J[i].data(), dm[i].data(), f[i], x[i], y[i], z[i], p, g);
        // First-order variance of f, carried over from the axis noise. With p zero and the reading
        // (0, 0, 10), dm is (0, 0, 20); a z variance of 0.01 gives 400 * 0.01 = 4, a weight of
        // 0.25.
        const double denominator = dm[i][0] * variances[0] * dm[i][0] + dm[i][1] * variances[1] * dm[i][1]
            + dm[i][2] * variances[2] * dm[i][2];
        w[i] = 1 / denominator;
        for (int a = 0; a < 9; ++a) {
            const double wa = w[i] * J[i][a];
            r[a] += wa * f[i];
            for (int b = a; b < 9; ++b)
                N(a, b) += wa * J[i][b];
        }
    }
    for (int a = 0; a < 9; ++a)
        for (int b = 0; b < a; ++b)
            N(a, b) = N(b, a);
    const SquareMatrix<9> Ni = N.inverse();
    double delta[9];
    for (int a = 0; a < 9; ++a) {
        delta[a] = 0;
        for (int b = 0; b < 9; ++b)
            delta[a] -= Ni(a, b) * r[b];
        p_out[a] = p[a] + delta[a];
    }
    // Moves each reading just far enough for the linearised residual f + J delta + dm . dx to
    // vanish. In the example above, with delta zero and f = 3.96, k is -0.99 and z falls by 0.198
    // to 9.802.
    for (std::size_t i = 0; i < n; ++i) {
        double Jd = 0;
        for (int a = 0; a < 9; ++a)
            Jd += J[i][a] * delta[a];
        const double k = -(Jd + f[i]) * w[i];
        x[i] += k * variances[0] * dm[i][0];
        y[i] += k * variances[1] * dm[i][1];
        z[i] += k * variances[2] * dm[i][2];
    }
}

void solve_accelerometer_model(int steps, Triad& bias, Matrix3& matrix, const std::vector<StaticInterval>& intervals,
                               double g)
{
    std::vector<double> x, y, z;
    double sd_sum[3] = {};
    std::size_t counted = 0;
    for (const StaticInterval& interval : intervals) {
        const Sensor& s = *interval.sensor;
        const std::size_t first = x.size();
        for (uint64_t i = interval.first; i <= interval.last; ++i) {
            const Triad v = s.corrected[i];
            x.push_back(v.x);
            y.push_back(v.y);
            z.push_back(v.z);
        }
        const std::size_t count = x.size() - first;
        // Too short for a sample SD, which divides by count - 1, but its samples are already in
        // the fit.
        if (count < 2)
            continue;
        const std::vector<double>* axes[3] = {&x, &y, &z};
        for (int a = 0; a < 3; ++a) {
            const std::vector<double>& values = *axes[a];
            double mean = 0;
            for (std::size_t i = first; i < values.size(); ++i)
                mean += values[i];
            mean /= double(count);
            double squares = 0;
            for (std::size_t i = first; i < values.size(); ++i)
                squares += (values[i] - mean) * (values[i] - mean);
            // Each SD is taken about its own interval's mean, so the different orientations do not
            // count as noise.
            sd_sum[a] += std::sqrt(squares / double(count - 1));
        }
        ++counted;
    }
    double variances[3];
    for (int a = 0; a < 3; ++a) {
        const double sd = counted ? sd_sum[a] / double(counted) : 0;
        variances[a] = std::max(sd * sd, smallest_variance);
    }
    double p[9] = {};
    // Each step starts from x, y, z as the one before adjusted them, not from the samples as read.
    for (int step = 0; step <= steps; ++step) {
        double next[9];
        accelerometer_model_step(p, x, y, z, variances, g, next);
        std::copy(next, next + 9, p);
    }
    bias = {p[0], p[1], p[2]};
    // First order means cosines taken as 1 and products of scale error and angle dropped: for s_y
    // = 0.02 and a1 = 0.01 the exact entry (1, 0) is about -0.0102, here -0.01.
    Matrix3 K;
    K(0, 0) = 1 + p[3];
    K(1, 0) = -p[6];
    K(1, 1) = 1 + p[4];
    K(2, 0) = p[8];
    K(2, 1) = -p[7];
    K(2, 2) = 1 + p[5];
    matrix = K.inverse();
}

Quaternion rotation_between(const std::vector<Triad>& a, const std::vector<Triad>& b)
{
    SquareMatrix<4> S;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        // Turning a into b by q means b q = q a, which is linear in q: (L - R) q = 0. Summing D^T
        // D makes q^T S q the total squared misfit, smallest along the eigenvector of the smallest
        // eigenvalue of S.
        const SquareMatrix<4> L = left_product_matrix(pure_quaternion(b[k]));
        const SquareMatrix<4> R = right_product_matrix(pure_quaternion(a[k]));
        SquareMatrix<4> D;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                D(i, j) = L(i, j) - R(i, j);
        const SquareMatrix<4> DtD = D.transposed() * D;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                S(i, j) += DtD(i, j);
    }
    // Gaussian elimination without row exchanges: a positive product of the pivots means S is
    // regular and the inverse iteration below finds its smallest eigenvector.
    SquareMatrix<4> E = S;
    double pivots = 1;
    for (int i = 0; i < 4; ++i) {
        const double pivot = E(i, i);
        pivots *= pivot;
        if (pivot == 0)
            break;
        for (int r = i + 1; r < 4; ++r) {
            const double factor = E(r, i) / pivot;
            for (int c = i; c < 4; ++c)
                E(r, c) -= factor * E(i, c);
        }
    }
    if (!(pivots > 0))
        return {1, 0, 0, 0};
    SquareMatrix<4> X = S.inverse();
    SquareMatrix<4> V = SquareMatrix<4>::identity();
    // Unshifted QR iteration brings the largest eigenvalue of the inverse, the smallest of S, to
    // the front, so the first column of V tends to the wanted eigenvector. The ten rounds are
    // fixed; convergence is not tested.
    for (int k = 0; k < 10; ++k) {
        SquareMatrix<4> Q, R;
        qr_decompose(X, Q, R);
        X = R * Q;
        V = V * Q;
    }
    Quaternion q(V(0, 0), V(1, 0), V(2, 0), V(3, 0));
    q.normalise();
    return q;
}

void norm_deviation_statistics(const std::vector<EpochPacket>& packets, double g, double& mean, double& sd,
                               double& max)
{
    std::vector<double> d;
    for (const EpochPacket& p : packets)
        if (!p.dynamic)
            d.push_back(std::fabs(g - norm(p.mean_accel())));
    double sum = 0;
    max = 0;
    for (double v : d) {
        sum += v;
        max = std::max(max, v);
    }
    // Needs at least one static packet: with none, 0 / 0 makes mean and sd NaN while max stays 0.
    mean = sum / double(d.size());
    double squares = 0;
    for (double v : d)
        squares += (v - mean) * (v - mean);
    sd = std::sqrt(squares / double(d.size()));
    // Converted only now, because the squares above need mean in the units of d. Deviations of 0
    // and 0.098 at g = 9.8 give a mean and SD of 0.049, so 0.5 % each, and a maximum of 1 %.
    mean = 100 * mean / g;
    sd = 100 * sd / g;
    max = 100 * max / g;
}
