// Stand-ins for board discovery, connection, board status and the firmware-update page: each does
// nothing until that feature is built, which replaces this file with its own sources.
#include "MainWindow.h"

void MainWindow::on_pushButton_scan_clicked() {}
void MainWindow::on_comboBox_ports_currentIndexChanged(int) {}
void MainWindow::on_pushButton_connect_clicked() {}
void MainWindow::board_firmware_received(QTXB*) {}
void MainWindow::battery_state_received(BatteryState, uint8_t) {}
void MainWindow::txb_status_detected(TXB_Mode_Status) {}
void MainWindow::ble_boot(bool) {}
void MainWindow::on_pushButton_restart_clicked() {}
void MainWindow::on_pushButton_ble_boot_clicked() {}
void MainWindow::ble_firmware_received() {}
void MainWindow::txb_update_message(bool, bool, QString, QString) {}
void MainWindow::txb_update_progress(uint8_t) {}
void MainWindow::on_pushButton_txb_bl_boot_clicked() {}
void MainWindow::on_pushButton_txb_bl_load_clicked() {}
void MainWindow::on_pushButton_txb_bl_update_clicked() {}
void MainWindow::on_lineEdit_txb_bl_file_address_textChanged(QString) {}
void MainWindow::scan_ports() {}
void MainWindow::on_scanner_report(const QString&) {}
void MainWindow::on_scan_finished(const QStringList&) {}
