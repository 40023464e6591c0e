/*
 * Converts attitudes between quaternions, rotation vectors and matrices, and builds the 4 x 4
 * matrices that express quaternion products as linear maps. Of the functions here only
 * quaternion_product normalises its result. The conversions expect unit input and do not rescale
 * it.
 */
#include "Quaternion.h"

#include <algorithm>
#include <cmath>

void Quaternion::normalise()
{
    // q and -q are the same rotation; a non-negative w picks the one whose angle 2 acos(w) is at
    // most pi.
    if (!(w >= 0)) {
        w = -w;
        x = -x;
        y = -y;
        z = -z;
    }
    const double length = std::sqrt(w * w + x * x + y * y + z * z);
    w /= length;
    x /= length;
    y /= length;
    z /= length;
}

Quaternion quaternion_product(const Quaternion& p, const Quaternion& q)
{
    const Triad pv = p.vector();
    const Triad qv = q.vector();
    const Triad v = qv * p.w + pv * q.w + cross(pv, qv);
    Quaternion r(p.w * q.w - dot(pv, qv), v.x, v.y, v.z);
    r.normalise();
    return r;
}

Quaternion rotation_vector_to_quaternion(const Triad& v)
{
    const double t = norm(v);
    // Avoids 0 / 0 in the next step.
    if (t == 0)
        return {1, 0, 0, 0};
    const double s = std::sin(t / 2) / t;
    // The sign of w is left alone: a turn of 3 pi / 2 gives w of about -0.707.
    return {std::cos(t / 2), v.x * s, v.y * s, v.z * s};
}

Triad quaternion_to_rotation_vector(const Quaternion& q)
{
    const double angle = 2 * std::acos(q.w);
    // For a unit quaternion this is the length of the vector part, so dividing by it leaves the
    // axis. With w = x = 0.7071, angle is pi / 2 and the result is (pi / 2, 0, 0).
    const double s = std::sin(angle / 2);
    if (s == 0)
        return {};
    return q.vector() * (angle / s);
}

Triad bounded_rotation_vector(const Quaternion& q)
{
    Quaternion bounded = q;
    // A w of 1 + 1e-16 or more becomes 1, so the angle and s are 0 and the zero-vector branch is
    // taken.
    bounded.w = std::clamp(q.w, -1.0, 1.0);
    return quaternion_to_rotation_vector(bounded);
}

Matrix3 quaternion_to_dcm(const Quaternion& q)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    Matrix3 c;
    // The squares are not divided by the squared length, so a quaternion of length 2 would scale
    // the matrix by 4.
    c(0, 0) = w * w + x * x - y * y - z * z;
    c(0, 1) = 2 * x * y - 2 * w * z;
    c(0, 2) = 2 * w * y + 2 * x * z;
    c(1, 0) = 2 * x * y + 2 * w * z;
    c(1, 1) = w * w - x * x + y * y - z * z;
    c(1, 2) = 2 * y * z - 2 * w * x;
    c(2, 0) = 2 * x * z - 2 * w * y;
    c(2, 1) = 2 * y * z + 2 * w * x;
    c(2, 2) = w * w - x * x - y * y + z * z;
    return c;
}

Quaternion pure_quaternion(const Triad& v)
{
    return {0, v.x, v.y, v.z};
}

Quaternion conjugate(const Quaternion& q)
{
    // Inverts the rotation of a unit quaternion.
    return {q.w, -q.x, -q.y, -q.z};
}

namespace {

// Row 0 (w, -x, -y, -z), column 0 (w, x, y, z), lower-right block w I + sign skew(v).
SquareMatrix<4> product_matrix(const Quaternion& q, double sign)
{
    SquareMatrix<4> m;
    const double v[3] = {q.x, q.y, q.z};
    m(0, 0) = q.w;
    for (int i = 0; i < 3; ++i) {
        m(0, i + 1) = -v[i];
        m(i + 1, 0) = v[i];
    }
    const Matrix3 s = skew(q.vector());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i + 1, j + 1) = (i == j ? q.w : 0.0) + sign * s(i, j);
    return m;
}

}  // namespace

SquareMatrix<4> left_product_matrix(const Quaternion& q)
{
    return product_matrix(q, 1);
}

SquareMatrix<4> right_product_matrix(const Quaternion& q)
{
    // Swapping the factors flips only the cross product, hence the opposite sign on the skew part.
    return product_matrix(q, -1);
}

SquareMatrix<4> quaternion_rate_matrix(const Triad& w)
{
    SquareMatrix<4> m;
    // These are the entries of right_product_matrix for the quaternion (0, w), written out.
    const double r[4][4] = {
        {0, -w.x, -w.y, -w.z}, {w.x, 0, w.z, -w.y}, {w.y, -w.z, 0, w.x}, {w.z, w.y, -w.x, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m(i, j) = r[i][j];
    return m;
}
