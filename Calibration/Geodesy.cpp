/*
 * Converts positions between geodetic and earth-fixed coordinates and supplies the radii, gravity,
 * earth rate and frame rotations that navigation needs at a position. The two inverse conversions
 * share one iteration and differ in its round limit and in whether radii are returned. Height and
 * pressure are converted by a separate pair of formulas that use none of the ellipsoid constants.
 */
#include "Geodesy.h"

#include <cmath>

using namespace geodesy;

void radii_of_curvature(double latitude, double& east, double& north)
{
    const double s = std::sin(latitude), c = std::cos(latitude);
    const double d = SEMI_MAJOR_AXIS_SQUARED * c * c + SEMI_MINOR_AXIS_SQUARED * s * s;
    // At the equator d is a^2, so east is a and north is b^2 / a; at a pole d is b^2 and both
    // become a^2 / b.
    east = SEMI_MAJOR_AXIS_SQUARED / std::sqrt(d);
    north = MERIDIAN_NUMERATOR_AB / (d * std::sqrt(d));
}

Triad lla_to_ecef_with_radii(const Triad& position, double& east_radius, double& north_radius)
{
    radii_of_curvature(position.x, east_radius, north_radius);
    const double sl = std::sin(position.x), cl = std::cos(position.x);
    const double so = std::sin(position.y), co = std::cos(position.y);
    const double h = position.z;
    return {(east_radius + h) * cl * co, (east_radius + h) * cl * so, (east_radius * AXIS_RATIO_SQUARED + h) * sl};
}

Triad lla_to_ecef(const Triad& position)
{
    double east = 0, north = 0;
    return lla_to_ecef_with_radii(position, east, north);
}

Matrix3 ecef_to_ned_matrix(double latitude, double longitude)
{
    const double sl = std::sin(latitude), cl = std::cos(latitude);
    const double so = std::sin(longitude), co = std::cos(longitude);
    Matrix3 c;
    // At latitude 0 and longitude 0 the rows are (0, 0, 1), (0, 1, 0) and (-1, 0, 0): north along
    // the earth's axis, down towards its centre.
    c(0, 0) = -sl * co;
    c(0, 1) = -sl * so;
    c(0, 2) = cl;
    c(1, 0) = -so;
    c(1, 1) = co;
    c(1, 2) = 0;
    c(2, 0) = -cl * co;
    c(2, 1) = -cl * so;
    c(2, 2) = -sl;
    return c;
}

double normal_gravity(double latitude, double height)
{
    const double s = std::sin(latitude);
    const double s2 = s * s;
    return GRAVITY_EQUATOR * (1 + GRAVITY_LATITUDE_1 * s2 + GRAVITY_LATITUDE_2 * s2 * s2)
        + (GRAVITY_HEIGHT_1 + GRAVITY_HEIGHT_LATITUDE * s2) * height + GRAVITY_HEIGHT_2 * height * height;
}

void navigation_gravity_and_earth_rate(const Triad& position, Triad& gravity, Triad& earth_rate)
{
    gravity = {0, 0, normal_gravity(position.x, position.z)};
    earth_rate = {EARTH_RATE * std::cos(position.x), 0, -EARTH_RATE * std::sin(position.x)};
}

namespace {

// Bowring's iteration; max_rounds 0 runs until the latitude settles.
Triad bowring(const Triad& ecef, int max_rounds)
{
    const double X = ecef.x, Y = ecef.y, Z = ecef.z;
    const double longitude = std::atan2(Y, X);
    const double p = std::sqrt(X * X + Y * Y);
    // beta is the reduced latitude, tan(beta) = (b / a) tan(latitude); this start is exact for a
    // point on the ellipsoid.
    double beta = std::atan((Z / p) / AXIS_RATIO);
    double latitude = 0;
    double previous = 0;
    for (int round = 1;; ++round) {
        const double sb = std::sin(beta), cb = std::cos(beta);
        latitude = std::atan((Z + B_SECOND_ECCENTRICITY_SQUARED * sb * sb * sb)
                             / (p - A_ECCENTRICITY_SQUARED * cb * cb * cb));
        beta = std::atan(AXIS_RATIO * std::sin(latitude) / std::cos(latitude));
        // A NaN latitude never settles: the round limit, or this test, ends it.
        if (!(std::fabs(latitude - previous) > 1e-7) || (max_rounds > 0 && round >= max_rounds))
            break;
        previous = latitude;
    }
    const double sl = std::sin(latitude), cl = std::cos(latitude);
    const double n = SEMI_MAJOR_AXIS / std::sqrt(1 - ECCENTRICITY_SQUARED * sl * sl);
    // This form has no division by the cosine of latitude, so the height stays usable near the
    // poles.
    const double h = p * cl + (Z + ECCENTRICITY_SQUARED * n * sl) * sl - n;
    return {latitude, longitude, h};
}

}  // namespace

Triad ecef_to_lla(const Triad& ecef)
{
    return bowring(ecef, 4);
}

Triad ecef_to_lla_with_radii(const Triad& ecef, double& east_radius, double& north_radius)
{
    const Triad position = bowring(ecef, 0);
    radii_of_curvature(position.x, east_radius, north_radius);
    return position;
}

double pressure_from_altitude(double height)
{
    // Above 44330 m the base is negative and the result is NaN.
    return 1013250 * std::pow(1 - height / 44330, 5.255);
}

double altitude_from_pressure(double pressure)
{
    // The exponent is 1 / 5.255, which makes this the inverse of pressure_from_altitude.
    return 44330 * (1 - std::pow(pressure / 1013250, 0.19029495718363465));
}

Quaternion ned_quaternion(double latitude, double longitude)
{
    // 2u is minus (90 degrees + latitude). The result is the conjugate of a turn by longitude
    // about z followed by 2u about the new y; at latitude and longitude 0 it is about (0.707, 0,
    // 0.707, 0).
    const double u = -3.14159265358979323846 / 4 - latitude / 2;
    const double cu = std::cos(u), su = std::sin(u);
    const double cl = std::cos(longitude / 2), sl = std::sin(longitude / 2);
    return {cu * cl, su * sl, -su * cl, -cu * sl};
}

void print_separator(std::ostream& out)
{
    out << "----------------------------------------\n";
    out.flush();
}
