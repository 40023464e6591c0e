// Stand-ins for the calibration tab: each does nothing until that feature is built, which replaces
// this file with its own sources.
#include "MainWindow.h"

void MainWindow::calibration_progress_report(QString, int) {}
void MainWindow::calibration_ended(QStringList, bool) {}
void MainWindow::handle_file_list_mouse_event(QObject*, QEvent*) {}
void MainWindow::handle_file_list_keyboard_event(QObject*, QEvent*) {}
void MainWindow::on_pushButton_calibration_start_clicked() {}
void MainWindow::on_pushButton_calibration_record_clicked() {}
void MainWindow::update_calibration_files_list() {}
void MainWindow::calibration_file_uploaded() {}
void MainWindow::sensor_calibrated(calibration_state) {}
void MainWindow::sensor_calibration_cleared() {}
void MainWindow::on_pushButton_calibration_upload_clicked() {}
void MainWindow::sensor_calibration_file(std::vector<uint8_t>) {}
void MainWindow::on_pushButton_calibration_clear_clicked() {}
void MainWindow::on_pushButton_calibration_download_clicked() {}
