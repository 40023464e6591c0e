/*
 * Writes ready-made navigation statistics as comma-separated text, one line per record, building
 * the whole text in memory before it replaces the file. It computes no statistics itself; it only
 * scales attitude from radians to degrees.
 */
#include "NavigationStatistics.h"

#include <cstdio>

#include "ReportFiles.h"

namespace {

constexpr double degrees_per_radian = 57.29577951308232;

void add_group(std::string& line, const NavigationStatistics::Group& g, double k)
{
    // This order has to match the header line's columns. The norm figures come from the record and
    // are not derived from the mean and spread triads.
    const double values[8] = {g.mean.x, g.spread.x, g.mean.y, g.spread.y, g.mean.z, g.spread.z, g.norm_mean,
                              g.norm_spread};
    char field[64];
    for (double v : values) {
        std::snprintf(field, sizeof field, ", %0.3lf", v * k);
        line += field;
    }
}

}  // namespace

bool write_statistical_results(const std::vector<NavigationStatistics>& records, const std::string& path)
{
    std::string text = "settings, pos_x, pos_x_sd, pos_y, pos_y_sd, pos_z, pos_z_sd, pos_norm, pos_norm_sd"
                       ", vel_x, vel_x_sd, vel_y, vel_y_sd, vel_z, vel_z_sd, vel_norm, vel_norm_sd"
                       ", att_x, att_x_sd, att_y, att_y_sd, att_z, att_z_sd, att_norm, att_norm_sd\n";
    for (const NavigationStatistics& r : records) {
        text += r.name;
        add_group(text, r.position, 1);
        add_group(text, r.velocity, 1);
        add_group(text, r.attitude, degrees_per_radian);
        text += "\n";
    }
    return report_files::replace(path, text);
}
