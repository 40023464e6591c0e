#pragma once

#include "Matrix3.h"
#include "NavigationState.h"
#include "Quaternion.h"
#include "Triad.h"

// One strapdown navigation test run: started at rest at a position in a given attitude, taken
// step by step, and judged by how far it got from where it started.
class StrapdownRun
{
public:
    // position: latitude, longitude (rad), height (m); attitude: roll, pitch, yaw (rad).
    StrapdownRun(const Triad& position, const Triad& attitude);

    void step(const Triad& omega_end, const Triad& omega_start, const Triad& f_end, const Triad& f_start, double dt);

    // The end position minus the start position and the end velocity, both in earth-fixed
    // axes, and the rotation vector from the end body frame to the start body frame.
    void errors(Triad& position_change, Triad& velocity, Triad& rotation) const;
    // Earth-fixed axes to the start body frame.
    const Matrix3& start_body_from_earth() const { return C_eb_start; }
    const Quaternion& attitude() const { return q; }

private:
    Triad r_start;
    Matrix3 C_eb_start;
    Triad position;
    Triad velocity;
    Quaternion q;
    NavigationState state;
};
