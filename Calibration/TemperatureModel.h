#pragma once

#include <vector>

#include "Matrix3.h"
#include "Sensor.h"
#include "Triad.h"

// The multi-file temperature model of one sensor triad: per axis, bias and scale error as
// straight lines over temperature referenced to 0 degC, the averaged non-orthogonality and
// g-sensitivity, and the smoothed tables of bias and scale over temperature.

// What the model reads of one file's triad. The files' triads carry their whole series; the
// model needs only these, so it works on these few numbers rather than on copies of them.
struct TriadSummary
{
    explicit TriadSummary(const Sensor& triad);

    Triad mean_temperature;
    Triad bias;
    Triad scale;
    Matrix3 nonorthogonality;
    Matrix3 g_sensitivity;
    // Some temperature reading is not 0: a sensor without a temperature sensor records 0
    // throughout.
    bool holds_temperature = false;
};

struct LineFit
{
    float slope = 0;
    float intercept = 0;
    // False when the points gave no slope to find and it was set to 0.
    bool slope_fitted = false;
    // Largest less smallest x of the points of non-zero weight.
    double spread = 0;
};

// y = slope x + intercept, least squares with weights. One point gives slope 0 through it.
// When the weighted points' x span less than least_spread, or all share one x, the line has
// no slope to find: slope 0 and the weighted mean of y (with one x the normal equations would
// be singular).
LineFit weighted_line_fit(const std::vector<double>& y, const std::vector<double>& x, const std::vector<double>& w,
                          double least_spread = 0);

// A slope over temperature is fitted only from files whose mean temperatures (of the files of
// non-zero weight) span at least this, degC. Files recorded one after another on one bench
// differ by hundredths of a degree or less while the readings within each wander by about a degree: a
// line through them fits the files' noise, not the sensor, and the board would apply it at every
// other temperature. Twice that wander is taken as the least spread that carries a slope.
constexpr double least_slope_spread = 2.0;

// Every line over the files' temperatures: weighted_line_fit with least_slope_spread.
LineFit temperature_line_fit(const std::vector<double>& y, const std::vector<double>& temperatures,
                             const std::vector<double>& w);

// Per axis: the mean temperature of the (at most four) warmest files of non-zero weight, and
// the mean bias of the same files.
void temperature_reference(Sensor& result, const std::vector<TriadSummary>& files, const std::vector<double>& w);

// Fills the result's coefficient set: lines moved to 0 degC, weighted mean matrices; marks
// the axes whose slopes could not be fitted (Sensor::unfitted_temperature_slopes), keeps
// the spread of temperature found on each axis (Sensor::temperature_spreads) and whether the
// files of non-zero weight hold temperature readings at all (Sensor::temperature_recorded).
void fit_linear_temperature_model(Sensor& result, const std::vector<TriadSummary>& files,
                                  const std::vector<double>& w);

// Fills the result's bias and scale tables (at most 10 smoothed points per axis) and the
// at-zero intercepts of its matrices.
void build_temperature_tables(Sensor& result, const std::vector<TriadSummary>& files, const std::vector<double>& w);
