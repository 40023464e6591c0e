/*
 * Runs a navigation from a known start and measures its drift. The constructor keeps the start
 * position and attitude relative to the earth, step advances the current values, and errors
 * compares them with that start without changing the run.
 */
#include "StrapdownRun.h"

#include "Attitude.h"
#include "Geodesy.h"
#include "StrapdownNavigation.h"

StrapdownRun::StrapdownRun(const Triad& start, const Triad& attitude) : position(start)
{
    r_start = lla_to_ecef(start);
    const Matrix3 C_en = ecef_to_ned_matrix(start.x, start.y);
    const Matrix3 C_bn = euler_to_dcm(attitude);
    C_eb_start = transpose_product(C_bn, C_en);
    q = dcm_to_quaternion(C_bn);
}

void StrapdownRun::step(const Triad& omega_end, const Triad& omega_start, const Triad& f_end, const Triad& f_start,
                        double dt)
{
    navigation_step(state, position, velocity, q, omega_end, omega_start, f_end, f_start, dt);
}

void StrapdownRun::errors(Triad& position_change, Triad& velocity_e, Triad& rotation) const
{
    const Matrix3 C_en_end = ecef_to_ned_matrix(position.x, position.y);
    const Matrix3 C_eb_end = transpose_product(quaternion_to_dcm(q), C_en_end);
    position_change = lla_to_ecef(position) - r_start;
    // The run starts with zero velocity, so the end velocity is itself the velocity error.
    velocity_e = transpose_times(C_en_end, velocity);
    rotation = bounded_rotation_vector(dcm_to_quaternion(product_transpose(C_eb_start, C_eb_end)));
}
