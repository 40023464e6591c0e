#pragma once

#include <array>

#include "Triad.h"

// Spherical-harmonic model of the earth's main magnetic field from the IGRF and DGRF tables
// of GeomagneticCoefficients. A model object holds the loaded coefficients and caches the
// position terms of its last evaluation; it is not shared, so separate objects may be used
// from separate threads.
class GeomagneticModel
{
public:
    static constexpr int max_degree = 19;
    static constexpr double degrees_per_radian = 57.29577951307855;

    GeomagneticModel();

    // The main-field model in force at the decimal year, extrapolated to it with its secular
    // variation: the 1965 model (degree 8) up to 1974, then the model of the five-year epoch
    // (degree 8 before 1980, 10 from then on), the 2000 model from 2005 on.
    void load_epoch(double year);
    // The definitive model of the five-year epoch at or before the year (1945 before 1950,
    // 1985 from 1990 on), varying towards the next definitive model.
    void load_definitive(double year);
    // The definitive model 1975, 1980, 1985 or 1990, varying towards the main-field model of
    // the following epoch.
    void load_definitive_to_next(double year);
    // Ellipsoid semi-major axis (km) and inverse flattening, reference radius (km), degree.
    void set_ellipsoid(double semi_major_axis, double inverse_flattening, double reference_radius, int degree);

    // Field at a geodetic position: latitude and longitude in degrees, height in metres.
    void field_at(double latitude, double longitude, double height);
    // X, Y, Z (geocentric north, east, towards the centre) and F, nT; altitude in km.
    std::array<double, 4> field_geodetic(double latitude, double longitude, double altitude);
    std::array<double, 4> field_geocentric(double colatitude, double longitude, double radius);
    // North, east, down in the geodetic frame, horizontal intensity, inclination and
    // declination (degrees) of the last evaluation.
    std::array<double, 6> elements();

    std::array<float, 4> field_geodetic_single(float latitude, float longitude, float altitude);
    std::array<float, 4> field_geocentric_single(float colatitude, float longitude, float radius);
    std::array<float, 6> elements_single();

    int degree() const { return nmax; }
    double epoch() const { return model_epoch; }
    // Loaded coefficients (after extrapolation and the normalisation the synthesis uses).
    double g(int n, int m) const { return gnm[n][m]; }
    double h(int n, int m) const { return hnm[n][m]; }

private:
    // A main-field row and its yearly change (float table rows or differences in double).
    template <typename Rate>
    void load_rows(const float* main_row, int main_count, const Rate* rate_row, int rate_count, double epoch,
                   int degree, double year);
    void normalise();
    void extrapolate(double year);
    void update_longitude(double longitude);
    void update_powers();
    // The field at the cached position and this longitude.
    std::array<double, 4> evaluate(double longitude);
    void synthesise();

    // Coefficients and their yearly change, [n][m].
    double gnm[max_degree + 1][max_degree + 1] = {};
    double hnm[max_degree + 1][max_degree + 1] = {};
    double gnm_rate[max_degree + 1][max_degree + 1] = {};
    double hnm_rate[max_degree + 1][max_degree + 1] = {};
    double model_epoch = 0;
    int nmax = 10;

    double a2 = 0, a4 = 0, b2 = 0, b4 = 0;
    double reference_radius = 6371.2;

    // 2 after a load, 1 after a geodetic evaluation, 0 after a geocentric one.
    int mode = 2;
    bool longitude_stale = true;
    double last_latitude = 0, last_altitude = 0, last_longitude = 0;
    double last_colatitude = 0, last_radius = 0;
    double sin_latitude = 0, cos_latitude = 1;
    double sin_longitude = 0, cos_longitude = 1;
    double radius = 0;
    double sin_psi = 0, cos_psi = 1;  // geocentric latitude
    bool geodetic_known = false;      // after a geocentric evaluation: its geodetic latitude is cached
    double powers[max_degree + 1] = {};  // (reference radius / r)^(n + 2)

    double X = 0, Y = 0, Z = 0, F = 0;
};

// North, east, down field in nT of the 2000 main-field model at a geodetic position
// (latitude rad, longitude rad, height m).
Triad geomagnetic_field(const Triad& position);
