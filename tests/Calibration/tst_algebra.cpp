#include <QtTest>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "Attitude.h"
#include "ColumnVector.h"
#include "Geodesy.h"
#include "GramSchmidt.h"
#include "LowPassFilter.h"
#include "Matrix3.h"
#include "Quaternion.h"
#include "RingIndex.h"
#include "SquareMatrix.h"
#include "Triad.h"

namespace {

constexpr double pi = 3.14159265358979323846;

template <int N>
SquareMatrix<N> random_matrix(std::mt19937_64& random)
{
    std::uniform_real_distribution<double> u(-1, 1);
    SquareMatrix<N> m;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            m(i, j) = u(random);
    return m;
}

template <int N>
double distance_from_identity(const SquareMatrix<N>& m)
{
    double worst = 0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            worst = std::max(worst, std::fabs(m(i, j) - (i == j ? 1.0 : 0.0)));
    return worst;
}

template <int N>
double distance(const SquareMatrix<N>& a, const SquareMatrix<N>& b)
{
    double worst = 0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            worst = std::max(worst, std::fabs(a(i, j) - b(i, j)));
    return worst;
}

template <int N>
SquareMatrix<N> from_rows(std::initializer_list<std::initializer_list<double>> rows)
{
    SquareMatrix<N> m;
    int i = 0;
    for (const auto& row : rows) {
        int j = 0;
        for (double v : row)
            m(i, j++) = v;
        ++i;
    }
    return m;
}

// Random inverses of every size in use: A A^-1 = I.
template <int N>
void check_random_inverse(std::mt19937_64& random, double tolerance)
{
    for (int round = 0; round < 5; ++round) {
        const SquareMatrix<N> a = random_matrix<N>(random);
        const double error = distance_from_identity(a * a.inverse());
        QVERIFY2(error < tolerance, qPrintable(QString("N = %1: %2").arg(N).arg(error)));
    }
}

template <int N>
void check_qr_ql(std::mt19937_64& random, bool ql)
{
    for (int round = 0; round < 10; ++round) {
        const SquareMatrix<N> a = random_matrix<N>(random);
        SquareMatrix<N> q, t;
        if (ql)
            ql_decompose(a, q, t);
        else
            qr_decompose(a, q, t);
        QVERIFY(distance(q * t, a) < 1e-12);
        QVERIFY(distance_from_identity(q.transposed() * q) < 1e-12);
        for (int i = 0; i < N; ++i) {
            QVERIFY(t(i, i) > 0);
            for (int j = 0; j < N; ++j)
                if (ql ? j > i : j < i)
                    QCOMPARE(t(i, j), 0.0);
        }
    }
}

// Largest component difference of two quaternions, either sign of the second being the
// same rotation.
double angle_between(const Quaternion& a, const Quaternion& b)
{
    double worst[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        const double sign = s == 0 ? 1 : -1;
        worst[s] = std::max({std::fabs(a.w - sign * b.w), std::fabs(a.x - sign * b.x), std::fabs(a.y - sign * b.y),
                             std::fabs(a.z - sign * b.z)});
    }
    return std::min(worst[0], worst[1]);
}

Quaternion axis_rotation(int axis, double angle)
{
    Triad v;
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = angle;
    return rotation_vector_to_quaternion(v);
}

}  // namespace

class tst_algebra : public QObject
{
    Q_OBJECT

private slots:
    void inverse_cases();
    void inverse_of_every_size();
    void gram_schmidt();
    void euler_and_matrix_conventions();
    void rotation_round_trips();
    void arcsine_arguments_past_one();
    void quaternion_products();
    void attitude_from_vectors();
    void text_output();
    void low_pass_filter();
    void ring_index_and_blocks();
};

void tst_algebra::inverse_cases()
{
    // Equal rows swapped at column 0.
    const auto swap = from_rows<2>({{0, 1}, {1, 0}});
    QVERIFY(swap.inverse() == swap);

    // A singular matrix: the exception, or ok = false; the matrix itself is left as it was.
    const auto singular = from_rows<2>({{1, 2}, {2, 4}});
    const auto copy = singular;
    bool thrown = false;
    try {
        singular.inverse();
    } catch (const singulat_mat_exception& e) {
        thrown = true;
        QCOMPARE(std::string(e.what()), std::string("Matrix is singular"));
    }
    QVERIFY(thrown);
    QVERIFY(singular == copy);
    bool ok = true;
    singular.inverse(ok);
    QVERIFY(!ok);
    QVERIFY(singular == copy);

    // First column (2, -2, 1): the first of the equal magnitudes pivots. The matrix is singular
    // at column 2, and what the flag form returns so far shows which row pivoted (row 1 would
    // give a second row of (0, -1, -2)).
    const auto pivots = from_rows<3>({{2, 1, 1}, {-2, -1, -1}, {1, 0, 0}});
    const Matrix3 partial = pivots.inverse(ok);
    QVERIFY(!ok);
    QVERIFY(partial == (from_rows<3>({{0, 0, 1}, {1, 0, -2}, {1, 1, 0}})));

    // A NaN pivot is no zero pivot: no failure, and NaN in the result.
    const auto nan_pivot = from_rows<2>({{NAN, 1}, {0, 1}});
    const auto result = nan_pivot.inverse(ok);
    QVERIFY(ok);
    QVERIFY(std::isnan(result(0, 0)));
    QVERIFY(std::isnan(nan_pivot.inverse()(0, 0)));
}

void tst_algebra::inverse_of_every_size()
{
    std::mt19937_64 random(25);
    check_random_inverse<2>(random, 1e-10);
    check_random_inverse<3>(random, 1e-10);
    check_random_inverse<4>(random, 1e-10);
    check_random_inverse<9>(random, 1e-10);
    check_random_inverse<12>(random, 1e-10);
    check_random_inverse<21>(random, 1e-10);
}

void tst_algebra::gram_schmidt()
{
    std::mt19937_64 random(7);
    check_qr_ql<3>(random, false);
    check_qr_ql<4>(random, false);
    check_qr_ql<2>(random, true);
    check_qr_ql<3>(random, true);

    // QL keeps the last column's direction: a lower-triangular matrix is its own L (Q = I).
    const auto lower = from_rows<3>({{2, 0, 0}, {0.1, 3, 0}, {-0.2, 0.3, 4}});
    Matrix3 q, l;
    ql_decompose(lower, q, l);
    QVERIFY(distance_from_identity(q) < 1e-15);
    QVERIFY(distance(l, lower) < 1e-15);
}

void tst_algebra::euler_and_matrix_conventions()
{
    // Zero angles give the identity exactly (the triad loader's mounting rotation).
    QVERIFY(euler_to_dcm(Triad()) == Matrix3::identity());

    // Rz(yaw) Ry(pitch) Rx(roll), the same as the quaternion product of the three turns, and
    // body to north-east-down: a pitched-up body's x axis points up (negative down).
    const Triad angles(0.3, -0.7, 2.1);
    const Quaternion q = quaternion_product(
        axis_rotation(2, angles.z), quaternion_product(axis_rotation(1, angles.y), axis_rotation(0, angles.x)));
    QVERIFY(distance(quaternion_to_dcm(q), euler_to_dcm(angles)) < 1e-15);
    const Triad nose = euler_to_dcm(Triad(0, 0.5, 0)) * Triad(1, 0, 0);
    QVERIFY(nose.z < 0);

    // gravity_to_euler reads roll and pitch back from what an accelerometer at rest measures.
    const double g = 9.80665;
    struct Case
    {
        Triad f;
        Triad expected;
    };
    const Case cases[] = {
        {Triad(0, 0, -g), Triad(0, 0, 0)},
        {Triad(0, 1, 0), Triad(-pi / 2, 0, 0)},
        {Triad(1, 0, 0), Triad(pi, pi / 2, 0)},
    };
    for (const Case& c : cases) {
        const Triad e = gravity_to_euler(c.f);
        QVERIFY(std::fabs(e.y - c.expected.y) < 1e-15);
        if (c.f.x == 0)
            QVERIFY(std::fabs(e.x - c.expected.x) < 1e-15);
        QCOMPARE(e.z, 0.0);
    }
    for (const Triad& tilt : {Triad(0.4, -0.3, 0), Triad(-2.5, 1.2, 0), Triad(3.0, 0.1, 0)}) {
        const Triad f = transpose_times(euler_to_dcm(tilt), Triad(0, 0, -g));
        const Triad e = gravity_to_euler(f);
        QVERIFY(std::fabs(e.x - tilt.x) < 1e-12 && std::fabs(e.y - tilt.y) < 1e-12);
    }
}

void tst_algebra::rotation_round_trips()
{
    // Euler -> matrix -> quaternion -> Euler, for pitch inside +-90 degrees; matrix ->
    // quaternion -> matrix through each of the four branches of the conversion.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> angle(-pi, pi), pitch(-1.5, 1.5);
    for (int round = 0; round < 200; ++round) {
        const Triad e(angle(random), pitch(random), angle(random));
        const Matrix3 c = euler_to_dcm(e);
        const Quaternion q = dcm_to_quaternion(c);
        QVERIFY(q.w > 0);
        const Triad back = quaternion_to_euler(q);
        QVERIFY(norm(back - e) < 1e-12);
        QVERIFY(norm(dcm_to_euler(c) - e) < 1e-12);
        QVERIFY(distance(quaternion_to_dcm(q), c) < 1e-12);
        QVERIFY(norm(dcm_to_euler_yzx(euler_to_dcm_yzx(e)) - e) < 1e-12);
    }
    for (int axis = 0; axis < 3; ++axis) {
        for (double a : {3.1, -3.1, pi, 0.2}) {
            const Quaternion q = axis_rotation(axis, a);
            const Matrix3 c = quaternion_to_dcm(q);
            const Quaternion back = dcm_to_quaternion(c);
            QVERIFY(angle_between(back, q) < 1e-12);
            QVERIFY(distance(quaternion_to_dcm(back), c) < 1e-12);
        }
    }

    // Rotation vectors.
    const Quaternion zero = rotation_vector_to_quaternion(Triad());
    QVERIFY(zero.w == 1 && zero.x == 0 && zero.y == 0 && zero.z == 0);
    const Quaternion half_turn = rotation_vector_to_quaternion(Triad(0, 0, pi));
    QVERIFY(std::fabs(half_turn.w) < 1e-15 && std::fabs(half_turn.z - 1) < 1e-15);
    QVERIFY(norm(quaternion_to_rotation_vector(half_turn) - Triad(0, 0, pi)) < 1e-12);
    std::uniform_real_distribution<double> component(-1.7, 1.7);
    for (int round = 0; round < 100; ++round) {
        const Triad v(component(random), component(random), component(random));
        QVERIFY(norm(quaternion_to_rotation_vector(rotation_vector_to_quaternion(v)) - v) < 1e-12);
    }
}

void tst_algebra::arcsine_arguments_past_one()
{
    // A quaternion a little longer than one (rounding after a normalisation) at +-90 degrees of
    // pitch, and a triad so small that its squares vanish: the arcsine gets an argument past
    // one and must give +-90 degrees, not NaN.
    const double h = 0.7072;
    QCOMPARE(quaternion_to_euler(Quaternion(h, 0, -h, 0)).y, -pi / 2);
    QCOMPARE(quaternion_to_euler(Quaternion(h, 0, h, 0)).y, pi / 2);
    QCOMPARE(gravity_to_euler(Triad(1e-200, 0, 0)).y, pi / 2);
    QCOMPARE(gravity_to_euler(Triad(-1e-200, 0, 0)).y, -pi / 2);
}

void tst_algebra::quaternion_products()
{
    // The sign is fixed so that w >= 0.
    const Quaternion p = quaternion_product(Quaternion(-1, 0, 0, 0), Quaternion(1, 0, 0, 0));
    QVERIFY(p.w == 1 && p.x == 0 && p.y == 0 && p.z == 0);

    // The product matrices and the rate matrix agree with the Hamilton product.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> u(-1, 1);
    auto random_unit = [&] {
        Quaternion q(u(random), u(random), u(random), u(random));
        q.normalise();
        return q;
    };
    auto times = [](const SquareMatrix<4>& m, const Quaternion& q) {
        const double v[4] = {q.w, q.x, q.y, q.z};
        double r[4] = {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r[i] += m(i, j) * v[j];
        return Quaternion(r[0], r[1], r[2], r[3]);
    };
    for (int round = 0; round < 50; ++round) {
        const Quaternion a = random_unit(), b = random_unit();
        const Quaternion ab = quaternion_product(a, b);
        QVERIFY(angle_between(times(left_product_matrix(a), b), ab) < 1e-12);
        QVERIFY(angle_between(times(right_product_matrix(b), a), ab) < 1e-12);
        QVERIFY(angle_between(quaternion_product(ab, conjugate(b)), a) < 1e-12);
        // The matrix of a product is the product of the matrices.
        QVERIFY(distance(quaternion_to_dcm(ab), quaternion_to_dcm(a) * quaternion_to_dcm(b)) < 1e-12);
        // q (0, w) for a rate w.
        const Triad w(u(random), u(random), u(random));
        const Quaternion rate = times(quaternion_rate_matrix(w), a);
        const Quaternion expected = times(left_product_matrix(a), pure_quaternion(w));
        QVERIFY(std::fabs(rate.w - expected.w) + norm(rate.vector() - expected.vector()) < 1e-12);
        QVERIFY(norm(skew(w) * b.vector() - cross(w, b.vector())) < 1e-15);
    }
}

void tst_algebra::attitude_from_vectors()
{
    // TRIAD: from two directions seen in the body and known in the reference frame.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> angle(-pi, pi), u(-1, 1);
    for (int round = 0; round < 20; ++round) {
        const Matrix3 c = euler_to_dcm(Triad(angle(random), angle(random) / 2, angle(random)));
        const Triad r1(u(random), u(random), u(random)), r2(u(random), u(random), u(random));
        const Matrix3 found = triad_attitude(transpose_times(c, r1), transpose_times(c, r2), r1, r2);
        QVERIFY(distance(found, c) < 1e-12);
    }
}

void tst_algebra::text_output()
{
    QCOMPARE(to_text(Triad(1, 2, 3)), std::string("[1.0000000000, 2.0000000000, 3.0000000000]"));
    QCOMPARE(to_text(Triad(1, 2, 3), "v"), std::string("v\n[1.0000000000, 2.0000000000, 3.0000000000]"));
    QCOMPARE(to_text(Triad(-0.5, 1e-11, 123.456789012345), "", false),
             std::string("-0.5000000000, 0.0000000000, 123.4567890123"));
    QCOMPARE(to_text(Matrix3::identity(), "M"),
             std::string("M\n[1.0000000000, 0.0000000000, 0.0000000000; ...\n"
                         "0.0000000000, 1.0000000000, 0.0000000000; ...\n"
                         "0.0000000000, 0.0000000000, 1.0000000000]"));
    QCOMPARE(to_text(from_rows<3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), "", false),
             std::string("1.0000000000, 2.0000000000, 3.00000000004.0000000000, 5.0000000000, 6.0000000000"
                         "7.0000000000, 8.0000000000, 9.0000000000"));
    std::ostringstream out;
    print_separator(out);
    QCOMPARE(out.str(), std::string(40, '-') + "\n");
}

void tst_algebra::low_pass_filter()
{
    std::ostringstream captured;
    std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
    LowPassFilter stuck(0, 0.01);
    stuck.reset(2);
    const float held = stuck.update(10);
    LowPassFilter no_interval(5, 0);
    std::cout.rdbuf(saved);
    QCOMPARE(captured.str(),
             std::string("Warning: A LowPassFilter instance has been configured with 0 Hz as cut-off frequency."
                         "Warning: A LowPassFilter instance has been configured with 0 s as delta time."));
    QCOMPARE(held, 2.0f);
    QCOMPARE(no_interval.update(1), 0.0f);

    // A step input: y_n = 1 - (1 - alpha)^n, alpha = 1 - exp(-2 pi fc dt).
    LowPassFilter filter(2, 0.01);
    const double alpha = 1 - std::exp(-2 * pi * 2 * 0.01);
    float y = 0;
    for (int n = 1; n <= 50; ++n)
        y = filter.update(1.0f);
    QVERIFY(std::fabs(y - (1 - std::pow(1 - alpha, 50))) < 1e-5);
}

void tst_algebra::ring_index_and_blocks()
{
    QVERIFY(!is_power_of_two(0) && is_power_of_two(1) && is_power_of_two(32) && !is_power_of_two(24));
    QCOMPARE(ring_next<8>(7), std::size_t(0));
    QCOMPARE(ring_next<32>(5), std::size_t(6));
    QCOMPARE(ring_next<5>(4), std::size_t(0));

    // A block of a 3 x 3 matrix into the 21 x 21 normal equations, plain and transposed.
    const Matrix3 m = from_rows<3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    SquareMatrix<21> big;
    set_block(big, m, 10, 12, 1, 0);
    QVERIFY(big(10, 12) == 4 && big(11, 14) == 9 && big(12, 12) == 0 && big(10, 15) == 0);
    // Rows 0..2, columns 1..2 of m transposed.
    set_block(big, m, 0, 0, 0, 1, 3, 2, true);
    QVERIFY(big(0, 0) == 4 && big(0, 1) == 7 && big(2, 0) == 6 && big(2, 1) == 9 && big(0, 2) == 0);
    ColumnVector<21> v;
    QCOMPARE(v[20], 0.0);
}

QTEST_APPLESS_MAIN(tst_algebra)
#include "tst_algebra.moc"
