/*
 * Turns the board's pending samples into the texts, the validity colour and the attitude of the 3D
 * tab. An update first checks that there is data, then refreshes the norm, the colour and the
 * latest readings, and last computes the angles. With a three-axis gyroscope the angles come from
 * a filter that carries its state from update to update; otherwise each update derives them from
 * the accelerometer alone. The results go out through the references in State, so the caller's own
 * variables change.
 */
#include "AttitudeView.h"

#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <QStringList>

#include "Attitude.h"
#include "Gravity.h"
#include "QSensors.h"
#include "QTXB.h"

namespace {

// Built on the first call and shared afterwards, so an update does not join the lines again.
const QString& invalid_tool_tip()
{
    static const QString text = QStringList{
        QStringLiteral("3D View is not valid. Check these items:"),
        QStringLiteral("   1- The sensor must be fixed. Do not hold the sensor in your hand."),
        QStringLiteral("   2- The sensor model must be selected correctly (for sensors that can be selected)."),
        QStringLiteral("   3- Accel norm must be in a suitable range (the gravitational acceleration of earth is in "
                       "range of 9.764 to 9.834 m/s2)."),
        QStringLiteral("   4- Gyro must not be saturated in TVI sensors to show right direction."),
        QStringLiteral("   5- Calibrate your sensor (this helps to improve accel norm)."),
        QStringLiteral("   6- Put sensor in measurement mode (if it is selectable)."),
        QStringLiteral("   7- Activate sensor filters (if it is available)."),
        QStringLiteral("   8- Change range to \u00B12g or higher (if it is available)."),
        QStringLiteral("   9- Sensors with a high input range (eg 200 g) have a higher noise than the gravitational "
                       "acceleration of the earth."),
        QStringLiteral("      so 3D view will not wrok correctly."),
    }.join(QLatin1Char('\n'));
    return text;
}

QString fixed(double value)
{
    return QString::number(value, 'f', 3);
}

// Bit 0 stands for x, bit 1 for y and bit 2 for z, so a mask of 7 means all three axes and 5 means
// x and z.
bool has_axis(uint8_t axes, int axis)
{
    return (axes >> axis) & 1;
}

// The latest sample of each axis, or the mean of each axis's pending samples.
Triad input(const QList<double> (&lists)[3], uint8_t axes, bool average)
{
    // Absent axes stay 0. The list of a present axis must not be empty: the mean would be 0 / 0
    // and last() has nothing to return. The check at the start of update ensures this.
    double values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!has_axis(axes, i))
            continue;
        const QList<double>& list = lists[i];
        if (average) {
            double sum = 0;
            for (double v : list)
                sum += v;
            values[i] = sum / double(list.size());
        } else {
            values[i] = list.last();
        }
    }
    return {values[0], values[1], values[2]};
}

bool is_zero(const Triad& a)
{
    return a.x == 0 && a.y == 0 && a.z == 0;
}

} // namespace

void AttitudeView::update(const QTXB& board, const Widgets& widgets, const State& state)
{
    const QSensors* sensor = board.sensor;
    if (!sensor || sensor->accel_axes != 7)
        return;
    // The board appends to every present axis at once; should a list still be empty, there is
    // nothing to read this time.
    const uint8_t gyro_axes = sensor->gyro_axes;
    // All three acceleration lists are needed, but a gyroscope list counts only if the sensor has
    // that axis.
    for (int i = 0; i < 3; ++i) {
        if (board.accel_series[i].isEmpty() || (has_axis(gyro_axes, i) && board.gyro_series[i].isEmpty()))
            return;
    }

    widgets.accel_unit->setText(QStringLiteral("Accel unit: |A| = ") + fixed(board.accel_norm));

    // A gyroscope near the ends of its range may be saturated.
    bool gyro_passed = true;
    // Only the latest sample is judged, even when averaging is on. With a range of -2000 to 2000,
    // readings from -1800 to 1800 pass. Absent axes are skipped, so a sensor without a gyroscope
    // passes.
    for (int i = 0; i < 3; ++i) {
        if (!has_axis(gyro_axes, i))
            continue;
        const double v = board.gyro_series[i].last();
        if (!(0.9 * sensor->gyro_min <= v && v <= 0.9 * sensor->gyro_max && sensor->gyro_min < v
              && v < sensor->gyro_max))
            gyro_passed = false;
    }

    // At rest the accelerometer reads gravity; far from it the attitude cannot be trusted.
    const double e = board.accel_in_ms2 ? board.accel_norm : board.accel_norm * g_in_ms2;
    QPalette palette;
    QString tool_tip;
    // A norm of 9.8 is green, but turns yellow if the gyroscope check failed; 11.5 is yellow
    // either way. The limits are exclusive, so 11 is yellow and 12 is red, and a NaN norm fails
    // both tests and ends up red.
    if (9 < e && e < 11 && gyro_passed) {
        palette.setColor(QPalette::All, QPalette::Window, Qt::green);
        palette.setColor(QPalette::All, QPalette::WindowText, Qt::black);
        tool_tip = QStringLiteral("Angle is valid.");
    } else if (8 < e && e < 12) {
        palette.setColor(QPalette::All, QPalette::Window, Qt::yellow);
        palette.setColor(QPalette::All, QPalette::WindowText, Qt::black);
        tool_tip = invalid_tool_tip();
    } else {
        palette.setColor(QPalette::All, QPalette::Window, Qt::red);
        palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
        tool_tip = invalid_tool_tip();
    }
    for (QLabel* label : widgets.angle) {
        label->setToolTip(tool_tip);
        label->setPalette(palette);
    }

    static const char* const axis_names[3] = {"x: ", "y: ", "z: "};
    const QString unit = board.accel_in_ms2 ? QStringLiteral(" m/s2") : QStringLiteral(" g");
    // The labels show the latest samples whether or not averaging is on; the choice below affects
    // the attitude only. Labels of absent gyroscope axes are left as they are.
    for (int i = 0; i < 3; ++i) {
        widgets.accel[i]->setText(QStringLiteral("Accel ") + QLatin1String(axis_names[i])
                                  + fixed(board.accel_series[i].last()) + unit);
        if (has_axis(gyro_axes, i))
            widgets.gyro[i]->setText(QStringLiteral("Gyro ") + QLatin1String(axis_names[i])
                                     + fixed(board.gyro_series[i].last()) + QStringLiteral("\u00B0/s"));
    }

    const bool average = widgets.average->isChecked();
    const Triad a = input(board.accel_series, 7, average);
    const Triad g = gyro_axes ? input(board.gyro_series, gyro_axes, average) : Triad();

    // The filter needs all three rates. A gyroscope with fewer axes is shown in the labels, but
    // its attitude comes from the accelerometer.
    if (gyro_axes == 7) {
        AttitudeFilter& filter = state.filter;
        // The first usable sample seeds the filter with the accelerometer's attitude, so it need
        // not converge from its default quaternion. Once filter_ready is set, an all-zero triad is
        // accepted, since update_imu then integrates the rates alone.
        if (!state.filter_ready) {
            // An all-zero triad has no direction: starting from it would put NaN into the filter
            // for good. Wait for a sample that has one.
            if (is_zero(a))
                return;
            state.filter_ready = true;
            // Each call integrates over a fixed 1/50 s, however many samples are pending, so the
            // angle turned matches real time only if update runs about 50 times a second.
            filter.sample_frequency = 50;
            filter.gain = 0.1f;
            state.euler = gravity_to_euler(a);
            const Quaternion q = dcm_to_quaternion(euler_to_dcm(state.euler));
            state.quaternion = q;
            // The filter's frame is the navigation frame turned half about x.
            filter.q0 = float(q.x);
            filter.q1 = float(-q.w);
            filter.q2 = float(q.z);
            filter.q3 = float(-q.y);
        }
        // The rates are in degrees per second and the filter takes radians per second. The
        // accelerations need no conversion, because the filter normalises them.
        filter.update_imu(float(g.x * 3.14 / 180), float(g.y * 3.14 / 180), float(g.z * 3.14 / 180), float(a.x),
                          float(a.y), float(a.z));
        // Undoes the mapping used for seeding: q1 was set to -w, so -q1 gives w back. The two
        // mappings must be changed together.
        state.quaternion = Quaternion(-double(filter.q1), double(filter.q0), -double(filter.q3), double(filter.q2));
        state.euler = quaternion_to_euler(state.quaternion);
        state.cube_roll = state.euler.x / 3.1416 * 180;
        state.cube_yaw = state.euler.z / 3.1416 * 180;
        state.cube_pitch = state.euler.y / 3.1416 * 180;
    } else {
        // Without a direction there is no attitude; the last one stays shown.
        if (is_zero(a))
            return;
        // Nothing is carried over here: the angles follow from this triad alone, and the filter
        // and state.quaternion stay untouched.
        state.euler = gravity_to_euler(a);
        state.cube_roll = state.euler.x / 3.14 * 180;
        state.cube_yaw = state.euler.z / 3.14 * 180;
        state.cube_pitch = state.euler.y / 3.14 * 180;
    }

    // The returns for an all-zero triad skip these texts, although the colour and the readings
    // have already been refreshed by then.
    widgets.angle[0]->setText(QStringLiteral("Rotation x: ") + fixed(state.euler.x / 3.14 * 180) + QStringLiteral("\u00B0"));
    widgets.angle[1]->setText(QStringLiteral("Rotation y: ") + fixed(state.euler.y / 3.14 * 180) + QStringLiteral("\u00B0"));
    widgets.angle[2]->setText(QStringLiteral("Rotation z: ") + fixed(state.euler.z / 3.14 * 180) + QStringLiteral("\u00B0"));
}
