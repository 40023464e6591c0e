#pragma once

#include "AttitudeFilter.h"
#include "Quaternion.h"
#include "Triad.h"

class QCheckBox;
class QLabel;
class QTXB;

// The readout of the "3D" tab: the acceleration norm and the latest values, the validity colour
// of the angle labels, and the attitude (from the accelerometer alone, or fused with a
// three-axis gyroscope) written to the labels and to the cells the cube turns by.
// MainWindow::update_3d_view runs it with the window's widgets and attitude members.
class AttitudeView
{
public:
    struct Widgets
    {
        QLabel* accel_unit;
        QLabel* accel[3];  // x, y, z
        QLabel* gyro[3];
        QLabel* angle[3];
        const QCheckBox* average;
    };

    // The attitude kept between updates, and the cube's cells in degrees.
    struct State
    {
        AttitudeFilter& filter;
        Quaternion& quaternion;
        Triad& euler;  // roll, pitch, yaw in radians
        bool& filter_ready;
        double& cube_roll;
        double& cube_yaw;
        double& cube_pitch;
    };

    // One update from the board's pending samples. Nothing happens unless the sensor has a
    // three-axis accelerometer and samples are pending.
    static void update(const QTXB& board, const Widgets& widgets, const State& state);
};
