/*
 * Converts attitudes between Euler angles, rotation matrices and quaternions, and derives them
 * from measured vectors. The functions are stateless and work in radians. Two Euler orders are in
 * use, and a matrix built in one must be read back by the inverse of the same order, since both
 * pass angles as a plain Triad.
 */
#include "Attitude.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// An arcsine argument that rounding (or a quaternion a little off unit length) has taken just
// past +-1 means +-90 degrees, not NaN. NaN stays NaN.
double clamp_unit(double v)
{
    return v > 1 ? 1 : v < -1 ? -1 : v;
}

Matrix3 rotation_x(double a)
{
    Matrix3 r = Matrix3::identity();
    const double c = std::cos(a), s = std::sin(a);
    r(1, 1) = c;
    r(1, 2) = -s;
    r(2, 1) = s;
    r(2, 2) = c;
    return r;
}

Matrix3 rotation_y(double a)
{
    Matrix3 r = Matrix3::identity();
    const double c = std::cos(a), s = std::sin(a);
    r(0, 0) = c;
    r(0, 2) = s;
    r(2, 0) = -s;
    r(2, 2) = c;
    return r;
}

Matrix3 rotation_z(double a)
{
    Matrix3 r = Matrix3::identity();
    const double c = std::cos(a), s = std::sin(a);
    r(0, 0) = c;
    r(0, 1) = -s;
    r(1, 0) = s;
    r(1, 1) = c;
    return r;
}

Matrix3 from_columns(const Triad& a, const Triad& b, const Triad& c)
{
    Matrix3 m;
    const Triad columns[3] = {a, b, c};
    for (int j = 0; j < 3; ++j) {
        m(0, j) = columns[j].x;
        m(1, j) = columns[j].y;
        m(2, j) = columns[j].z;
    }
    return m;
}

// Unit vectors t1 = v1 / |v1|, t2 along v1 x v2, t3 = t1 x t2, as columns.
Matrix3 triad_frame(const Triad& v1, const Triad& v2)
{
    // v1 keeps its direction exactly, while v2 only fixes the plane. Parallel or zero vectors have
    // no such plane, and the division by a zero norm gives non-finite columns.
    const Triad t1 = v1 * (1 / norm(v1));
    const Triad n = cross(v1, v2);
    const Triad t2 = n * (1 / norm(n));
    return from_columns(t1, t2, cross(t1, t2));
}

}  // namespace

Matrix3 euler_to_dcm(const Triad& angles)
{
    const double sr = std::sin(angles.x), cr = std::cos(angles.x);
    const double sp = std::sin(angles.y), cp = std::cos(angles.y);
    const double sy = std::sin(angles.z), cy = std::cos(angles.z);
    Matrix3 c;
    c(0, 0) = cp * cy;
    c(0, 1) = sr * sp * cy - cr * sy;
    c(0, 2) = cr * sp * cy + sr * sy;
    c(1, 0) = cp * sy;
    c(1, 1) = sr * sp * sy + cr * cy;
    c(1, 2) = cr * sp * sy - sr * cy;
    c(2, 0) = -sp;
    c(2, 1) = sr * cp;
    c(2, 2) = cr * cp;
    return c;
}

Triad quaternion_to_euler(const Quaternion& q)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    // The atan2 arguments both scale with the squared length of q, which cancels; only the asin
    // depends on unit length.
    return {std::atan2(2 * (w * x + y * z), w * w - x * x - y * y + z * z),
            -std::asin(clamp_unit(2 * (x * z - w * y))),
            std::atan2(2 * (w * z + x * y), w * w + x * x - y * y - z * z)};
}

Quaternion dcm_to_quaternion(const Matrix3& C)
{
    Quaternion q;
    const double trace = C(0, 0) + C(1, 1) + C(2, 2);
    // In each branch s is four times the component with the s / 4 term, and for a rotation matrix
    // at least 2, so the divisions stay well conditioned. A half turn about z, diag(-1, -1, 1),
    // reaches the last branch with s = 4 and z = 1; w is 0, so the flip below returns z = -1.
    if (trace > 0) {
        const double s = 2 * std::sqrt(1 + trace);
        q = {s / 4, (C(2, 1) - C(1, 2)) / s, (C(0, 2) - C(2, 0)) / s, (C(1, 0) - C(0, 1)) / s};
    } else if (C(0, 0) > C(1, 1) && C(0, 0) > C(2, 2)) {
        const double s = 2 * std::sqrt(1 + C(0, 0) - C(1, 1) - C(2, 2));
        q = {(C(2, 1) - C(1, 2)) / s, s / 4, (C(0, 1) + C(1, 0)) / s, (C(0, 2) + C(2, 0)) / s};
    } else if (C(1, 1) > C(2, 2)) {
        const double s = 2 * std::sqrt(1 + C(1, 1) - C(0, 0) - C(2, 2));
        q = {(C(0, 2) - C(2, 0)) / s, (C(0, 1) + C(1, 0)) / s, s / 4, (C(1, 2) + C(2, 1)) / s};
    } else {
        const double s = 2 * std::sqrt(1 + C(2, 2) - C(0, 0) - C(1, 1));
        q = {(C(1, 0) - C(0, 1)) / s, (C(0, 2) + C(2, 0)) / s, (C(1, 2) + C(2, 1)) / s, s / 4};
    }
    if (!(q.w > 0))
        q = {-q.w, -q.x, -q.y, -q.z};
    return q;
}

Triad gravity_to_euler(const Triad& f)
{
    return {std::atan2(-f.y, -f.z), std::asin(clamp_unit(f.x / norm(f))), 0};
}

Triad dcm_to_euler(const Matrix3& C)
{
    return {std::atan2(C(2, 1), C(2, 2)), -std::asin(C(2, 0)), std::atan2(C(1, 0), C(0, 0))};
}

Matrix3 triad_attitude(const Triad& b1, const Triad& b2, const Triad& r1, const Triad& r2)
{
    // Both frames are orthonormal, so the transpose serves as the inverse. Measurement error falls
    // on the second pair: b1 maps exactly onto the direction of r1.
    return product_transpose(triad_frame(r1, r2), triad_frame(b1, b2));
}

Matrix3 euler_to_dcm_yzx(const Triad& angles)
{
    return rotation_y(angles.z) * rotation_z(angles.y) * rotation_x(angles.x);
}

Triad dcm_to_euler_yzx(const Matrix3& C)
{
    // Row 1 of the product is (sin a1, cos a1 cos a0, -cos a1 sin a0), untouched by the outer turn
    // about y; a2 comes from column 0.
    return {std::atan2(-C(1, 2), C(1, 1)), std::asin(C(1, 0)), std::atan2(-C(2, 0), C(0, 0))};
}

double centred_half_angle(double y, double x)
{
    // The second loop can lift the result above pi/2 again: y = -1, x = 1 starts at pi, drops to
    // -pi and ends at pi.
    double a = -2 * std::atan2(y, -x) - pi / 2;
    while (a > pi / 2)
        a -= 2 * pi;
    while (a < -pi / 2)
        a += 2 * pi;
    return a;
}

double positive_half_angle(double y, double x)
{
    double a = 2 * std::atan2(y, -x);
    // Twice an atan2 lies within +-2 pi, and both ends of the range are kept: y = 0, x = 1 gives 2
    // pi, not 0.
    while (a > 2 * pi)
        a -= 2 * pi;
    while (a < 0)
        a += 2 * pi;
    return a;
}
