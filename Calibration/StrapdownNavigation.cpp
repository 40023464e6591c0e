/*
 * Advances position, velocity and attitude over one sample interval. navigation_step calls
 * navigation_increments at the start and again at the predicted end, then applies the mean of the
 * two results. Each call has navigation_terms refill the caller's NavigationState before reading
 * it, so after a step that state describes the predicted end point, not the averaged one.
 */
#include "StrapdownNavigation.h"

#include <cmath>

#include "Geodesy.h"
#include "Matrix3.h"

namespace {

void store(double (&target)[3], const Triad& v)
{
    target[0] = v.x;
    target[1] = v.y;
    target[2] = v.z;
}

Triad load(const double (&source)[3])
{
    return {source[0], source[1], source[2]};
}

}  // namespace

void navigation_terms(NavigationState& s, const Triad& position, const Triad& velocity, const Quaternion& q,
                      const Triad& f_b, const Triad& omega_b)
{
    s.latitude = position.x;
    s.longitude = position.y;
    s.height = position.z;
    s.v_north = velocity.x;
    s.v_east = velocity.y;
    s.v_down = velocity.z;
    const Matrix3 C = quaternion_to_dcm(q);

    s.cos_lat = std::cos(s.latitude);
    s.sin_lat = std::sin(s.latitude);
    s.tan_lat = std::tan(s.latitude);
    s.sin2_lat = s.sin_lat * s.sin_lat;
    s.cos2_lat = s.cos_lat * s.cos_lat;
    radii_of_curvature(s.latitude, s.radius_east, s.radius_north);

    store(s.gravity_nav, Triad(0, 0, normal_gravity(s.latitude, s.height)));

    // Down is positive, so at latitude 30 degrees north this is EARTH_RATE times (0.866, 0, -0.5).
    const Triad earth(EARTH_RATE * s.cos_lat, 0, -EARTH_RATE * s.sin_lat);
    const double east_h = s.radius_east + s.height;
    const double north_h = s.radius_north + s.height;
    const Triad transport(s.v_east / east_h, -s.v_north / north_h, -s.v_east * s.tan_lat / east_h);

    // The transpose of C brings the navigation frame's own turning into body axes; what remains is
    // the body's rate relative to that frame.
    store(s.body_rate, omega_b - transpose_times(C, earth + transport));
    store(s.coriolis_rate, earth * 2 + transport);
    store(s.force_nav, C * f_b);
}

void navigation_increments(NavigationState& s, Triad& d_position, Triad& d_velocity, Triad& d_angle,
                           const Triad& position, const Triad& velocity, const Quaternion& q, const Triad& omega_b,
                           const Triad& f_b, double dt)
{
    navigation_terms(s, position, velocity, q, f_b, omega_b);
    d_position = {s.v_north * dt / (s.radius_north + s.height),
                  s.v_east * dt / ((s.radius_east + s.height) * s.cos_lat), -s.v_down * dt};
    // Gravity is added because f_b is specific force: at rest it points up in navigation axes and
    // the two cancel.
    d_velocity = (load(s.force_nav) + load(s.gravity_nav) - cross(load(s.coriolis_rate), velocity)) * dt;
    d_angle = load(s.body_rate) * dt;
}

void navigation_step(NavigationState& s, Triad& position, Triad& velocity, Quaternion& q, const Triad& omega_end,
                     const Triad& omega_start, const Triad& f_end, const Triad& f_start, double dt)
{
    Triad dp1, dv1, da1;
    navigation_increments(s, dp1, dv1, da1, position, velocity, q, omega_start, f_start, dt);
    const Quaternion q1 = quaternion_product(q, rotation_vector_to_quaternion(da1));
    Triad dp2, dv2, da2;
    navigation_increments(s, dp2, dv2, da2, position + dp1, velocity + dv1, q1, omega_end, f_end, dt);
    position += (dp1 + dp2) * 0.5;
    velocity += (dv1 + dv2) * 0.5;
    // The mean angle turns the original q; q1 serves only to evaluate the second increments.
    // Body-frame angles multiply on the right.
    q = quaternion_product(q, rotation_vector_to_quaternion((da1 + da2) * 0.5));
}
