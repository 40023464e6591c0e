/*
 * Offers a smooth step, a NaN filter and whole-file reading, where an empty result stands for an
 * empty file as well as a failed read.
 */
#include "DataSetTools.h"

#include <cmath>
#include <cstring>
#include <fstream>

double smooth_step(double x, double x0, double x1, double y0, double y1)
{
    // tanh(3.75) is about 0.9989, so at x0 and x1 the curve is still some 0.06 % of the step away
    // from y0 and y1. x0 and x1 must differ.
    return y0 + (y1 - y0) / 2 * (1 + std::tanh(7.5 * (x - (x0 + x1) / 2) / (x1 - x0)));
}

double nan_to_zero(double v)
{
    return std::isnan(v) ? 0 : v;
}

std::vector<char> read_file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff end = in.tellg();
    if (end <= 0)
        return {};
    std::vector<char> bytes(static_cast<std::size_t>(end));
    in.seekg(0);
    if (!in.read(bytes.data(), end))
        return {};
    return bytes;
}

char* read_file_array(const std::string& path, std::size_t& size)
{
    const std::vector<char> bytes = read_file_bytes(path);
    size = bytes.size();
    if (bytes.empty())
        return nullptr;
    char* array = new char[bytes.size()];
    std::memcpy(array, bytes.data(), bytes.size());
    return array;
}
