#pragma once

// Orientation of a gyroscope and an accelerometer fused by Madgwick's gradient-descent IMU
// filter, in single precision as the 3-D view has always drawn it. Plain C++ without Qt.
class AttitudeFilter
{
public:
    // One step: rates in rad/s, accelerations in any one unit. An all-zero accelerometer triad
    // carries no direction, so that step integrates the gyroscope alone.
    void update_imu(float gx, float gy, float gz, float ax, float ay, float az);

    // 1 / sqrt(v) from the bit pattern of v and one Newton step: within about 0.2 %.
    static float fast_inverse_sqrt(float v);

    float sample_frequency = 100;  // Hz
    // Unit quaternion, q0 the scalar part.
    float q0 = 1;
    float q1 = 0;
    float q2 = 0;
    float q3 = 0;
    float gain = 0.1f;  // beta
};
