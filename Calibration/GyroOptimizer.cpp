#include "GyroOptimizer.h"

#include <cmath>

#include "Attitude.h"
#include "Geodesy.h"
#include "NavigationState.h"
#include "Sensor.h"
#include "StrapdownNavigation.h"

namespace {

constexpr double relative_change_limit = 1e-4;
constexpr int last_iteration = 29;  // iterations past this one end the fit: at most 31

Triad unit(const Triad& v)
{
    return v * (1 / norm(v));
}

Triad mean_of(const Triad& a, const Triad& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// One fourth-order Runge-Kutta step of g' = g x dtheta with dtheta held over the step, as the
// matrix that takes g to the step's end: with X g = g x dtheta, I + X + X^2/2 + X^3/6 + X^4/24.
Matrix3 step_map(const Triad& dtheta)
{
    const Matrix3 X = skew(dtheta * -1);
    const Matrix3 X2 = X * X;
    const Matrix3 X3 = X2 * X;
    const Matrix3 X4 = X3 * X;
    Matrix3 m = Matrix3::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) += X(i, j) + X2(i, j) / 2 + X3(i, j) / 6 + X4(i, j) / 24;
    return m;
}

// Solves the sub-system of the listed terms of N d = r.
template <int M>
void solve_terms(const SquareMatrix<21>& N, const ColumnVector<21>& r, const int (&terms)[M], double delta[21])
{
    SquareMatrix<M> sub;
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < M; ++j)
            sub(i, j) = N(terms[i], terms[j]);
    const SquareMatrix<M> inverse = sub.inverse();
    for (int i = 0; i < M; ++i) {
        double s = 0;
        for (int j = 0; j < M; ++j)
            s += inverse(i, j) * r[terms[j]];
        delta[terms[i]] = s;
    }
}

}  // namespace

GyroOptimizer::GyroOptimizer(double dt, double latitude, double longitude, double height, double heading)
    : dt(dt), latitude(latitude), longitude(longitude), height(height), heading(heading)
{
}

void GyroOptimizer::add_packet_equations(const EpochPacket& packet, const Triad& start, const Triad& end,
                                         bool forward)
{
    if (!packet.usable)
        return;
    const long long n = packet.epoch_count();
    if (n <= 0)
        return;
    const Sensor& gyro = *packet.gyro;
    const Sensor& accel = *packet.accel;
    const auto epoch = [&packet](long long i) { return std::size_t(static_cast<long long>(packet.first_epoch) + i); };
    const Triad from = forward ? start : end;
    const Triad target = forward ? end : start;
    const double h = forward ? dt : -dt;
    // Gravity stays put on the earth, which turns under the gyroscope: the direction in body
    // axes follows the rate less the earth's.
    const bool earth = !reference_attitudes.empty();
    // Step s of the pass joins packet epochs i and i + 1 forwards, i and i - 1 backwards.
    auto step_samples = [&](long long s, Triad& omega, Triad& force) {
        const long long i = forward ? s : n - 1 - s;
        const long long j = forward ? i + 1 : i - 1;
        omega = mean_of(gyro.read_corrected(epoch(i)), gyro.read_corrected(epoch(j)));
        force = mean_of(accel.read_corrected(epoch(i)), accel.read_corrected(epoch(j)));
        if (earth)
            omega = omega - mean_of(earth_rate_in_body(packet, std::size_t(i)), earth_rate_in_body(packet, std::size_t(j)));
    };

    // The first pass carries the start direction through every step; the second reads the
    // step means, directions and step maps back from it.
    const auto steps = std::size_t(n);
    step_rates.resize(steps);
    step_forces.resize(steps);
    step_maps.resize(steps);
    step_directions.resize(steps + 1);
    Triad g = from;
    for (std::size_t k = 0; k < steps; ++k) {
        step_samples(static_cast<long long>(k), step_rates[k], step_forces[k]);
        step_maps[k] = step_map(step_rates[k] * h);
        step_directions[k] = g;
        g = step_maps[k] * g;
    }
    step_directions[steps] = g;

    // With the corrected rate omega - H p, step k turns the direction by about
    // h (g x H p) more, a change the later steps carry on to the end of the pass. So
    // A = sum over the steps of h T_k skew(g) H, with T_k the steps after k applied in turn,
    // and A p = y = g_end - target makes the corrected gyroscope carry the start direction to
    // the target. The step's rate is its mean, so it meets the direction of the step's middle.
    EquationBlock block;
    Matrix3 transport = Matrix3::identity();
    for (std::size_t k = steps; k-- > 0;) {
        const GyroDesign H = gyro_design(step_rates[k], step_forces[k]);
        const Matrix3 S = transport * skew(mean_of(step_directions[k], step_directions[k + 1]));
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 21; ++c)
                block.A[row][c] += h * (S(row, 0) * H[0][c] + S(row, 1) * H[1][c] + S(row, 2) * H[2][c]);
        transport = transport * step_maps[k];
    }
    block.y = g - target;
    const double inv_n = 1 / double(n);
    for (auto& row : block.A)
        for (double& v : row)
            v *= inv_n;
    block.y = block.y * inv_n;
    const double y[3] = {block.y.x, block.y.y, block.y.z};
    for (int i = 0; i < 21; ++i) {
        for (int j = i; j < 21; ++j) {
            const double s = block.A[0][i] * block.A[0][j] + block.A[1][i] * block.A[1][j] + block.A[2][i] * block.A[2][j];
            N(i, j) += s;
            if (j != i)
                N(j, i) += s;
        }
        r[i] += block.A[0][i] * y[0] + block.A[1][i] * y[1] + block.A[2][i] * y[2];
    }
    blocks.push_back(block);
}

void GyroOptimizer::add_static_constraint(const EpochPacket& packet)
{
    if (packet.dynamic || !packet.usable || packet.epoch_count() <= 0)
        return;
    const Triad omega = packet.mean_gyro();
    const Triad force = packet.mean_accel();
    const GyroDesign H = gyro_design(omega, force);
    if (earth_rate_compensation && !reference_attitudes.empty()) {
        // Three equations: the mean rate less the mean earth rate in body axes is the error,
        // weighted by the packet's duration.
        Triad earth;
        const int n = packet.epoch_count();
        for (int i = 0; i < n; ++i)
            earth += earth_rate_in_body(packet, std::size_t(i));
        const Triad residual = omega - earth * (1.0 / n);
        const double w = double(n) * dt;
        const double y[3] = {residual.x, residual.y, residual.z};
        for (int i = 0; i < 21; ++i) {
            for (int j = 0; j < 21; ++j)
                N(i, j) += w * (H[0][i] * H[0][j] + H[1][i] * H[1][j] + H[2][i] * H[2][j]);
            r[i] += w * (H[0][i] * y[0] + H[1][i] * y[1] + H[2][i] * y[2]);
        }
        return;
    }
    // At rest the rate along the vertical is the earth's, EARTH_RATE sin(latitude), whatever
    // the heading. It holds the rate along gravity (the common part of the acceleration
    // sensitivity's diagonal), which no turn shows: the gravity direction does not turn about
    // itself. The rate's magnitude alone would leave that rate's sign open. The row is weighed
    // as one step of the packet equations, whose rates enter times the step.
    const Triad up = unit(force);
    double c[21];
    for (int i = 0; i < 21; ++i)
        c[i] = dt * (H[0][i] * up.x + H[1][i] * up.y + H[2][i] * up.z);
    const double w = dt * (dot(omega, up) - EARTH_RATE * std::sin(latitude));
    for (int i = 0; i < 21; ++i) {
        for (int j = 0; j < 21; ++j)
            N(i, j) += c[i] * c[j];
        r[i] += c[i] * w;
    }
}

void GyroOptimizer::propagate_reference_attitudes(const std::vector<EpochPacket>& packets)
{
    reference_attitudes.clear();
    if (packets.empty())
        return;
    const Sensor& gyro = *packets.front().gyro;
    const Sensor& accel = *packets.front().accel;
    Triad euler = gravity_to_euler(packets.front().previous_mean_accel());
    euler.z = heading;
    Quaternion q = dcm_to_quaternion(euler_to_dcm(euler));
    const std::size_t count = gyro.sample_count();
    reference_attitudes.reserve(count);
    reference_attitudes.push_back(q);
    const Triad place(latitude, longitude, height);
    NavigationState state;
    for (std::size_t j = 1; j < count; ++j) {
        Triad position = place, velocity;
        navigation_step(state, position, velocity, q, gyro.read_corrected(j), gyro.read_corrected(j - 1),
                        accel.read_corrected(j), accel.read_corrected(j - 1), dt);
        reference_attitudes.push_back(q);
    }
}

Triad GyroOptimizer::earth_rate_in_body(const EpochPacket& packet, std::size_t epoch) const
{
    const std::size_t index = std::size_t(packet.first_epoch + epoch);
    if (index >= reference_attitudes.size())
        return {};
    const Matrix3 C = quaternion_to_dcm(reference_attitudes[index]);
    return transpose_times(C, Triad(EARTH_RATE * std::cos(latitude), 0, -EARTH_RATE * std::sin(latitude)));
}

void GyroOptimizer::solve(double delta[21]) const
{
    for (int i = 0; i < 21; ++i)
        delta[i] = 0;
    switch (model) {
    case 1: {
        static const int terms[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        solve_terms(N, r, terms, delta);
        break;
    }
    case 2: {
        static const int terms[9] = {3, 4, 5, 6, 7, 8, 9, 10, 11};
        solve_terms(N, r, terms, delta);
        break;
    }
    case 3: {
        static const int terms[9] = {12, 13, 14, 15, 16, 17, 18, 19, 20};
        solve_terms(N, r, terms, delta);
        break;
    }
    case 4: {
        static const int terms[12] = {0, 1, 2, 12, 13, 14, 15, 16, 17, 18, 19, 20};
        solve_terms(N, r, terms, delta);
        break;
    }
    default: {
        static const int terms[21] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
        solve_terms(N, r, terms, delta);
        break;
    }
    }
}

bool GyroOptimizer::run(std::vector<EpochPacket>& packets, std::ostream& out, uint64_t max_span)
{
    objective.clear();
    if (verbose)
        out << "Gyroscope Calibration Objective Function" << '\n';
    for (int i = 0;; ++i) {
        N = SquareMatrix<21>();
        r = ColumnVector<21>();
        blocks.clear();
        propagate_reference_attitudes(packets);
        for (const EpochPacket& p : packets) {
            const Triad gs = unit(magnetic_reference ? p.previous_mean_mag() : p.previous_mean_accel());
            const Triad ge = unit(magnetic_reference ? p.next_mean_mag() : p.next_mean_accel());
            if (p.gyro_saturated())
                return false;
            if (p.span > max_span)
                continue;
            if (uses_dynamic_equations()) {
                add_packet_equations(p, gs, ge, true);
                add_packet_equations(p, gs, ge, false);
            }
            if (uses_static_equations())
                add_static_constraint(p);
        }
        double delta[21];
        solve(delta);

        double PI = 0;
        for (const EquationBlock& b : blocks) {
            const double y[3] = {b.y.x, b.y.y, b.y.z};
            for (int row = 0; row < 3; ++row) {
                double e = -y[row];
                for (int c = 0; c < 21; ++c)
                    e += b.A[row][c] * delta[c];
                PI += e * e;
            }
        }
        objective.push_back(PI);
        if (verbose && i % 5 == 0)
            out << PI << '\n';

        const Matrix3 S = identity_minus_terms(Triad(delta[3], delta[4], delta[5]), delta + 6);
        const Matrix3 K = matrix_from_terms(Triad(delta[12], delta[13], delta[14]), delta + 15);
        const Triad b_prime = S.inverse() * Triad(delta[0], delta[1], delta[2]);
        if (!packets.empty()) {
            Sensor& gyro = *packets.front().gyro;
            const Sensor& accel = *packets.front().accel;
            for (std::size_t j = 0; j < gyro.corrected.size(); ++j)
                gyro.corrected[j] = S * (gyro.corrected[j] - b_prime) - K * accel.read_corrected(j);
            gyro.bias = gyro.bias + gyro.calibration_matrix.inverse() * b_prime;
            gyro.calibration_matrix = S * gyro.calibration_matrix;
            const Matrix3 SG = S * gyro.g_sensitivity;
            for (int a = 0; a < 3; ++a)
                for (int c = 0; c < 3; ++c)
                    gyro.g_sensitivity(a, c) = K(a, c) + SG(a, c);
        }

        if (objective.size() >= 2) {
            const double previous = objective[objective.size() - 2];
            if (std::fabs((PI - previous) / previous) < relative_change_limit || i > last_iteration)
                break;
        }
    }
    if (verbose)
        out << "Gyroscope calibration terminated after " << objective.size() << " steps with PI = "
            << objective.back() << '\n';
    return true;
}
