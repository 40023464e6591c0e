// The navigation test of a calibration data set.

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Attitude.h"
#include "CalibrationData.h"
#include "Geodesy.h"
#include "PowerLaw.h"
#include "Quaternion.h"
#include "StrapdownRun.h"

namespace {

// Runs inertial navigation on the corrected samples and records how far position and velocity
// drift. navigation_test first asks navigation_obstacle whether the recording can carry the test,
// then either fits power laws to the errors of the dynamic packets or hands over to ins_test,
// which integrates the whole recording in one run. Both ways append a summary and one position and
// one velocity error, and the overall report compares the last two position errors.
constexpr double degrees_per_radian = 57.29577951308232;
// The packet test's errors are reported at this packet duration.
constexpr double reported_duration = 140;

// Counts the whole epochs in the initial static time: 1.1 s at a dt of 0.25 s gives 4.4, hence 4.
// A zero dt or a result that is not a finite positive number gives 0, which navigation_obstacle
// turns down.
std::size_t initial_epochs(double initial_static_time, double dt)
{
    const double k = std::trunc(initial_static_time / dt);
    return k > 0 && std::isfinite(k) ? static_cast<std::size_t>(k) : 0;
}

}  // namespace

std::string CalibrationData::navigation_obstacle() const
{
    if (accelerometers.empty())
        return "the recording has no accelerometer triad";
    if (gyroscopes.empty())
        return "the recording has no gyroscope triad";
    // The packet test takes no initial attitude from the static start, so the length check below
    // does not concern it.
    if (packet_ins_test)
        return std::string();
    const std::size_t k = initial_epochs(initial_static_time, dt);
    if (k == 0 || k > epochs.size() || k > accelerometers.front().sample_count())
        return "the recording is shorter than the initial static time";
    return std::string();
}

void CalibrationData::navigation_test(const std::string& label)
{
    bind_merged_sensors();
    // With both sensor kinds switched off the test leaves no trace, while an obstacle is logged as
    // a skip.
    if (!use_accelerometers && !use_gyroscopes)
        return;
    const std::string obstacle = navigation_obstacle();
    if (!obstacle.empty()) {
        log.push_back("INS Test - " + label + " skipped: " + obstacle + '\n');
        return;
    }
    point_packets_at_merged_sensors();
    if (!packet_ins_test) {
        ins_test(label);
        return;
    }

    std::vector<double> durations, position_list, velocity_list;
    for (EpochPacket& p : packets) {
        if (!p.dynamic || p.span > uint64_t(std::max(max_packet_span, 0)))
            continue;
        p.run_ins_test(0, 0, 0);
        const double d = double(p.last_epoch - p.first_epoch) * dt;
        // Each packet yields a forward and a backward error, so its duration goes in twice to keep
        // the three lists parallel. The failure message halves the count for the same reason.
        durations.push_back(d);
        durations.push_back(d);
        position_list.push_back(p.position_error_forward);
        position_list.push_back(p.position_error_backward);
        velocity_list.push_back(p.velocity_error_forward);
        velocity_list.push_back(p.velocity_error_backward);
    }
    double a = 0, b = 0, c = 0, d = 0;
    std::ostringstream block;
    block << "INS Test - " << label << '\n';
    if (!fit_power_law(durations, position_list, a, b) || !fit_power_law(durations, velocity_list, c, d)) {
        // No values are appended: there is no error to rate the file by.
        block << "No power law fits the packet errors (" << durations.size() / 2 << " packets)" << '\n';
        ins_summaries.push_back(block.str());
        return;
    }
    // The fitted curve is read at 140 s: a = 0.001 and b = 2 would give 0.001 * 19600 = 19.6 m.
    const double position_at = a * std::pow(reported_duration, b);
    const double velocity_at = c * std::pow(reported_duration, d);
    block << "PosErr(t) = " << a << " * t ^ " << b << " (m), VelErr(t) = " << c << " * t ^ " << d << " (m/s)"
          << '\n';
    block << "PosErr(" << reported_duration << "s) = " << position_at << " (m), VelErr(" << reported_duration
          << "s) = " << velocity_at << " (m/s)" << '\n';
    ins_summaries.push_back(block.str());
    position_errors.push_back(position_at);
    velocity_errors.push_back(velocity_at);
}

void CalibrationData::ins_test(const std::string& label)
{
    bind_merged_sensors();
    for (StaticInterval& interval : static_intervals)
        interval.sensor = &accelerometer;
    point_packets_at_merged_sensors();
    std::ostringstream block;
    block << "INS Test - " << label << '\n';

    // navigation_obstacle has already ensured that k is at least 1 and no larger than the epoch
    // count, which the division by k, epochs[0] and the i - 1 below depend on.
    const std::size_t k = initial_epochs(initial_static_time, dt);
    Triad sum;
    for (std::size_t i = 0; i < k; ++i)
        sum += accelerometer.read_corrected(i);
    const Triad f(sum.x / double(k), sum.y / double(k), sum.z / double(k));
    // Gravity at rest fixes roll and pitch but says nothing of the heading, so that comes from the
    // settings.
    Triad euler = attitude_from_gravity(f);
    euler.z = heading;

    StrapdownRun run(Triad(latitude, longitude, height), euler);
    epochs[0].attitude = quaternion_to_euler(run.attitude());
    // The run ends with the shortest series, so no index passes the end of another one.
    const std::size_t end =
        std::min({epochs.size(), accelerometer.sample_count(), gyroscope.sample_count()});
    for (std::size_t i = k; i < end; ++i) {
        run.step(gyroscope.read_corrected(i), gyroscope.read_corrected(i - 1), accelerometer.read_corrected(i),
                 accelerometer.read_corrected(i - 1), dt);
        epochs[i].attitude = quaternion_to_euler(run.attitude());
    }
    Triad dr, v_e;
    run.errors(dr, v_e, attitude_error);
    // Rotating the errors into the starting body frame changes their direction only; the norms
    // appended below are the same in either frame.
    position_error = run.start_body_from_earth() * dr;
    velocity_error = run.start_body_from_earth() * v_e;

    block << "Initial Euler = " << to_text(euler * degrees_per_radian) << '\n';
    block << "All Errors w.r.t initial body frame in " << double(epochs.size()) * dt << " (s)" << '\n';
    block << "Position Error = " << to_text(position_error) << " ~ " << norm(position_error) << " (m)" << '\n';
    block << "Velocity Error = " << to_text(velocity_error) << " ~ " << norm(velocity_error) << " (m/s)" << '\n';
    block << "Attitude Error = " << to_text(attitude_error * degrees_per_radian) << " ~ "
          << norm(attitude_error) * degrees_per_radian << " (deg)" << '\n';
    ins_summaries.push_back(block.str());
    position_errors.push_back(norm(position_error));
    velocity_errors.push_back(norm(velocity_error));
}
