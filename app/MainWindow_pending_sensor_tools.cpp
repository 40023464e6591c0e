// Stand-ins for sensor configuration, register map, SD card, current measurement and magnetometer:
// each does nothing until that feature is built, which replaces this file with its own sources.
#include "MainWindow.h"

void MainWindow::sensor_detected(Sensor_Detect_Status) {}
void MainWindow::sensor_not_detected(Sensor_Detect_Status) {}
void MainWindow::on_comboBox_sensor_activated(int) {}
void MainWindow::on_comboBox_family_activated(int) {}
void MainWindow::sync_config_tree() {}
