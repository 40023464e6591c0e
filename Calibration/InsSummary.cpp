/*
 * Reduces the navigation errors of several data sets to means and standard deviations, prints them
 * and writes collected summaries as comma-separated text. print_ins_summary appends one record per
 * call to the caller's results, and write_statistical_results later turns that vector into a file.
 * Records keep attitude in radians; each output converts to degrees for itself.
 */
#include "InsSummary.h"

#include <cmath>

#include "CalibrationData.h"
#include "ReportFiles.h"

namespace {

constexpr double degrees_per_radian = 57.29577951308232;

void mean_and_sd(const std::vector<Triad>& errors, Triad& mean, Triad& sd)
{
    // Cleared before the early return, so an empty input yields zeros rather than the caller's old
    // values or a division by zero.
    mean = Triad();
    sd = Triad();
    if (errors.empty())
        return;
    const double n = double(errors.size());
    for (const Triad& e : errors)
        mean += e;
    mean = mean * (1 / n);
    // A second pass, since the deviations need the finished mean. Errors 1 and 3 in x give mean 2,
    // squares 2 and sd sqrt(2 / 2) = 1.
    Triad squares;
    for (const Triad& e : errors) {
        const Triad d = e - mean;
        squares += Triad(d.x * d.x, d.y * d.y, d.z * d.z);
    }
    sd = Triad(std::sqrt(squares.x / n), std::sqrt(squares.y / n), std::sqrt(squares.z / n));
}

void print_line(std::ostream& out, const char* title, const Triad& v, const char* unit)
{
    out << title << to_text(v) << " ~ " << norm(v) << unit << '\n';
}

}  // namespace

void print_ins_summary(const std::vector<CalibrationData>& sets, const std::string& type,
                       std::vector<InsSummary>& results, std::ostream& out)
{
    std::vector<Triad> position, velocity, attitude;
    for (const CalibrationData& set : sets) {
        position.push_back(set.position_error);
        velocity.push_back(set.velocity_error);
        attitude.push_back(set.attitude_error);
    }
    // Even entries are means and odd ones deviations; the copy into summary.values and the printed
    // lines below both rely on this order.
    Triad stats[6];
    mean_and_sd(position, stats[0], stats[1]);
    mean_and_sd(velocity, stats[2], stats[3]);
    mean_and_sd(attitude, stats[4], stats[5]);

    InsSummary summary;
    summary.type = type;
    for (int k = 0; k < 6; ++k) {
        summary.values[3 * k] = stats[k].x;
        summary.values[3 * k + 1] = stats[k].y;
        summary.values[3 * k + 2] = stats[k].z;
    }
    results.push_back(summary);

    if (!type.empty())
        out << "Calibration Type = " << type << '\n';
    out << "INS Test Results Summary" << '\n';
    print_line(out, "Position Error Mean = ", stats[0], " (m)");
    print_line(out, "Position Error SD = ", stats[1], " (m)");
    print_line(out, "Velocity Error Mean = ", stats[2], " (m/s)");
    print_line(out, "Velocity Error SD = ", stats[3], " (m/s)");
    // Only the printed copy is scaled; the stored record is already in results, in radians.
    print_line(out, "Attitude Error Mean = ", stats[4] * degrees_per_radian, " (deg)");
    print_line(out, "Attitude Error SD = ", stats[5] * degrees_per_radian, " (deg)");
    out.flush();
}

bool write_statistical_results(const std::vector<InsSummary>& results, const std::string& path)
{
    std::string text = "settings, pos_x, pos_x_sd, pos_y, pos_y_sd, pos_z, pos_z_sd, pos_norm, pos_norm_sd"
                       ", vel_x, vel_x_sd, vel_y, vel_y_sd, vel_z, vel_z_sd, vel_norm, vel_norm_sd"
                       ", att_x, att_x_sd, att_y, att_y_sd, att_z, att_z_sd, att_norm, att_norm_sd\n";
    for (const InsSummary& r : results) {
        text += r.type;
        for (int group = 0; group < 3; ++group) {
            // Each group takes six values, mean then spread: group 1 (velocity) has its mean at
            // values[6] to [8] and its spread at [9] to [11].
            const double* mean = r.values + 6 * group;
            const double* spread = mean + 3;
            const double k = group == 2 ? degrees_per_radian : 1;
            // Mean and spread alternate here to match the header's columns, unlike the stored
            // order.
            const double pairs[8] = {mean[0], spread[0], mean[1], spread[1], mean[2], spread[2],
                                     norm(Triad(mean[0], mean[1], mean[2])),
                                     norm(Triad(spread[0], spread[1], spread[2]))};
            // Scaling after the norm is sound because the norm of k v is k times the norm of v for
            // positive k.
            for (double v : pairs)
                text += ", " + report_files::fixed(v * k, 3);
        }
        text += "\n";
    }
    return report_files::replace(path, text);
}
