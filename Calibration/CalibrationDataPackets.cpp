// Static detection and packets of a calibration data set.

#include <cmath>
#include <sstream>

#include "CalibrationData.h"
#include "Geodesy.h"
#include "RingIndex.h"

namespace {

// Finds the stretches where the body stands still and builds from them the packets that the fits
// and tests run on. detect_static_intervals removes the initial gyroscope bias, logs the noise,
// collects trimmed runs of still epochs and sets the gravity norm. build_packets must come after
// it, as packets refer to the intervals by index. New packets have no sensors yet, so
// point_packets_at_merged_sensors has to run before anything reads samples through them.
constexpr double degrees_per_radian = 57.29577951308232;
constexpr std::size_t initial_bias_samples = 300;

}  // namespace

void CalibrationData::remove_initial_gyro_bias()
{
    unbiased_gyro = false;
    // The call stands left of the || so that it runs for each gyroscope; the other way round, the
    // first success would skip the rest.
    for (Sensor& g : gyroscopes)
        unbiased_gyro = g.remove_initial_bias(initial_bias_samples) || unbiased_gyro;
    if (unbiased_gyro)
        navigation_test("Raw Accl + Unbiased Gyro");
}

void CalibrationData::log_noise()
{
    std::ostringstream entry;
    print_separator(entry);
    if (!accelerometers.empty() && !accelerometers.front().moving_sd.empty())
        entry << "Accl SD = " << norm(accelerometers.front().moving_sd[0]) << " (m/s^2);" << '\n';
    if (!gyroscopes.empty() && !gyroscopes.front().moving_sd.empty())
        entry << "Gyro SD = " << degrees_per_radian * norm(gyroscopes.front().moving_sd[0]) << " (deg/s);" << '\n';
    if (!magnetometers.empty() && !magnetometers.front().moving_sd.empty())
        entry << "Mgnt SD = " << norm(magnetometers.front().moving_sd[0]) << " (--);" << '\n';
    log.push_back(entry.str());
}

// One moving triad is enough to make the epoch dynamic. Magnetometers have no say.
bool CalibrationData::all_static(std::size_t epoch) const
{
    for (const Sensor& g : gyroscopes)
        if (!g.is_static(epoch))
            return false;
    for (const Sensor& a : accelerometers)
        if (!a.is_static(epoch))
            return false;
    return true;
}

void CalibrationData::detect_static_intervals()
{
    bind_merged_sensors();
    remove_initial_gyro_bias();
    log_noise();
    static_intervals.clear();

    const std::size_t E = accelerometers.empty() ? 0 : accelerometers.front().sample_count();
    bool in_run = false;
    std::size_t s = 0;
    for (std::size_t i = 0; i < E; ++i) {
        // The last sample counts as moving, so a run that lasts to the end of the recording is
        // still closed inside the loop.
        const bool still = i + 1 < E && all_static(i);
        if (still && !in_run) {
            in_run = true;
            s = i;
        } else if (!still && in_run) {
            in_run = false;
            const std::size_t len = i - s;
            if (len > min_static_epochs) {
                // Both ends are trimmed by the same share, since motion may reach into them. A run
                // from 100 to 1100 with static_trim 0.1 has d = 100 and becomes 200 to 1000, the
                // end being exclusive.
                const auto d = static_cast<std::size_t>(std::floor(double(len) * static_trim));
                static_intervals.push_back({nullptr, s + d, i - d});
            }
        }
    }

    // The flags are cleared first and then set from the trimmed intervals, so trimmed edges and
    // runs that were too short stay marked as moving.
    for (EpochRecord& e : epochs)
        e.is_static = 0;
    for (const StaticInterval& interval : static_intervals)
        for (uint64_t i = interval.first; i < interval.last && i < epochs.size(); ++i)
            epochs[i].is_static = 1;

    std::ostringstream entry;
    print_separator(entry);
    entry << static_intervals.size() << " valid static packets detected" << '\n';
    entry << "Test duration = " << double(epochs.size()) * dt << " (s)" << '\n';
    // This is the norm the accelerometer fit aims at, so detection has to come before that fit.
    accel_norm = normal_gravity(latitude, height);
    log.push_back(entry.str());
}

void CalibrationData::add_static_packet(std::size_t interval)
{
    EpochPacket p;
    p.list = &packets;
    p.first_epoch = static_intervals[interval].first;
    p.last_epoch = static_intervals[interval].last;
    p.span = 1;
    // A static packet has the same interval on both sides.
    p.previous_static = p.next_static = interval;
    p.dynamic = 0;
    p.usable = 1;
    packets.push_back(p);
}

void CalibrationData::add_dynamic_packets(std::size_t interval)
{
    const std::size_t N = static_intervals.size();
    // Writing j + 1 <= N instead of j <= N - 1 avoids the unsigned wrap when there are no
    // intervals.
    for (std::size_t j = 1; j + 1 <= N; ++j) {
        if (!(j <= std::size_t(std::max(max_packet_span, 0)) && is_power_of_two(j)))
            continue;
        // A larger j would only reach further past the last interval. With 6 intervals, a span
        // limit of 4 and interval 3, j = 1 and 2 give packets to intervals 4 and 5, j = 3 is no
        // power of two, and j = 4 stops the loop.
        if (interval + j > N - 1)
            break;
        EpochPacket p;
        p.list = &packets;
        p.first_epoch = static_intervals[interval].last;
        p.last_epoch = static_intervals[interval + j].first;
        p.span = j;
        p.previous_static = interval;
        p.next_static = interval + j;
        p.dynamic = 1;
        p.usable = 1;
        packets.push_back(p);
    }
}

void CalibrationData::build_packets()
{
    packets.clear();
    const std::size_t N = static_intervals.size();
    for (std::size_t k = 0; k < N; ++k)
        add_static_packet(k);
    for (std::size_t k = 0; k < N; ++k)
        add_dynamic_packets(k);

    std::ostringstream entry;
    if (log_packets) {
        print_separator(entry);
        std::size_t total = 0;
        for (std::size_t j = 1; j + 1 <= N; ++j) {
            std::size_t count = 0;
            for (const EpochPacket& p : packets)
                count += p.span == j ? 1 : 0;
            if (count > 0)
                entry << "Detected " << count << " packets with " << j << " epochs" << '\n';
            total += count;
        }
        entry << "Detected a total of " << total << " packets" << '\n';
    }
    log.push_back(entry.str());
}

void CalibrationData::point_packets_at_merged_sensors()
{
    // The pointers lead to members of this object, so they must be set again once it has been
    // moved.
    for (EpochPacket& p : packets) {
        p.list = &packets;
        p.accel = &accelerometer;
        p.gyro = &gyroscope;
        p.mag = &magnetometer;
    }
}
