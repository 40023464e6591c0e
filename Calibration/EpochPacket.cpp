/*
 * Computes means, rotations and error measures over a run of epochs, reading the sensors at an
 * offset from first_epoch. A dynamic packet is judged against its neighbours: the static packets
 * at previous_static and next_static supply the mean vectors that start and check the gyroscope
 * and strapdown integrations. Those indices refer to the vector behind list, which must be set and
 * still alive when a neighbour is asked for. Apart from the errors that run_ins_test stores,
 * results are worked out afresh at each call.
 */
#include "EpochPacket.h"

#include <iostream>

#include "Attitude.h"
#include "Quaternion.h"
#include "Sensor.h"
#include "StrapdownRun.h"

namespace {

// Packets integrate with a fixed step whatever the recording's sampling interval.
constexpr double packet_step = 0.01;
constexpr double rotating_limit = 0.08726646259971647;  // 5 degrees
constexpr double saturation_limit = 5.235987755982989;  // 300 deg/s

// The member pointer selects which sensor is averaged. The packet must hold at least one epoch,
// since the sum is divided by the count.
Triad mean_over(const EpochPacket& p, Triad (EpochPacket::*at)(std::size_t) const)
{
    Triad sum;
    const int n = p.epoch_count();
    for (int i = 0; i < n; ++i)
        sum += (p.*at)(std::size_t(i));
    return {sum.x / n, sum.y / n, sum.z / n};
}

}  // namespace

Triad EpochPacket::accel_at(std::size_t i) const
{
    return accel->read_corrected(first_epoch + i);
}

Triad EpochPacket::gyro_at(std::size_t i) const
{
    return gyro->read_corrected(first_epoch + i);
}

Triad EpochPacket::mag_at(std::size_t i) const
{
    return mag->read_corrected(first_epoch + i);
}

Triad EpochPacket::accel_temperature_at(std::size_t i) const
{
    return accel->temperature[first_epoch + i];
}

Triad EpochPacket::gyro_temperature_at(std::size_t i) const
{
    return gyro->temperature[first_epoch + i];
}

Triad EpochPacket::mag_temperature_at(std::size_t i) const
{
    return mag->temperature[first_epoch + i];
}

Triad EpochPacket::mean_accel() const
{
    return mean_over(*this, &EpochPacket::accel_at);
}

Triad EpochPacket::mean_gyro() const
{
    return mean_over(*this, &EpochPacket::gyro_at);
}

Triad EpochPacket::mean_mag() const
{
    return mean_over(*this, &EpochPacket::mag_at);
}

Triad EpochPacket::previous_mean_accel() const
{
    return (*list)[previous_static].mean_accel();
}

Triad EpochPacket::next_mean_accel() const
{
    return (*list)[next_static].mean_accel();
}

Triad EpochPacket::previous_mean_mag() const
{
    return (*list)[previous_static].mean_mag();
}

Triad EpochPacket::next_mean_mag() const
{
    return (*list)[next_static].mean_mag();
}

Triad EpochPacket::rotation() const
{
    Quaternion q(1, 0, 0, 0);
    const int n = epoch_count();
    // Rotations do not commute, so the small turns are multiplied in epoch order; each is rate
    // times step, so 1 rad/s gives a turn of 0.01 rad.
    for (int i = 0; i < n; ++i)
        q = quaternion_product(q, rotation_vector_to_quaternion(gyro_at(std::size_t(i)) * packet_step));
    return bounded_rotation_vector(q);
}

double EpochPacket::gravity_propagation_error() const
{
    Triad g = previous_mean_accel();
    const int n = epoch_count();
    // A vector fixed in space changes in body axes at the rate g x w. This first-order step can
    // alter its length slightly, which does not matter for the angle taken at the end.
    for (int i = 0; i < n; ++i)
        g = g + cross(g, gyro_at(std::size_t(i))) * packet_step;
    return vector_angle(g, next_mean_accel());
}

void EpochPacket::navigate(bool forward, const Triad& position, double& position_error, double& velocity_error,
                           double& attitude_error) const
{
    const int n = epoch_count();
    StrapdownRun run(position, gravity_to_euler(forward ? previous_mean_accel() : next_mean_accel()));
    if (forward) {
        for (int k = 1; k <= n - 1; ++k) {
            const auto a = std::size_t(k - 1), b = std::size_t(k);
            run.step(gyro_at(b), gyro_at(a), accel_at(b), accel_at(a), packet_step);
        }
    } else {
        // Starting from the last epoch, b is the earlier one of each pair, and the negative step
        // runs time backwards.
        for (int k = n - 2; k >= 1; --k) {
            const auto a = std::size_t(k + 1), b = std::size_t(k);
            run.step(gyro_at(b), gyro_at(a), accel_at(b), accel_at(a), -packet_step);
        }
    }
    Triad dr, v_e, rotation;
    run.errors(dr, v_e, rotation);
    position_error = norm(dr);
    velocity_error = norm(v_e);
    attitude_error = norm(rotation);
}

void EpochPacket::run_ins_test(double latitude, double longitude, double height)
{
    const Triad position(latitude, longitude, height);
    navigate(true, position, position_error_forward, velocity_error_forward, attitude_error_forward);
    navigate(false, position, position_error_backward, velocity_error_backward, attitude_error_backward);
}

bool EpochPacket::is_rotating() const
{
    // A static packet is answered by the flag alone, without integrating.
    return dynamic && norm(rotation()) > rotating_limit;
}

bool EpochPacket::gyro_saturated() const
{
    const int n = epoch_count();
    for (int i = 0; i < n; ++i) {
        // One axis over the limit at one epoch is enough, and the scan ends there, so the message
        // appears at most once per call.
        const Triad w = gyro_at(std::size_t(i));
        if (std::fabs(w.x) > saturation_limit || std::fabs(w.y) > saturation_limit
            || std::fabs(w.z) > saturation_limit) {
            std::cout << "Gyroscope saturation detected." << std::endl;
            return true;
        }
    }
    return false;
}
