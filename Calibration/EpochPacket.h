#pragma once

#include <cstdint>
#include <vector>

#include "Triad.h"

class Sensor;

// A stretch of a recording: a static packet is one static interval; a dynamic packet runs
// from the last epoch of one static interval to the first epoch of a later one. Samples are
// read through the sensors' corrected accessor, so a packet reads a triad of its own or a
// merged triad alike. Epoch i of a packet is epoch first_epoch + i of the recording.
struct EpochPacket
{
    Sensor* accel = nullptr;
    Sensor* gyro = nullptr;
    Sensor* mag = nullptr;
    std::vector<EpochPacket>* list = nullptr;
    uint64_t first_epoch = 0;
    uint64_t last_epoch = 0;  // one past the last
    uint64_t span = 0;
    uint64_t previous_static = 0;
    uint64_t next_static = 0;
    uint8_t dynamic = 0;
    uint8_t usable = 1;
    double position_error_forward = 0;
    double position_error_backward = 0;
    double velocity_error_forward = 0;
    double velocity_error_backward = 0;
    double attitude_error_forward = 0;
    double attitude_error_backward = 0;

    void set_list(std::vector<EpochPacket>* packets) { list = packets; }
    // Epochs held (a difference in 32-bit int).
    int epoch_count() const { return static_cast<int>(last_epoch - first_epoch); }

    Triad accel_at(std::size_t i) const;
    Triad gyro_at(std::size_t i) const;
    Triad mag_at(std::size_t i) const;
    Triad accel_temperature_at(std::size_t i) const;
    Triad gyro_temperature_at(std::size_t i) const;
    Triad mag_temperature_at(std::size_t i) const;

    Triad mean_accel() const;
    Triad mean_gyro() const;
    Triad mean_mag() const;
    Triad previous_mean_accel() const;
    Triad next_mean_accel() const;
    Triad previous_mean_mag() const;
    Triad next_mean_mag() const;

    // Body rotation vector over the packet, integrated with a fixed 0.01 s step.
    Triad rotation() const;
    // Angle between the gravity direction carried by the gyroscope from the static packet
    // before and the one measured in the static packet after.
    double gravity_propagation_error() const;
    // Strapdown run across the packet, forwards (from the still period before) or backwards
    // (from the one after), started at rest at the position; the error magnitudes.
    void navigate(bool forward, const Triad& position, double& position_error, double& velocity_error,
                  double& attitude_error) const;
    void run_ins_test(double latitude, double longitude, double height);
    bool is_rotating() const;
    // A rate beyond 300 deg/s on any axis; writes a line to the standard output.
    bool gyro_saturated() const;
};
