// The readout of the 3-D tab from a live board object's pending samples: validity colours and
// tool tips, value and angle label texts, the accelerometer and fused attitudes written to the
// cube's cells, averaging, and the samples that carry no direction.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>

#include <cmath>
#include <memory>

#include "Attitude.h"
#include "AttitudeView.h"
#include "QSensors.h"
#include "QTXB.h"

Q_DECLARE_METATYPE(Triad)

namespace {

const QString invalid_tip = QStringLiteral(
    "3D View is not valid. Check these items:\n"
    "   1- The sensor must be fixed. Do not hold the sensor in your hand.\n"
    "   2- The sensor model must be selected correctly (for sensors that can be selected).\n"
    "   3- Accel norm must be in a suitable range (the gravitational acceleration of earth is in range of 9.764 "
    "to 9.834 m/s2).\n"
    "   4- Gyro must not be saturated in TVI sensors to show right direction.\n"
    "   5- Calibrate your sensor (this helps to improve accel norm).\n"
    "   6- Put sensor in measurement mode (if it is selectable).\n"
    "   7- Activate sensor filters (if it is available).\n"
    "   8- Change range to \u00B12g or higher (if it is available).\n"
    "   9- Sensors with a high input range (eg 200 g) have a higher noise than the gravitational acceleration of "
    "the earth.\n"
    "      so 3D view will not wrok correctly.");

constexpr double pi = 3.14159265358979323846;

// A live board object with a sensor, the tab's widgets and the window's attitude members.
struct Tab
{
    QTXB board{0};
    QSensors* sensor = new QSensors;
    QLabel accel_unit, accel[3], gyro[3], angle[3];
    QCheckBox average;
    AttitudeFilter filter;
    Quaternion quaternion;
    Triad euler;
    bool filter_ready = false;
    double roll = 0, yaw = 0, pitch = 0;

    explicit Tab(uint8_t gyro_axes = 0)
    {
        board.sensor = sensor;
        sensor->accel_axes = 7;
        sensor->gyro_axes = gyro_axes;
        sensor->gyro_min = -2000;
        sensor->gyro_max = 2000;
        for (QLabel* label : {&accel_unit, &accel[0], &accel[1], &accel[2], &gyro[0], &gyro[1], &gyro[2], &angle[0],
                              &angle[1], &angle[2]})
            label->setText(QStringLiteral("before"));
    }

    void push(const Triad& a, const Triad& g = Triad())
    {
        const double av[3] = {a.x, a.y, a.z}, gv[3] = {g.x, g.y, g.z};
        for (int i = 0; i < 3; ++i) {
            board.accel_series[i].append(av[i]);
            if ((sensor->gyro_axes >> i) & 1)
                board.gyro_series[i].append(gv[i]);
        }
        board.accel_norm = norm(a);
    }

    void drain()
    {
        for (int i = 0; i < 3; ++i) {
            board.accel_series[i].clear();
            board.gyro_series[i].clear();
        }
    }

    void update()
    {
        const AttitudeView::Widgets widgets{&accel_unit,
                                            {&accel[0], &accel[1], &accel[2]},
                                            {&gyro[0], &gyro[1], &gyro[2]},
                                            {&angle[0], &angle[1], &angle[2]},
                                            &average};
        AttitudeView::update(board, widgets, {filter, quaternion, euler, filter_ready, roll, yaw, pitch});
    }

    // One update from a single pending sample, as the UI tick leaves it after drawing.
    void step(const Triad& a, const Triad& g = Triad())
    {
        drain();
        push(a, g);
        update();
    }

    QStringList angle_texts() const { return {angle[0].text(), angle[1].text(), angle[2].text()}; }
};

Triad level_reading(double roll, double pitch, double g = 9.78)
{
    return transpose_times(euler_to_dcm(Triad(roll, pitch, 0)), Triad(0, 0, -g));
}

} // namespace

class TestAttitudeView : public QObject
{
    Q_OBJECT

private slots:
    void validity_data()
    {
        QTest::addColumn<bool>("in_ms2");
        QTest::addColumn<double>("norm");
        QTest::addColumn<int>("gyro_axes");
        QTest::addColumn<double>("gyro");  // on every present axis; range -2000 ... 2000
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");

        const QColor green(Qt::green), yellow(Qt::yellow), red(Qt::red), black(Qt::black), white(Qt::white);
        QTest::newRow("10 m/s2, no gyro") << true << 10.0 << 0 << 0.0 << green << black;
        QTest::newRow("9 m/s2") << true << 9.0 << 0 << 0.0 << yellow << black;
        QTest::newRow("11 m/s2") << true << 11.0 << 0 << 0.0 << yellow << black;
        QTest::newRow("8.5 m/s2") << true << 8.5 << 0 << 0.0 << yellow << black;
        QTest::newRow("8 m/s2") << true << 8.0 << 0 << 0.0 << red << white;
        QTest::newRow("12 m/s2") << true << 12.0 << 0 << 0.0 << red << white;
        QTest::newRow("nothing measured") << true << 0.0 << 0 << 0.0 << red << white;
        QTest::newRow("1 g is 9.78 m/s2") << false << 1.0 << 7 << 10.0 << green << black;
        QTest::newRow("10 g") << false << 10.0 << 0 << 0.0 << red << white;
        QTest::newRow("gyro at 0.9 of its maximum") << true << 10.0 << 7 << 1800.0 << green << black;
        QTest::newRow("gyro at 0.9 of its minimum") << true << 10.0 << 7 << -1800.0 << green << black;
        QTest::newRow("gyro just above 0.9 of its maximum") << true << 10.0 << 7 << 1800.001 << yellow << black;
        QTest::newRow("gyro at 95 % of its range") << true << 10.0 << 7 << 1900.0 << yellow << black;
        QTest::newRow("one-axis gyro saturated") << true << 10.0 << 4 << -2000.0 << yellow << black;
        QTest::newRow("saturated gyro, norm far off") << true << 13.0 << 7 << 2000.0 << red << white;
    }

    void validity()
    {
        QFETCH(bool, in_ms2);
        QFETCH(double, norm);
        QFETCH(int, gyro_axes);
        QFETCH(double, gyro);
        QFETCH(QColor, window);
        QFETCH(QColor, text);

        Tab tab{uint8_t(gyro_axes)};
        tab.board.accel_in_ms2 = in_ms2;
        tab.push(Triad(0, 0, -1), Triad(gyro, gyro, gyro));
        tab.board.accel_norm = norm;
        tab.update();

        const QString tip = window == QColor(Qt::green) ? QStringLiteral("Angle is valid.") : invalid_tip;
        for (const QLabel& label : tab.angle) {
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                QCOMPARE(label.palette().color(group, QPalette::Window), window);
                QCOMPARE(label.palette().color(group, QPalette::WindowText), text);
            }
            QCOMPARE(label.toolTip(), tip);
        }
    }

    void value_labels()
    {
        Tab tab(7);
        tab.push(Triad(0.1, -0.2, -9.7), Triad(5, 6, 7));
        tab.push(Triad(0.12345, -0.2, -9.7812), Triad(-1.5, 0, 12.3456));
        tab.board.accel_norm = 9.78;
        tab.update();
        QCOMPARE(tab.accel_unit.text(), QStringLiteral("Accel unit: |A| = 9.780"));
        QCOMPARE(tab.accel[0].text(), QStringLiteral("Accel x: 0.123 m/s2"));
        QCOMPARE(tab.accel[1].text(), QStringLiteral("Accel y: -0.200 m/s2"));
        QCOMPARE(tab.accel[2].text(), QStringLiteral("Accel z: -9.781 m/s2"));
        QCOMPARE(tab.gyro[0].text(), QStringLiteral("Gyro x: -1.500\u00B0/s"));
        QCOMPARE(tab.gyro[1].text(), QStringLiteral("Gyro y: 0.000\u00B0/s"));
        QCOMPARE(tab.gyro[2].text(), QStringLiteral("Gyro z: 12.346\u00B0/s"));

        // In g, and without a gyroscope the gyro labels keep what they showed.
        Tab in_g;
        in_g.board.accel_in_ms2 = false;
        in_g.push(Triad(0.5, 0, -0.866));
        in_g.update();
        QCOMPARE(in_g.accel[0].text(), QStringLiteral("Accel x: 0.500 g"));
        QCOMPARE(in_g.accel[2].text(), QStringLiteral("Accel z: -0.866 g"));
        QCOMPARE(in_g.accel_unit.text(), QStringLiteral("Accel unit: |A| = 1.000"));
        QCOMPARE(in_g.gyro[0].text(), QStringLiteral("before"));
    }

    void accelerometer_attitude_data()
    {
        QTest::addColumn<Triad>("accel");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<double>("roll");  // radians; the cells divide by 3.14 on this path
        QTest::addColumn<double>("pitch");

        QTest::newRow("level") << Triad(0, 0, -1)
                               << QStringList{"Rotation x: 0.000\u00B0", "Rotation y: 0.000\u00B0",
                                              "Rotation z: 0.000\u00B0"}
                               << 0.0 << 0.0;
        // The labels divide by 3.14, so a quarter turn reads 90.046 degrees.
        QTest::newRow("y up") << Triad(0, 1, 0)
                              << QStringList{"Rotation x: -90.046\u00B0", "Rotation y: 0.000\u00B0",
                                             "Rotation z: 0.000\u00B0"}
                              << -pi / 2 << 0.0;
        QTest::newRow("x up") << Triad(1, 0, 0)
                              << QStringList{"Rotation x: -180.091\u00B0", "Rotation y: 90.046\u00B0",
                                             "Rotation z: 0.000\u00B0"}
                              << -pi << pi / 2;
        QTest::newRow("rolled and pitched") << level_reading(0.5, -0.3)
                                            << QStringList{"Rotation x: 28.662\u00B0", "Rotation y: -17.197\u00B0",
                                                           "Rotation z: 0.000\u00B0"}
                                            << 0.5 << -0.3;
    }

    void accelerometer_attitude()
    {
        QFETCH(Triad, accel);
        QFETCH(QStringList, labels);
        QFETCH(double, roll);
        QFETCH(double, pitch);

        Tab tab;
        tab.step(accel);
        QCOMPARE(tab.angle_texts(), labels);
        QVERIFY(std::fabs(tab.roll - roll / 3.14 * 180) < 1e-9);
        QVERIFY(std::fabs(tab.pitch - pitch / 3.14 * 180) < 1e-9);
        QCOMPARE(tab.yaw, 0.0);
        QVERIFY(!tab.filter_ready);
    }

    void fused_attitude()
    {
        // Started from the accelerometer: the first update shows the accelerometer's roll and
        // pitch (up to one filter step); held still, the estimate stays there.
        const Triad still = level_reading(0.4, -0.6);
        Tab accel_only, fused(7);
        accel_only.step(still);
        fused.step(still);
        QVERIFY(fused.filter_ready);
        QCOMPARE(fused.filter.sample_frequency, 50.0f);
        QVERIFY(std::fabs(fused.euler.x - accel_only.euler.x) < 0.01);
        QVERIFY(std::fabs(fused.euler.y - accel_only.euler.y) < 0.01);
        for (int i = 0; i < 200; ++i)
            fused.step(still);
        QVERIFY(std::fabs(fused.euler.x - 0.4) < 0.01);
        QVERIFY(std::fabs(fused.euler.y + 0.6) < 0.01);
        QVERIFY(std::fabs(fused.euler.z) < 0.01);
        // The fused cells divide by 3.1416, the labels by 3.14.
        QVERIFY(std::fabs(fused.roll - fused.euler.x / 3.1416 * 180) < 1e-9);
        QVERIFY(std::fabs(fused.pitch - fused.euler.y / 3.1416 * 180) < 1e-9);
        QVERIFY(std::fabs(fused.yaw - fused.euler.z / 3.1416 * 180) < 1e-9);
        QCOMPARE(fused.angle[0].text(), QStringLiteral("Rotation x: %1\u00B0").arg(fused.euler.x / 3.14 * 180, 0, 'f', 3));

        // Level, turning about the sensor's z axis at 90 degrees per second for 50 steps (one
        // second as the filter counts them): the yaw grows by 90 x 3.14 / 180 rad.
        Tab turning(7);
        for (int i = 0; i < 50; ++i)
            turning.step(Triad(0, 0, -9.78), Triad(0, 0, 90));
        QVERIFY2(std::fabs(turning.euler.z - 1.57) < 0.01, qPrintable(QString::number(turning.euler.z)));
        QVERIFY(std::fabs(turning.euler.x) < 0.01 && std::fabs(turning.euler.y) < 0.01);
        QVERIFY(std::fabs(turning.yaw - 1.57 / 3.1416 * 180) < 0.3);

        // "Reset to Zero" starts again from the accelerometer, dropping the yaw.
        turning.filter_ready = false;
        turning.step(Triad(0, 0, -9.78));
        QVERIFY(std::fabs(turning.euler.z) < 0.01);
    }

    void averaging()
    {
        // Off: the latest sample; on: the mean of all pending samples of each axis. The value
        // labels show the latest sample either way.
        const Triad first = level_reading(0.2, 0.1), second = level_reading(0.6, -0.3), third = level_reading(0.1, 0.5);
        const Triad mean = (first + second + third) * (1.0 / 3);
        for (bool on : {false, true}) {
            Tab tab;
            tab.average.setChecked(on);
            tab.push(first);
            tab.push(second);
            tab.push(third);
            tab.update();
            const Triad expected = gravity_to_euler(on ? mean : third);
            QVERIFY(std::fabs(tab.euler.x - expected.x) < 1e-12);
            QVERIFY(std::fabs(tab.euler.y - expected.y) < 1e-12);
            QCOMPARE(tab.accel[0].text(), QStringLiteral("Accel x: %1 m/s2").arg(third.x, 0, 'f', 3));
        }
    }

    void samples_without_direction()
    {
        // An all-zero triad gives no attitude: the angles shown and the cells stay, and the
        // fused estimate is not started from it (it would hold NaN until "Reset to Zero").
        Tab accel_only;
        accel_only.step(Triad(0, 1, 0));
        const QStringList shown = accel_only.angle_texts();
        accel_only.step(Triad(0, 0, 0));
        QCOMPARE(accel_only.angle_texts(), shown);
        QVERIFY(std::fabs(accel_only.roll - (-pi / 2) / 3.14 * 180) < 1e-9);
        QCOMPARE(accel_only.angle[0].palette().color(QPalette::Window), QColor(Qt::red));

        Tab fused(7);
        fused.step(Triad(0, 0, 0), Triad(10, 0, 0));
        QVERIFY(!fused.filter_ready);
        QCOMPARE(fused.angle_texts(), (QStringList{"before", "before", "before"}));
        QCOMPARE(fused.roll, 0.0);
        fused.step(level_reading(0.3, 0.2));
        QVERIFY(fused.filter_ready);
        QVERIFY(std::fabs(fused.euler.x - 0.3) < 0.01 && std::fabs(fused.euler.y - 0.2) < 0.01);

        // Once started, a zero triad lets the gyroscope alone turn the estimate for that step.
        const double roll_before = fused.euler.x;
        fused.step(Triad(0, 0, 0), Triad(90, 0, 0));
        QVERIFY(std::isfinite(fused.euler.x));
        QVERIFY(fused.euler.x > roll_before + 0.02);
    }

    void nothing_to_show()
    {
        // No sensor, an accelerometer without all three axes, or no pending sample: nothing changes.
        Tab no_sensor;
        no_sensor.push(Triad(0, 1, 0));
        no_sensor.board.sensor = nullptr;
        delete no_sensor.sensor;
        no_sensor.update();
        QCOMPARE(no_sensor.accel_unit.text(), QStringLiteral("before"));

        Tab two_axes;
        two_axes.sensor->accel_axes = 3;
        two_axes.push(Triad(0, 1, 0));
        two_axes.update();
        QCOMPARE(two_axes.accel_unit.text(), QStringLiteral("before"));
        QCOMPARE(two_axes.angle[0].toolTip(), QString());

        Tab empty(7);
        empty.update();
        QCOMPARE(empty.accel_unit.text(), QStringLiteral("before"));
        // A gyro list behind the accelerometer's is not read.
        empty.board.accel_series[0] << 0;
        empty.board.accel_series[1] << 0;
        empty.board.accel_series[2] << -1;
        empty.update();
        QCOMPARE(empty.accel_unit.text(), QStringLiteral("before"));
    }
};

QTEST_MAIN(TestAttitudeView)
#include "tst_attitude_view.moc"
