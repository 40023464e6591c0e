// The per-file report of a calibration data set and its side files.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "CalibrationData.h"
#include "Geodesy.h"
#include "ReportFiles.h"

namespace {

// Writes what the calibration found into the log and, where the settings ask for them, into files
// named after the recording. report gathers deviations, triads, packet rotations and navigation
// summaries in one text, calling the save methods on the way so that a failed write becomes a line
// in the log and does not stop the rest. Angles are held in radians and turned into degrees only
// on output. save_calibrated_data_file is not called by report; the temperature calibration of a
// single file uses it.
constexpr double degrees_per_radian = 57.29577951308232;
// A dynamic packet is listed when it turned the body by more than this, degrees.
constexpr double listed_rotation = 5;

// A line of the parameter file: its name, the sensor's index, the triad and its unit.
std::string parameter_line(const std::string& name, std::size_t index, const Triad& v, const std::string& unit)
{
    std::string line = name + ", " + std::to_string(index);
    for (double x : {v.x, v.y, v.z})
        line += ", " + report_files::fixed(x, 9);
    return line + ", " + unit + "\n";
}

Triad row(const Matrix3& M, int i)
{
    // The index picks a row of the matrix, which becomes one line of the file.
    return {M(i, 0), M(i, 1), M(i, 2)};
}

double finite_or_zero(double v)
{
    // Infinities and values that are not numbers are written as 0, so that the columns stay
    // numeric.
    return std::isfinite(v) ? v : 0.0;
}

void add_values(std::string& line, const Triad& v, double k = 1)
{
    // Each value brings its own leading comma, so the line must already hold a first field. The
    // check comes after scaling and so catches an overflow in the product too.
    for (double x : {v.x, v.y, v.z})
        line += ", " + report_files::fixed(finite_or_zero(x * k), 6);
}

}  // namespace

void CalibrationData::log_setup()
{
    std::ostringstream text;
    print_separator(text);
    text << "Initial Static Time = " << initial_static_time << std::endl;
    text << "Calibration Location = [" << latitude * degrees_per_radian << " N (deg), "
         << longitude * degrees_per_radian << " E (deg), " << height << " (m)] " << std::endl;
    text << "Initial Heading = " << heading * degrees_per_radian << " (deg)" << std::endl;
    log.push_back(text.str());
}

void CalibrationData::log_dynamic_packets()
{
    // The packets read the merged sensors of this data set, wherever it was moved since.
    bind_merged_sensors();
    point_packets_at_merged_sensors();
    std::ostringstream text;
    print_separator(text);
    int listed = 0;
    for (const EpochPacket& p : packets) {
        if (!p.dynamic)
            continue;
        const double r = norm(p.rotation()) * degrees_per_radian;
        // The negated comparison also drops a rotation that is not a number.
        if (!(r > listed_rotation))
            continue;
        // The number counts listed packets only, so it is not an index into packets.
        ++listed;
        text << "Dynamic packet " << listed << " - body rotation = " << r << ", "
             << " acos(dot(gi, gf)) = " << vector_angle(p.previous_mean_accel(), p.next_mean_accel()) * degrees_per_radian
             << ", "
             << " acos(dot(gf_est, gf)) = " << p.gravity_propagation_error() * degrees_per_radian << " (deg)"
             << std::endl;
    }
    log.push_back(text.str());
}

void CalibrationData::report()
{
    std::ostringstream text;
    print_separator(text);
    // A data set that is not ok gets this one line and returns before any side file is written.
    if (!ok) {
        text << "Not enough static packets found in " << file_name << std::endl;
        log.push_back(text.str());
        return;
    }
    bind_merged_sensors();
    if (use_accelerometers) {
        const double g = accel_norm;
        text << "Desired Accl norm = " << g << " (m/s^2)" << std::endl;
        // The deviations are held in percent of the gravity norm: 0.5 with a norm of 9.8 is
        // printed as 0.049 m/s^2. The magnetometer's stay in percent.
        text << "Accl deviation Mean = " << accel_deviation_mean * g / 100 << " (m/s^2)" << std::endl;
        text << "Accl deviation SD = " << accel_deviation_sd * g / 100 << " (m/s^2)" << std::endl;
        text << "Accl deviation Max = " << accel_deviation_max * g / 100 << " (m/s^2)" << std::endl;
    }
    if (use_magnetometers) {
        print_separator(text);
        text << "Desired Mgnt. norm = " << 1 << " (--)" << std::endl;
        text << "Mgnt. deviation Mean = " << mag_deviation_mean << " %" << std::endl;
        text << "Mgnt. deviation SD = " << mag_deviation_sd << " %" << std::endl;
        text << "Mgnt. deviation Max = " << mag_deviation_max << " %" << std::endl;
    }
    // Each use flag is paired with its own list and heading, so one loop serves the three kinds.
    const std::pair<uint8_t, std::pair<std::vector<Sensor>*, const char*>> groups[3] = {
        {use_accelerometers, {&accelerometers, "Accl #"}},
        {use_gyroscopes, {&gyroscopes, "Gyro #"}},
        {use_magnetometers, {&magnetometers, "Mgnt #"}}};
    for (const auto& [used, group] : groups) {
        if (!used)
            continue;
        std::size_t k = 0;
        for (Sensor& triad : *group.first) {
            print_separator(text);
            // The report numbers triads from 1, while the parameter file numbers them from 0.
            text << group.second << ++k << std::endl;
            triad.report(text, true, false);
        }
    }
    if (report_packets)
        log_dynamic_packets();
    // The save methods share this string; it is read only straight after a call that returned
    // false.
    std::string failure;
    if (write_parameter_file && !save_parameter_file(&failure))
        text << report_files::not_written(directory + "P_" + file_name, failure);
    if (write_statistics_file && !save_statistics_file(&failure))
        text << report_files::not_written(directory + "S_" + file_name, failure);
    // The overall line rates navigation, so it is left out when neither inertial sensor kind is in
    // use.
    if (use_accelerometers || use_gyroscopes) {
        if (!append_overall(&failure))
            text << report_files::not_written(directory + "Overall.csv", failure);
        print_separator(text);
        for (const std::string& summary : ins_summaries)
            text << summary << std::endl;
    }
    // The text is logged last so that it includes the notes on files that could not be written.
    log.push_back(text.str());
}

namespace {

// The lines of one triad in the parameter file: temperature, bias, scale and the three
// non-orthogonality rows, the kind's word first ("MGnt" on the magnetometer's Z row, as the
// file has always had it).
void add_parameter_lines(std::string& text, std::size_t i, const Sensor& s, const std::string& word,
                         const Triad& bias, const std::string& bias_unit, const std::string& z_word)
{
    // The bias comes in as an argument because the gyroscope's has already been turned into
    // degrees, while scale and non-orthogonality have no unit and are read from the sensor.
    text += parameter_line(word + " Temperature", i, s.mean_temperature(), "degC");
    text += parameter_line(word + " Bias", i, bias, bias_unit);
    text += parameter_line(word + " Scale", i, s.scale, "--");
    const std::string rows[3] = {word + " X", word + " Y", z_word + " Z"};
    for (int r = 0; r < 3; ++r)
        text += parameter_line(rows[r] + " Axis Non - Orthogonality", i, row(s.nonorthogonality, r), "--");
}

}  // namespace

// Builds the whole text in memory, gyroscopes first, then accelerometers and magnetometers, and
// hands it over in a single call. A kind whose flag is off adds no lines, and a kind without
// triads adds none either.
bool CalibrationData::save_parameter_file(std::string* failure) const
{
    std::string text = "Name, Sensor#, X, Y, Z, Unit\n";
    if (use_gyroscopes)
        for (std::size_t i = 0; i < gyroscopes.size(); ++i) {
            const Sensor& s = gyroscopes[i];
            add_parameter_lines(text, i, s, "Gyro", s.bias * degrees_per_radian, "deg / s", "Gyro");
            for (const char* axis : {"X", "Y", "Z"})
                text += parameter_line(std::string("Gyro ") + axis + " Axis g - sensitivity", i,
                                       row(s.g_sensitivity, axis[0] - 'X') * degrees_per_radian,
                                       "(deg / s) / (m / s2)");
        }
    if (use_accelerometers)
        for (std::size_t i = 0; i < accelerometers.size(); ++i)
            add_parameter_lines(text, i, accelerometers[i], "Accl", accelerometers[i].bias, "m / s2", "Accl");
    if (use_magnetometers)
        for (std::size_t i = 0; i < magnetometers.size(); ++i)
            add_parameter_lines(text, i, magnetometers[i], "Mgnt", magnetometers[i].bias, "--", "MGnt");
    return report_files::replace(directory + "P_" + file_name, text, failure);
}

// Writes one row per epoch, mixing two sources: corrected samples come from the merged sensors,
// while time, moving deviation and moving range come from the first triad of each kind.
bool CalibrationData::save_statistics_file(std::string* failure)
{
    // The three attitude columns have no names of their own in the usual header; they are
    // named after the angles.
    std::string text = "time, is_static, a_x, a_y, a_z, w_x, w_y, w_z, roll, pitch, yaw, ax_sd, ay_sd, az_sd, "
                       "wx_sd, wy_sd, wz_sd, ax_rng, ay_rng, az_rng, wx_rng, wy_rng, wz_rng\n";
    // Without both kinds there are no rows to form, but the file is still written with its header.
    if (accelerometers.empty() || gyroscopes.empty())
        return report_files::replace(directory + "S_" + file_name, text, failure);
    bind_merged_sensors();
    const Sensor& a = accelerometers.front();
    const Sensor& w = gyroscopes.front();
    // The shortest series sets the number of rows, so a moving statistic that ends early cuts the
    // table and is not read past its end.
    std::size_t rows = std::min({a.time.size(), epochs.size(), a.moving_sd.size(), a.moving_range.size(),
                                 w.moving_sd.size(), w.moving_range.size()});
    rows = std::min(rows, gyroscope.sample_count());
    for (std::size_t i = 0; i < rows; ++i) {
        // The order of these calls must follow the header: time and flag, then seven triads, 23
        // columns in all.
        text += report_files::fixed(finite_or_zero(a.time[i]), 6);
        text += ", " + std::to_string(int(epochs[i].is_static));
        add_values(text, accelerometer.read_corrected(i));
        add_values(text, gyroscope.read_corrected(i), degrees_per_radian);
        add_values(text, epochs[i].attitude, degrees_per_radian);
        add_values(text, a.moving_sd[i]);
        add_values(text, w.moving_sd[i], degrees_per_radian);
        add_values(text, a.moving_range[i]);
        add_values(text, w.moving_range[i], degrees_per_radian);
        text += '\n';
    }
    return report_files::replace(directory + "S_" + file_name, text, failure);
}

// Adds one line for this recording to a table kept in its directory: name, number of static
// intervals, temperature mean and range, and improvement. The temperatures are the x axis of the
// first accelerometer triad, or 0 without one.
bool CalibrationData::append_overall(std::string* failure) const
{
    const std::string path = directory + "Overall.csv";
    std::ostringstream line;
    line << file_name << ", " << static_intervals.size() << ", ";
    if (accelerometers.empty())
        line << 0 << ", " << 0;
    else
        line << accelerometers.front().mean_temperature().x << ", " << accelerometers.front().temperature_range().x;
    // Without two navigation tests there is no improvement to give.
    const std::size_t n = position_errors.size();
    // Compares the last two position errors in percent of the earlier one: 50 m followed by 40 m
    // gives (50 - 40) * 100 / 50 = 20, and a growing error gives a negative number. The test for 0
    // keeps the division defined.
    const double improvement =
        n >= 2 && position_errors[n - 2] != 0
            ? (position_errors[n - 2] - position_errors[n - 1]) * 100 / position_errors[n - 2]
            : 0.0;
    line << ", " << improvement << '\n';
    return report_files::append(path, line.str(), "name, states, temp_mean, temp_range, improvement\n", failure);
}

bool CalibrationData::save_calibrated_data_file(std::string* failure) const
{
    std::string text;
    // Header and rows both walk this list, which keeps the columns under their names. The second
    // member scales raw and corrected values, turning gyroscope rates into degrees per second;
    // temperatures are written as they are.
    const std::pair<const std::vector<Sensor>*, double> groups[2] = {{&accelerometers, 1.0},
                                                                     {&gyroscopes, degrees_per_radian}};
    for (const auto& [triads, unit] : groups)
        for (const Sensor& s : *triads) {
            for (const char* axis : {"x", "y", "z"})
                text += "t" + s.name + axis + ", ";
            for (const char* axis : {"x", "y", "z"})
                text += s.name + axis + ", ";
            for (const char* axis : {"x", "y", "z"})
                text += s.name + axis + "_cal, ";
        }
    text += "\n";
    // The count starts from the first accelerometer and shrinks to the shortest series of any
    // triad, so that one index suits them all. Without accelerometers it stays 0 and only the
    // header is written.
    std::size_t samples = accelerometers.empty() ? 0 : accelerometers.front().raw.size();
    for (const auto& [triads, unit] : groups)
        for (const Sensor& s : *triads)
            samples = std::min({samples, s.raw.size(), s.corrected.size(), s.temperature.size()});
    auto add = [&](const Triad& v, double k) {
        // The comma after each value matches the one that ends each header name.
        for (double x : {v.x, v.y, v.z})
            text += report_files::fixed(x * k, 5) + ", ";
    };
    // Every 50th sample is written to keep the file small: 120 samples give the rows 0, 50 and
    // 100.
    for (std::size_t i = 0; i < samples; i += 50) {
        for (const auto& [triads, unit] : groups)
            for (const Sensor& s : *triads) {
                add(s.temperature[i], 1);
                add(s.raw[i], unit);
                add(s.corrected[i], unit);
            }
        text += "\n";
    }
    return report_files::replace(directory + "T_" + file_name, text, failure);
}
