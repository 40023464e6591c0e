#pragma once

// Scratch of the strapdown navigation step, owned by one test run and overwritten by every
// evaluation: the terms at one point of the trajectory.
struct NavigationState
{
    double latitude = 0, longitude = 0, height = 0;  // rad, rad, m
    double v_north = 0, v_east = 0, v_down = 0;      // m/s
    double cos_lat = 1, sin_lat = 0, tan_lat = 0;
    double sin2_lat = 0, cos2_lat = 1;
    double radius_east = 0;   // prime-vertical radius N
    double radius_north = 0;  // meridian radius M
    double force_nav[3] = {};      // C f_b
    double gravity_nav[3] = {};    // (0, 0, normal gravity)
    double coriolis_rate[3] = {};  // 2 omega_ie + omega_en
    double body_rate[3] = {};      // omega_nb in the body frame
};
