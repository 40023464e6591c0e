#pragma once

#include "Matrix3.h"
#include "Quaternion.h"
#include "Triad.h"

// Attitude conversions. Navigation frame north-east-down; the body-to-navigation matrix of
// roll, pitch, yaw (a Triad in that order, radians) is Rz(yaw) Ry(pitch) Rx(roll).
//
// euler_to_dcm, quaternion_to_euler, dcm_to_quaternion and gravity_to_euler are also the 3-D
// view's: it links this library for them, so both use one definition.

// Rz(yaw) Ry(pitch) Rx(roll); zero angles give the identity.
Matrix3 euler_to_dcm(const Triad& angles);

// Roll, pitch, yaw of an attitude quaternion; the asin argument of the pitch is clamped to
// [-1, 1], so a quaternion slightly off unit length near +-90 degrees of pitch gives +-90.
Triad quaternion_to_euler(const Quaternion& q);

// Largest-diagonal method; the result has w > 0 (all four signs flip otherwise, also at w = 0).
Quaternion dcm_to_quaternion(const Matrix3& C);

// Roll and pitch of a sensor at rest from its specific force (level reads (0, 0, -g)); yaw 0.
// The asin argument is clamped to [-1, 1]. A zero triad has no direction and gives NaN pitch.
Triad gravity_to_euler(const Triad& f);

// Inverse of euler_to_dcm: roll = atan2(C21, C22), pitch = -asin(C20), yaw = atan2(C10, C00).
Triad dcm_to_euler(const Matrix3& C);

// TRIAD attitude: the matrix that maps the unit vectors built from two body-frame vectors
// b1, b2 onto those built from the same two directions r1, r2 of the reference frame.
Matrix3 triad_attitude(const Triad& b1, const Triad& b2, const Triad& r1, const Triad& r2);

// Ry(a2) Rz(a1) Rx(a0) of angles (a0, a1, a2), and its inverse.
Matrix3 euler_to_dcm_yzx(const Triad& angles);
Triad dcm_to_euler_yzx(const Matrix3& C);

// Angles from two components y and x: -2 atan2(y, -x) - pi/2, taken down by whole turns while
// above pi/2, then up while below -pi/2; and 2 atan2(y, -x), taken into [0, 2 pi].
double centred_half_angle(double y, double x);
double positive_half_angle(double y, double x);
