#pragma once

#include <vector>

#include "EpochPacket.h"
#include "Matrix3.h"
#include "Quaternion.h"
#include "StaticInterval.h"
#include "Triad.h"

// The accelerometer fit: every static interval must read a specific force of magnitude g.
// A measured triad m relates to the true force a by m = b + D T a, D = diag(1 + s) and T the
// lower-triangular matrix of the axes' sensing directions (non-orthogonality angles a1..a3).
// Parameters p: b_x, b_y, b_z, s_x, s_y, s_z, a1, a2, a3.

// Five ellipsoid passes over the interval means, each composed onto the triad the intervals
// point at (bias and matrix, corrected samples recomputed).
void prefit_accelerometer(std::vector<StaticInterval>& intervals, double g);

// The nine-parameter solver over every corrected sample of the intervals: `steps` steps and
// one more, no damping. bias = (p0, p1, p2), matrix the inverse of the first-order D T.
void solve_accelerometer_model(int steps, Triad& bias, Matrix3& matrix, const std::vector<StaticInterval>& intervals,
                               double g);

// One weighted Gauss-Newton step with adjustment of the observations (x, y, z) in place.
// variances: the noise per axis.
void accelerometer_model_step(const double p[9], std::vector<double>& x, std::vector<double>& y,
                              std::vector<double>& z, const double variances[3], double g, double p_out[9]);

// f = |a|^2 - g^2 with a = T^-1 D^-1 (m - b); J its parameter derivatives, dm its derivative
// by the measured triad.
void accelerometer_model_residual(double J[9], double dm[3], double& f, double m_x, double m_y, double m_z,
                                  const double p[9], double g);

// The unit quaternion q with b_k ~ R(q) a_k in the least-squares sense; the identity when the
// pairs leave it undetermined.
Quaternion rotation_between(const std::vector<Triad>& a, const std::vector<Triad>& b);

// Over the static packets: mean, population SD and maximum of | g - |mean force| |, each in
// percent of g.
void norm_deviation_statistics(const std::vector<EpochPacket>& packets, double g, double& mean, double& sd,
                               double& max);
