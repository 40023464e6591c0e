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
    bool has_temperature = true;  // false: the temperature columns hold 0, as such sensors record
    uint64_t seed = 1;            // of the noise
};
