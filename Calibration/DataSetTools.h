#pragma once

#include <string>
#include <vector>

// Small helpers kept beside the data set for tools around the calibration.

// y0 + (y1 - y0) / 2 (1 + tanh(7.5 (x - (x0 + x1) / 2) / (x1 - x0))): a smooth step from y0 at
// x0 to y1 at x1.
double smooth_step(double x, double x0, double x1, double y0, double y1);
double nan_to_zero(double v);
// The whole file as raw bytes; empty when it cannot be read.
std::vector<char> read_file_bytes(const std::string& path);
// The same in a new array the caller deletes with delete[] (null when it cannot be read).
char* read_file_array(const std::string& path, std::size_t& size);
