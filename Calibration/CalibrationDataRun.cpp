// One file's calibration in the order of a calibration run.

#include "CalibrationData.h"

namespace {

// A file needs more static intervals than this to be calibrated.
constexpr std::size_t too_few_static_intervals = 9;

}  // namespace

void CalibrationData::calibrate()
{
    accelerometer.average_group(&accelerometers);
    gyroscope.average_group(&gyroscopes);
    magnetometer.average_group(&magnetometers);
    reset();
    navigation_test("Raw Accl + Raw Gyro");
    log_setup();
    detect_static_intervals();
    build_packets();
    if (static_intervals.size() <= too_few_static_intervals) {
        // The report's words for it.
        fail("Not enough static packets found in " + file_name);
        return;
    }
    if (use_accelerometers)
        calibrate_accelerometers();
    navigation_test(unbiased_gyro ? "Calibrated Accl + Unbiased Gyro" : "Calibrated Accl + Raw Gyro");
    if (use_magnetometers)
        calibrate_magnetometers();
    if (use_gyroscopes && fit_gyroscopes) {
        calibrate_gyroscopes();
        navigation_test("Calibrated Accl + Calibrated Gyro");
    }
}
