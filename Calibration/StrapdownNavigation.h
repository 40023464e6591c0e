#pragma once

#include "NavigationState.h"
#include "Quaternion.h"
#include "Triad.h"

// North-east-down strapdown mechanisation on the ellipsoid: earth rate, transport rate,
// Coriolis correction and normal gravity. Position (latitude, longitude, height), velocity
// (north, east, down), attitude q body to navigation; specific force f_b (m/s^2) and angular
// rate omega_b (rad/s) in the body frame.

// Fills every field of the state at the given point.
void navigation_terms(NavigationState& state, const Triad& position, const Triad& velocity, const Quaternion& q,
                      const Triad& f_b, const Triad& omega_b);

// The position, velocity and body-frame angle increments over dt at the given point.
void navigation_increments(NavigationState& state, Triad& d_position, Triad& d_velocity, Triad& d_angle,
                           const Triad& position, const Triad& velocity, const Quaternion& q, const Triad& omega_b,
                           const Triad& f_b, double dt);

// One interval by Heun's rule: increments at the start with the start samples, again at the
// predicted end with the end samples, the mean applied. A negative dt runs backwards (the
// later sample then comes as start, the earlier as end).
void navigation_step(NavigationState& state, Triad& position, Triad& velocity, Quaternion& q,
                     const Triad& omega_end, const Triad& omega_start, const Triad& f_end, const Triad& f_start,
                     double dt);
