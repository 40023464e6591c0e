#pragma once

#include "Matrix3.h"
#include "SquareMatrix.h"
#include "Triad.h"

// Scalar-first quaternion. An attitude quaternion rotates body-frame vectors into the
// navigation frame; products are Hamilton products.
struct Quaternion
{
    double w = 0;
    double x = 0;
    double y = 0;
    double z = 0;

    Quaternion() = default;
    Quaternion(double w, double x, double y, double z) : w(w), x(x), y(y), z(z) {}

    // Makes w non-negative (a NaN w counts as negative), then unit length.
    void normalise();

    Triad vector() const { return {x, y, z}; }
};

// p q, normalised.
Quaternion quaternion_product(const Quaternion& p, const Quaternion& q);

// (cos(t/2), sin(t/2) v / t) with t = |v|; (1, 0, 0, 0) for the zero vector.
Quaternion rotation_vector_to_quaternion(const Triad& v);

// Axis times angle, angle = 2 acos(w); w is taken as it is (not clamped), so a w a rounding
// error beyond 1 gives NaN.
Triad quaternion_to_rotation_vector(const Quaternion& q);

// The same with w kept within [-1, 1]: a rotation a rounding error from none gives a zero
// vector, not NaN. The calibration's attitude errors use it.
Triad bounded_rotation_vector(const Quaternion& q);

// The body-to-navigation matrix of an attitude quaternion.
Matrix3 quaternion_to_dcm(const Quaternion& q);

Quaternion pure_quaternion(const Triad& v);
Quaternion conjugate(const Quaternion& q);

// L(q) p = q p and R(q) p = p q, on quaternions as columns (w, x, y, z).
SquareMatrix<4> left_product_matrix(const Quaternion& q);
SquareMatrix<4> right_product_matrix(const Quaternion& q);

// Maps q to q (0, w).
SquareMatrix<4> quaternion_rate_matrix(const Triad& w);
