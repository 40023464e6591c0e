/*
 * Evaluates a triad's linear error model at a temperature offset, afresh on each call.
 */
#include "TriadTruth.h"

Matrix3 TriadTruth::sensor_matrix(double temperature_offset) const
{
    Matrix3 coupling = misalignment;
    // Overwrites whatever the copied diagonal holds, so scale errors come from the factors alone.
    for (int i = 0; i < 3; ++i)
        coupling(i, i) = 1;
    const Triad s = scale + scale_slope * temperature_offset;
    const double factors[3] = {1 + s.x, 1 + s.y, 1 + s.z};
    Matrix3 m;
    // Each factor scales its whole row: 1.01 times a coupling of 0.002 gives 0.00202.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = factors[i] * coupling(i, j);
    return m;
}

Matrix3 TriadTruth::calibration_matrix(double temperature_offset) const
{
    return sensor_matrix(temperature_offset).inverse();
}

Triad TriadTruth::bias_at(double temperature_offset) const
{
    return bias + bias_slope * temperature_offset;
}
