/*
 * Fits a straight line ln(error) = ln(a) + b ln(time) through its normal equations.
 */
#include "PowerLaw.h"

#include <cmath>

#include "SquareMatrix.h"

bool fit_power_law(const std::vector<double>& times, const std::vector<double>& errors, double& a, double& b)
{
    // Surplus entries of the longer vector are ignored.
    const std::size_t n = std::min(times.size(), errors.size());
    double Sx = 0, Sxx = 0, Sy = 0, Sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Times and errors must be positive for finite logarithms.
        const double X = std::log(times[i]), Y = std::log(errors[i]);
        Sx += X;
        Sxx += X * X;
        Sy += Y;
        Sxy += X * Y;
    }
    SquareMatrix<2> normal;
    normal(0, 0) = double(n);
    normal(0, 1) = Sx;
    normal(1, 0) = Sx;
    normal(1, 1) = Sxx;
    bool regular = false;
    const SquareMatrix<2> I = normal.inverse(regular);
    if (!regular)
        return false;
    // The intercept is ln(a), hence the exponential; the slope is b itself.
    a = std::exp(I(0, 0) * Sy + I(0, 1) * Sxy);
    b = I(1, 0) * Sy + I(1, 1) * Sxy;
    return true;
}
