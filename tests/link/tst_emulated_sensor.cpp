// What the emulated board's own sensor reads, through the real port and the board object: a
// sensor at rest on a bench (1 g up, gyroscopes near zero, 25 degC, the earth's field, a
// vibration that stands out of the spectrum), at whatever range the host sets; turning when
// asked; and the known ramp of the tests when asked.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>

#include "EmuFittedModels.h"
#include "EmuLiveSensor.h"
#include "EmuMotion.h"
#include "EmuRegisterFileService.h"
#include "EmuStreamService.h"
#include "LiveLink.h"
#include "QSensors.h"

namespace {

constexpr double gravity = 9.806;  // near 46.5 degrees north, where the board rests

// The newest z sample reads about 1 g: decoded at a new range, a block the board sent at the
// old one reads several g.
bool newest_z_reads_gravity(const QTXB& txb)
{
    return !txb.accel_series[2].isEmpty() && std::abs(txb.accel_series[2].last() - gravity) < 0.5 * gravity;
}

double mean(const QList<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.isEmpty() ? 0 : sum / double(values.size());
}

// |DFT| of a series at f Hz over its own sample times, its mean taken out.
double amplitude(const QList<double>& times, const QList<double>& values, double f)
{
    const double m = mean(values);
    std::complex<double> sum;
    for (qsizetype i = 0; i < values.size(); ++i)
        sum += (values[i] - m) * std::polar(1.0, -2 * 3.14159265358979323846 * f * times[i]);
    return std::abs(sum);
}

// How far the vibration stands above the rest of the spectrum: its amplitude over the mean of
// the others from 5 Hz up to below the Nyquist frequency.
double peak_ratio(const QList<double>& times, const QList<double>& values)
{
    const double rate = double(times.size() - 1) / (times.last() - times.first());
    const double top = std::min(60.0, rate / 2 - 2);
    double others = 0;
    int count = 0;
    for (double f = 5; f <= top; f += 0.5) {
        if (std::abs(f - EmuMotion::vibration_hz) < 3)
            continue;
        others += amplitude(times, values, f);
        ++count;
    }
    return amplitude(times, values, EmuMotion::vibration_hz) / (others / count);
}

struct Bench
{
    explicit Bench(const QString& family)
        : live(link.board.add_service<EmuLiveSensor>())
    {
        model = EmuFittedModels::of(family);
        QString error;
        ok = live.fit(family, model) && link.start(&error);
        link.board.register_file().load_family(family);
        ok = ok && link.open_with_sensor(family, model);
        if (!ok)
            return;
        // As the window does after a detection and on connecting; the magnetometer's samples
        // read at its range once the configuration is in.
        link.txb.sensor->select_model(family, model);
        QSignalSpy configured(&link.txb, &QTXB::magnet_configuration_updated);
        link.txb.request_magnet_configuration();
        link.txb.set_registry_update_rate(10);
        ok = configured.wait(20000);
    }

    // A setting is written over the value the register map holds, and is not sent before the
    // map is in, which may come after the magnetometer's configuration.
    bool wait_for_register_map()
    {
        return QTest::qWaitFor([this] { return link.txb.register_map_complete; }, 20000);
    }

    // Keeps only the samples that come from now on, and waits until the newest are ones the
    // board sent after a change: blocks sent before it may still be on their way, however long
    // the host takes to read them.
    bool wait_for_newest(const std::function<bool(const QTXB&)>& after_change)
    {
        clear();
        return QTest::qWaitFor([&] { return after_change(link.txb); }, 20000);
    }

    // Waits for `seconds` of samples after the ones there now, and keeps only those.
    bool collect(double seconds)
    {
        QTXB& txb = link.txb;
        if (!QTest::qWaitFor([&] { return !txb.time_series.isEmpty() && !txb.magnet_time_series.isEmpty(); }, 20000))
            return false;
        clear();
        return QTest::qWaitFor(
            [&] {
                return !txb.time_series.isEmpty() && txb.time_series.last() - txb.time_series.first() >= seconds &&
                       !txb.magnet_time_series.isEmpty();
            },
            20000 + int(seconds * 2000));
    }
    void clear()
    {
        QTXB& txb = link.txb;
        txb.time_series.clear();
        for (int k = 0; k < 3; ++k) {
            txb.accel_series[k].clear();
            txb.gyro_series[k].clear();
            txb.angular_accel_series[k].clear();
            txb.magnet_series[k].clear();
        }
        txb.temperature_series.clear();
        txb.magnet_time_series.clear();
        txb.magnet_temperature_series.clear();
    }

    txb_test::LiveLink link;
    EmuLiveSensor& live;
    QString model;
    bool ok = false;
};

}  // namespace

class TestEmulatedSensor : public QObject
{
    Q_OBJECT

private slots:
    void at_rest_on_a_bench_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("one-sample accelerometer") << "TVA6xx(D)";
        QTest::newRow("accelerometer with temperature") << "TVA73x(D)";
        QTest::newRow("IMU") << "TVI81x";
        QTest::newRow("analog accelerometer, 64 samples a block") << "TVA6xx(A)";
        QTest::newRow("gyroscope") << "TVGxxx";
        QTest::newRow("angular accelerometer") << "TVR410";
    }
    void at_rest_on_a_bench()
    {
        QFETCH(QString, family);
        Bench bench(family);
        QVERIFY(bench.ok);
        QVERIFY(bench.collect(2));
        const QTXB& txb = bench.link.txb;
        const QSensors& sensor = *txb.sensor;

        const QList<double>* vibrating = nullptr;
        if (sensor.accel_axes == 0x07) {
            // Level, z up: 1 g on z, nothing on x and y but noise.
            QVERIFY2(std::abs(mean(txb.accel_series[2]) - gravity) < 0.03 * gravity,
                     qPrintable(QString::number(mean(txb.accel_series[2]))));
            for (int k = 0; k < 2; ++k)
                QVERIFY2(std::abs(mean(txb.accel_series[k])) < 0.03 * gravity,
                         qPrintable(QString::number(mean(txb.accel_series[k]))));
            vibrating = &txb.accel_series[2];
        }
        for (int k = 0; k < 3; ++k) {
            if (txb.gyro_series[k].isEmpty())
                continue;
            QVERIFY2(std::abs(mean(txb.gyro_series[k])) < 0.2, qPrintable(QString::number(mean(txb.gyro_series[k]))));
            if (!vibrating)
                vibrating = &txb.gyro_series[k];
        }
        for (int k = 0; k < 3; ++k) {
            if (txb.angular_accel_series[k].isEmpty())
                continue;
            // Noise of a few codes around zero.
            QVERIFY2(std::abs(mean(txb.angular_accel_series[k])) < 2 * sensor.angular_accel_scale,
                     qPrintable(QString::number(mean(txb.angular_accel_series[k]))));
        }
        QVERIFY(sensor.accel_axes || sensor.gyro_axes || sensor.angular_accel_axes);
        if (sensor.has_temperature)
            QVERIFY2(std::abs(mean(txb.temperature_series) - 25) < 1.5,
                     qPrintable(QString::number(mean(txb.temperature_series))));
        if (vibrating) {
            const double ratio = peak_ratio(txb.time_series, *vibrating);
            QVERIFY2(ratio > 5, qPrintable(QString::number(ratio)));
        }

        // The board's magnetometer in the earth's field, at room temperature.
        const double field = std::hypot(mean(txb.magnet_series[0]), mean(txb.magnet_series[1]),
                                        mean(txb.magnet_series[2]));
        QVERIFY2(std::abs(field - 0.474) < 0.03, qPrintable(QString::number(field)));
        QVERIFY(std::abs(mean(txb.magnet_temperature_series) - 25) < 1.5);
    }

    // A wider range: the board's codes shrink and the program, at the scale of that range,
    // still reads 1 g.
    void follows_the_range()
    {
        Bench bench(QStringLiteral("TVA6xx(D)"));
        QVERIFY(bench.ok);
        QTXB& txb = bench.link.txb;
        QVERIFY(bench.collect(0.5));
        const double narrow_scale = txb.sensor->accel_scale;
        const double narrow_codes = mean(txb.accel_series[2]) / narrow_scale;

        QVERIFY(bench.wait_for_register_map());
        // A board that answers the write shows where it switched: its answer brings the new
        // scale, the blocks before it keep the old one. (Its values at the update rate would
        // show the range only some blocks after the switch.)
        bench.link.board.register_file().set_answers_writes(true);
        txb.set_accel_range(2);  // +-8 g
        QTRY_COMPARE_WITH_TIMEOUT(txb.sensor->accel_scale, 4 * narrow_scale, 10000);
        const double wide_scale = txb.sensor->accel_scale;
        QCOMPARE(bench.link.board.register_file().value(0x31), std::optional<uint16_t>(2));
        QVERIFY(newest_z_reads_gravity(txb));
        QVERIFY(bench.collect(0.5));
        QVERIFY2(std::abs(mean(txb.accel_series[2]) - gravity) < 0.03 * gravity,
                 qPrintable(QString::number(mean(txb.accel_series[2]))));
        QVERIFY(std::abs(mean(txb.accel_series[2]) / wide_scale - narrow_codes / 4) < 0.1 * narrow_codes);
    }

    // A coarse accelerometer at rest (a code is 3.9 mg at +-2 g, 31 mg at +-16 g) holds its
    // codes: the tilt it reads, and so the 3-D view's cube, stays still from sample to sample.
    void coarse_accelerometer_reads_a_still_tilt_data()
    {
        QTest::addColumn<int>("range");
        QTest::newRow("+-2 g") << 0;
        QTest::newRow("+-16 g") << 3;
    }
    void coarse_accelerometer_reads_a_still_tilt()
    {
        QFETCH(int, range);
        Bench bench(QStringLiteral("TVA6xx(D)"));
        QVERIFY(bench.ok);
        QTXB& txb = bench.link.txb;
        if (range != 0) {
            QVERIFY(bench.wait_for_register_map());
            txb.set_accel_range(uint8_t(range));
            QTRY_VERIFY_WITH_TIMEOUT(bench.link.board.register_file().value(0x31).value_or(0) == range, 10000);
            QVERIFY(bench.wait_for_newest(newest_z_reads_gravity));
        }
        QVERIFY(bench.collect(2));
        const QList<double>* a = txb.accel_series;
        QVERIFY(a[0].size() > 100);
        int moved = 0;
        double largest = 0;
        for (qsizetype i = 1; i < a[0].size(); ++i) {
            const double x0 = a[0][i - 1], y0 = a[1][i - 1], z0 = a[2][i - 1];
            const double x1 = a[0][i], y1 = a[1][i], z1 = a[2][i];
            const double cross = std::hypot(y0 * z1 - z0 * y1, z0 * x1 - x0 * z1, x0 * y1 - y0 * x1);
            const double degrees = std::atan2(cross, x0 * x1 + y0 * y1 + z0 * z1) * 180 / 3.14159265358979323846;
            largest = std::max(largest, degrees);
            if (degrees > 0.1)
                ++moved;
        }
        // A rare code flip may show; the noise of a bench is well below a code.
        QVERIFY2(moved <= a[0].size() / 100, qPrintable(QStringLiteral("%1 of %2 samples tilt by more than 0.1 deg, "
                                                                       "up to %3 deg")
                                                            .arg(moved)
                                                            .arg(a[0].size() - 1)
                                                            .arg(largest)));
    }

    // Turning: the rate about z rises to several deg/s within the first seconds, the magnetic
    // field turns with the body, and the accelerometers still read 1 g.
    void turning()
    {
        Bench bench(QStringLiteral("TVI81x"));
        QVERIFY(bench.ok);
        bench.live.set_signal(EmuLiveSensor::Signal::Turning);
        QVERIFY(bench.collect(4));
        const QTXB& txb = bench.link.txb;
        const QList<double>& rate_z = txb.gyro_series[2];
        QVERIFY2(*std::max_element(rate_z.cbegin(), rate_z.cend()) > 10, "no turn about z");
        const QList<double>& field_x = txb.magnet_series[0];
        QVERIFY2(std::abs(field_x.first() - field_x.last()) > 0.05, "the field did not turn");
        for (qsizetype i = 0; i < txb.time_series.size(); i += 50) {
            const double g = std::hypot(txb.accel_series[0][i], txb.accel_series[1][i], txb.accel_series[2][i]);
            QVERIFY2(std::abs(g - gravity) < 0.1 * gravity, qPrintable(QString::number(g)));
        }
    }

    // The ramp: each channel's code rises by 37 from one sample to the next.
    void ramp()
    {
        Bench bench(QStringLiteral("TVA6xx(D)"));
        QVERIFY(bench.ok);
        bench.live.set_signal(EmuLiveSensor::Signal::Ramp);
        const QTXB& txb = bench.link.txb;
        const double scale = txb.sensor->accel_scale;
        QVERIFY(bench.wait_for_newest([scale](const QTXB& t) {
            const QList<double>& x = t.accel_series[0];
            return x.size() >= 2 && std::lround((x.last() - x[x.size() - 2]) / scale) == 37;
        }));
        QVERIFY(bench.collect(0.3));
        const QList<double>& x = txb.accel_series[0];
        QVERIFY(x.size() > 10);
        int steps = 0;
        for (qsizetype i = 1; i < x.size(); ++i)
            steps += std::lround((x[i] - x[i - 1]) / scale) == 37;
        // All but the wraps at the end of the code range.
        QVERIFY2(steps >= x.size() - 3, qPrintable(QStringLiteral("%1 of %2").arg(steps).arg(x.size() - 1)));
    }
};

QTEST_MAIN(TestEmulatedSensor)
#include "tst_emulated_sensor.moc"
