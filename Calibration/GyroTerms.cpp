/*
 * Packs the gyroscope error terms into 3 x 3 matrices and into the rows of a linear model. The six
 * off-diagonal terms keep one order throughout, so matrix_from_terms and misalignment_jacobian
 * must change together.
 */
#include "GyroTerms.h"

Matrix3 matrix_from_terms(const Triad& d, const double o[6])
{
    Matrix3 m;
    m(0, 0) = d.x;
    m(0, 1) = o[0];
    m(0, 2) = o[1];
    m(1, 0) = o[2];
    m(1, 1) = d.y;
    m(1, 2) = o[3];
    m(2, 0) = o[4];
    m(2, 1) = o[5];
    m(2, 2) = d.z;
    return m;
}

Matrix3 identity_minus_terms(const Triad& d, const double o[6])
{
    const Matrix3 t = matrix_from_terms(d, o);
    Matrix3 m = Matrix3::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) -= t(i, j);
    return m;
}

MisalignmentJacobian misalignment_jacobian(const Triad& v)
{
    // The braces zero the entries that stay unset. Row 0 holds v.y and v.z because o[0] and o[1]
    // sit at (0, 1) and (0, 2).
    MisalignmentJacobian J{};
    J[0][0] = v.y;
    J[0][1] = v.z;
    J[1][2] = v.x;
    J[1][3] = v.z;
    J[2][4] = v.x;
    J[2][5] = v.y;
    return J;
}

GyroDesign gyro_design(const Triad& omega, const Triad& a)
{
    GyroDesign H{};
    const double w[3] = {omega.x, omega.y, omega.z};
    const double f[3] = {a.x, a.y, a.z};
    const MisalignmentJacobian Jw = misalignment_jacobian(omega), Ja = misalignment_jacobian(a);
    for (int i = 0; i < 3; ++i) {
        H[i][i] = 1;
        H[i][3 + i] = w[i];
        H[i][12 + i] = f[i];
        // For i = 1 only k = 2 and 3 are non-zero, giving columns 8, 9, 17 and 18.
        for (int k = 0; k < 6; ++k) {
            H[i][6 + k] = Jw[i][k];
            H[i][15 + k] = Ja[i][k];
        }
    }
    return H;
}
