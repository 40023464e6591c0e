#pragma once

#include <vector>

// Least-squares fit of errors = a times^b in logarithms. False, with a and b unchanged, when
// the 2 x 2 normal matrix is singular (no pairs, or every time the same).
bool fit_power_law(const std::vector<double>& times, const std::vector<double>& errors, double& a, double& b);
