#pragma once

#include "Matrix3.h"
#include "Triad.h"

// The true errors of one sensor triad. An axis reads
//   raw = (I + diag(scale(T))) (I + misalignment) input + bias(T) + noise,
// where input is the specific force (accelerometer) or the angular rate plus
// g_sensitivity times the specific force (gyroscope), and scale(T), bias(T) change linearly
// with the temperature from the recording's reference temperature. So the calibration model
// corrected = calibration_matrix (raw - bias) (gyroscopes: minus g_sensitivity times the
// corrected acceleration) recovers the input, with calibration_matrix the inverse of the
// sensor matrix.
struct TriadTruth
{
    Triad bias;          // m/s^2 or rad/s, at the reference temperature
    Triad scale;         // scale-factor errors, 0 = nominal
    Matrix3 misalignment;  // cross-axis coupling; its diagonal is not used
    Triad bias_slope;    // per degree from the reference temperature
    Triad scale_slope;   // per degree
    double noise = 0;    // standard deviation of white noise per sample, raw units
    Matrix3 g_sensitivity;  // gyroscopes: rad/s per m/s^2

    // temperature_offset: temperature minus the reference temperature.
    Matrix3 sensor_matrix(double temperature_offset = 0) const;
    Matrix3 calibration_matrix(double temperature_offset = 0) const;
    Triad bias_at(double temperature_offset = 0) const;
};
