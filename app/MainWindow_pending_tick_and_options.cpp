// Stand-ins for the UI tick and the chart display options: each does nothing until that feature is
// built, which replaces this file with its own sources.
#include "MainWindow.h"

void MainWindow::on_comboBox_time_scope_currentTextChanged(QString) {}
void MainWindow::on_comboBox_pps_activated(int) {}
void MainWindow::on_checkBox_AX_stateChanged(int) {}
void MainWindow::on_checkBox_AY_stateChanged(int) {}
void MainWindow::on_checkBox_AZ_stateChanged(int) {}
void MainWindow::on_checkBox_AAX_stateChanged(int) {}
void MainWindow::on_checkBox_AAY_stateChanged(int) {}
void MainWindow::on_checkBox_AAZ_stateChanged(int) {}
void MainWindow::on_checkBox_GX_stateChanged(int) {}
void MainWindow::on_checkBox_GY_stateChanged(int) {}
void MainWindow::on_checkBox_GZ_stateChanged(int) {}
void MainWindow::on_checkBox_I0_stateChanged(int) {}
void MainWindow::on_checkBox_I1_stateChanged(int) {}
void MainWindow::on_checkBox_I2_stateChanged(int) {}
void MainWindow::on_checkBox_temp_stateChanged(int) {}
void MainWindow::on_checkBox_EADC_stateChanged(int) {}
void MainWindow::on_checkBox_MX_stateChanged(int) {}
void MainWindow::on_checkBox_MY_stateChanged(int) {}
void MainWindow::on_checkBox_MZ_stateChanged(int) {}
void MainWindow::on_checkBox_MN_stateChanged(int) {}
void MainWindow::on_checkBox_MT_clicked(bool) {}
void MainWindow::on_radioButton_ms2_clicked() {}
void MainWindow::on_radioButton_g_clicked() {}
void MainWindow::on_radioButton_full_clicked(bool) {}
void MainWindow::on_radioButton_auto_clicked(bool) {}
void MainWindow::on_radioButton_manual_clicked(bool) {}
// resizeEvent calls this with 0 before it searches the rate box for the rate in use; with nothing
// done here, that search runs over the entries and enabled flags as they already are.
void MainWindow::adapt_pps_comboBox(uint8_t) {}
void MainWindow::adapt_pps_comboBox()
{
    // The argument picks the uint8_t overload, so this is no recursion, and both forms share one
    // body. resizeEvent passes the same 0, so both routes ask for the same thing.
    adapt_pps_comboBox(0);
}
// Changes nothing, so a tick costs no more than the call.
void MainWindow::ui_timer_tick() {}
