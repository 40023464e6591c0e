#pragma once

#include <array>

#include "Matrix3.h"
#include "Triad.h"

// The gyroscope error model's pieces: 21 terms p (bias 0-2, scale 3-5, misalignment 6-11,
// acceleration sensitivity 12-14 diagonal and 15-20 off-diagonal), so that the measured rate
// is the true rate plus H(omega, a) p. Off-diagonal terms are in the order (x,y), (x,z),
// (y,x), (y,z), (z,x), (z,y).

using GyroDesign = std::array<std::array<double, 21>, 3>;
using MisalignmentJacobian = std::array<std::array<double, 6>, 3>;

// [[d_x, o1, o2], [o3, d_y, o4], [o5, o6, d_z]].
Matrix3 matrix_from_terms(const Triad& d, const double o[6]);
// I - matrix_from_terms(d, o).
Matrix3 identity_minus_terms(const Triad& d, const double o[6]);
// J(v) o = matrix_from_terms(0, o) v.
MisalignmentJacobian misalignment_jacobian(const Triad& v);
// [ I | diag(omega) | J(omega) | diag(a) | J(a) ].
GyroDesign gyro_design(const Triad& omega, const Triad& a);
