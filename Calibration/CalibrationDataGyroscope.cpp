// The gyroscope fit of a calibration data set.

#include <sstream>

#include "CalibrationData.h"
#include "FitGuard.h"
#include "GyroOptimizer.h"

namespace {

// Fits each gyroscope triad over the packets between static intervals and rates the packets by how
// well they carry gravity across. Each fit works on private packet copies and returns its log
// text, so fits that overlap share no packet state. The shared packets are pointed at the merged
// sensors only after the fits, and then marked usable or not.
constexpr double usable_propagation_error = 0.0017453292519943296;  // 0.1 degree

}  // namespace

std::string CalibrationData::fit_gyroscope(Sensor& sensor)
{
    GyroOptimizer optimizer(dt, latitude, longitude, height, heading);
    std::vector<EpochPacket> copies = packets;
    for (EpochPacket& p : copies) {
        p.list = &copies;
        p.accel = &accelerometer;
        p.gyro = &sensor;
        p.mag = &magnetometer;
    }
    std::ostringstream text;
    // The clamp keeps a negative span from wrapping to a huge unsigned number.
    if (!optimizer.run(copies, text, uint64_t(std::max(max_packet_span, 0))))
        text << "Gyroscope saturation detected in " << file_name << '\n';
    return text.str();
}

void CalibrationData::calibrate_gyroscope(Sensor& sensor)
{
    bind_merged_sensors();
    log.push_back(fit_gyroscope(sensor));
}

void CalibrationData::calibrate_gyroscopes()
{
    bind_merged_sensors();
    // One slot per gyroscope, sized beforehand, lets each fit write its text without moving
    // another's.
    std::vector<std::string> texts(gyroscopes.size());
    std::vector<FitGuard> guards;
    guards.reserve(gyroscopes.size());
    for (std::size_t k = 0; k < gyroscopes.size(); ++k)
        guards.emplace_back(gyroscopes[k], [this, &texts, k](Sensor& s) { texts[k] = fit_gyroscope(s); });
    run_fits(guards, threads_per_sensor != 0);
    // One entry per gyroscope, in triad order whichever fit ended first.
    for (std::size_t k = 0; k < guards.size(); ++k) {
        if (!guards[k].succeeded([this](Sensor& s) { s.apply_calibration_g(accelerometer); })) {
            const std::string why =
                "Gyroscope " + guards[k].sensor().name + " calibration failed: " + guards[k].failure();
            fail(why);
            texts[k] += why + '\n';
        }
        log.push_back(texts[k]);
    }
    point_packets_at_merged_sensors();
    // An error that is not a number fails the comparison and leaves the packet unusable.
    for (EpochPacket& p : packets)
        p.usable = p.gravity_propagation_error() < usable_propagation_error ? 1 : 0;
}
