/*
 * Compares the geomagnetic model with a second, independently written synthesis of the same
 * spherical harmonic field, and with itself under repeated use. A test loads a model for a year,
 * evaluates it at a place, then reads the results through elements(), which reports the latest
 * evaluation; that order has to be kept. Reference takes the same table row and yearly change,
 * sums the potential and differentiates it numerically. Elements 0 to 2 are north, east and down
 * in nT, followed by horizontal intensity, inclination and declination in degrees.
 */
#include <QtTest>

#include <array>
#include <cmath>
#include <vector>

#include "GeomagneticCoefficients.h"
#include "GeomagneticModel.h"
#include "Triad.h"

namespace {

using Table = GeomagneticCoefficients;
// Must keep these digits: 57.29577951308232 instead would shift an angle of 60 degrees by about
// 4e-12, more than the 1e-12 allowed for inclination and declination in field_of_the_2000_model.
constexpr double to_radians = 1 / 57.29577951307855;

// An independent synthesis: Schmidt semi-normalised coefficients, the potential from the
// library of special functions, the field as its gradient by central differences.
struct Reference
{
    // Indexed by degree n and order m directly, hence 11 entries for degrees up to 10. Row 0 and
    // h[n][0] are never filled and stay zero.
    double g[11][11] = {};
    double h[11][11] = {};
    int degree = 10;

    // A coefficient row plus its yearly change times the years.
    template <typename Rate>
    Reference(const float* row, const Rate* rate, int rate_count, double years, int degree) : degree(degree)
    {
        // The flat order is g10, g11, h11, g20, g21, h21, g22, h22 and so on, with no h for m = 0.
        // Degree n ends after n(n + 2) values: 80 for degree 8, 120 for degree 10.
        int k = 0;
        for (int n = 1; n <= 10; ++n)
            for (int m = 0; m <= n; ++m) {
                // Coefficients past rate_count stay constant, and the test on k also keeps the
                // read inside a shorter rate array.
                g[n][m] = row[k] + (k < rate_count ? rate[k] * years : 0.0);
                ++k;
                if (m > 0) {
                    h[n][m] = row[k] + (k < rate_count ? rate[k] * years : 0.0);
                    ++k;
                }
            }
    }

    // Takes the radius in km, the colatitude theta and the longitude in radians. Terms above the
    // member degree are left out even if the row holds values for them.
    double potential(double r, double theta, double lon) const
    {
        const double R = 6371.2;
        double v = 0;
        for (int n = 1; n <= degree; ++n) {
            double sum = 0;
            for (int m = 0; m <= n; ++m) {
                double schmidt = 1;
                if (m > 0) {
                    schmidt = 2;
                    // Dividing by the integers n - m + 1 to n + m gives 2 (n - m)! / (n + m)!
                    // without computing factorials. For n = 2, m = 1 that is 2 / (2 * 3), whose
                    // root is 0.577.
                    for (int k = n - m + 1; k <= n + m; ++k)
                        schmidt /= k;
                    schmidt = std::sqrt(schmidt);
                }
                // std::assoc_legendre leaves out the alternating sign (-1)^m, which matches the
                // geomagnetic convention, so no sign correction is needed.
                const double p = schmidt * std::assoc_legendre(unsigned(n), unsigned(m), std::cos(theta));
                sum += (g[n][m] * std::cos(m * lon) + h[n][m] * std::sin(m * lon)) * p;
            }
            v += std::pow(R / r, n + 1) * sum;
        }
        return R * v;
    }

    // North, east, down in nT at a geodetic latitude and longitude (degrees) and height (km).
    Triad field(double latitude, double longitude, double height) const
    {
        // Semi-major axis in km and flattening of the ellipsoid; geocentric_evaluation uses the
        // same figures, and both have to agree with the model for the comparisons to hold.
        const double a = 6378.16, f = 1 / 298.25, e2 = f * (2 - f);
        const double phi = latitude * to_radians, lon = longitude * to_radians;
        const double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
        // Distance from the earth's axis and height above the equatorial plane, from which the
        // geocentric radius, colatitude and latitude follow.
        const double rho = (n + height) * std::cos(phi), z = (n * (1 - e2) + height) * std::sin(phi);
        const double r = std::hypot(rho, z), theta = std::atan2(rho, z), psi = std::atan2(z, rho);
        const double dr = 1e-3, da = 1e-6;
        // The field is minus the gradient of the potential. Theta grows southwards and r upwards,
        // so north and down take a plus sign and only east keeps the minus.
        const double x = (potential(r, theta + da, lon) - potential(r, theta - da, lon)) / (2 * da) / r;
        // The division by sin(theta) rules out the poles, so a place added to the list must not
        // lie at latitude 90 or -90.
        const double y = -(potential(r, theta, lon + da) - potential(r, theta, lon - da)) / (2 * da) / (r * std::sin(theta));
        const double down = (potential(r + dr, theta, lon) - potential(r - dr, theta, lon)) / (2 * dr);
        // Angle between the geodetic and geocentric verticals, about 0.19 degrees near latitude
        // 46.52 and zero at the equator. The rotation mixes north and down accordingly; east is
        // unaffected.
        const double d = phi - psi;
        return {x * std::cos(d) + down * std::sin(d), y, -x * std::sin(d) + down * std::cos(d)};
    }
};

struct Place
{
    double latitude, longitude, height;  // degrees, degrees, km
};
// Both hemispheres, the equator, high latitude and heights up to 400 km. cached_position_terms
// starts from the first entry.
const Place places[] = {{46.52, 6.62, 0.526}, {-33.9, 151.2, 0}, {80, -100, 10}, {0, 0, 0}, {-60, -45, 400}};

// The model must already be loaded. It is taken by non-const reference because the evaluation
// stores its result for elements() to return.
Triad model_field(GeomagneticModel& model, const Place& p)
{
    model.field_geodetic(p.latitude, p.longitude, p.height);
    const std::array<double, 6> e = model.elements();
    return {e[0], e[1], e[2]};
}

// Exact equality without tolerance; written as a negated ==, it also reports a NaN as different.
bool same(const std::array<double, 6>& a, const std::array<double, 6>& b)
{
    for (int i = 0; i < 6; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

}  // namespace

class tst_geomagnetic : public QObject
{
    Q_OBJECT

private slots:
    void telling_rows();
    void models_by_year();
    void field_of_the_2000_model();
    void cached_position_terms();
    void geocentric_evaluation();
};

void tst_geomagnetic::telling_rows()
{
    struct Row
    {
        const float* row;
        float g10, g11, h11;
    };
    // The first three values of a row, g10, g11 and h11, are enough to show a misplaced or shifted
    // row.
    const Row rows[] = {
        {Table::definitive[0], -30594, -2285, 5810},        {Table::definitive[6], -30100, -2013, 5675},
        {Table::definitive[9], -29775, -1848, 5406},        {Table::main_field[0], -30339, -2123, 5758},
        {Table::main_field[1], -30186, -2036, 5735},        {Table::main_field[6], -29615, -1728, 5186},
        {Table::secular_variation[0], 15.3f, 8.7f, -2.3f},  {Table::secular_variation[6], 14.6f, 10.7f, -22.5f},
    };
    for (const Row& r : rows)
        QVERIFY(r.row[0] == r.g10 && r.row[1] == r.g11 && r.row[2] == r.h11);
    // The 1965 and 1975 models are degree 8: nothing beyond value 80.
    for (int row : {0, 1})
        for (int k = 80; k < Table::main_field_values; ++k)
            QCOMPARE(Table::main_field[row][k], 0.0f);
    // The main-field epochs are not evenly spaced: 1965, then 1975, while row 6 is 2000. Code that
    // needs a row's year should ask for it rather than compute it.
    QCOMPARE(Table::main_field_epoch(0), 1965);
    QCOMPARE(Table::main_field_epoch(6), 2000);
    QCOMPARE(Table::definitive_epoch(9), 1990);
}

void tst_geomagnetic::models_by_year()
{
    // Epoch applies the tabulated yearly change to a main-field row, Definitive runs from one
    // definitive row to another, and ToNext runs from a definitive row to a main-field row.
    enum Loader
    {
        Epoch,
        Definitive,
        ToNext
    };
    struct Case
    {
        Loader loader;
        double year;
        int row;     // main-field row (Epoch) or definitive row
        int next;    // for the definitive loaders: the row its change runs to
        int epoch;
        int degree;
    };
    // The Epoch loader picks the latest row not after the year and extrapolates outside the table:
    // 2012 is the 2000 row plus 12 years, 1950 the 1965 row minus 15. Definitive at 1992 steps
    // back to the pair 1985 and 1990 and extends its slope to 7 years.
    const Case cases[] = {
        {Epoch, 1974.9, 0, 0, 1965, 8},  // the 1965 model with 9.9 years of change
        {Epoch, 1975.0, 1, 0, 1975, 8},
        {Epoch, 1980.0, 2, 0, 1980, 10},
        {Epoch, 1990.5, 4, 0, 1990, 10},
        {Epoch, 2000.0, 6, 0, 2000, 10},
        {Epoch, 2012.0, 6, 0, 2000, 10},
        {Epoch, 1965.0, 0, 0, 1965, 8},
        {Epoch, 1950.0, 0, 0, 1965, 8},
        {Definitive, 1947.5, 0, 1, 1945, 10},
        {Definitive, 1992.0, 8, 9, 1985, 10},
        {ToNext, 1977.0, 6, 2, 1975, 10},
        {ToNext, 1996.0, 9, 5, 1990, 10},
    };
    for (const Case& c : cases) {
        GeomagneticModel model;
        std::vector<double> rate(Table::main_field_values);
        const float* row = nullptr;
        int rate_count = Table::main_field_values;
        if (c.loader == Epoch) {
            model.load_epoch(c.year);
            row = Table::main_field[c.row];
            // This replaces the vector's contents and its size, so rate_count must change along
            // with it.
            rate.assign(Table::secular_variation[c.row], Table::secular_variation[c.row] + Table::secular_variation_values);
            rate_count = Table::secular_variation_values;
        } else {
            c.loader == Definitive ? model.load_definitive(c.year) : model.load_definitive_to_next(c.year);
            row = Table::definitive[c.row];
            const float* next = c.loader == Definitive ? Table::definitive[c.next] : Table::main_field[c.next];
            // The paired rows lie five years apart, so their difference over 5 is the change per
            // year. ToNext at 1977 uses 1975 to 1980 and applies two years of it. Converting to
            // double first keeps the subtraction free of float rounding.
            for (int k = 0; k < Table::main_field_values; ++k)
                rate[k] = (double(next[k]) - row[k]) / 5;
        }
        const QByteArray label = "year " + QByteArray::number(c.year) + " loader " + QByteArray::number(c.loader);
        QVERIFY2(model.degree() == c.degree && model.epoch() == c.epoch, label.constData());
        const Reference reference(row, rate.data(), rate_count, c.year - c.epoch, c.degree);
        for (const Place& p : places) {
            const Triad got = model_field(model, p);
            const Triad want = reference.field(p.latitude, p.longitude, p.height);
            // Length of the vector difference in nT; the bound also has to absorb the error of the
            // reference's numerical derivatives.
            QVERIFY2(norm(got - want) < 1e-3, (label + " off by " + QByteArray::number(norm(got - want))).constData());
        }
    }
}

void tst_geomagnetic::field_of_the_2000_model()
{
    GeomagneticModel model;
    model.load_epoch(2000);
    // No change applied: exactly the 2000 row (m = 1 carries the factor 1).
    QVERIFY(model.g(1, 0) == -29615 && model.g(1, 1) == -1728 && model.h(1, 1) == 5186 && model.g(2, 0) == -2267);

    // The entry point: radians in, the 2000 model at that place.
    const double to_degrees = 57.29577951308232;
    const Triad position(46.52 / to_degrees, 6.62 / to_degrees, 526);
    const Triad field = geomagnetic_field(position);
    // Height is in metres here, whereas field_geodetic takes km: 526 and 0.526 describe the same
    // place.
    model.field_at(46.52, 6.62, 526);
    const std::array<double, 6> e = model.elements();
    QVERIFY(norm(field - Triad(e[0], e[1], e[2])) < 1e-9);
    QVERIFY(std::fabs(e[3] - std::hypot(e[0], e[1])) < 1e-9);
    // Inclination is positive when the field points down, and declination when it points east of
    // north.
    QVERIFY(std::fabs(e[4] - std::atan2(e[2], e[3]) / to_radians) < 1e-12);
    QVERIFY(std::fabs(e[5] - std::atan2(e[1], e[0]) / to_radians) < 1e-12);
    // Half a degree of latitude is a long way for the single-precision entry points.
    const std::array<float, 4> single = model.field_geodetic_single(46.52f, 6.62f, 0.526f);
    const std::array<double, 4> full = model.field_geodetic(46.52, 6.62, 0.526);
    QVERIFY(std::fabs(single[3] - full[3]) < 0.1);
}

void tst_geomagnetic::cached_position_terms()
{
    // Whatever came before, an evaluation equals that of a fresh model at the same point.
    auto fresh = [](double year, const Place& p) {
        GeomagneticModel m;
        m.load_epoch(year);
        m.field_geodetic(p.latitude, p.longitude, p.height);
        return m.elements();
    };
    GeomagneticModel model;
    model.load_epoch(2000);
    const Place a = places[0];
    model.field_geodetic(a.latitude, a.longitude, a.height);
    const std::array<double, 6> first = model.elements();
    // Repeating the same point must reproduce the first result bit for bit, whether or not stored
    // terms are reused.
    model.field_geodetic(a.latitude, a.longitude, a.height);
    QVERIFY(same(model.elements(), first));
    QVERIFY(same(first, fresh(2000, a)));

    // The order matters: each entry differs from the one before it in a single coordinate, so a
    // term that is not renewed when its own input changes gives a mismatch with the fresh model.
    const Place steps[] = {
        {a.latitude, 120, a.height},  // the longitude alone
        {a.latitude, 120, 30},        // the height alone
        {-10, 120, 30},               // the latitude alone
        {-10, 120, 30},               // nothing
    };
    for (const Place& p : steps) {
        model.field_geodetic(p.latitude, p.longitude, p.height);
        QVERIFY(same(model.elements(), fresh(2000, p)));
    }
    // A new load at the same place.
    model.load_epoch(1985);
    // The position equals the last one above, so only the coefficients have changed and results
    // kept from the 2000 model would be exposed.
    model.field_geodetic(-10, 120, 30);
    QVERIFY(same(model.elements(), fresh(1985, {-10, 120, 30})));
}

void tst_geomagnetic::geocentric_evaluation()
{
    // The same points given geocentrically: the elements find the geodetic latitude again.
    for (const Place& p : places) {
        GeomagneticModel model;
        model.load_epoch(1995);
        model.field_geodetic(p.latitude, p.longitude, p.height);
        const std::array<double, 6> geodetic = model.elements();

        const double a = 6378.16, f = 1 / 298.25, e2 = f * (2 - f);
        const double phi = p.latitude * to_radians;
        const double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
        const double rho = (n + p.height) * std::cos(phi), z = (n * (1 - e2) + p.height) * std::sin(phi);
        // The geocentric entry point takes colatitude in degrees and radius in km. The place at 0,
        // 0, 0 becomes colatitude 90 and radius 6378.16.
        const double colatitude = std::atan2(rho, z) / to_radians;
        model.field_geocentric(colatitude, p.longitude, std::hypot(rho, z));
        const std::array<double, 6> geocentric = model.elements();
        // One bound covers the four intensities in nT and the two angles in degrees.
        for (int i = 0; i < 6; ++i)
            QVERIFY2(std::fabs(geocentric[i] - geodetic[i]) < 1e-5, qPrintable(QString::number(geocentric[i] - geodetic[i])));
    }
}

QTEST_APPLESS_MAIN(tst_geomagnetic)
#include "tst_geomagnetic.moc"
