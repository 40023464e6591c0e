#pragma once

#include <string>
#include <vector>

#include "Triad.h"

// The spread of the navigation test's errors over several runs of one setting: per group
// (position, velocity, attitude in rad) the mean and spread of x, y, z and of the norm.
// No calibration flow makes them; "statistical_res.csv" lists them.
struct NavigationStatistics
{
    struct Group
    {
        Triad mean;
        Triad spread;
        double norm_mean = 0;
        double norm_spread = 0;
    };

    std::string name;
    Group position;
    Group velocity;
    Group attitude;
};

// Replaces the file (by default "statistical_res.csv" in the working directory) with one line
// per record. False when it cannot be written.
bool write_statistical_results(const std::vector<NavigationStatistics>& records,
                               const std::string& path = "statistical_res.csv");
