// The per-triad block of a calibration report.

#include <cmath>
#include <iostream>
#include <sstream>

#include "Attitude.h"
#include "GramSchmidt.h"
#include "ReportFiles.h"
#include "Sensor.h"
#include "SensorSeries.h"

namespace {

constexpr double degrees_per_radian = 57.29577951308232;
// One g of the report's unit conversions (not the local gravity).
constexpr double report_g = 9.7942;

Matrix3 scaled(const Matrix3& A, double k)
{
    Matrix3 B;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            B(i, j) = A(i, j) * k;
    return B;
}

}  // namespace

void Sensor::report(std::ostream& out, bool print, bool alternative)
{
    // Returns before the decomposition, so scale and nonorthogonality keep their previous values.
    if (alternative) {
        std::cout << "this option is not implemented" << std::endl;
        return;
    }
    Matrix3 Q, L;
    ql_decompose(calibration_matrix, Q, L);
    // As M = Q N^-1 diag(s), L is N^-1 diag(s) and its inverse R is diag(1/s) N: row i of R is row
    // i of N divided by s_i.
    const Matrix3 R = L.inverse();
    // Taking ratios within a row cancels its positive scale, so the angles come first and the
    // scales after. A row (-0.3, 0.4) gives cos(a1) = 0.8 and a scale of 0.8 / 0.4 = 2.
    const double a1 = std::atan2(-R(1, 0), R(1, 1));
    const double a2 = std::atan2(R(2, 0), R(2, 2));
    // R(2, 2) also carries the factor cos(a2), which is divided out here, so a2 must be known
    // first.
    const double a3 = std::atan2(-R(2, 1), R(2, 2) / std::cos(a2));
    const Triad s(1 / R(0, 0), std::cos(a1) / R(1, 1), std::cos(a2) * std::cos(a3) / R(2, 2));
    // Each row of N has length 1, which is what separates the scales from the angles.
    Matrix3 N;
    N(0, 0) = 1;
    N(1, 0) = -std::sin(a1);
    N(1, 1) = std::cos(a1);
    N(2, 0) = std::sin(a2) * std::cos(a3);
    N(2, 1) = -std::sin(a3);
    N(2, 2) = std::cos(a2) * std::cos(a3);
    scale = s - Triad(1, 1, 1);
    nonorthogonality = Q * N.inverse();
    for (int i = 0; i < 3; ++i)
        nonorthogonality(i, i) -= 1;
    const Triad m = dcm_to_euler(Q);
    // The derived members are already stored, so a call without print still prepares them for
    // store_coefficients.
    if (!print)
        return;

    out << "Temperature Mean (deg C)" << std::endl << to_text(mean_temperature()) << std::endl;
    out << "Temperature Range (deg C)" << std::endl << to_text(temperature_range()) << std::endl;
    out << "Misalignment (deg)" << std::endl << to_text(m * degrees_per_radian) << std::endl;
    out << "Nonorthogonality (deg)" << std::endl << to_text(Triad(a3, a2, a1) * degrees_per_radian) << std::endl;
    switch (kind()) {
    case 1:
        // Takes bias in m/s^2: 0.097942 prints as 10 mg.
        out << "Offset (mg)" << std::endl << to_text(divided(bias * 1000, report_g)) << std::endl;
        break;
    case 2:
        // From rad/s: 0.0001 prints as about 20.6 deg/hr.
        out << "Offset (deg/hr)" << std::endl << to_text(bias * degrees_per_radian * 3600) << std::endl;
        break;
    default:
        out << "Offset (--)" << std::endl << to_text(bias) << std::endl;
        break;
    }
    std::ostringstream angles;
    angles << a3 * degrees_per_radian << "," << a2 * degrees_per_radian << "," << a1 * degrees_per_radian << ","
           << m.x * degrees_per_radian << "," << m.y * degrees_per_radian << "," << m.z * degrees_per_radian << '\n';
    std::string failure;
    // A failed append is noted in the report, which then carries on.
    if (!report_files::append("angles.csv", angles.str(), std::string(), &failure))
        out << report_files::not_written("angles.csv", failure);
    out << "Scale (--)" << std::endl << to_text(scale) << std::endl;
    out << "Misalignment (--)" << std::endl << to_text(nonorthogonality) << std::endl;
    // From rad/s per m/s^2: 0.001 becomes about 0.561 deg/s/g.
    if (kind() == 2)
        out << "Kappa (deg/s/g)" << std::endl
            << to_text(scaled(scaled(g_sensitivity, degrees_per_radian), report_g)) << std::endl;
}
