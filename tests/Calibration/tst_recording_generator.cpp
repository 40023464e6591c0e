#include <QtTest>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "Attitude.h"
#include "CalibrationRecordingGenerator.h"
#include "Geodesy.h"
#include "Quaternion.h"
#include "ScratchDirectory.h"
#include "StrapdownNavigation.h"

namespace {

// Rests between turns about many axes, by up to more than a half turn.
RecordingTruth turning_truth()
{
    RecordingTruth truth;
    truth.rate = 100;
    truth.initial_attitude = {0.02, -0.03, 0.4};
    truth.schedule = {
        MotionSegment::rest(12),
        MotionSegment::turn({1, 0, 0}, 1.5707963267948966, 3),
        MotionSegment::rest(5),
        MotionSegment::turn({0, 1, 0}, -3.0, 4),
        MotionSegment::rest(5),
        MotionSegment::turn({0, 0, 1}, 2.2, 2.5),
        MotionSegment::rest(5),
        MotionSegment::turn({1, -2, 0.5}, 4.0, 5),
        MotionSegment::rest(5),
        MotionSegment::turn({-0.3, 0.2, 1}, -1.0, 1.5),
        MotionSegment::rest(6),
    };
    return truth;
}

// Small rotation angles exactly: twice the arcsine of the vector part of a* b.
double angle_between(const Quaternion& a, const Quaternion& b)
{
    Quaternion d = quaternion_product(conjugate(a), b);
    return 2 * std::asin(std::min(1.0, norm(d.vector())));
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

class tst_recording_generator : public QObject
{
    Q_OBJECT

private slots:
    void attitude_agrees_with_rates();
    void readings_follow_the_truth();
    void navigating_the_ideal_readings();
    void recording_files();
};

void tst_recording_generator::attitude_agrees_with_rates()
{
    // The body rates, integrated on their own (fourth-order Runge-Kutta, fine steps that meet
    // every schedule boundary), give the generator's attitude to 1e-9 rad all along.
    const CalibrationRecordingGenerator generator(turning_truth());
    auto derivative = [&](const Quaternion& q, double t) {
        const Triad w = generator.body_rate(t);
        // q' = q (0, w) / 2
        const Quaternion p = pure_quaternion(w);
        return Quaternion(-0.5 * (q.x * p.x + q.y * p.y + q.z * p.z), 0.5 * (q.w * p.x + q.y * p.z - q.z * p.y),
                          0.5 * (q.w * p.y + q.z * p.x - q.x * p.z), 0.5 * (q.w * p.z + q.x * p.y - q.y * p.x));
    };
    auto add = [](const Quaternion& q, const Quaternion& d, double h) {
        return Quaternion(q.w + d.w * h, q.x + d.x * h, q.y + d.y * h, q.z + d.z * h);
    };
    Quaternion q = generator.attitude(0);
    double worst = 0;
    const std::size_t entries = generator.truth().schedule.size();
    for (std::size_t k = 0; k < entries; ++k) {
        const double start = generator.segment_start(k), end = generator.segment_start(k + 1);
        const int steps = int(std::lround((end - start) / 2.5e-4));
        const double h = (end - start) / steps;
        for (int s = 0; s < steps; ++s) {
            const double t = start + s * h;
            const Quaternion k1 = derivative(q, t);
            const Quaternion k2 = derivative(add(q, k1, h / 2), t + h / 2);
            const Quaternion k3 = derivative(add(q, k2, h / 2), t + h / 2);
            const Quaternion k4 = derivative(add(q, k3, h), t + h);
            q = Quaternion(q.w + h / 6 * (k1.w + 2 * k2.w + 2 * k3.w + k4.w), q.x + h / 6 * (k1.x + 2 * k2.x + 2 * k3.x + k4.x),
                           q.y + h / 6 * (k1.y + 2 * k2.y + 2 * k3.y + k4.y), q.z + h / 6 * (k1.z + 2 * k2.z + 2 * k3.z + k4.z));
            if (s % 1000 == 999)
                worst = std::max(worst, angle_between(q, generator.attitude(t + h)));
        }
        worst = std::max(worst, angle_between(q, generator.attitude(end)));
    }
    QVERIFY2(worst < 1e-9, qPrintable(QString::number(worst)));

    // The turns ended where the schedule says: the initial attitude turned about each axis.
    Quaternion expected = dcm_to_quaternion(euler_to_dcm(generator.truth().initial_attitude));
    for (const MotionSegment& s : generator.truth().schedule)
        if (s.kind == MotionSegment::Turn)
            expected = quaternion_product(expected, rotation_vector_to_quaternion(s.axis * s.angle));
    QVERIFY(angle_between(expected, generator.attitude(generator.duration())) < 1e-12);
    QVERIFY(angle_between(expected, generator.attitude(generator.duration() + 100)) < 1e-12);
}

void tst_recording_generator::readings_follow_the_truth()
{
    // Without noise, the calibration model applied to the readings with the true parameters
    // gives back the ideal specific force and angular rate, at every temperature.
    RecordingTruth truth = turning_truth();
    truth.temperature = {15, 45, 20, 25};
    TriadTruth& a = truth.accelerometer;
    a.bias = {0.12, -0.08, 0.3};
    a.scale = {0.01, -0.02, 0.005};
    a.misalignment(1, 0) = 0.003;
    a.misalignment(2, 0) = -0.002;
    a.misalignment(2, 1) = 0.001;
    a.bias_slope = {0.001, -0.0005, 0.002};
    a.scale_slope = {1e-4, 0, -2e-4};
    TriadTruth& g = truth.gyroscope;
    g.bias = {0.01, -0.02, 0.005};
    g.scale = {-0.01, 0.03, 0.0};
    g.misalignment(0, 1) = 0.004;
    g.misalignment(1, 2) = -0.003;
    g.misalignment(2, 0) = 0.002;
    g.bias_slope = {1e-4, 2e-4, -1e-4};
    g.g_sensitivity(0, 2) = 1e-4;
    g.g_sensitivity(1, 0) = -2e-4;
    const CalibrationRecordingGenerator generator(truth);
    double worst_a = 0, worst_g = 0;
    for (std::size_t i = 0; i < generator.sample_count(); i += 7) {
        const double t = generator.time(i);
        const double offset = generator.temperature(t) - truth.temperature.reference;
        const Triad f = generator.specific_force(t);
        const Triad corrected_a = a.calibration_matrix(offset) * (generator.accelerometer_reading(i) - a.bias_at(offset));
        const Triad corrected_g = g.calibration_matrix(offset) * (generator.gyroscope_reading(i) - g.bias_at(offset))
            - g.g_sensitivity * corrected_a;
        worst_a = std::max(worst_a, norm(corrected_a - f));
        worst_g = std::max(worst_g, norm(corrected_g - generator.angular_rate(t)));
        // Ideal readings: gravity's magnitude, and at rest the earth's rotation alone.
        QVERIFY(std::fabs(norm(f) - generator.gravity()) < 1e-12);
        if (norm(generator.body_rate(t)) == 0)
            QVERIFY(std::fabs(norm(generator.angular_rate(t)) - EARTH_RATE) < 1e-18);
    }
    QVERIFY(worst_a < 1e-12 && worst_g < 1e-14);
    QCOMPARE(generator.temperature(0), 15.0);
    QVERIFY(generator.temperature(generator.duration()) > 40 && generator.temperature(generator.duration()) < 45);

    // At the start the accelerometer gives the initial roll and pitch.
    const Triad start = gravity_to_euler(generator.specific_force(0));
    QVERIFY(std::fabs(start.x - 0.02) < 1e-12 && std::fabs(start.y + 0.03) < 1e-12);

    // Rest entries hold still samples only, and there is one per rest of the schedule.
    const auto rests = generator.rest_samples();
    QCOMPARE(rests.size(), std::size_t(6));
    QCOMPARE(rests.front().first, std::size_t(0));
    for (const auto& r : rests)
        for (std::size_t i = r.first; i < r.second; ++i)
            QVERIFY(norm(generator.body_rate(generator.time(i))) < 1e-15);
}

void tst_recording_generator::navigating_the_ideal_readings()
{
    // The strapdown step fed with an ideal sensor's readings follows the generator's attitude
    // and stays where it is: the generator's earth rate and gravity are the navigation's.
    const CalibrationRecordingGenerator generator(turning_truth());
    NavigationState state;
    Triad position = generator.truth().place, velocity;
    Quaternion q = generator.attitude(0);
    double worst = 0;
    for (std::size_t i = 0; i + 1 < generator.sample_count(); ++i) {
        const double t0 = generator.time(i), t1 = generator.time(i + 1);
        navigation_step(state, position, velocity, q, generator.angular_rate(t1), generator.angular_rate(t0),
                        generator.specific_force(t1), generator.specific_force(t0), t1 - t0);
        worst = std::max(worst, angle_between(q, generator.attitude(t1)));
    }
    QVERIFY2(worst < 1e-4, qPrintable(QString::number(worst)));
    QVERIFY2(norm(velocity) < 0.01, qPrintable(QString::number(norm(velocity))));
}

void tst_recording_generator::recording_files()
{
    ScratchDirectory dir;
    RecordingTruth truth = turning_truth();
    truth.accelerometer.noise = 0.02;
    truth.gyroscope.noise = 0.001;
    const CalibrationRecordingGenerator imu(truth);
    const std::string path = dir.path("imu.csv");
    imu.write(path);
    const std::string text = read_file(path);
    QVERIFY(text.rfind("time, a1x, a1y, a1z, ta1x, ta1y, ta1z, g1x, g1y, g1z, tg1x, tg1y, tg1z\n", 0) == 0);
    QCOMPARE(std::size_t(std::count(text.begin(), text.end(), '\n')), imu.sample_count() + 1);
    QVERIFY(text.find("\n0.0100000000,") != std::string::npos);
    QVERIFY(read_file(path + ".truth.txt").find("calibration matrix") != std::string::npos);

    // The same truth gives the same file; another seed other noise.
    const std::string again = dir.path("again.csv");
    CalibrationRecordingGenerator(truth).write(again);
    QVERIFY(read_file(again) == text);
    truth.seed = 2;
    QVERIFY(CalibrationRecordingGenerator(truth).row_text(5) != imu.row_text(5));

    // White noise of the given deviation, in the first rest.
    const auto rest = imu.rest_samples().front();
    double sum = 0, squares = 0;
    const Triad mean_reading = imu.truth().accelerometer.sensor_matrix() * imu.specific_force(0);
    for (std::size_t i = rest.first; i < rest.second; ++i) {
        const double d = imu.accelerometer_reading(i).x - mean_reading.x;
        sum += d;
        squares += d * d;
    }
    const double n = double(rest.second - rest.first);
    const double sd = std::sqrt(squares / n - (sum / n) * (sum / n));
    QVERIFY2(std::fabs(sd - 0.02) < 0.002, qPrintable(QString::number(sd)));

    // An accelerometer alone, without a temperature channel: seven columns, temperatures 0.
    truth.has_gyroscope = false;
    truth.has_temperature = false;
    const CalibrationRecordingGenerator accelerometer(truth);
    QCOMPARE(accelerometer.header(), std::string("time, a1x, a1y, a1z, ta1x, ta1y, ta1z\n"));
    const std::string row = accelerometer.row_text(3);
    QCOMPARE(std::size_t(std::count(row.begin(), row.end(), ',')), std::size_t(6));
    const std::string zeros = ",0.0000000000,0.0000000000,0.0000000000\n";
    QVERIFY(row.size() > zeros.size() && row.compare(row.size() - zeros.size(), zeros.size(), zeros) == 0);
}

QTEST_APPLESS_MAIN(tst_recording_generator)
#include "tst_recording_generator.moc"
