#pragma once

#include <ostream>

#include "Matrix3.h"
#include "Quaternion.h"
#include "Triad.h"

// Earth model of the calibration: positions are (latitude rad, longitude rad, height m above
// the ellipsoid), earth-fixed coordinates are metres, the navigation frame is north-east-down.
namespace geodesy {

constexpr double SEMI_MAJOR_AXIS = 6378137;                    // a, m
constexpr double SEMI_MAJOR_AXIS_SQUARED = 40680631590769;     // a^2
constexpr double SEMI_MINOR_AXIS = 6356752.3;                  // b, m (not 6356752.3142)
constexpr double SEMI_MINOR_AXIS_SQUARED = 40408299803555.29;  // b^2
constexpr double ECCENTRICITY_SQUARED = 0.0066943844420426;    // 1 - b^2/a^2, from the b above
constexpr double AXIS_RATIO = 0.9966471871018135;              // b/a
constexpr double AXIS_RATIO_SQUARED = 0.9933056155579574;      // b^2/a^2 = 1 - e^2
constexpr double A_ECCENTRICITY_SQUARED = 42697.70110201653;   // a e^2
constexpr double B_SECOND_ECCENTRICITY_SQUARED = 42841.34009967832;  // b e'^2, e'^2 = e^2/(1 - e^2)
constexpr double MERIDIAN_NUMERATOR = 6335439.2988979835;      // a (1 - e^2)
constexpr double MERIDIAN_NUMERATOR_AB = 1.643835157517776e27; // a^2 b^2

// Normal gravity: equator value, latitude terms, height terms, height squared.
constexpr double GRAVITY_EQUATOR = 9.7803267715;
constexpr double GRAVITY_LATITUDE_1 = 0.0052790414;
constexpr double GRAVITY_LATITUDE_2 = 2.32718e-5;
constexpr double GRAVITY_HEIGHT_1 = -3.087691089e-6;
constexpr double GRAVITY_HEIGHT_LATITUDE = 4.397731e-9;
constexpr double GRAVITY_HEIGHT_2 = 7.21e-13;

}  // namespace geodesy

constexpr double EARTH_RATE = 7.292115085e-5;  // rad/s

// Prime-vertical (east) radius N = a^2 / sqrt(D) and meridian (north) radius
// M = a^2 b^2 / D^(3/2), D = a^2 cos^2 lat + b^2 sin^2 lat.
void radii_of_curvature(double latitude, double& east, double& north);

Triad lla_to_ecef(const Triad& position);
// The same, with N and M at the latitude.
Triad lla_to_ecef_with_radii(const Triad& position, double& east_radius, double& north_radius);

// Rows: the north, east and down unit vectors in earth-fixed axes.
Matrix3 ecef_to_ned_matrix(double latitude, double longitude);

// m/s^2.
double normal_gravity(double latitude, double height);

// Gravity (0, 0, normal gravity) and earth rate (EARTH_RATE cos lat, 0, -EARTH_RATE sin lat)
// in the navigation frame.
void navigation_gravity_and_earth_rate(const Triad& position, Triad& gravity, Triad& earth_rate);

// Bowring's iteration, at most four rounds (stops earlier once the latitude moves by 1e-7 rad
// or less); the earth's axis (X = Y = 0) divides by zero.
Triad ecef_to_lla(const Triad& ecef);
// The same iteration run until it settles, with N and M at the result.
Triad ecef_to_lla_with_radii(const Triad& ecef, double& east_radius, double& north_radius);

// Standard-atmosphere pressure on the scale where sea level is 1013250, and back.
double pressure_from_altitude(double height);
double altitude_from_pressure(double pressure);

// The attitude of the north-east-down frame relative to the earth-fixed frame.
Quaternion ned_quaternion(double latitude, double longitude);

// The separator line that opens blocks of a calibration log: 40 '-' and a line end, flushed.
void print_separator(std::ostream& out);
