// The accelerometer fit of a calibration data set.

#include <cmath>
#include <exception>
#include <sstream>
#include <thread>

#include "AccelerometerModel.h"
#include "CalibrationData.h"
#include "FitGuard.h"
#include "GramSchmidt.h"
#include "Quaternion.h"

// Fits each accelerometer triad against the gravity norm over the static intervals, then turns the
// other triads into the frame of the first. The fits go through FitGuard and may overlap, so each
// one works on its own triad and its own copy of the intervals. Failures are logged once the fits
// have ended, and the alignment runs only while ok holds. Intervals and packets are pointed at the
// merged accelerometer last, before the deviation statistics read them.
void CalibrationData::calibrate_accelerometer(Sensor& sensor)
{
    std::vector<StaticInterval> intervals = static_intervals;
    for (StaticInterval& interval : intervals)
        interval.sensor = &sensor;
    prefit_accelerometer(intervals, accel_norm);
    Triad b_fit;
    Matrix3 W_fit;
    solve_accelerometer_model(10, b_fit, W_fit, intervals, accel_norm);
    // The fit ran on samples already corrected, so its bias goes back through the old matrix,
    // which must happen before the next line replaces that matrix. In one dimension, matrix 2,
    // bias 1 and b_fit 0.5 give 1.25, as 2 * (raw - 1) - 0.5 = 2 * (raw - 1.25).
    sensor.bias = sensor.bias + sensor.calibration_matrix.inverse() * b_fit;
    sensor.calibration_matrix = W_fit * sensor.calibration_matrix;
    sensor.apply_calibration();

    Matrix3 Q, T;
    if (accel_model_variant == 0)
        ql_decompose(sensor.calibration_matrix, Q, T);
    else
        qr_decompose(sensor.calibration_matrix, Q, T);
    // Dropping the orthogonal factor Q only turns the corrected vectors, so their fitted norm
    // stays.
    sensor.calibration_matrix = T;
    sensor.apply_calibration();
}

void CalibrationData::calibrate_accelerometers()
{
    bind_merged_sensors();
    std::vector<FitGuard> guards;
    guards.reserve(accelerometers.size());
    for (Sensor& a : accelerometers)
        guards.emplace_back(a, [this](Sensor& s) { calibrate_accelerometer(s); });
    run_fits(guards, threads_per_sensor != 0);

    std::ostringstream entry;
    for (FitGuard& guard : guards)
        if (!guard.succeeded([](Sensor& s) { s.apply_calibration(); })) {
            const std::string why =
                "Accelerometer " + guard.sensor().name + " calibration failed: " + guard.failure();
            fail(why);
            entry << why << '\n';
        }
    if (ok)
        align_accelerometers();

    for (StaticInterval& interval : static_intervals)
        interval.sensor = &accelerometer;
    point_packets_at_merged_sensors();
    norm_deviation_statistics(packets, accel_norm, accel_deviation_mean, accel_deviation_sd, accel_deviation_max);
    log.push_back(entry.str());
}

void CalibrationData::align_accelerometers()
{
    if (accelerometers.size() < 2)
        return;
    const Sensor& reference = accelerometers.front();
    std::vector<Triad> A;
    for (StaticInterval interval : static_intervals) {
        interval.sensor = const_cast<Sensor*>(&reference);
        A.push_back(interval.mean());
    }
    for (std::size_t j = 1; j < accelerometers.size(); ++j) {
        Sensor& sensor = accelerometers[j];
        std::vector<Triad> B;
        for (StaticInterval interval : static_intervals) {
            interval.sensor = &sensor;
            B.push_back(interval.mean());
        }
        const Matrix3 R = quaternion_to_dcm(rotation_between(A, B));
        // Matrix and corrected samples take the same rotation, so they stay in step without a
        // recomputation; the bias is untouched.
        sensor.calibration_matrix = transpose_product(R, sensor.calibration_matrix);
        for (Triad& v : sensor.corrected)
            v = transpose_times(R, v);
    }
}
