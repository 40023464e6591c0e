#pragma once

#include <cstdint>
#include <vector>

#include "MotionSegment.h"
#include "TemperatureLaw.h"
#include "Triad.h"
#include "TriadTruth.h"

// Everything a generated calibration recording is made from, and so what a calibration of it
// should find again.
struct RecordingTruth
{
    double rate = 100;  // Hz
    // Latitude and longitude in rad, height in m (the calibration tab's defaults).
    Triad place{46.52 / 57.29577951308232, 6.62 / 57.29577951308232, 526};
    Triad initial_attitude;  // roll, pitch, yaw, rad; body to north-east-down
    std::vector<MotionSegment> schedule;
    TemperatureLaw temperature;
    TriadTruth accelerometer;
    TriadTruth gyroscope;
    bool has_gyroscope = true;    // an IMU; false: an accelerometer alone
    // Further triads "a2", "a3", ... and "g2", ... on the same body.
    std::vector<TriadTruth> more_accelerometers;
    std::vector<TriadTruth> more_gyroscopes;
    // A magnetometer triad "m1" in a constant field (north-east-down, any unit).
    bool has_magnetometer = false;
    TriadTruth magnetometer;
    Triad magnetic_field{0.22, 0.01, 0.42};
    bool has_temperature = true;  // false: the temperature columns hold 0, as such sensors record
    uint64_t seed = 1;            // of the noise
};
