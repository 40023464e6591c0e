/*
 * Fits an ellipsoid to magnetometer samples as they arrive and turns it into a centre and a matrix
 * that carry the ellipsoid onto a sphere of radius desired_norm. Each accumulated sample adds to
 * the normal equations N q = r, and solve() recomputes centre and matrix from those sums, so no
 * sample list is needed. These two hold the latest solution; the published pair follows them only
 * while the converged flag is set.
 */
#include "EllipsoidFitter.h"

#include <cmath>

#include "EllipsoidQuadric.h"
#include "GramSchmidt.h"
#include "RingIndex.h"
#include "SensorSeries.h"

namespace {

constexpr double jump_limit = 0.4;  // of the mean accepted norm

template <std::size_t Capacity, typename T>
void push(T (&ring)[Capacity], std::size_t& newest, std::size_t& entries, const T& value)
{
    newest = entries == 0 ? 0 : ring_next<Capacity>(newest);
    ring[newest] = value;
    if (entries < Capacity)
        ++entries;
}

}  // namespace

EllipsoidFitter::EllipsoidFitter(bool upper_triangular) : variant(upper_triangular)
{
}

void EllipsoidFitter::reset()
{
    // Only the sums and both solutions are cleared; the counts, the histories and the started flag
    // keep their values.
    N = SquareMatrix<9>();
    for (double& v : r)
        v = 0;
    centre = Triad();
    published_centre = Triad();
    matrix = Matrix3::identity();
    published_matrix = Matrix3::identity();
}

void EllipsoidFitter::accumulate(const Triad& m)
{
    double v[9];
    quadric_terms(m, v);
    for (int i = 0; i < 9; ++i) {
        r[i] += v[i];
        for (int j = 0; j < 9; ++j)
            N(i, j) += v[i] * v[j];
    }
}

void EllipsoidFitter::add_sample(const Triad& context, const Triad& sample)
{
    std::size_t context_newest = sample_newest, context_entries = sample_entries;
    push(context_history, context_newest, context_entries, context);
    push(sample_history, sample_newest, sample_entries, sample);
    if (!started) {
        accepted_count = 1;
        total_norm += norm(sample);
        reset();
        started = true;
        return;
    }
    // The ring holds dropped samples too, so the jump is measured from the sample just before,
    // accepted or not. With newest at 0, (0 + 7) & 7 gives slot 7.
    const Triad previous = sample_history[(sample_newest + 7) & 7];
    const double jump = norm(sample - previous);
    if (jump / (total_norm / double(accepted_count)) > jump_limit) {
        ++dropped_count;
    } else {
        ++accepted_count;
        total_norm += norm(sample);
        accumulate(sample);
    }
    if (!solve())
        return;
    if (accepted_count % check_period == 0) {
        double squares = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                squares += matrix(i, j) * matrix(i, j);
        const float centre_norm = float(norm(centre));
        const float matrix_norm = float(std::sqrt(squares));
        // Copies taken before the first push keep both norms of one check in the same slot.
        std::size_t matrix_newest = history_newest, matrix_entries = history_entries;
        push(centre_norm_history, history_newest, history_entries, centre_norm);
        push(matrix_norm_history, matrix_newest, matrix_entries, matrix_norm);
        const float s1 = history_sd(centre_norm_history, history_entries);
        const float s2 = history_sd(matrix_norm_history, history_entries);
        converged = s1 < centre_spread_limit && s2 < matrix_spread_limit && centre_norm < centre_norm_limit
            && matrix_norm < matrix_norm_limit;
    }
    // The flag holds between checks, so each new solution is published until a check clears it;
    // the last published pair then stays.
    if (converged) {
        published_centre = centre;
        published_matrix = matrix;
    }
}

bool EllipsoidFitter::solve()
{
    const double count = double(accepted_count);
    for (int i = 0; i < 9; ++i) {
        averaged_r[i] = r[i] / count;
        for (int j = 0; j < 9; ++j)
            averaged_N(i, j) = N(i, j) / count;
    }
    bool regular = false;
    const SquareMatrix<9> inverse = averaged_N.inverse(regular);
    if (!regular)
        return false;
    double q[9];
    for (int i = 0; i < 9; ++i) {
        q[i] = 0;
        for (int j = 0; j < 9; ++j)
            q[i] += inverse(i, j) * averaged_r[j];
    }
    double s = 1;
    Matrix3 U;
    Triad c;
    if (!ellipsoid_factor(q, s, U, c))
        return false;

    const double g2 = desired_norm * desired_norm;
    Matrix3 A;
    const double cs[3] = {c.x, c.y, c.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            A(i, j) = i == j ? s / (cs[i] * cs[i]) + 1 : 1;
    bool invertible = false;
    const Matrix3 Ai = A.inverse(invertible);
    if (!invertible)
        return false;
    // By this route k2 equals g2 / (s + |c|^2), the scale that gives k (U x + c) the desired norm.
    // With s = 1, c = (1, 1, 1) and g2 = 1 the inverse sums to 3/4 and k2 is 1/4.
    double row_sums = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            row_sums += Ai(i, j);
    const double k2 = (g2 - g2 * row_sums) * s;
    if (k2 < 0)
        return false;
    const double k = std::sqrt(k2);
    Matrix3 W;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            W(i, j) = k * U(i, j);
    const Matrix3 Wi = W.inverse(invertible);
    if (!invertible)
        return false;
    centre = (Wi * (c * k)) * -1.0;
    // An orthogonal Q does not change lengths, so L alone maps onto the same sphere and the centre
    // found above stays valid.
    if (!variant) {
        Matrix3 Q, L;
        ql_decompose(W, Q, L);
        W = L;
    }
    matrix = W;
    return true;
}
