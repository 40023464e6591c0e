/*
 * Evaluates a spherical-harmonic model of the earth's magnetic field at a point. A load call picks
 * a coefficient row, rescales it and moves it to the requested year; a field call then sets the
 * radius, the geocentric latitude psi and the powers of R / r, and synthesises X, Y, Z and F.
 * Position-dependent values are cached between calls, with mode telling which kind of position
 * they belong to: 1 geodetic, 0 geocentric, 2 none. X and Z refer to the geocentric vertical;
 * elements() turns them to the geodetic one, so it must follow a field call.
 */
#include "GeomagneticModel.h"

#include <cmath>

#include "GeomagneticCoefficients.h"

namespace {

constexpr double tolerance = 1.5e-9;  // rad

using Table = GeomagneticCoefficients;

// Whole years since 1970, kept to the span where the choice of model changes (a year far
// outside, or NaN, must not reach an integer conversion).
int years_since_1970(double year)
{
    // The negated test below sends NaN to -5. The cast truncates towards zero, so 1966.5 gives -3
    // and 1982.5 gives 12.
    const double d = year - 1970;
    if (!(d > -5))
        return -5;
    if (d >= 35)
        return 35;
    return static_cast<int>(d);
}

int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

int five_year_steps(double year, double from)
{
    const double d = std::floor((year - from) / 5);
    if (!(d > -1))
        return -1;
    if (d > 100)
        return 100;
    return static_cast<int>(d);
}

}  // namespace

GeomagneticModel::GeomagneticModel()
{
    set_ellipsoid(6378.16, 298.25, 6371.2, 10);
}

void GeomagneticModel::set_ellipsoid(double semi_major_axis, double inverse_flattening, double radius_km,
                                     int degree)
{
    const double b = semi_major_axis * (1 - 1 / inverse_flattening);
    a2 = semi_major_axis * semi_major_axis;
    a4 = a2 * a2;
    b2 = b * b;
    b4 = b2 * b2;
    reference_radius = radius_km;
    nmax = clamp(degree, 1, max_degree);
    // Matches neither kind of position, so the next field call rebuilds radius and powers even at
    // an unchanged point.
    mode = 2;
    longitude_stale = true;
}

template <typename Rate>
void GeomagneticModel::load_rows(const float* main_row, int main_count, const Rate* rate_row, int rate_count,
                                 double epoch, int degree, double year)
{
    // Everything is cleared first, because a row can stop below the degree of the model loaded
    // before and would leave its higher terms in place.
    for (int n = 0; n <= max_degree; ++n)
        for (int m = 0; m <= max_degree; ++m)
            gnm[n][m] = hnm[n][m] = gnm_rate[n][m] = hnm_rate[n][m] = 0;
    // Rows run g(n,0), then g(n,m), h(n,m) for m = 1..n, degree by degree.
    auto spread = [](const auto* row, int count, double (&g)[max_degree + 1][max_degree + 1],
                     double (&h)[max_degree + 1][max_degree + 1]) {
        // A row up to degree N holds N (N + 2) values, so 120 fill degree 10 and 80 fill degree 8;
        // k = 0, 1, 2, 3 go to g(1,0), g(1,1), h(1,1), g(2,0).
        int k = 0;
        for (int n = 1; k < count; ++n)
            for (int m = 0; m <= n && k < count; ++m) {
                g[n][m] = row[k++];
                if (m > 0 && k < count)
                    h[n][m] = row[k++];
            }
    };
    spread(main_row, main_count, gnm, hnm);
    if (rate_row)
        spread(rate_row, rate_count, gnm_rate, hnm_rate);
    // Order matters: the rates are rescaled along with the coefficients before they are added, and
    // model_epoch must be set before extrapolate reads it. set_ellipsoid also invalidates the
    // cached position.
    normalise();
    model_epoch = epoch;
    extrapolate(year);
    set_ellipsoid(6378.16, 298.25, 6371.2, degree);
}

void GeomagneticModel::load_epoch(double year)
{
    const int k = years_since_1970(year);
    int row = 0;
    int degree = 8;
    if (k >= 35) {
        row = Table::main_field_count - 1;
        degree = 10;
    } else if (k >= -4) {
        // Integer division puts -4 to 4 in row 0, so 1972 uses the 1965 row with seven years of
        // change; 1982 gives k = 12 and row 2, the 1980 epoch.
        row = k / 5;
        degree = k < 10 ? 8 : 10;
    }
    load_rows(Table::main_field[row], Table::main_field_values, Table::secular_variation[row],
              Table::secular_variation_values, Table::main_field_epoch(row), degree, year);
}

void GeomagneticModel::load_definitive(double year)
{
    // The limit of count - 2 leaves a next row to difference against. For 1987 the row is 8
    // (1985), the rate is a fifth of the change to 1990, and two years of it are added.
    const int row = clamp(five_year_steps(year, 1945), 0, Table::definitive_count - 2);
    double rate[Table::main_field_values];
    for (int k = 0; k < Table::main_field_values; ++k)
        rate[k] = (double(Table::definitive[row + 1][k]) - Table::definitive[row][k]) / 5;
    load_rows(Table::definitive[row], Table::main_field_values, rate, Table::main_field_values,
              Table::definitive_epoch(row), 10, year);
}

void GeomagneticModel::load_definitive_to_next(double year)
{
    // Definitive rows 6..9 are 1975..1990; main-field rows 2..5 are 1980..1995.
    const int row = clamp(6 + five_year_steps(year, 1975), 6, Table::definitive_count - 1);
    const int next = row - 4;
    double rate[Table::main_field_values];
    for (int k = 0; k < Table::main_field_values; ++k)
        rate[k] = (double(Table::main_field[next][k]) - Table::definitive[row][k]) / 5;
    load_rows(Table::definitive[row], Table::main_field_values, rate, Table::main_field_values,
              Table::definitive_epoch(row), 10, year);
}

// Schmidt semi-normalised to unnormalised associated Legendre functions: coefficients with
// m >= 1 take sqrt(2 (n-m)! / (n+m)!).
void GeomagneticModel::normalise()
{
    for (int n = 1; n <= max_degree; ++n)
        for (int m = 1; m <= n; ++m) {
            double factor = std::sqrt(2.0);
            // The product over k equals (n+m)! / (n-m)! without forming factorials; n = 2, m = 1
            // gives sqrt(2 / (2 * 3)), about 0.577.
            for (int k = 1; k <= m; ++k)
                factor /= std::sqrt(double(n - k + 1) * double(n + k));
            gnm[n][m] *= factor;
            hnm[n][m] *= factor;
            gnm_rate[n][m] *= factor;
            hnm_rate[n][m] *= factor;
        }
}

void GeomagneticModel::extrapolate(double year)
{
    // The change is added in place, so this must run once per load; years before the epoch count
    // as negative.
    const double years = year - model_epoch;
    for (int n = 1; n <= max_degree; ++n)
        for (int m = 0; m <= n; ++m) {
            gnm[n][m] += gnm_rate[n][m] * years;
            hnm[n][m] += hnm_rate[n][m] * years;
        }
}

void GeomagneticModel::field_at(double latitude, double longitude, double height)
{
    field_geodetic(latitude, longitude, height / 1000);
}

void GeomagneticModel::update_longitude(double longitude)
{
    if (longitude_stale || longitude != last_longitude) {
        last_longitude = longitude;
        const double l = longitude / degrees_per_radian;
        sin_longitude = std::sin(l);
        cos_longitude = std::cos(l);
        longitude_stale = false;
    }
}

std::array<double, 4> GeomagneticModel::field_geodetic(double latitude, double longitude, double altitude)
{
    // Longitude is left out of the test because radius, psi and powers do not depend on it; moving
    // along a parallel skips this block.
    if (mode != 1 || latitude != last_latitude || altitude != last_altitude) {
        mode = 1;
        last_latitude = latitude;
        last_altitude = altitude;
        const double l = latitude / degrees_per_radian;
        sin_latitude = std::sin(l);
        cos_latitude = std::cos(l);
        const double s2 = sin_latitude * sin_latitude;
        const double c2 = 1 - s2;
        // The point lies (a^2 / q + h) cos(latitude) from the earth's axis and (b^2 / q + h)
        // sin(latitude) from the equatorial plane, which gives radius and psi. At the equator with
        // h = 0, both q and radius equal a.
        const double q = std::sqrt(a2 * c2 + b2 * s2);
        const double h = altitude;
        radius = std::sqrt((a4 * c2 + b4 * s2) / (q * q) + 2 * h * q + h * h);
        sin_psi = (b2 / q + h) * sin_latitude / radius;
        cos_psi = std::sqrt(1 - sin_psi * sin_psi);
        update_powers();
    }
    return evaluate(longitude);
}

std::array<double, 4> GeomagneticModel::field_geocentric(double colatitude, double longitude, double radius_km)
{
    if (mode != 0 || colatitude != last_colatitude || radius_km != last_radius) {
        mode = 0;
        last_colatitude = colatitude;
        last_radius = radius_km;
        const double t = colatitude / degrees_per_radian;
        sin_psi = std::cos(t);
        cos_psi = std::sin(t);
        radius = radius_km;
        // The geodetic latitude members no longer match this point; elements() works them out on
        // demand.
        geodetic_known = false;
        update_powers();
    }
    return evaluate(longitude);
}

void GeomagneticModel::update_powers()
{
    // The potential carries (R / r)^(n+1), and its gradient adds one more factor, hence n + 2.
    for (int n = 0; n <= max_degree; ++n)
        powers[n] = std::pow(reference_radius / radius, n + 2);
}

std::array<double, 4> GeomagneticModel::evaluate(double longitude)
{
    update_longitude(longitude);
    synthesise();
    return {X, Y, Z, F};
}

// B = -grad V, V = R sum (R/r)^(n+1) sum (g cos m lon + h sin m lon) P(n, m)(cos colatitude),
// with unnormalised P and their colatitude derivatives by recursion.
void GeomagneticModel::synthesise()
{
    const double ct = sin_psi;  // cos colatitude
    // At the pole the east component is a limit: P(n, m) / sin carries a factor sin^(m-1).
    const double st = cos_psi > 1e-10 ? cos_psi : 1e-10;

    double p[max_degree + 1][max_degree + 1] = {};
    double dp[max_degree + 1][max_degree + 1] = {};
    p[0][0] = 1;
    // Order m is the outer loop because each column starts from its diagonal term, built from the
    // previous diagonal, and then climbs in n using the two degrees below. For n = 2, m = 0 this
    // gives (3 ct^2 - 1) / 2.
    for (int m = 0; m <= nmax; ++m) {
        if (m > 0) {
            p[m][m] = (2 * m - 1) * st * p[m - 1][m - 1];
            dp[m][m] = (2 * m - 1) * (ct * p[m - 1][m - 1] + st * dp[m - 1][m - 1]);
        }
        if (m + 1 <= nmax) {
            p[m + 1][m] = (2 * m + 1) * ct * p[m][m];
            dp[m + 1][m] = (2 * m + 1) * (ct * dp[m][m] - st * p[m][m]);
        }
        for (int n = m + 2; n <= nmax; ++n) {
            p[n][m] = ((2 * n - 1) * ct * p[n - 1][m] - (n + m - 1) * p[n - 2][m]) / (n - m);
            dp[n][m] = ((2 * n - 1) * (ct * dp[n - 1][m] - st * p[n - 1][m]) - (n + m - 1) * dp[n - 2][m]) / (n - m);
        }
    }

    double cm[max_degree + 1], sm[max_degree + 1];
    cm[0] = 1;
    sm[0] = 0;
    for (int m = 1; m <= nmax; ++m) {
        cm[m] = cm[m - 1] * cos_longitude - sm[m - 1] * sin_longitude;
        sm[m] = sm[m - 1] * cos_longitude + cm[m - 1] * sin_longitude;
    }

    double north = 0, east = 0, down = 0;
    for (int n = 1; n <= nmax; ++n) {
        double sum_north = 0, sum_east = 0, sum_down = 0;
        for (int m = 0; m <= n; ++m) {
            const double radial = gnm[n][m] * cm[m] + hnm[n][m] * sm[m];
            sum_north += radial * dp[n][m];
            sum_east += m * (gnm[n][m] * sm[m] - hnm[n][m] * cm[m]) * p[n][m];
            sum_down += radial * p[n][m];
        }
        north += powers[n] * sum_north;
        east += powers[n] * sum_east;
        down -= (n + 1) * powers[n] * sum_down;
    }
    X = north;
    Y = east / st;
    Z = down;
    F = std::sqrt(X * X + Y * Y + Z * Z);
}

std::array<double, 6> GeomagneticModel::elements()
{
    if (mode == 0 && !geodetic_known) {
        // Geodetic latitude of the geocentric point: Newton on t = tan(latitude) of
        // rho t - z - e^2 a t / sqrt(1 + (1 - e^2) t^2) = 0.
        const double rho = radius * cos_psi;
        const double z = radius * sin_psi;
        // At a pole tan(latitude) has no finite value to iterate on, so the answer is set directly
        // from the sign of psi.
        if (cos_psi <= tolerance) {
            sin_latitude = sin_psi < 0 ? -1 : 1;
            cos_latitude = 0;
        } else {
            const double e2 = 1 - b2 / a2;
            const double a = std::sqrt(a2);
            double t = z / rho / (1 - e2);
            double latitude = std::atan(t);
            for (int round = 0; round < 50; ++round) {
                const double w = 1 + (1 - e2) * t * t;
                const double f = rho * t - z - e2 * a * t / std::sqrt(w);
                const double df = rho - e2 * a / (w * std::sqrt(w));
                t -= f / df;
                const double next = std::atan(t);
                // Compared as an angle, because t grows without bound near a pole; the negated
                // test also ends the loop on NaN.
                const bool settled = !(std::fabs(next - latitude) > tolerance);
                latitude = next;
                if (settled)
                    break;
            }
            sin_latitude = std::sin(latitude);
            cos_latitude = std::cos(latitude);
        }
        geodetic_known = true;
    }
    // cos(lat - psi) and sin(psi - lat).
    const double cos_d = cos_latitude * cos_psi + sin_latitude * sin_psi;
    const double sin_d = sin_psi * cos_latitude - cos_psi * sin_latitude;
    // Turns X and Z about the east axis by the small angle between the two verticals, which is
    // zero at the equator and the poles, where they coincide.
    const double north = X * cos_d - Z * sin_d;
    const double down = X * sin_d + Z * cos_d;
    const double east = Y;
    const double horizontal = std::sqrt(north * north + east * east);
    return {north,
            east,
            down,
            horizontal,
            std::atan2(down, horizontal) * degrees_per_radian,
            std::atan2(east, north) * degrees_per_radian};
}

std::array<float, 4> GeomagneticModel::field_geodetic_single(float latitude, float longitude, float altitude)
{
    const auto r = field_geodetic(latitude, longitude, altitude);
    return {float(r[0]), float(r[1]), float(r[2]), float(r[3])};
}

std::array<float, 4> GeomagneticModel::field_geocentric_single(float colatitude, float longitude, float radius_km)
{
    const auto r = field_geocentric(colatitude, longitude, radius_km);
    return {float(r[0]), float(r[1]), float(r[2]), float(r[3])};
}

std::array<float, 6> GeomagneticModel::elements_single()
{
    const auto e = elements();
    return {float(e[0]), float(e[1]), float(e[2]), float(e[3]), float(e[4]), float(e[5])};
}

Triad geomagnetic_field(const Triad& position)
{
    constexpr double to_degrees = 57.29577951308232;
    GeomagneticModel model;
    // Year 2000 gives k = 30 and row 6, whose epoch is 2000, so no secular change is added. The
    // model is local, so calls share no cached position.
    model.load_epoch(2000);
    model.field_at(position.x * to_degrees, position.y * to_degrees, position.z);
    const auto e = model.elements();
    return {e[0], e[1], e[2]};
}
