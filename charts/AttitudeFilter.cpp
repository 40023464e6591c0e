/*
 * Advances a quaternion by one IMU sample: the gyroscope gives its rate of change, the
 * accelerometer adds a correction, and the sum is integrated over one sample period and scaled
 * back to unit length. The quaternion is what one step hands to the next.
 */
#include "AttitudeFilter.h"

#include <cstdint>
#include <cstring>

float AttitudeFilter::fast_inverse_sqrt(float v)
{
    // For v = 4 the bit arithmetic gives about 0.4831 and the Newton step 0.4992. For v = 0 the
    // result is finite, about 2e19, not infinity.
    int32_t i;
    std::memcpy(&i, &v, sizeof i);
    i = 0x5f3759df - (i >> 1);
    float y;
    std::memcpy(&y, &i, sizeof y);
    return y * (1.5f - 0.5f * v * y * y);
}

void AttitudeFilter::update_imu(float gx, float gy, float gz, float ax, float ay, float az)
{
    // Rate of change of the quaternion from the gyroscope.
    float dq0 = 0.5f * (-q1 * gx - q2 * gy - q3 * gz);
    float dq1 = 0.5f * (q0 * gx + q2 * gz - q3 * gy);
    float dq2 = 0.5f * (q0 * gy - q1 * gz + q3 * gx);
    float dq3 = 0.5f * (q0 * gz + q1 * gy - q2 * gx);

    if (!(ax == 0.0f && ay == 0.0f && az == 0.0f)) {
        const float a_scale = fast_inverse_sqrt(ax * ax + ay * ay + az * az);
        ax *= a_scale;
        ay *= a_scale;
        az *= a_scale;

        // Gradient of the error between the measured and the estimated direction of gravity.
        const float q0q0 = q0 * q0, q1q1 = q1 * q1, q2q2 = q2 * q2, q3q3 = q3 * q3;
        float s0 = 4.0f * q0 * q2q2 + 2.0f * q2 * ax + 4.0f * q0 * q1q1 - 2.0f * q1 * ay;
        float s1 = 4.0f * q1 * q3q3 - 2.0f * q3 * ax + 4.0f * q0q0 * q1 - 2.0f * q0 * ay - 4.0f * q1
            + 8.0f * q1 * q1q1 + 8.0f * q1 * q2q2 + 4.0f * q1 * az;
        float s2 = 4.0f * q0q0 * q2 + 2.0f * q0 * ax + 4.0f * q2 * q3q3 - 2.0f * q3 * ay - 4.0f * q2
            + 8.0f * q2 * q1q1 + 8.0f * q2 * q2q2 + 4.0f * q2 * az;
        float s3 = 4.0f * q1q1 * q3 - 2.0f * q1 * ax + 4.0f * q2q2 * q3 - 2.0f * q2 * ay;
        // When the estimate already matches, the gradient is all zero; the finite scale then keeps
        // it zero, where 1 / sqrt(0) would make it NaN.
        const float s_scale = fast_inverse_sqrt(s0 * s0 + s1 * s1 + s2 * s2 + s3 * s3);
        s0 *= s_scale;
        s1 *= s_scale;
        s2 *= s_scale;
        s3 *= s_scale;

        // The gradient has unit length here, so gain alone sets the correction's size: 0.1 at 50
        // Hz moves the quaternion by 0.002 a step.
        dq0 -= gain * s0;
        dq1 -= gain * s1;
        dq2 -= gain * s2;
        dq3 -= gain * s3;
    }

    q0 += dq0 / sample_frequency;
    q1 += dq1 / sample_frequency;
    q2 += dq2 / sample_frequency;
    q3 += dq3 / sample_frequency;

    const float q_scale = fast_inverse_sqrt(q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3);
    q0 *= q_scale;
    q1 *= q_scale;
    q2 *= q_scale;
    q3 *= q_scale;
}
