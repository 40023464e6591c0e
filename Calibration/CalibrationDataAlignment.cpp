// The accelerometer-frame alignment fit over groups of static packets. No calibration step
// calls it; it is kept for tools around the calibration.

#include <cmath>

#include "CalibrationData.h"
#include "Quaternion.h"

namespace {

// Packets shorter than this (s) are too noisy to take part.
constexpr double shortest_packet = 0.25;
// Two packets belong together when their means differ by at most this in the grouped axis
// (m/s^2, 1 % of g) and the later one starts within this many seconds after the earlier ends.
constexpr double same_reading = 0.097942;
constexpr double longest_gap = 5.0;

constexpr int most_iterations = 1000;
constexpr int iterations_before_early_stop = 100;
constexpr double settled_change = 0.01;
constexpr double gradient_step = 0.001;
constexpr double difference_step = 1e-5;

Matrix3 rotation_matrix(const Triad& v)
{
    return quaternion_to_dcm(rotation_vector_to_quaternion(v));
}

}  // namespace

std::map<int, std::vector<EpochPacket>> CalibrationData::group_static_packets(const std::vector<EpochPacket>& list,
                                                                            int axis) const
{
    std::map<int, std::vector<EpochPacket>> groups;
    int created = 0;
    for (const EpochPacket& p : list) {
        const double reading = component(p.mean_accel(), axis);
        bool joined = false;
        for (auto& [key, members] : groups) {
            const EpochPacket& last = members.back();
            const double gap = (double(p.first_epoch) - double(last.last_epoch)) * dt;
            if (std::fabs(component(last.mean_accel(), axis) - reading) <= same_reading && gap > 0
                && gap < longest_gap) {
                members.push_back(p);
                joined = true;
                break;
            }
        }
        if (!joined)
            groups[created++].push_back(p);
    }
    return groups;
}

double CalibrationData::alignment_cost(const std::vector<Triad>& group_means, const Triad& v, int axis)
{
    const std::size_t n = group_means.size();
    if (n < 2)
        return 0;
    const Matrix3 C = rotation_matrix(v);
    double sum = 0;
    std::size_t pairs = 0;
    for (std::size_t d = 0; d < n; ++d)
        for (std::size_t k = d + 1; k < n; ++k) {
            sum += std::fabs(component(C * (group_means[d] - group_means[k]), axis));
            ++pairs;
        }
    return sum / double(pairs);
}

double CalibrationData::mean_alignment_cost(const std::vector<std::vector<Triad>>& groups, const Triad& v, int axis)
{
    if (groups.empty())
        return 0;
    double sum = 0;
    for (const std::vector<Triad>& g : groups)
        sum += alignment_cost(g, v, axis);
    return sum / double(groups.size());
}

Triad CalibrationData::alignment_gradient(const std::vector<std::vector<Triad>>& groups, const Triad& v, int axis)
{
    double g[3];
    for (int j = 0; j < 3; ++j) {
        Triad e;
        (j == 0 ? e.x : j == 1 ? e.y : e.z) = difference_step;
        g[j] = (mean_alignment_cost(groups, v + e, axis) - mean_alignment_cost(groups, v - e, axis))
            / (2 * difference_step);
    }
    return {g[0], g[1], g[2]};
}

Triad CalibrationData::fit_accel_alignment()
{
    bind_merged_sensors();
    point_packets_at_merged_sensors();
    std::vector<EpochPacket> selected;
    for (const EpochPacket& p : packets)
        if (!p.dynamic && double(p.last_epoch - p.first_epoch) * dt > shortest_packet)
            selected.push_back(p);

    // The packets' means do not change while the rotation is fitted: take them once.
    const int axis = 0;
    std::vector<std::vector<Triad>> groups;
    for (const auto& [key, members] : group_static_packets(selected, axis)) {
        groups.emplace_back();
        for (const EpochPacket& p : members)
            groups.back().push_back(p.mean_accel());
    }

    Triad v;
    double previous_cost = 0;
    for (int i = 0; i < most_iterations; ++i) {
        v = v - alignment_gradient(groups, v, axis) * gradient_step;
        const double cost = mean_alignment_cost(groups, v, axis);
        // Settled: the cost changed by less than 1 % of the one before (or both are 0).
        if (i >= iterations_before_early_stop
            && (cost == previous_cost || std::fabs(cost - previous_cost) < settled_change * std::fabs(previous_cost)))
            break;
        previous_cost = cost;
    }
    if (!(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)))
        return Triad();

    const Matrix3 C = rotation_matrix(v);
    for (Sensor& a : accelerometers) {
        a.calibration_matrix = C * a.calibration_matrix;
        a.apply_calibration();
    }
    return v;
}
