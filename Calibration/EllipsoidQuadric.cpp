/*
 * Builds the nine terms of a quadric for one point, and completes the square of a fitted quadric
 * to recover its triangular factor and offset.
 */
#include "EllipsoidQuadric.h"

#include <cmath>

void quadric_terms(const Triad& m, double v[9])
{
    v[0] = m.x * m.x;
    v[1] = m.y * m.y;
    v[2] = m.z * m.z;
    v[3] = m.x * m.y;
    v[4] = m.x * m.z;
    v[5] = m.y * m.z;
    v[6] = m.x;
    v[7] = m.y;
    v[8] = m.z;
}

bool ellipsoid_factor(double q[9], double& s, Matrix3& U, Triad& c)
{
    s = 1;
    if (q[0] < 0) {
        for (int i = 0; i < 9; ++i)
            q[i] = -q[i];
        s = -1;
    }
    // Written as a negated comparison so that a NaN is refused too.
    if (!(q[0] > 0))
        return false;
    U = Matrix3();
    U(0, 0) = std::sqrt(q[0]);
    // Expanding |U x + c|^2 gives 2 U00 U01 for xy, so each coefficient yields one unknown, row by
    // row.
    U(0, 1) = q[3] / (2 * U(0, 0));
    U(0, 2) = q[4] / (2 * U(0, 0));
    const double d1 = q[1] - U(0, 1) * U(0, 1);
    if (!(d1 > 0))
        return false;
    U(1, 1) = std::sqrt(d1);
    U(1, 2) = (q[5] - 2 * U(0, 1) * U(0, 2)) / (2 * U(1, 1));
    const double d2 = q[2] - U(0, 2) * U(0, 2) - U(1, 2) * U(1, 2);
    if (!(d2 > 0))
        return false;
    U(2, 2) = std::sqrt(d2);
    c.x = q[6] / (2 * U(0, 0));
    c.y = (q[7] - 2 * U(0, 1) * c.x) / (2 * U(1, 1));
    c.z = (q[8] - 2 * U(0, 2) * c.x - 2 * U(1, 2) * c.y) / (2 * U(2, 2));
    return true;
}
