// The magnetometer tab: switches the board's magnetometer on and off, sets its range, data rate,
// self test and temperature output, and brings the tab and the magnetometer charts in line with
// the configuration the board reports.
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>

#include "BoardToolTexts.h"
#include "ChannelFlag.h"
#include "QChartViewWithScrollBar.h"
#include "ui_MainWindow.h"

namespace {

void set_chart_shown(QChartViewWithScrollBar* view, bool shown)
{
    view->frame->setVisible(shown);
}

bool full_view_idle(const Ui_MainWindow* ui)
{
    return ui->pushButton_fv_sb->text() == QLatin1String("Start Buffering ...");
}

// The magnetometer temperature charts of a checked "MT" box: the real-time one, and the full
// view's while it is idle.
void show_checked_magnet_temperature(Ui_MainWindow* ui)
{
    if (!ui->checkBox_MT->isChecked())
        return;
    set_chart_shown(ui->chartView_rt_magnet_temp, true);
    if (full_view_idle(ui))
        set_chart_shown(ui->chartView_fv_magnet_temp, true);
}

// The controls of the temperature output, on or off.
void show_magnet_temperature_output(Ui_MainWindow* ui, bool on)
{
    if (on) {
        ui->checkBox_MT->setEnabled(true);
        show_checked_magnet_temperature(ui);
        return;
    }
    ui->checkBox_MT->setEnabled(false);
    ui->checkBox_MT->setText(QStringLiteral("MT : Disabled"));
    set_chart_shown(ui->chartView_rt_magnet_temp, false);
    set_chart_shown(ui->chartView_fv_magnet_temp, false);
}

}  // namespace

void MainWindow::forget_applied_magnet_configuration()
{
    magnet_applied_range.reset();
    magnet_applied_rate.reset();
    magnet_applied_self_test.reset();
    magnet_applied_temperature.reset();
    magnet_applied_state.reset();
}

void MainWindow::on_comboBox_magnet_range_activated(int index)
{
    txb->set_magnet_range(uint8_t(index));
}

void MainWindow::on_comboBox_magnet_datarate_activated(int index)
{
    txb->set_magnet_data_rate(index);
}

void MainWindow::on_comboBox_magnet_self_test_activated(int index)
{
    txb->set_magnet_self_test(uint8_t(index));
}

void MainWindow::on_comboBox_magnet_temp_activated(int index)
{
    txb->set_magnet_temperature(index);
    show_magnet_temperature_output(ui, index != 0);
}

void MainWindow::on_checkBox_enable_magnet_clicked(bool checked)
{
    txb->set_magnet_enabled(checked ? 1 : 0);
    if (checked) {
        ui->checkBox_record_magnet->setEnabled(true);
        return;
    }
    clear_charts(ChartClearFlags::Magnet);
    ui->checkBox_record_magnet->setEnabled(false);
    // The PC stops recording the magnetometer before the board confirms.
    on_checkBox_record_magnet_stateChanged(0);
}

void MainWindow::magnet_configuration()
{
    const bool idle = full_view_idle(ui);

    // A range of 0 means no range report yet: the combo keeps its item.
    const uint8_t range = txb->magnet_range;
    if (range >= 4)
        ui->comboBox_magnet_range->setCurrentIndex(range / 4 - 1);
    if (range >= 4 && range_mode == range_full && magnet_applied_range != range) {
        magnet_applied_range = range;
        ui->chartView_rt_magnet->set_y_range(-double(range), double(range));
        ui->chartView_fv_magnet->set_y_range(-double(range), double(range));
    }

    // A rate that is not a number never equals the one applied, so it is looked up again.
    const double rate = txb->magnet_rate;
    if (!magnet_applied_rate || std::isnan(rate) || *magnet_applied_rate != rate) {
        magnet_applied_rate = rate;
        const int item = ui->comboBox_magnet_datarate->findText(BoardToolTexts::magnet_rate(rate), Qt::MatchExactly);
        if (item >= 0)
            ui->comboBox_magnet_datarate->setCurrentIndex(item);
    }

    if (magnet_applied_self_test != txb->magnet_self_test) {
        magnet_applied_self_test = txb->magnet_self_test;
        ui->comboBox_magnet_self_test->setCurrentIndex(txb->magnet_self_test ? 1 : 0);
    }

    if (magnet_applied_temperature != txb->magnet_temperature_enabled) {
        magnet_applied_temperature = txb->magnet_temperature_enabled;
        ui->comboBox_magnet_temp->setCurrentIndex(txb->magnet_temperature_enabled ? 1 : 0);
        show_magnet_temperature_output(ui, txb->magnet_temperature_enabled);
    }

    const int state = txb->magnet_enabled;
    const bool enabled = state == 1;
    if (magnet_applied_state == state) {
        // Only a tab that disagrees with the state it last applied is brought back in line.
        const bool shown = !ui->chartView_rt_magnet->frame->isHidden();
        if (enabled == shown)
            return;
    }
    magnet_applied_state = state;

    QCheckBox* enable_box = ui->checkBox_enable_magnet;
    if (!enabled) {
        enable_box->setToolTip(QString());
        if (state == 2) {
            enable_box->setEnabled(false);
            enable_box->setToolTip(QStringLiteral("Magnet not initialized. Maybe it is corrupted."));
        } else {
            enable_box->setEnabled(true);
        }
        enable_box->setChecked(false);
        ui->groupBox_magnet_axis->hide();
        ui->groupBox_magnet_setting->setEnabled(false);
        for (QChartViewWithScrollBar* view : {ui->chartView_rt_magnet, ui->chartView_fv_magnet,
                                              ui->chartView_rt_magnet_temp, ui->chartView_fv_magnet_temp})
            set_chart_shown(view, false);
        return;
    }

    const int chart_tab = ui->tabWidget_charts->currentIndex();
    if (chart_tab == charts_tab_realtime || chart_tab == charts_tab_full_view)
        ui->groupBox_magnet_axis->show();
    if (idle)
        ui->groupBox_magnet_axis->setEnabled(true);
    ui->groupBox_magnet_setting->setEnabled(true);
    enable_box->setChecked(true);
    show_checked_magnet_temperature(ui);

    // The magnetometer's x, y, z and norm, then its temperature.
    const bool* flags = txb->channel_flags;
    const bool any_axis = flags[magnet_flag] || flags[magnet_flag + 1] || flags[magnet_flag + 2] || flags[magnet_norm_flag];
    if (any_axis) {
        set_chart_shown(ui->chartView_rt_magnet, true);
        if (idle)
            set_chart_shown(ui->chartView_fv_magnet, true);
        for (uint8_t channel = 0; channel < 4; ++channel) {
            if (!flags[magnet_flag + channel])
                continue;
            ui->chartView_rt_magnet->show_series(channel);
            if (idle)
                ui->chartView_fv_magnet->show_series(channel);
        }
    } else {
        set_chart_shown(ui->chartView_rt_magnet, false);
        set_chart_shown(ui->chartView_fv_magnet, false);
    }

    if (flags[magnet_temperature_flag]) {
        set_chart_shown(ui->chartView_rt_magnet_temp, true);
        ui->chartView_rt_magnet_temp->show_series(0);
        if (idle) {
            set_chart_shown(ui->chartView_fv_magnet_temp, true);
            ui->chartView_fv_magnet_temp->show_series(0);
        }
    } else {
        set_chart_shown(ui->chartView_rt_magnet_temp, false);
        set_chart_shown(ui->chartView_fv_magnet_temp, false);
    }

    enable_box->setEnabled(true);
}
