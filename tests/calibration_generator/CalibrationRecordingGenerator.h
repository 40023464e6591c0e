#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Matrix3.h"
#include "Quaternion.h"
#include "RecordingTruth.h"
#include "Triad.h"

// Synthetic calibration recordings with a known truth: a sensor at rest at a place on the
// earth (no translation), turned through a schedule of rests and turns, its accelerometer and
// gyroscope read through the truth's errors and noise. Writes the file the calibration tab
// records: the header "time, a1x, ..., tg1z" and one row per sample, every field in fixed
// notation with 10 decimals, gyroscopes in degrees per second, the sensor temperature in each
// triad's three temperature columns, times on the board's 10-us clock.
class CalibrationRecordingGenerator
{
public:
    explicit CalibrationRecordingGenerator(RecordingTruth truth);

    const RecordingTruth& truth() const { return recording; }

    // Length of the schedule, and the samples that cover it (the first at time 0).
    double duration() const { return total; }
    std::size_t sample_count() const { return samples; }
    // Board time of sample i, s.
    double time(std::size_t i) const;

    // The truth along the schedule, at any time (before 0 and after the end: at rest).
    Quaternion attitude(double t) const;   // body to north-east-down
    Triad body_rate(double t) const;       // omega_nb in the body frame, rad/s
    Triad angular_rate(double t) const;    // omega_ib: what an ideal gyroscope reads
    Triad specific_force(double t) const;  // what an ideal accelerometer reads, m/s^2
    double temperature(double t) const;
    // What the temperature columns of sample i read: the temperature with the law's noise,
    // rounded to its resolution.
    double recorded_temperature(std::size_t i) const;
    double gravity() const { return gamma; }
    Triad earth_rate() const { return earth; }  // north-east-down

    // Start time of schedule entry k (k = entry count gives the end).
    double segment_start(std::size_t k) const { return starts[k]; }
    // Samples [first, last) of each rest entry of the schedule, in order.
    std::vector<std::pair<std::size_t, std::size_t>> rest_samples() const;

    // The readings of sample i: accelerometer (m/s^2) and gyroscope (rad/s) with their errors
    // and noise; the noise of a sample does not depend on which other samples are made.
    // Triad k = 0 is "a1" or "g1", k = 1 "a2" or "g2" (from the truth's further triads).
    Triad accelerometer_reading(std::size_t i, std::size_t k = 0) const;
    Triad gyroscope_reading(std::size_t i, std::size_t k = 0) const;
    Triad magnetometer_reading(std::size_t i) const;
    std::size_t accelerometer_count() const { return 1 + recording.more_accelerometers.size(); }
    std::size_t gyroscope_count() const
    {
        return recording.has_gyroscope ? 1 + recording.more_gyroscopes.size() : 0;
    }

    // A standard normal number from a key, the same for the same key: the noise of the
    // readings, also for whoever makes readings of their own.
    static double standard_normal(uint64_t key);

    std::string header() const;
    // The fields of row i as they are written (gyroscope in deg/s).
    std::vector<double> row_values(std::size_t i) const;
    std::string row_text(std::size_t i) const;

    // The recording, and beside it path + ".truth.txt" with the truth in words.
    void write(const std::string& path) const;
    void write_truth(const std::string& path) const;

private:
    // Schedule entry at t and the time into it.
    std::size_t segment_at(double t, double& into) const;
    Triad noise(std::size_t i, unsigned channel, double sd) const;
    const TriadTruth& accelerometer_truth(std::size_t k) const;
    const TriadTruth& gyroscope_truth(std::size_t k) const;

    RecordingTruth recording;
    std::vector<double> starts;           // one more than the schedule's entries
    std::vector<Quaternion> start_attitudes;  // at the start of each entry, and at the end
    double total = 0;
    std::size_t samples = 0;
    double gamma = 0;
    Triad earth;
};
