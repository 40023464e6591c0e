// Stand-ins for full-view buffering and data analysis: each does nothing until that feature is
// built, which replaces this file with its own sources.
#include "MainWindow.h"

// An empty body drops the click, and neither of the two spellings forwards to the other here, so
// calling the one without on_ has no effect on its twin.
void MainWindow::on_pushButton_fv_sb_clicked() {}
void MainWindow::pushButton_fv_sb_clicked() {}
void MainWindow::on_pushButton_fv_sync_clicked() {}
void MainWindow::pushButton_fv_sync_clicked() {}
void MainWindow::on_comboBox_fv_buffering_type_activated(int) {}
void MainWindow::comboBox_fv_buffering_type_activated(int) {}
// The text goes unnamed because nothing reads it: no buffering time is parsed, checked or stored
// by this call, whatever is typed, an empty line included.
void MainWindow::on_lineEdit_fv_buffering_time_textChanged(QString) {}
void MainWindow::lineEdit_fv_buffering_time_textChanged(QString) {}
void MainWindow::on_pushButton_da_sync_clicked() {}
void MainWindow::pushButton_da_sync_clicked() {}
void MainWindow::on_radioButton_psd_clicked() {}
void MainWindow::on_radioButton_fft_clicked() {}
void MainWindow::on_pushButton_da_sb_clicked() {}
void MainWindow::pushButton_da_sb_clicked() {}
void MainWindow::on_comboBox_da_buffering_type_activated(int) {}
void MainWindow::comboBox_da_buffering_type_activated(int) {}
void MainWindow::on_lineEdit_da_buffering_time_textChanged(QString) {}
void MainWindow::lineEdit_da_buffering_time_textChanged(QString) {}
void MainWindow::update_full_view() {}
void MainWindow::update_data_analysis() {}
// Leaves the charts at their present scale for every value of the argument.
void MainWindow::rescale_full_view_charts(unsigned) {}
