/*
 * Computes a fixed motion as a pure function of the sample index and converts it to the integer
 * codes of a given grade. codes() divides each physical value by its step and arranges the results
 * in block order. No state is kept, so the same index gives the same sample in any order of calls.
 */
#include "EmuImuMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Grade = EmuImuMotion::Grade;

constexpr double word_half = 65536.0;  // a 16-bit word is the upper half of a 32-bit one
constexpr double pi = 3.14159265358979323846;

// Sensitivities of a 16-bit LSB (accel in m/s2, gyro in deg/s), taken down to the 32-bit LSB.
const Grade grades[] = {
    {"TVI81x", "TVI812", 21, 0.012246849056314651 / word_half, 0.1 / word_half, 0.1, 0},
    {"TVI81x", "TVI817_1Q", 21, 0.00245 / word_half, 0.00625 / word_half, 0.1, 0},
    {"TVI81x", "TVI817_2Q", 21, 0.00245 / word_half, 0.025 / word_half, 0.1, 0},
    {"TVI81x", "TVI817_3Q", 21, 0.00245 / word_half, 0.1 / word_half, 0.1, 0},
    {"TVI460", "TVI460_1R", 22, 1.28e-3 * 9.78 / word_half, 0.004 / word_half, 0.005, 25},
    {"TVI460", "TVI460_2R", 22, 1.28e-3 * 9.78 / word_half, 0.016 / word_half, 0.005, 25},
    {"TVI460", "TVI460_3R", 22, 1.28e-3 * 9.78 / word_half, 0.064 / word_half, 0.005, 25},
};

int32_t to_code(double value, double step, int bits)
{
    const double lo = bits == 16 ? -32768.0 : double(std::numeric_limits<int32_t>::min());
    const double hi = bits == 16 ? 32767.0 : double(std::numeric_limits<int32_t>::max());
    // Rounding to the nearest code keeps the error within half a step. The clamp must come before
    // the cast, since converting an out-of-range double to int32_t is undefined.
    return int32_t(std::clamp(std::round(value / step), lo, hi));
}

}  // namespace

const Grade* EmuImuMotion::grade(const QString& family, const QString& model)
{
    for (const Grade& g : grades)
        if (family == QLatin1String(g.family) && model == QLatin1String(g.model))
            return &g;
    return nullptr;
}

double EmuImuMotion::accel(int index, int axis)
{
    const double phase = 2 * pi * index / 250.0 + axis * 2.1;
    // The offset of 2.1 rad per axis makes the axes differ at the same index, so swapped axes show
    // up. One cycle takes 250 samples, and axis 2 swings from 3.28 to 16.28.
    return (axis == 2 ? 9.78 : 0.0) + 6.5 * std::sin(phase);
}

double EmuImuMotion::gyro(int index, int axis)
{
    const double phase = 2 * pi * index / 180.0 + axis * 1.3;
    // Amplitude and phase both differ by axis; the cycle of 180 samples drifts against the
    // accelerometer's 250.
    return (axis == 0 ? 90.0 : axis == 1 ? -40.0 : 15.0) * std::sin(phase);
}

double EmuImuMotion::temperature(int index)
{
    return 31.5 + 4.0 * std::sin(2 * pi * index / 1000.0);
}

double EmuImuMotion::accel_step(const Grade& grade, int data_bits)
{
    // The table holds 32-bit steps, so a 16-bit code is worth 65536 times as much: 0.00245 m/s2
    // for a TVI817_1Q.
    return grade.accel_lsb * (data_bits == 32 ? 1.0 : word_half);
}

double EmuImuMotion::gyro_step(const Grade& grade, int data_bits)
{
    return grade.gyro_lsb * (data_bits == 32 ? 1.0 : word_half);
}

double EmuImuMotion::temperature_step(const Grade& grade)
{
    return grade.temperature_lsb;
}

QList<int32_t> EmuImuMotion::codes(const Grade& grade, int index, int data_bits)
{
    // Widths other than 32 are treated as 16, matching the step functions.
    const int bits = data_bits == 32 ? 32 : 16;
    QList<int32_t> accel_codes, gyro_codes;
    for (int axis = 0; axis < 3; ++axis) {
        accel_codes << to_code(accel(index, axis), accel_step(grade, bits), bits);
        gyro_codes << to_code(gyro(index, axis), gyro_step(grade, bits), bits);
    }
    // Temperature stays a 16-bit code at either width. At index 0 it is 31.5 degC, giving (31.5 -
    // 25) / 0.005 = 1300 for a TVI460 and 315 for the others.
    const int32_t temperature_code =
        to_code(temperature(index) - grade.temperature_offset, temperature_step(grade), 16);
    // The TVI460 block starts with the accelerometer, the others with the gyroscope.
    QList<int32_t> out = grade.type == 22 ? accel_codes + gyro_codes : gyro_codes + accel_codes;
    out << temperature_code;
    return out;
}
