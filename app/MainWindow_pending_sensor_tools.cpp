// Stand-ins for sensor configuration, register map, SD card, current measurement and magnetometer:
// each does nothing until that feature is built, which replaces this file with its own sources.
#include "MainWindow.h"

void MainWindow::sd_card_status(SDcardState, uint64_t, QString) {}
// The list belongs to the receiver.
void MainWindow::sd_card_file_list(QList<QString>* file_list)
{
    // Freed even though nothing is read from it, since otherwise each call would leak a list.
    // Deleting null does nothing. The pointer must come from new, and the sender must not use or
    // delete it after this call.
    delete file_list;
}
void MainWindow::sd_card_file_delete(bool) {}
void MainWindow::sd_card_file_error(bool) {}
void MainWindow::sd_card_file_start(bool, QString) {}
void MainWindow::sd_card_file_pause(bool) {}
void MainWindow::sd_card_file_stop(bool, uint32_t, uint32_t, uint32_t, uint32_t) {}
void MainWindow::sd_card_file_size(bool, uint32_t) {}
void MainWindow::sd_card_file_download_size(bool, uint32_t) {}
// The bytes arrive by value, so unlike the file list above they need no freeing here: the vector
// releases them by itself.
void MainWindow::sd_card_file_download(uint64_t, std::vector<uint8_t>) {}
void MainWindow::sd_card_file_download_done(bool) {}
void MainWindow::sd_card_file_rename(bool) {}
void MainWindow::sd_card_format(SDformatState) {}
// Selecting the current-measurement tab also runs this, through on_tabWidget_tools_currentChanged;
// while the body is empty, that switch asks the board for nothing.
void MainWindow::refresh_current_measurement_state() {}
void MainWindow::current_measurement_status(CurrentState, uint32_t) {}
void MainWindow::on_checkBox_precise_measure_clicked(bool) {}
void MainWindow::magnet_configuration() {}
void MainWindow::on_pushButton_write_register_map_clicked() {}
void MainWindow::on_pushButton_expand_clicked() {}
void MainWindow::on_pushButton_collapse_clicked() {}
void MainWindow::on_pushButton_lock_clicked() {}
void MainWindow::on_radioButton_dec_clicked() {}
void MainWindow::on_radioButton_hex_clicked() {}
void MainWindow::on_pushButton_load_registery_clicked() {}
void MainWindow::on_pushButton_save_registery_clicked() {}
void MainWindow::on_comboBox_registry_update_rate_activated(int) {}
// False makes dropEvent treat a dropped .klrc as not taken: it has already turned to the real-time
// tab and the map page, stays there, and withdraws its "loading..." text rather than say the file
// is loaded.
bool MainWindow::load_registery(QString) { return false; }
void MainWindow::change_registry_update_rate(registry_update_rate) {}
// Runs on a click and also when the SD tab is selected, because on_tabWidget_tools_currentChanged
// calls it directly; it must therefore not count on a click having happened.
void MainWindow::on_pushButton_refresh_sd_clicked() {}
void MainWindow::on_pushButton_format_sd_clicked() {}
void MainWindow::on_pushButton_delete_sd_clicked() {}
void MainWindow::on_pushButton_start_sd_clicked() {}
void MainWindow::on_pushButton_pause_sd_clicked() {}
void MainWindow::on_pushButton_stop_sd_clicked() {}
void MainWindow::on_pushButton_download_sd_clicked() {}
void MainWindow::on_listWidget_files_itemDoubleClicked(QListWidgetItem*) {}
void MainWindow::on_listWidget_files_itemClicked(QListWidgetItem*) {}
void MainWindow::on_checkBox_en_current_clicked(bool) {}
void MainWindow::on_radioButton_manual_current_clicked() {}
void MainWindow::on_radioButton_auto_current_clicked() {}
void MainWindow::on_radioButton_ma_current_clicked() {}
void MainWindow::on_radioButton_ua_current_clicked() {}
void MainWindow::on_comboBox_magnet_range_activated(int) {}
void MainWindow::on_comboBox_magnet_datarate_activated(int) {}
void MainWindow::on_comboBox_magnet_self_test_activated(int) {}
void MainWindow::on_comboBox_magnet_temp_activated(int) {}
void MainWindow::on_checkBox_enable_magnet_clicked(bool) {}
void MainWindow::refresh_register_map(bool) {}
