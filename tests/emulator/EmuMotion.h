#pragma once

#include <memory>
#include <vector>

#include "MotionSegment.h"
#include "RecordingTruth.h"
#include "Triad.h"

class CalibrationRecordingGenerator;

// The body of the emulated sensor over board time, in physical units: how it lies and turns,
// how warm it is and what its triads read. Three motions:
// - bench (the default): at rest with its z axis up, a small vibration of the bench on it;
// - turning: slow turns, tilts and back, round after round, so that the attitude view moves;
// - calibration: rounds of the static positions a calibration needs, at a chosen temperature,
//   read through known accelerometer and gyroscope errors (calibration_truth()).
// Each round begins where the last one left the body. The kinematics (gravity, earth rate at
// the calibration tab's default place) are those of the calibration tests' recording
// generator.
//
// Not thread-safe: the owner serialises calls.
class EmuMotion
{
public:
    enum class Kind { Bench, Turning, Calibration };

    struct Reading
    {
        Triad accel;          // specific force, m/s2
        Triad rate;           // angular rate, deg/s
        Triad angular_accel;  // rad/s2
        double temperature = 25;  // degC
        Triad field;          // magnetic field, gauss
    };

    EmuMotion();
    ~EmuMotion();
    EmuMotion(const EmuMotion&) = delete;
    EmuMotion& operator=(const EmuMotion&) = delete;

    void set_bench();
    void set_turning();
    // Rounds of static positions, each starting with `initial_rest` seconds at rest, at a
    // constant temperature (degC). By default the rest is the 12 s the calibration takes the
    // start of a recording to be still, and 8 s more to start the recording in.
    static constexpr double default_initial_rest = 20;
    void set_calibration(double temperature, double initial_rest = default_initial_rest);
    Kind kind() const { return motion; }
    double temperature() const { return calibration_temperature; }
    double initial_rest() const { return first_rest; }

    // The first round begins at board time `t` (s); before it the body rests as it lay.
    void restart(double t);
    double start() const { return origin; }

    // What the triads read at board time t (s); t should not run backwards by more than a round.
    Reading at(double t);

    // Length of one round (s; 0 for the bench, which does not move), and the round board time
    // t falls in (-1 before the first).
    double round_duration() const { return round_length; }
    int round_at(double t) const;

    // The calibration motion's triad errors at 25 degC with their temperature slopes, and the
    // truth of a round at `temperature`. Noise is the stream's, in codes, and not part of it.
    static RecordingTruth calibration_truth(double temperature);
    // One round: the initial rest, then turns through six faces up and six corners up, each
    // followed by a rest, ending face z up again in the attitude the round began in.
    static std::vector<MotionSegment> calibration_round(double initial_rest);

    // The bench's vibration: along z in the accelerometers, about x in the gyroscopes.
    static constexpr double vibration_hz = 23;
    static constexpr double vibration_accel = 0.196;  // m/s2 (0.02 g)
    static constexpr double vibration_rate = 0.2;     // deg/s
    // The earth's field at the calibration tab's default place, north-east-down, gauss.
    static Triad earth_field();

private:
    void rebuild(const Triad& initial_attitude);
    const CalibrationRecordingGenerator& round_for(double into_motion);

    Kind motion = Kind::Bench;
    double calibration_temperature = 25;
    double first_rest = default_initial_rest;
    double origin = 0;  // board time of the first round
    double round_length = 0;
    int current_round = 0;
    std::unique_ptr<CalibrationRecordingGenerator> generator;  // of current_round
};
