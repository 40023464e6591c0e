#pragma once

#include <iostream>
#include <string>
#include <vector>

class CalibrationData;

// The navigation-test errors of a set of data sets in one calibration type: per error vector
// (position m, velocity m/s, attitude rad) the mean and the standard deviation over the data
// sets, component by component, in the order position mean, position SD, velocity mean,
// velocity SD, attitude mean, attitude SD.
struct InsSummary
{
    std::string type;
    double values[18] = {};
};

// Appends the summary of the data sets' last navigation tests to results and prints it. The
// spread is the population standard deviation, so one data set has a spread of 0; no data set
// gives zeros. No calibration step uses it.
void print_ins_summary(const std::vector<CalibrationData>& sets, const std::string& type,
                       std::vector<InsSummary>& results, std::ostream& out = std::cout);

// Replaces the file (by default "statistical_res.csv" in the working directory) with one line
// per summary: its type, then per error vector the mean and spread of x, y, z and the norms of
// the mean and spread triads (attitude in degrees). False when it cannot be written. No
// calibration step uses it.
bool write_statistical_results(const std::vector<InsSummary>& results,
                               const std::string& path = "statistical_res.csv");
