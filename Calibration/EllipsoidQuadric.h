#pragma once

#include "Matrix3.h"
#include "Triad.h"

// The quadric q . v(x) = 1 of the ellipsoid fits, v(x) = (x^2, y^2, z^2, xy, xz, yz, x, y, z).

void quadric_terms(const Triad& m, double v[9]);

// Factors the quadric as |U x + c|^2 = s + |c|^2 with U upper triangular (positive diagonal):
// q is negated first when q0 < 0, and s is then -1, else +1. False when q0 or one of the
// radicands of U's diagonal is not positive: the quadric is no ellipsoid.
bool ellipsoid_factor(double q[9], double& s, Matrix3& U, Triad& c);
