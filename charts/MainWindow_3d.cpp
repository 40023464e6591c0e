// The window's side of the 3-D view: each UI tick with pending samples while the "3D" tab is
// shown, and the button that starts the fused estimate again.
#include "MainWindow.h"

#include "AttitudeView.h"
#include "ui_MainWindow.h"

void MainWindow::update_3d_view()
{
    const AttitudeView::Widgets widgets{ui->label_accel_unit,
                                        {ui->label_accelX, ui->label_accelY, ui->label_accelZ},
                                        {ui->label_gyroX, ui->label_gyroY, ui->label_gyroZ},
                                        {ui->label_angleX, ui->label_angleY, ui->label_angleZ},
                                        ui->checkBox_rotation_average};
    AttitudeView::update(*txb, widgets,
                         {attitude_filter, attitude_quaternion, attitude_euler, attitude_filter_ready, *cube_roll,
                          *cube_yaw, *cube_pitch});
}

void MainWindow::on_pushButton_reset_to_zero_clicked()
{
    // The next update starts the filter again from the accelerometer.
    attitude_filter_ready = false;
}
