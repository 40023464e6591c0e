#include "EmuMotion.h"

#include <cmath>

#include "Attitude.h"
#include "CalibrationRecordingGenerator.h"
#include "Matrix3.h"
#include "Quaternion.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180;
// Calibration turns take this long and rest this long: at most 90 degrees in 1.2 s stays
// below 150 deg/s, inside the smallest gyroscope range of the IMUs.
constexpr double turn_seconds = 1.2;
constexpr double rest_seconds = 1.0;

// Level with z up, x north: the bench position, and every round's start.
const Triad z_up{pi, 0, 0};

std::vector<MotionSegment> turning_round()
{
    return {MotionSegment::turn({0, 0, 1}, 90 * degree, 8), MotionSegment::turn({1, 0, 0}, 40 * degree, 5),
            MotionSegment::turn({1, 0, 0}, -40 * degree, 5), MotionSegment::turn({0, 1, 0}, 30 * degree, 4),
            MotionSegment::turn({0, 1, 0}, -30 * degree, 4)};
}

double length_of(const std::vector<MotionSegment>& schedule)
{
    double total = 0;
    for (const MotionSegment& s : schedule)
        total += s.duration;
    return total;
}

}  // namespace

EmuMotion::EmuMotion()
{
    set_bench();
}

EmuMotion::~EmuMotion() = default;

Triad EmuMotion::earth_field()
{
    // About 0.47 gauss, 62 degrees down: the field at 46.5 degrees north.
    return {0.22, 0.01, 0.42};
}

RecordingTruth EmuMotion::calibration_truth(double temperature)
{
    RecordingTruth truth;
    truth.initial_attitude = z_up;
    truth.temperature.start = truth.temperature.end = temperature;
    truth.temperature.reference = 25;
    TriadTruth& a = truth.accelerometer;
    a.bias = {0.08, -0.06, 0.05};
    a.bias_slope = {1.0e-3, -8e-4, 6e-4};
    a.scale = {5e-3, -4e-3, 3e-3};
    a.scale_slope = {1e-4, -8e-5, 6e-5};
    TriadTruth& g = truth.gyroscope;
    g.bias = Triad{0.5, -0.4, 0.3} * degree;
    g.bias_slope = Triad{0.01, -0.008, 0.006} * degree;
    g.scale = {6e-3, -5e-3, 4e-3};
    g.scale_slope = {1e-4, -8e-5, 6e-5};
    return truth;
}

std::vector<MotionSegment> EmuMotion::calibration_round(double initial_rest)
{
    // The body axis that points up at each rest: the six faces, then six corners, then z again,
    // each at most 90 degrees from the one before. Both signs of every axis see gravity, which
    // sets biases and scale factors apart, and the corners tie the axes together.
    const Triad ups[] = {{0, 0, 1},  {1, 0, 0},  {0, 1, 0},   {-1, 0, 0},  {0, -1, 0}, {0, 0, -1}, {1, 1, -1},
                         {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1},  {0, 0, 1}};
    const std::size_t count = sizeof ups / sizeof ups[0];
    std::vector<MotionSegment> round{MotionSegment::rest(initial_rest)};
    Quaternion turned{1, 0, 0, 0};  // the body's turn since the round began, in its own frame
    for (std::size_t k = 1; k < count; ++k) {
        const Triad from = ups[k - 1] * (1 / norm(ups[k - 1]));
        const Triad to = ups[k] * (1 / norm(ups[k]));
        // A turn of the body by v moves the up direction, seen from the body, by -v.
        const Triad axis = cross(to, from);
        round.push_back(MotionSegment::turn(axis, std::atan2(norm(axis), dot(from, to)), turn_seconds));
        turned = quaternion_product(turned, rotation_vector_to_quaternion(round.back().axis * round.back().angle));
        if (k + 1 < count)
            round.push_back(MotionSegment::rest(rest_seconds));
    }
    // Z is up again but the heading has moved: turn it back about the up axis, so that the
    // round ends as it began, as a board put back on the bench does. The navigation test of a
    // calibration judges the drift between the start and the end of a recording.
    const Triad back = quaternion_to_rotation_vector(turned);
    if (norm(back) > 1e-9)
        round.push_back(MotionSegment::turn(back, -norm(back), turn_seconds));
    return round;
}

void EmuMotion::set_bench()
{
    motion = Kind::Bench;
    current_round = 0;
    rebuild(z_up);
}

void EmuMotion::set_turning()
{
    motion = Kind::Turning;
    current_round = 0;
    rebuild(z_up);
}

void EmuMotion::set_calibration(double temperature, double initial_rest)
{
    motion = Kind::Calibration;
    calibration_temperature = temperature;
    first_rest = initial_rest > 0 ? initial_rest : default_initial_rest;
    current_round = 0;
    rebuild(z_up);
}

void EmuMotion::restart(double t)
{
    origin = t;
    current_round = 0;
    rebuild(z_up);
}

void EmuMotion::rebuild(const Triad& initial_attitude)
{
    RecordingTruth truth;
    switch (motion) {
    case Kind::Bench:
        truth.schedule = {MotionSegment::rest(1)};
        break;
    case Kind::Turning:
        truth.schedule = turning_round();
        break;
    case Kind::Calibration:
        truth = calibration_truth(calibration_temperature);
        truth.schedule = calibration_round(first_rest);
        break;
    }
    truth.initial_attitude = initial_attitude;
    round_length = motion == Kind::Bench ? 0 : length_of(truth.schedule);
    generator = std::make_unique<CalibrationRecordingGenerator>(truth);
}

int EmuMotion::round_at(double t) const
{
    if (round_length <= 0 || t < origin)
        return -1;
    return int(std::floor((t - origin) / round_length));
}

const CalibrationRecordingGenerator& EmuMotion::round_for(double into_motion)
{
    if (round_length > 0) {
        const int wanted = int(std::floor(into_motion / round_length));
        while (current_round < wanted) {
            const Triad end = quaternion_to_euler(generator->attitude(round_length));
            ++current_round;
            rebuild(end);
        }
    }
    return *generator;
}

EmuMotion::Reading EmuMotion::at(double t)
{
    const double into_motion = t - origin;
    const CalibrationRecordingGenerator& g = round_for(into_motion);
    const double tau = round_length > 0 ? into_motion - current_round * round_length : 0;

    Reading r;
    const Matrix3 body_to_ned = quaternion_to_dcm(g.attitude(tau));
    Triad force = g.specific_force(tau);
    Triad rate = g.angular_rate(tau);  // rad/s
    constexpr double h = 1e-3;
    Triad angular_accel = (g.body_rate(tau + h) - g.body_rate(tau - h)) * (1 / (2 * h));
    r.field = transpose_times(body_to_ned, earth_field());

    if (motion == Kind::Calibration) {
        const RecordingTruth& truth = g.truth();
        const double offset = calibration_temperature - truth.temperature.reference;
        const TriadTruth& a = truth.accelerometer;
        const TriadTruth& w = truth.gyroscope;
        const Triad sensed = a.sensor_matrix(offset) * force + a.bias_at(offset);
        rate = w.sensor_matrix(offset) * (rate + w.g_sensitivity * force) + w.bias_at(offset);
        force = sensed;
        r.temperature = calibration_temperature;
    } else {
        const double phase = 2 * pi * vibration_hz * t;
        force.z += vibration_accel * std::sin(phase);
        rate.x += vibration_rate * degree * std::sin(phase);
        angular_accel.x += vibration_rate * degree * 2 * pi * vibration_hz * std::cos(phase);
        // A room's slow drift.
        r.temperature = 25 + 0.4 * std::sin(2 * pi * t / 900);
    }
    r.accel = force;
    r.rate = rate * (1 / degree);
    r.angular_accel = angular_accel;
    return r;
}
