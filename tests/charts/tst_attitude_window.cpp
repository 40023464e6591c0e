// The 3-D tab of the main window: an update from the live board's pending samples reaches the
// tab's labels and the cube's cells, averaging follows the tab's check box, and "Reset to Zero"
// starts the fused estimate again from the accelerometer.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>

#include "LiveWindow.h"
#include "MainWindow.h"
#include "QSensors.h"

namespace {

constexpr double pi = 3.14159265358979323846;

template <typename T>
T* child(QObject* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// The window makes its "Record" and "Calibration" folders in the working folder.
struct WorkingFolder
{
    WorkingFolder() : previous(QDir::currentPath()) { QDir::setCurrent(folder.path()); }
    ~WorkingFolder() { QDir::setCurrent(previous); }
    QString previous;
    QTemporaryDir folder;
};

void pending(QTXB& board, std::initializer_list<Triad> accel, const Triad& gyro = Triad())
{
    for (int i = 0; i < 3; ++i) {
        board.accel_series[i].clear();
        board.gyro_series[i].clear();
    }
    for (const Triad& a : accel) {
        board.accel_series[0] << a.x;
        board.accel_series[1] << a.y;
        board.accel_series[2] << a.z;
        board.gyro_series[0] << gyro.x;
        board.gyro_series[1] << gyro.y;
        board.gyro_series[2] << gyro.z;
        board.accel_norm = norm(a);
    }
}

} // namespace

class TestAttitudeWindow : public QObject
{
    Q_OBJECT

private slots:
    void three_d_tab()
    {
        WorkingFolder folder;
        MainWindow window;
        QTXB& board = *window.txb;
        auto* sensor = new QSensors;
        board.sensor = sensor;
        sensor->accel_axes = 7;
        sensor->gyro_axes = 7;
        sensor->gyro_min = -250;
        sensor->gyro_max = 250;
        QCOMPARE(window.attitude_filter.sample_frequency, 100.0f);
        QCOMPARE(window.attitude_filter.q0, 1.0f);

        // The sensor turned on its side (y up), at rest.
        pending(board, {Triad(0, 9.78, 0)}, Triad(0.5, 0, 0));
        window.update_3d_view();
        QCOMPARE(child<QLabel>(&window, "label_accel_unit")->text(), QStringLiteral("Accel unit: |A| = 9.780"));
        QCOMPARE(child<QLabel>(&window, "label_accelY")->text(), QStringLiteral("Accel y: 9.780 m/s2"));
        QCOMPARE(child<QLabel>(&window, "label_gyroX")->text(), QStringLiteral("Gyro x: 0.500\u00B0/s"));
        auto* angle_x = child<QLabel>(&window, "label_angleX");
        QVERIFY(angle_x->text().startsWith(QLatin1String("Rotation x: -90.")));
        QCOMPARE(angle_x->palette().color(QPalette::Window), QColor(Qt::green));
        QCOMPARE(child<QLabel>(&window, "label_angleZ")->toolTip(), QStringLiteral("Angle is valid."));
        QVERIFY(window.attitude_filter_ready);
        QCOMPARE(window.attitude_filter.sample_frequency, 50.0f);
        // The cells in degrees, as the cube reads them: roll about its z axis.
        QVERIFY(std::fabs(*window.cube_roll - window.attitude_euler.x / 3.1416 * 180) < 1e-9);
        QVERIFY(std::fabs(*window.cube_roll + 90) < 1);
        QVERIFY(std::fabs(*window.cube_pitch) < 1 && std::fabs(*window.cube_yaw) < 1);

        // Turned about the vertical (the sensor's y axis now) for a while, then "Reset to Zero":
        // the next update starts again from the accelerometer, so the yaw that the gyroscope
        // built up is gone.
        for (int i = 0; i < 25; ++i) {
            pending(board, {Triad(0, 9.78, 0)}, Triad(0, 90, 0));
            window.update_3d_view();
        }
        QVERIFY(std::fabs(window.attitude_euler.z) > 0.3);
        child<QPushButton>(&window, "pushButton_reset_to_zero")->click();
        QVERIFY(!window.attitude_filter_ready);
        pending(board, {Triad(0, 9.78, 0)});
        window.update_3d_view();
        QVERIFY(window.attitude_filter_ready);
        QVERIFY(std::fabs(window.attitude_euler.z) < 0.01);
        QVERIFY(std::fabs(window.attitude_euler.x + pi / 2) < 0.01);

        // Without a gyroscope: the accelerometer alone, from the mean of the pending samples
        // while "Average" is checked.
        sensor->gyro_axes = 0;
        child<QCheckBox>(&window, "checkBox_rotation_average")->setChecked(true);
        const Triad first(0, 0, -9.78), second(9.78, 0, 0);
        pending(board, {first, second});
        window.update_3d_view();
        QVERIFY(std::fabs(window.attitude_euler.y - pi / 4) < 1e-12);
        QCOMPARE(child<QLabel>(&window, "label_angleY")->text(), QStringLiteral("Rotation y: 45.023\u00B0"));
        QVERIFY(std::fabs(*window.cube_pitch - pi / 4 / 3.14 * 180) < 1e-9);
        QCOMPARE(*window.cube_yaw, 0.0);
    }

    void tick_updates_the_tab_while_it_is_shown()
    {
        // The tick hands pending samples to the tab only while it is current, and before the
        // real-time charts take them: the labels show the latest pending sample.
        WorkingFolder folder;
        live_test::LiveWindow live;
        live.txb().accel_in_ms2 = true;
        auto* tabs = live.child<QTabWidget>("tabWidget_charts");
        auto* accel_x = live.child<QLabel>("label_accelX");
        auto* gyro_z = live.child<QLabel>("label_gyroZ");
        const QString before = accel_x->text();

        live.append_samples(0, 5, 0, 0.01);
        tabs->setCurrentIndex(0);
        live.window->ui_timer_tick();
        QCOMPARE(accel_x->text(), before);

        live.append_samples(5, 5, 0.05, 0.01);
        tabs->setTabVisible(4, true);
        tabs->setCurrentIndex(4);
        live.window->ui_timer_tick();
        QCOMPARE(accel_x->text(),
                 QStringLiteral("Accel x: %1 m/s2").arg(live_test::value_of(0, 9), 0, 'f', 3));
        QCOMPARE(gyro_z->text(), QStringLiteral("Gyro z: %1\u00B0/s").arg(live_test::value_of(8, 9), 0, 'f', 3));
    }
};

QTEST_MAIN(TestAttitudeWindow)
#include "tst_attitude_window.moc"
