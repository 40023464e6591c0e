/*
 * Computes a synthetic recording of accelerometers, gyroscopes and a magnetometer from a known
 * truth and a schedule of rests and turns. The constructor walks the schedule once and stores the
 * start time and attitude of each entry; after that, a reading depends on its sample index alone.
 * From the index come time, attitude and the true input in body axes, to which the sensor matrix,
 * bias and noise are applied. Noise is hashed from seed, index, channel and axis, so samples can
 * be computed in any order and repeat exactly. write() streams the rows to a file and puts the
 * truth beside it.
 */
#include "CalibrationRecordingGenerator.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "Attitude.h"
#include "Geodesy.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// The loader takes degrees per second to rad/s with this factor; its inverse writes them.
constexpr double rad_per_degree = 0.017453292519943295;

// The turn profile: angle turned by time tau of a turn of duration d, and its rate.
double turned(const MotionSegment& s, double tau)
{
    // The integral of turn_rate(), so the two must be changed together. It gives half the angle at
    // half the duration and the full angle at the end, where the sine term is zero; after a
    // quarter it has reached only about 0.09 of the angle.
    return s.angle * (tau / s.duration - std::sin(2 * pi * tau / s.duration) / (2 * pi));
}

double turn_rate(const MotionSegment& s, double tau)
{
    // Zero at both ends and 2 * angle / duration in the middle, so a turn joins the rests around
    // it without a jump in rate.
    return s.angle / s.duration * (1 - std::cos(2 * pi * tau / s.duration));
}

uint64_t mix(uint64_t x)
{
    // Unsigned arithmetic wraps by definition. Each step can be undone, so different keys never
    // give the same result.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A uniform number in (0, 1) from a counter.
double uniform(uint64_t key)
{
    // The shift keeps the upper 53 bits, as many as a double holds exactly, and the factor is
    // 2^-53. Adding 0.5 keeps the result above zero, which the logarithm in standard_normal()
    // needs.
    return (double(mix(key) >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

void append_fixed(std::string& out, double value)
{
    // Fixed notation, 10 decimals, correctly rounded as the recorder writes its fields (the
    // two differ only on an exact tie at the 11th decimal, which a 10-us time or a noisy
    // reading never is).
    char text[64];
    // to_chars ignores the locale, so the decimal sign is always a point: 1.5 becomes
    // 1.5000000000. It writes no terminating zero, hence the append up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 10);
    out.append(text, result.ptr);
}

}  // namespace

CalibrationRecordingGenerator::CalibrationRecordingGenerator(RecordingTruth truth) : recording(std::move(truth))
{
    // Written as a negation so that NaN is rejected along with zero and negative rates.
    if (!(recording.rate > 0))
        throw std::invalid_argument("the rate must be positive");
    Quaternion q = dcm_to_quaternion(euler_to_dcm(recording.initial_attitude));
    double t = 0;
    for (const MotionSegment& s : recording.schedule) {
        if (!(s.duration > 0))
            throw std::invalid_argument("every schedule entry needs a positive duration");
        starts.push_back(t);
        start_attitudes.push_back(q);
        // The turn multiplies from the right, which makes the axis a body axis. attitude()
        // composes in the same way and so meets the next start attitude without a step. The axis
        // must have length 1 for s.angle to be the angle really turned.
        if (s.kind == MotionSegment::Turn)
            q = quaternion_product(q, rotation_vector_to_quaternion(s.axis * s.angle));
        t += s.duration;
    }
    // One more entry than the schedule has, for the end. segment_at() and rest_samples() read
    // starts[k + 1], and an empty schedule still has a start attitude.
    starts.push_back(t);
    start_attitudes.push_back(q);
    total = t;
    // Both ends count: 10 s at 100 Hz give 1001 samples, 0 to 1000. The small term keeps a product
    // that lands just below a whole number from losing the last sample.
    samples = static_cast<std::size_t>(std::floor(total * recording.rate + 1e-9)) + 1;
    navigation_gravity_and_earth_rate(recording.place, earth, earth);
    gamma = normal_gravity(recording.place.x, recording.place.z);
}

double CalibrationRecordingGenerator::time(std::size_t i) const
{
    // Times are whole multiples of 10 us, as written to the file: at 300 Hz sample 1 is at 0.00333
    // s. The readings are computed for this rounded time, so each row agrees with its own time
    // field.
    const double ticks = std::round(double(i) * 1e5 / recording.rate);
    return ticks * 1e-5;
}

std::size_t CalibrationRecordingGenerator::segment_at(double t, double& into) const
{
    // starts has one entry per schedule entry and the end; find the entry holding t.
    std::size_t lo = 0, hi = recording.schedule.size();
    if (hi == 0 || t <= 0) {
        into = 0;
        return 0;
    }
    // Keeps starts[lo] <= t, with hi above the entry sought. A time on a boundary belongs to the
    // later entry: with starts 0, 10, 12, 20 and t = 12, lo goes 0, 1, 2 and into is 0. The
    // callers deal with an empty schedule and with times from the end on beforehand.
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (starts[mid] <= t)
            lo = mid;
        else
            hi = mid;
    }
    into = t - starts[lo];
    return lo;
}

Quaternion CalibrationRecordingGenerator::attitude(double t) const
{
    if (recording.schedule.empty() || t <= 0)
        return start_attitudes.front();
    if (t >= total)
        return start_attitudes.back();
    double into = 0;
    const std::size_t k = segment_at(t, into);
    const MotionSegment& s = recording.schedule[k];
    if (s.kind == MotionSegment::Rest)
        return start_attitudes[k];
    return quaternion_product(start_attitudes[k], rotation_vector_to_quaternion(s.axis * turned(s, into)));
}

Triad CalibrationRecordingGenerator::body_rate(double t) const
{
    if (recording.schedule.empty() || t <= 0 || t >= total)
        return {};
    double into = 0;
    const MotionSegment& s = recording.schedule[segment_at(t, into)];
    if (s.kind == MotionSegment::Rest)
        return {};
    // A turn about a fixed axis leaves that axis unchanged in the body frame, so the rate needs no
    // rotation.
    return s.axis * turn_rate(s, into);
}

Triad CalibrationRecordingGenerator::angular_rate(double t) const
{
    // The gyroscope senses the Earth's rotation as well. The transpose takes it from navigation to
    // body axes, so it is present even at rest.
    return body_rate(t) + transpose_times(quaternion_to_dcm(attitude(t)), earth);
}

Triad CalibrationRecordingGenerator::specific_force(double t) const
{
    // The body only turns in place, so the force is just the reaction to gravity. Down is
    // positive, which makes it -gamma on the third axis when level.
    return transpose_times(quaternion_to_dcm(attitude(t)), Triad(0, 0, -gamma));
}

double CalibrationRecordingGenerator::temperature(double t) const
{
    return recording.temperature.at(t);
}

double CalibrationRecordingGenerator::recorded_temperature(std::size_t i) const
{
    const TemperatureLaw& law = recording.temperature;
    // Slot 3 of channel 0: the triads' noise uses slots 0 to 2 only.
    double v = temperature(time(i));
    if (law.noise != 0)
        v += law.noise * standard_normal(mix(recording.seed) ^ (uint64_t(i) << 8) ^ 3u);
    // Rounds to the nearest step: with a resolution of 0.5, 23.3 is recorded as 23.5. Zero leaves
    // the value as it is. The sensor models use the true temperature, not this one.
    return law.resolution > 0 ? std::round(v / law.resolution) * law.resolution : v;
}

std::vector<std::pair<std::size_t, std::size_t>> CalibrationRecordingGenerator::rest_samples() const
{
    std::vector<std::pair<std::size_t, std::size_t>> rests;
    for (std::size_t k = 0; k < recording.schedule.size(); ++k) {
        if (recording.schedule[k].kind != MotionSegment::Rest)
            continue;
        // The ranges are half open, and a sample exactly on either boundary counts as rest, since
        // a turn begins and ends with zero rate. At 100 Hz a rest from 0 to 10 s gives 0 to 1001.
        // A rest too short to hold a sample is dropped below.
        const auto first = static_cast<std::size_t>(std::ceil(starts[k] * recording.rate - 1e-9));
        const auto last = std::min(samples, static_cast<std::size_t>(std::floor(starts[k + 1] * recording.rate + 1e-9)) + 1);
        if (first < last)
            rests.emplace_back(first, last);
    }
    return rests;
}

double CalibrationRecordingGenerator::standard_normal(uint64_t key)
{
    // The Box-Muller transform, using the cosine half only. The second uniform number comes from
    // the same key with every other bit flipped, so no state is kept between calls.
    const double u1 = uniform(key), u2 = uniform(key ^ 0x5555555555555555ull);
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * pi * u2);
}

Triad CalibrationRecordingGenerator::noise(std::size_t i, unsigned channel, double sd) const
{
    if (sd == 0)
        return {};
    double v[3];
    // Axis, channel and index occupy separate bits of the key: 0 to 3, 4 to 7 and 8 upwards.
    // Channels must therefore stay below 16.
    for (unsigned axis = 0; axis < 3; ++axis)
        v[axis] = sd * standard_normal(mix(recording.seed) ^ (uint64_t(i) << 8) ^ (uint64_t(channel) << 4) ^ axis);
    return {v[0], v[1], v[2]};
}

const TriadTruth& CalibrationRecordingGenerator::accelerometer_truth(std::size_t k) const
{
    // Index 0 is the main triad and k - 1 counts the further ones; at() throws when k is too
    // large.
    return k == 0 ? recording.accelerometer : recording.more_accelerometers.at(k - 1);
}

const TriadTruth& CalibrationRecordingGenerator::gyroscope_truth(std::size_t k) const
{
    return k == 0 ? recording.gyroscope : recording.more_gyroscopes.at(k - 1);
}

// Noise channels: a1 0, g1 1 (as before further triads existed), a2.. 2.., g2.. 8.., m1 15.
Triad CalibrationRecordingGenerator::accelerometer_reading(std::size_t i, std::size_t k) const
{
    const double t = time(i);
    const double offset = temperature(t) - recording.temperature.reference;
    const TriadTruth& a = accelerometer_truth(k);
    // a2 has k = 1 and gets channel 2. Channel 8 belongs to g2, so k may go up to 6 here before
    // two sensors share their noise.
    const unsigned channel = k == 0 ? 0u : unsigned(1 + k);
    return a.sensor_matrix(offset) * specific_force(t) + a.bias_at(offset) + noise(i, channel, a.noise);
}

Triad CalibrationRecordingGenerator::gyroscope_reading(std::size_t i, std::size_t k) const
{
    const double t = time(i);
    const double offset = temperature(t) - recording.temperature.reference;
    const TriadTruth& g = gyroscope_truth(k);
    const unsigned channel = k == 0 ? 1u : unsigned(7 + k);
    // The g-sensitivity acts on the input, so the sensor matrix scales it together with the rate.
    const Triad input = angular_rate(t) + g.g_sensitivity * specific_force(t);
    return g.sensor_matrix(offset) * input + g.bias_at(offset) + noise(i, channel, g.noise);
}

Triad CalibrationRecordingGenerator::magnetometer_reading(std::size_t i) const
{
    const double t = time(i);
    const double offset = temperature(t) - recording.temperature.reference;
    const TriadTruth& m = recording.magnetometer;
    const Triad field = transpose_times(quaternion_to_dcm(attitude(t)), recording.magnetic_field);
    return m.sensor_matrix(offset) * field + m.bias_at(offset) + noise(i, 15, m.noise);
}

std::string CalibrationRecordingGenerator::header() const
{
    // The columns must come in the order in which row_values() fills them: time, then six per
    // triad, three axes followed by their temperatures.
    std::string h = "time";
    auto triad = [&h](const std::string& p) {
        h += ", " + p + "x, " + p + "y, " + p + "z, t" + p + "x, t" + p + "y, t" + p + "z";
    };
    for (std::size_t k = 0; k < accelerometer_count(); ++k)
        triad("a" + std::to_string(k + 1));
    for (std::size_t k = 0; k < gyroscope_count(); ++k)
        triad("g" + std::to_string(k + 1));
    if (recording.has_magnetometer)
        triad("m1");
    h += '\n';
    return h;
}

std::vector<double> CalibrationRecordingGenerator::row_values(std::size_t i) const
{
    const double t = time(i);
    // Without a temperature sensor the columns stay in place and hold zero, so the layout does not
    // change.
    const double temp = recording.has_temperature ? recorded_temperature(i) : 0.0;
    std::vector<double> fields = {t};
    auto triad = [&fields, temp](const Triad& v) { fields.insert(fields.end(), {v.x, v.y, v.z, temp, temp, temp}); };
    for (std::size_t k = 0; k < accelerometer_count(); ++k)
        triad(accelerometer_reading(i, k));
    // The model works in rad/s, while the file holds degrees per second.
    for (std::size_t k = 0; k < gyroscope_count(); ++k)
        triad(gyroscope_reading(i, k) * (1 / rad_per_degree));
    if (recording.has_magnetometer)
        triad(magnetometer_reading(i));
    return fields;
}

std::string CalibrationRecordingGenerator::row_text(std::size_t i) const
{
    std::string text;
    bool first = true;
    for (double v : row_values(i)) {
        if (!first)
            text += ',';
        append_fixed(text, v);
        first = false;
    }
    text += '\n';
    return text;
}

void CalibrationRecordingGenerator::write(const std::string& path) const
{
    // Binary mode keeps the line ends as they are on every platform. The smart pointer closes the
    // file when an exception leaves the function.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot create " + path);
    std::string chunk = header();
    for (std::size_t i = 0; i < samples; ++i) {
        chunk += row_text(i);
        // Rows are gathered and written in blocks of about 1 MiB, so a long recording never has to
        // fit in memory.
        if (chunk.size() > (1u << 20)) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size())
                throw std::runtime_error("cannot write " + path);
            chunk.clear();
        }
    }
    // Closing flushes the last buffered bytes, so its result counts as a write error too.
    // release() keeps the pointer from closing the file a second time. The truth file follows only
    // after this has succeeded.
    if (std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size() || std::fclose(file.release()) != 0)
        throw std::runtime_error("cannot write " + path);
    write_truth(path + ".truth.txt");
}

void CalibrationRecordingGenerator::write_truth(const std::string& path) const
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot create " + path);
    std::string text;
    auto line = [&text](const std::string& s) { text += s + '\n'; };
    const RecordingTruth& r = recording;
    line("rate (Hz): " + std::to_string(r.rate) + ", samples: " + std::to_string(samples));
    line(to_text(r.place, "place (lat rad, lon rad, height m)"));
    line(to_text(r.initial_attitude, "initial attitude (roll, pitch, yaw rad)"));
    line("gravity (m/s^2): " + std::to_string(gamma));
    line("temperature (degC): start " + std::to_string(r.temperature.start) + ", end "
         + std::to_string(r.temperature.end) + ", time constant (s) " + std::to_string(r.temperature.time_constant)
         + ", reference " + std::to_string(r.temperature.reference) + ", reading noise "
         + std::to_string(r.temperature.noise) + ", resolution " + std::to_string(r.temperature.resolution));
    auto triad = [&line](const char* name, const TriadTruth& t, bool gyro) {
        line(std::string(name) + ":");
        line(to_text(t.bias, "bias"));
        line(to_text(t.scale, "scale"));
        line(to_text(t.misalignment, "misalignment"));
        line(to_text(t.calibration_matrix(), "calibration matrix"));
        line(to_text(t.bias_slope, "bias per degC"));
        line(to_text(t.scale_slope, "scale per degC"));
        line("noise: " + std::to_string(t.noise));
        if (gyro)
            line(to_text(t.g_sensitivity, "g-sensitivity"));
    };
    triad("accelerometer (m/s^2)", r.accelerometer, false);
    if (r.has_gyroscope)
        triad("gyroscope (rad/s)", r.gyroscope, true);
    // Numbering starts at 2, so the names match the a2, a3 and so on of the header.
    for (std::size_t k = 0; k < r.more_accelerometers.size(); ++k)
        triad(("accelerometer a" + std::to_string(k + 2) + " (m/s^2)").c_str(), r.more_accelerometers[k], false);
    for (std::size_t k = 0; r.has_gyroscope && k < r.more_gyroscopes.size(); ++k)
        triad(("gyroscope g" + std::to_string(k + 2) + " (rad/s)").c_str(), r.more_gyroscopes[k], true);
    if (r.has_magnetometer) {
        triad("magnetometer", r.magnetometer, false);
        line(to_text(r.magnetic_field, "magnetic field (north-east-down)"));
    }
    line("schedule:");
    for (std::size_t k = 0; k < r.schedule.size(); ++k) {
        const MotionSegment& s = r.schedule[k];
        std::string entry = std::to_string(starts[k]) + " s: ";
        if (s.kind == MotionSegment::Rest)
            entry += "rest " + std::to_string(s.duration) + " s";
        else
            entry += "turn " + std::to_string(s.angle) + " rad in " + std::to_string(s.duration) + " s about "
                + to_text(s.axis);
        line(entry);
    }
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() || std::fclose(file.release()) != 0)
        throw std::runtime_error("cannot write " + path);
}
