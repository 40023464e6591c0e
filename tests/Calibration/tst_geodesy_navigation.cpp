/*
 * Exercises the geodesy conversions and the strapdown integrator against closed forms, numerical
 * differences and synthetic motion. The navigation tests start from a known motion, derive what a
 * body-mounted sensor would read at both ends of a time step, and hand those readings to
 * navigation_step. That call updates state, position, velocity and attitude in place, so one set
 * of these variables carries the whole run and is compared with the known motion at the end.
 * Positions are latitude and longitude in radians with height in metres, and vectors in the
 * navigation frame run north, east, down.
 */
#include <QtTest>

#include <cmath>

#include "Attitude.h"
#include "Geodesy.h"
#include "Matrix3.h"
#include "Quaternion.h"
#include "StrapdownNavigation.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// Radians in one degree, so multiplying a value in degrees by it converts to radians.
constexpr double degree = 1 / 57.29577951308232;
const Triad tab_place(46.52 * degree, 6.62 * degree, 526);

// Largest absolute difference between matching elements, so one bad element cannot be averaged
// away by eight good ones.
double distance(const Matrix3& a, const Matrix3& b)
{
    double worst = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            worst = std::max(worst, std::fabs(a(i, j) - b(i, j)));
    return worst;
}

// The product conj(a) * b is the rotation leading from a to b, and the length of its rotation
// vector is the angle in radians, whatever the axis.
double rotation_angle(const Quaternion& a, const Quaternion& b)
{
    return norm(quaternion_to_rotation_vector(quaternion_product(conjugate(a), b)));
}

// What the sensor reads at rest in attitude q: gravity and the earth's rotation.
void at_rest(const Quaternion& q, const Triad& place, Triad& f_b, Triad& omega_b)
{
    Triad gravity, earth;
    navigation_gravity_and_earth_rate(place, gravity, earth);
    const Matrix3 c = quaternion_to_dcm(q);
    // An accelerometer feels the support that opposes gravity, hence the minus sign: held level it
    // reads about -9.81 on the down axis. The matrix takes body vectors to the navigation frame,
    // so its transpose brings both vectors into the body.
    f_b = transpose_times(c, gravity * -1);
    omega_b = transpose_times(c, earth);
}

}  // namespace

class tst_geodesy_navigation : public QObject
{
    Q_OBJECT

private slots:
    void normal_gravity_values();
    void earth_fixed_coordinates();
    void north_east_down_frame();
    void pressure_and_altitude();
    void rest_stays_at_rest();
    void turn_about_down();
    void travel_north();
    void forward_then_backward();
};

void tst_geodesy_navigation::normal_gravity_values()
{
    struct Case
    {
        double latitude, height, gamma;
    };
    // Equator, pole, height and a mid-latitude place. Raising the equator case by 1000 m lowers
    // gravity by 9.7803267715 - 9.777239801411 = 0.003087 m/s², about 3.09e-6 per metre.
    const Case cases[] = {
        {0, 0, 9.7803267715},
        {pi / 2, 0, 9.832185127240837},
        {0, 1000, 9.777239801411},
        {46.52 * degree, 526, 9.805951605025573},
    };
    for (const Case& c : cases) {
        const double g = normal_gravity(c.latitude, c.height);
        // Relative tolerance; a failure prints 17 digits, enough to identify the double exactly.
        QVERIFY2(std::fabs(g - c.gamma) <= 1e-12 * c.gamma, qPrintable(QString::number(g, 'g', 17)));
    }
    Triad gravity, earth;
    navigation_gravity_and_earth_rate(tab_place, gravity, earth);
    QCOMPARE(gravity.z, normal_gravity(tab_place.x, tab_place.z));
    // The earth's rate of about 7.292e-5 rad/s splits into cos(latitude) north and -sin(latitude)
    // down: at 46.52 degrees 0.6881 and 0.7256 of it. It has no east part, so that zero is tested
    // exactly.
    QVERIFY(std::fabs(earth.x - 5.0177e-5) < 5e-9 && earth.y == 0 && std::fabs(earth.z + 5.2913e-5) < 5e-9);
}

void tst_geodesy_navigation::earth_fixed_coordinates()
{
    const Triad equator = lla_to_ecef(Triad(0, 0, 0));
    // Exact comparison works here because the sines of zero are 0 and the cosines 1; at the pole
    // pi / 2 is rounded, which leaves x a tiny amount off zero.
    QVERIFY(equator.x == 6378137 && equator.y == 0 && equator.z == 0);
    const Triad pole = lla_to_ecef(Triad(pi / 2, 0, 0));
    QVERIFY(std::fabs(pole.x) < 1e-6 && std::fabs(pole.y) < 1e-6 && std::fabs(pole.z - 6356752.3) < 1e-6);

    double east = 0, north = 0;
    radii_of_curvature(0, east, north);
    // At the equator the east-west radius is the semi-major axis a, and the meridian radius is b²
    // / a, about 6335439 m.
    QVERIFY(std::fabs(east - 6378137) < 1e-6 && std::fabs(north - 6356752.3 * 6356752.3 / 6378137) < 1e-6);

    const Triad origin = ecef_to_lla(Triad(6378137, 0, 0));
    QVERIFY(origin.x == 0 && origin.y == 0 && std::fabs(origin.z) < 1e-9);
    // And back, from places around the world.
    for (const Triad& p : {tab_place, Triad(-33.9 * degree, 151.2 * degree, 58), Triad(78 * degree, -100 * degree, 3000),
                           Triad(1e-3, -3, -400)}) {
        const Triad xyz = lla_to_ecef(p);
        // Both inverse conversions are held to the same bounds; the radii returned by the second
        // only fill its output arguments.
        for (bool with_radii : {false, true}) {
            double n = 0, m = 0;
            const Triad back = with_radii ? ecef_to_lla_with_radii(xyz, n, m) : ecef_to_lla(xyz);
            // 1e-11 rad of latitude is about 0.06 mm on the ground, comparable with the 0.1 mm
            // allowed in height.
            QVERIFY(std::fabs(back.x - p.x) < 1e-11 && std::fabs(back.y - p.y) < 1e-12 && std::fabs(back.z - p.z) < 1e-4);
        }
    }
}

void tst_geodesy_navigation::north_east_down_frame()
{
    // The rows of the earth-fixed to north-east-down matrix point along the directions in which
    // latitude and longitude grow, and down into the ellipsoid; the quaternion is its attitude.
    for (const Triad& p : {tab_place, Triad(-0.6, 2.5, 0), Triad(1.2, -0.4, 100)}) {
        const Matrix3 c = ecef_to_ned_matrix(p.x, p.y);
        const double h = 1e-6;
        // Central differences of position give the local directions. Each is divided by its length
        // below, so the step size drops out and only the direction is compared.
        const Triad d_lat = lla_to_ecef(p + Triad(h, 0, 0)) - lla_to_ecef(p - Triad(h, 0, 0));
        const Triad d_lon = lla_to_ecef(p + Triad(0, h, 0)) - lla_to_ecef(p - Triad(0, h, 0));
        const Triad d_up = lla_to_ecef(p + Triad(0, 0, 1)) - lla_to_ecef(p - Triad(0, 0, 1));
        const Triad rows[3] = {{c(0, 0), c(0, 1), c(0, 2)}, {c(1, 0), c(1, 1), c(1, 2)}, {c(2, 0), c(2, 1), c(2, 2)}};
        QVERIFY(norm(rows[0] - d_lat * (1 / norm(d_lat))) < 1e-8);
        QVERIFY(norm(rows[1] - d_lon * (1 / norm(d_lon))) < 1e-8);
        // The third row points down while d_up points up, so their sum must vanish, where the
        // other two rows use a difference.
        QVERIFY(norm(rows[2] + d_up * (1 / norm(d_up))) < 1e-8);
        QVERIFY(distance(quaternion_to_dcm(ned_quaternion(p.x, p.y)), c) < 1e-15);
    }
}

void tst_geodesy_navigation::pressure_and_altitude()
{
    QCOMPARE(pressure_from_altitude(0), 1013250.0);
    // QCOMPARE compares doubles relatively, so an expected 0.0 demands an exact zero.
    QCOMPARE(altitude_from_pressure(1013250), 0.0);
    for (double h : {-300.0, 526.0, 8848.0})
        QVERIFY(std::fabs(altitude_from_pressure(pressure_from_altitude(h)) - h) < 1e-6);
    // An altitude this high is reported as NaN, which callers have to expect.
    QVERIFY(std::isnan(pressure_from_altitude(50000)));
}

void tst_geodesy_navigation::rest_stays_at_rest()
{
    // 10^4 steps of 10 ms with what the sensor reads at rest, level and tilted: nothing moves.
    for (const Triad& angles : {Triad(0, 0, 0), Triad(0.4, -0.9, 2.0), Triad(3.0, 0.2, -1.0)}) {
        const Quaternion start = dcm_to_quaternion(euler_to_dcm(angles));
        Triad f, omega;
        at_rest(start, tab_place, f, omega);
        // State, position and velocity start afresh for each attitude, so no history leaks from
        // one case to the next. The default Triad serves as zero velocity.
        NavigationState state;
        Triad position = tab_place, velocity;
        Quaternion q = start;
        for (int k = 0; k < 10000; ++k)
            navigation_step(state, position, velocity, q, omega, omega, f, f, 0.01);
        // After 100 s this bound leaves room for a mean acceleration error of only 1e-11 m/s², so
        // gravity in the readings and in the integrator must cancel almost perfectly.
        QVERIFY2(norm(velocity) < 1e-9, qPrintable(QString::number(norm(velocity))));
        QVERIFY(std::fabs(position.x - tab_place.x) < 1e-13 && std::fabs(position.y - tab_place.y) < 1e-13);
        QVERIFY(std::fabs(position.z - tab_place.z) < 1e-7);
        QVERIFY(rotation_angle(q, start) < 1e-12);
    }

    // A step of no time changes nothing.
    Triad f, omega;
    at_rest(Quaternion(1, 0, 0, 0), tab_place, f, omega);
    NavigationState state;
    Triad position = tab_place, velocity(1, 2, 3);
    Quaternion q(1, 0, 0, 0);
    // The start and end readings differ on purpose: any contribution not scaled by dt would show
    // up in the exact comparisons below.
    navigation_step(state, position, velocity, q, omega * 5, omega, f * 3, f, 0);
    QVERIFY(position.x == tab_place.x && position.y == tab_place.y && position.z == tab_place.z);
    QVERIFY(velocity.x == 1 && velocity.y == 2 && velocity.z == 3);
    QVERIFY(q.w == 1 && q.x == 0);
}

void tst_geodesy_navigation::turn_about_down()
{
    // 0.1 rad/s about the body's down axis for 100 steps of 10 ms, on a sensor at rest: the
    // attitude turns by 0.1 rad of yaw.
    Triad f, earth_in_body;
    NavigationState state;
    Triad position = tab_place, velocity;
    Quaternion q(1, 0, 0, 0);
    Triad gravity, earth;
    navigation_gravity_and_earth_rate(tab_place, gravity, earth);
    auto truth = [](double t) { return rotation_vector_to_quaternion(Triad(0, 0, 0.1 * t)); };
    // The gyro reading is the body's own turn plus the earth's rate, which must be turned into the
    // body afresh at each time because the body yaws under it.
    auto rate = [&](double t) { return Triad(0, 0, 0.1) + transpose_times(quaternion_to_dcm(truth(t)), earth); };
    // Gravity lies along the turn axis, so one specific force holds for the whole turn. The earth
    // rate is only a required output here; rate() supplies the gyro values.
    at_rest(q, tab_place, f, earth_in_body);
    for (int k = 0; k < 100; ++k)
        navigation_step(state, position, velocity, q, rate(0.01 * (k + 1)), rate(0.01 * k), f, f, 0.01);
    const Triad e = quaternion_to_euler(q);
    QVERIFY2(std::fabs(e.z - 0.1) < 1e-9, qPrintable(QString::number(e.z - 0.1)));
    QVERIFY(std::fabs(e.x) < 1e-12 && std::fabs(e.y) < 1e-12);
    QVERIFY(norm(velocity) < 1e-9);
}

void tst_geodesy_navigation::travel_north()
{
    // Level, heading north at 10 m/s for 100 s: the specific force holds the velocity against
    // gravity and the Coriolis term, the body turns with the transport rate, and the latitude
    // grows by the distance over the meridian radius.
    const double speed = 10;
    NavigationState state;
    Triad position = tab_place, velocity(speed, 0, 0);
    Quaternion q(1, 0, 0, 0);
    auto readings = [&](const Triad& p, Triad& f, Triad& omega) {
        double east = 0, north = 0;
        radii_of_curvature(p.x, east, north);
        const Triad earth(EARTH_RATE * std::cos(p.x), 0, -EARTH_RATE * std::sin(p.x));
        // Moving north over a curved earth tips the level frame about the east axis, by 10 /
        // 6.37e6, roughly 1.6e-6 rad/s.
        const Triad transport(0, -speed / (north + p.z), 0);
        const Triad v(speed, 0, 0);
        // Constant velocity requires the specific force to equal (2 earth + transport) x v minus
        // gravity. At 46.52 degrees the east part is -2 * 5.29e-5 * 10, about -1.06e-3 m/s².
        f = cross(earth * 2 + transport, v) - Triad(0, 0, normal_gravity(p.x, p.z));
        // The body stays level: it turns with the navigation frame.
        omega = earth + transport;
    };
    // Summed separately from the integrator, with the height held at its starting value, to give
    // an independent answer.
    double expected_latitude = tab_place.x;
    for (int k = 0; k < 10000; ++k) {
        Triad f0, w0, f1, w1;
        readings(position, f0, w0);
        double east = 0, north = 0;
        radii_of_curvature(expected_latitude, east, north);
        const double step = speed * 0.01 / (north + tab_place.z);
        Triad ahead = position;
        // The end-of-step readings belong to the latitude reached after this step, about 0.1 m
        // further north, so both ends of the interval are consistent with the motion.
        ahead.x += step;
        readings(ahead, f1, w1);
        navigation_step(state, position, velocity, q, w1, w0, f1, f0, 0.01);
        expected_latitude += step;
    }
    // 1e-10 rad is about 0.6 mm after a journey of 1 km.
    QVERIFY2(std::fabs(position.x - expected_latitude) < 1e-10, qPrintable(QString::number(position.x - expected_latitude)));
    QVERIFY(std::fabs(position.y - tab_place.y) < 1e-10);
    QVERIFY(norm(velocity - Triad(speed, 0, 0)) < 1e-6);
    QVERIFY(rotation_angle(q, Quaternion(1, 0, 0, 0)) < 1e-9);
}

void tst_geodesy_navigation::forward_then_backward()
{
    // Turning at rest through several axes, stepped forward, then back with dt < 0 and the
    // later sample as the start: back close to where it began.
    Triad gravity, earth;
    navigation_gravity_and_earth_rate(tab_place, gravity, earth);
    auto attitude = [](double t) {
        return dcm_to_quaternion(euler_to_dcm(Triad(0.3 * std::sin(t), 0.2 * std::sin(1.3 * t), 0.5 * t)));
    };
    // The body rate of that attitude, from a central difference of it.
    auto body_rate = [&](double t) {
        const double h = 1e-5;
        // The rotation from t - h to t + h, seen in the body, divided by the 2h it took. At t = 0
        // this uses a slightly negative time, which the attitude formula accepts.
        return quaternion_to_rotation_vector(quaternion_product(conjugate(attitude(t - h)), attitude(t + h)))
            * (1 / (2 * h));
    };
    // Readings at time 0.01 * k for a body that turns but stays in place: the force is gravity
    // alone, and the earth's rate adds to the body's own.
    auto sample = [&](int k, Triad& f, Triad& omega) {
        const double t = 0.01 * k;
        const Matrix3 c = quaternion_to_dcm(attitude(t));
        f = transpose_times(c, gravity * -1);
        omega = body_rate(t) + transpose_times(c, earth);
    };
    const int steps = 500;
    NavigationState state;
    Triad position = tab_place, velocity;
    const Quaternion start = attitude(0);
    Quaternion q = start;
    for (int k = 0; k < steps; ++k) {
        Triad f0, w0, f1, w1;
        sample(k, f0, w0);
        sample(k + 1, f1, w1);
        navigation_step(state, position, velocity, q, w1, w0, f1, f0, 0.01);
    }
    // Forward, it follows the attitude it was given.
    QVERIFY2(rotation_angle(q, attitude(0.01 * steps)) < 1e-5, qPrintable(QString::number(rotation_angle(q, attitude(0.01 * steps)))));
    // The state is carried over from the forward run. Each step starts at sample k and ends at k -
    // 1, so the end sample is still passed first and dt is negative.
    for (int k = steps; k > 0; --k) {
        Triad f0, w0, f1, w1;
        sample(k, f0, w0);
        sample(k - 1, f1, w1);
        navigation_step(state, position, velocity, q, w1, w0, f1, f0, -0.01);
    }
    // Tighter than the 1e-5 allowed going forward, because the same samples are replayed in
    // reverse and the integration error largely cancels.
    QVERIFY2(rotation_angle(q, start) < 1e-8, qPrintable(QString::number(rotation_angle(q, start))));
    QVERIFY2(norm(velocity) < 1e-4, qPrintable(QString::number(norm(velocity))));
    QVERIFY(std::fabs(position.x - tab_place.x) < 1e-10 && std::fabs(position.z - tab_place.z) < 1e-3);
}

// Provides main without creating an application object. The moc output included after it needs the
// complete class, so it has to stay below the class definition.
QTEST_APPLESS_MAIN(tst_geodesy_navigation)
#include "tst_geodesy_navigation.moc"
