#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "CalibrationRecordingGenerator.h"
#include "Matrix3.h"
#include "MotionSegment.h"
#include "RecordingTruth.h"

// Shared pieces of the calibration tests (and benchmarks): a calibration schedule that rests in
// many orientations, a board whose errors follow the temperature, and a plain writer of small
// calibration files with any columns.
namespace fixtures {

// An initial rest, then turns about changing axes, each followed by a rest: the board visits
// `rests` orientations spread over the sphere.
inline std::vector<MotionSegment> calibration_schedule(int rests = 24, double rest_seconds = 6,
                                                       double turn_seconds = 2, double initial_rest = 20)
{
    const Triad axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, -1, 0.5}};
    const double angles[] = {1.5707963267948966, 2.0943951023931957, -1.5707963267948966, 2.5, -2.0, 1.2};
    std::vector<MotionSegment> schedule{MotionSegment::rest(initial_rest)};
    for (int k = 0; k < rests; ++k) {
        schedule.push_back(MotionSegment::turn(axes[k % 7], angles[k % 6], turn_seconds));
        schedule.push_back(MotionSegment::rest(rest_seconds));
    }
    return schedule;
}

// A board whose biases and scale factors follow the temperature from 25 degC with known slopes,
// small misalignments and the given white noise, on calibration_schedule(rests, rest_seconds).
// The temperature itself is the caller's.
inline RecordingTruth temperature_dependent_imu(int rests, double rest_seconds, double accel_noise, double gyro_noise)
{
    RecordingTruth truth;
    truth.initial_attitude = {0.01, -0.02, 0.5};
    truth.schedule = calibration_schedule(rests, rest_seconds, 2, 20);
    truth.temperature.reference = 25;
    TriadTruth& a = truth.accelerometer;
    a.bias = {0.03, -0.02, 0.05};
    a.bias_slope = {4e-4, -3e-4, 2e-4};
    a.scale = {1e-3, -1e-3, 2e-3};
    a.scale_slope = {4e-5, -3e-5, 2e-5};
    a.misalignment(1, 0) = 1e-3;
    a.noise = accel_noise;
    TriadTruth& g = truth.gyroscope;
    g.bias = {1e-3, -2e-3, 1.5e-3};
    g.bias_slope = {4e-5, -3e-5, 2e-5};
    g.scale = {3e-3, -2e-3, 1e-3};
    g.scale_slope = {5e-5, -4e-5, 3e-5};
    g.misalignment(0, 1) = 2e-3;
    g.noise = gyro_noise;
    return truth;
}

// Writes "header\n" and rows of the values f(i) in fixed notation with 10 decimals.
inline std::string write_rows(const std::string& path, const std::string& header, std::size_t rows,
                              const std::function<std::vector<double>(std::size_t)>& f)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return path;
    std::fprintf(out, "%s\n", header.c_str());
    for (std::size_t i = 0; i < rows; ++i) {
        const std::vector<double> values = f(i);
        for (std::size_t k = 0; k < values.size(); ++k)
            std::fprintf(out, k ? ",%.10f" : "%.10f", values[k]);
        std::fprintf(out, "\n");
    }
    std::fclose(out);
    return path;
}

inline double largest_difference(const Matrix3& A, const Matrix3& B)
{
    double d = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            d = std::max(d, std::fabs(A(i, j) - B(i, j)));
    return d;
}

// What a calibration run does to a loaded file before its steps: places it at the truth's site
// and heading, binds the merged sensors and resets the derived state.
inline void place_at_truth(CalibrationData& data, const RecordingTruth& truth)
{
    data.latitude = truth.place.x;
    data.longitude = truth.place.y;
    data.height = truth.place.z;
    data.set_heading(truth.initial_attitude.z);
    data.bind_merged_sensors();
    data.reset();
}

// Writes the recording of the truth to path and loads it as a calibration run does.
inline void load_generated(CalibrationData& data, const std::string& path, const RecordingTruth& truth)
{
    CalibrationRecordingGenerator(truth).write(path);
    data.load(path);
    place_at_truth(data, truth);
}

}  // namespace fixtures
