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
#include "ReportFiles.h"
#include "SettingsFileWalker.h"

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

// A row of values in fixed notation with 10 decimals, without its line feed: numbers with a
// decimal point whatever the process's locale, as the recorder writes them.
inline std::string row_text(const std::vector<double>& values)
{
    std::string line;
    for (std::size_t k = 0; k < values.size(); ++k)
        line += (k ? "," : "") + report_files::fixed(values[k], 10);
    return line;
}

// Writes "header\n" and the rows of the values f(i).
inline std::string write_rows(const std::string& path, const std::string& header, std::size_t rows,
                              const std::function<std::vector<double>(std::size_t)>& f)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return path;
    std::fprintf(out, "%s\n", header.c_str());
    for (std::size_t i = 0; i < rows; ++i)
        std::fprintf(out, "%s\n", row_text(f(i)).c_str());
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

// Where the settings file's biases at 0 degC, temperature slopes and reference temperatures of
// the first accelerometer and gyroscope leave the truth of a temperature_dependent_imu() board
// by more than the calibration tests allow; empty when they agree.
inline std::string settings_truth_mismatch(const std::vector<settings_walker::Record>& records,
                                           const RecordingTruth& truth)
{
    struct Expected
    {
        const char* record;
        Triad value;
        double tolerance;
    };
    // The report's scale is the calibration's factor minus one, so to first order the
    // opposite of the sensor's scale error.
    const Expected expected[] = {
        {"Acc1 Bias", truth.accelerometer.bias_at(-25), 3e-4},
        {"Acc1 Bias Temperature Slope", truth.accelerometer.bias_slope, 2e-5},
        {"Acc1 Scale Temperature Slope", truth.accelerometer.scale_slope * -1, 5e-6},
        {"Acc1 Reference Temperature", {}, 0},
        {"Gyr1 Bias", truth.gyroscope.bias_at(-25), 5e-5},
        {"Gyr1 Bias Temperature Slope", truth.gyroscope.bias_slope, 2e-6},
        {"Gyr1 Scale Temperature Slope", truth.gyroscope.scale_slope * -1, 5e-6},
        {"Gyr1 Reference Temperature", {}, 0},
    };
    std::string mismatch;
    for (const Expected& e : expected) {
        const settings_walker::Record* r = settings_walker::find(records, e.record);
        const std::vector<float> v = r ? r->numbers() : std::vector<float>();
        if (v.size() != 3) {
            mismatch += std::string(e.record) + ": not three numbers; ";
            continue;
        }
        const double want[3] = {e.value.x, e.value.y, e.value.z};
        for (int a = 0; a < 3; ++a)
            if (std::fabs(double(v[std::size_t(a)]) - want[a]) > e.tolerance)
                mismatch += std::string(e.record) + " axis " + std::to_string(a) + ": "
                            + std::to_string(v[std::size_t(a)]) + " for " + std::to_string(want[a]) + "; ";
    }
    return mismatch;
}

// A report file of earlier runs exactly size bytes long: header, then whole lines of `line`
// numbered from 0, the last one padded with 'x' to make the size.
inline std::string earlier_lines(const std::string& header, const std::string& line, std::size_t size)
{
    std::string text = header;
    for (int k = 0;; ++k) {
        const std::string next = std::to_string(k) + line + "\n";
        if (text.size() + next.size() > size)
            break;
        text += next;
    }
    text.insert(text.size() - 1, size - text.size(), 'x');
    return text;
}

// Takes the rest of a full disk (DiskFault) with a file of that path: writes until the disk
// refuses. False when the file cannot be made.
inline bool fill_disk(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
    return true;
}

}  // namespace fixtures
