// Stand-ins for PC recording, record-file playback and the Allan-variance tab: each does nothing
// until that feature is built, which replaces this file with its own sources.
#include "MainWindow.h"

void MainWindow::abort_record(QString) {}
// The hash comes by non-const reference, so the caller keeps owning it; this body neither changes
// the results nor copies them.
void MainWindow::AllanVarianceResultsReady(QHash<QString, QHadamard>&) {}
void MainWindow::on_pushButton_start_clicked() {}
void MainWindow::on_pushButton_stop_clicked() {}
void MainWindow::on_pushButton_pause_clicked() {}
void MainWindow::on_pushButton_browse_data_clicked() {}
void MainWindow::on_lineEdit_address_data_textChanged(QString) {}
void MainWindow::on_pushButton_open_data_clicked() {}
void MainWindow::on_checkBox_record_ints_stateChanged(int) {}
void MainWindow::on_pushButton_open_interrupt_clicked() {}
void MainWindow::on_pushButton_browse_interrupt_clicked() {}
void MainWindow::on_lineEdit_address_interrupt_textChanged(QString) {}
void MainWindow::on_checkBox_record_magnet_stateChanged(int) {}
void MainWindow::on_lineEdit_address_magnet_textChanged(QString) {}
void MainWindow::on_pushButton_browse_magnet_clicked() {}
void MainWindow::on_pushButton_open_magnet_clicked() {}
void MainWindow::on_checkBox_auto_label_stateChanged(int) {}
void MainWindow::on_pushButton_load_klr_clicked() {}
// False tells dropEvent that the file was not taken. For one dropped .klr it then clears the
// "loading..." line it had put up, provided that line still stands; for several files it shows the
// one-at-a-time note instead. True would make it claim that the file is loaded.
bool MainWindow::load_klr(QString) { return false; }
// Returns at once with false, without reading the path or the two texts. On a dropped .csv,
// dropEvent has switched to the Allan-variance tab before this call, and the false result does not
// switch back.
bool MainWindow::start_allan_load(const QString&, const QString&, const QString&) { return false; }
void MainWindow::on_pushButton_load_sync_clicked() {}
void MainWindow::load_klr_progress(size_t) {}
void MainWindow::load_klr_message(QString, QString) {}
void MainWindow::load_klr_report(QString) {}
void MainWindow::load_klr_fileLoaded(bool) {}
void MainWindow::load_sensor_model_detected(Sensor_Detect_Status) {}
void MainWindow::on_pushButton_load_draw_clicked() {}
void MainWindow::on_pushButton_load_save_clicked() {}
void MainWindow::on_radioButton_load_ms2_clicked() {}
void MainWindow::on_radioButton_load_g_clicked() {}
void MainWindow::on_radioButton_load_auto_clicked(bool) {}
void MainWindow::on_radioButton_load_full_clicked(bool) {}
// The int is Qt's check state, 0 for unchecked and 2 for checked, not a yes or no; these bodies
// ignore it and so record no choice of axis or channel.
void MainWindow::on_checkBox_load_AX_stateChanged(int) {}
void MainWindow::on_checkBox_load_AY_stateChanged(int) {}
void MainWindow::on_checkBox_load_AZ_stateChanged(int) {}
void MainWindow::on_checkBox_load_GX_stateChanged(int) {}
void MainWindow::on_checkBox_load_GY_stateChanged(int) {}
void MainWindow::on_checkBox_load_GZ_stateChanged(int) {}
void MainWindow::on_checkBox_load_temp_stateChanged(int) {}
void MainWindow::on_checkBox_load_EADC_stateChanged(int) {}
void MainWindow::on_checkBox_load_I0_stateChanged(int) {}
void MainWindow::on_checkBox_load_I1_stateChanged(int) {}
void MainWindow::on_checkBox_load_I2_stateChanged(int) {}
void MainWindow::on_checkBox_load_MX_stateChanged(int) {}
void MainWindow::on_checkBox_load_MY_stateChanged(int) {}
void MainWindow::on_checkBox_load_MZ_stateChanged(int) {}
void MainWindow::on_checkBox_load_MT_stateChanged(int) {}
void MainWindow::on_comboBox_load_sensor_currentIndexChanged(int) {}
void MainWindow::on_pushButton_av_load_clicked() {}
