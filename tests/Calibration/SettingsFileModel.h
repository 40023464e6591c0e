#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "GramSchmidt.h"
#include "Matrix3.h"
#include "RecordingTruth.h"
#include "SettingsFileWalker.h"
#include "Triad.h"

// A settings file's triad model as the tests read it, applied as the board applies it, and
// the truth of a generated recording in the same terms. The board takes a raw triad r at the
// temperature T (degC) to
//   u = (1 + scale(T)) (r - bias(T)) axis by axis,  v = (I + nonorthogonality) u,
// and a gyroscope's v less its g-sensitivity times the accelerometer's v; bias and scale are
// lines over T.
namespace settings_model {

struct TriadModel
{
    Triad bias, bias_slope;    // at 0 degC, per degC
    Triad scale, scale_slope;  // scale error: the factor less one
    Matrix3 nonorthogonality;  // departure from the identity
    Matrix3 g_sensitivity;     // gyroscopes
};

inline Matrix3 matrix_of(const std::vector<float>& v)
{
    Matrix3 m;
    for (int k = 0; k < 9; ++k)
        m(k / 3, k % 3) = double(v[std::size_t(k)]);
    return m;
}

inline Triad triad_of(const std::vector<float>& v)
{
    return {double(v[0]), double(v[1]), double(v[2])};
}

// The model of the records prefix + " Bias" and so on ("Acc1", "Gyr1"); false when one is
// missing or holds another count of numbers.
inline bool decode(const std::vector<settings_walker::Record>& records, const std::string& prefix, TriadModel& m)
{
    auto numbers = [&](const char* name, std::size_t count, std::vector<float>& out) {
        const settings_walker::Record* r = settings_walker::find(records, prefix + name);
        out = r ? r->numbers() : std::vector<float>();
        return out.size() == count;
    };
    std::vector<float> bias, bias_slope, scale, scale_slope, nonorthogonality, g, reference;
    if (!numbers(" Bias", 3, bias) || !numbers(" Bias Temperature Slope", 3, bias_slope) || !numbers(" Scale", 3, scale)
        || !numbers(" Scale Temperature Slope", 3, scale_slope) || !numbers(" Nonorthogonality", 9, nonorthogonality)
        || !numbers(" Reference Temperature", 3, reference))
        return false;
    // The lines are referred to 0 degC.
    if (reference != std::vector<float>{0, 0, 0})
        return false;
    m.bias = triad_of(bias);
    m.bias_slope = triad_of(bias_slope);
    m.scale = triad_of(scale);
    m.scale_slope = triad_of(scale_slope);
    m.nonorthogonality = matrix_of(nonorthogonality);
    m.g_sensitivity = Matrix3();
    if (prefix.compare(0, 3, "Gyr") == 0) {
        if (!numbers(" G-Sensitivity", 9, g))
            return false;
        m.g_sensitivity = matrix_of(g);
    }
    return true;
}

// The calibrated triad of a raw one; accel is the calibrated accelerometer triad of the same
// sample (read by gyroscopes only).
inline Triad apply(const TriadModel& m, const Triad& raw, double temperature, const Triad& accel = Triad())
{
    Triad u;
    for (int a = 0; a < 3; ++a) {
        const double bias = component(m.bias, a) + component(m.bias_slope, a) * temperature;
        const double scale = component(m.scale, a) + component(m.scale_slope, a) * temperature;
        component(u, a) = (1 + scale) * (component(raw, a) - bias);
    }
    Matrix3 axes = m.nonorthogonality;
    for (int a = 0; a < 3; ++a)
        axes(a, a) += 1;
    return axes * u - m.g_sensitivity * accel;
}

// The terms of one triad at one temperature: what a file made from recordings at that
// temperature alone would hold.
struct Terms
{
    Triad bias, scale;
    Matrix3 nonorthogonality, g_sensitivity;
};

// A calibration matrix M (calibrated = M (raw - bias)) in the file's terms: the factor of axis
// i is 1 / |row i of M^-1|, and I + nonorthogonality = M diag(1 / factor).
inline Terms terms_of(const Matrix3& M, const Triad& bias, const Matrix3& g_sensitivity)
{
    const Matrix3 inverse = M.inverse();
    Terms t;
    t.bias = bias;
    t.g_sensitivity = g_sensitivity;
    for (int i = 0; i < 3; ++i) {
        const double row = std::sqrt(inverse(i, 0) * inverse(i, 0) + inverse(i, 1) * inverse(i, 1)
                                     + inverse(i, 2) * inverse(i, 2));
        component(t.scale, i) = 1 / row - 1;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.nonorthogonality(i, j) = M(i, j) / (1 + component(t.scale, j)) - (i == j ? 1 : 0);
    return t;
}

// The truth's gyroscope calibration matrix M and g-sensitivity G at a temperature offset from
// its reference, as the fit finds them: in the calibrated accelerometer's axes, which are the
// body's turned by the rotation Q that the accelerometer fit leaves out of its lower-triangular
// matrix, so M = Q^T S^-1 and G = Q^T G Q.
inline void gyroscope_in_accelerometer_axes(const RecordingTruth& truth, double offset, Matrix3& M, Matrix3& G)
{
    Matrix3 Q, L;
    ql_decompose(truth.accelerometer.calibration_matrix(offset), Q, L);
    M = transpose_product(Q, truth.gyroscope.calibration_matrix(offset));
    G = transpose_product(Q, truth.gyroscope.g_sensitivity) * Q;
}

// The truth's gyroscope at a temperature in the file's terms.
inline Terms gyroscope_terms(const RecordingTruth& truth, double temperature)
{
    const double offset = temperature - truth.temperature.reference;
    Matrix3 M, G;
    gyroscope_in_accelerometer_axes(truth, offset, M, G);
    return terms_of(M, truth.gyroscope.bias_at(offset), G);
}

// Terms at two temperatures joined as the temperature model joins two files: bias and scale
// on the line through both, referred to 0 degC; the matrices their means.
inline TriadModel joined(const Terms& a, double Ta, const Terms& b, double Tb)
{
    TriadModel m;
    const double span = Tb - Ta;
    m.bias_slope = (b.bias - a.bias) * (1 / span);
    m.bias = a.bias - m.bias_slope * Ta;
    m.scale_slope = (b.scale - a.scale) * (1 / span);
    m.scale = a.scale - m.scale_slope * Ta;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m.nonorthogonality(i, j) = (a.nonorthogonality(i, j) + b.nonorthogonality(i, j)) / 2;
            m.g_sensitivity(i, j) = (a.g_sensitivity(i, j) + b.g_sensitivity(i, j)) / 2;
        }
    return m;
}

// The gyroscope's numbers in the file's record order: bias, bias slope, scale, scale slope
// (three each), non-orthogonality and g-sensitivity (nine each, row by row).
inline std::vector<double> numbers_of(const TriadModel& m)
{
    std::vector<double> v;
    for (const Triad* t : {&m.bias, &m.bias_slope, &m.scale, &m.scale_slope})
        v.insert(v.end(), {t->x, t->y, t->z});
    for (const Matrix3* M : {&m.nonorthogonality, &m.g_sensitivity})
        for (int k = 0; k < 9; ++k)
            v.push_back((*M)(k / 3, k % 3));
    return v;
}

}  // namespace settings_model
