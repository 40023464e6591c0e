// Stand-ins for sensor configuration, register map, SD card, current measurement and magnetometer:
// each does nothing until that feature is built, which replaces this file with its own sources.
#include "MainWindow.h"

void MainWindow::sensor_detected(Sensor_Detect_Status) {}
void MainWindow::sensor_not_detected(Sensor_Detect_Status) {}
void MainWindow::on_pushButton_write_register_map_clicked() {}
void MainWindow::on_pushButton_expand_clicked() {}
void MainWindow::on_pushButton_collapse_clicked() {}
void MainWindow::on_pushButton_lock_clicked() {}
void MainWindow::on_radioButton_dec_clicked() {}
void MainWindow::on_radioButton_hex_clicked() {}
void MainWindow::on_pushButton_load_registery_clicked() {}
void MainWindow::on_pushButton_save_registery_clicked() {}
void MainWindow::on_comboBox_registry_update_rate_activated(int) {}
bool MainWindow::load_registery(QString) { return false; }
void MainWindow::change_registry_update_rate(registry_update_rate) {}
void MainWindow::on_comboBox_sensor_activated(int) {}
void MainWindow::on_comboBox_family_activated(int) {}
void MainWindow::refresh_register_map(bool) {}
void MainWindow::sync_config_tree() {}
