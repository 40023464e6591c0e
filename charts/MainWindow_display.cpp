// The chart display options beside the chart tabs: range mode, acceleration unit, view rate,
// time scope and the channel check boxes. Their state lives in the live board object, where the
// tick reads it, and in range_mode.
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>

#include <algorithm>
#include <initializer_list>

#include "ChannelFlag.h"
#include "Gravity.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "ui_MainWindow.h"

namespace {

void rescale_views(int range_mode, std::initializer_list<QChartViewWithScrollBar*> views)
{
    for (QChartViewWithScrollBar* view : views)
        view->rescale(range_mode);
}

void set_full_y_range(QChartViewWithScrollBar* view, double min, double max)
{
    view->full_y_min = min;
    view->full_y_max = max;
}

// Gives a label or check box the width its widest text needs in its own font, so that no
// layout squeezes it below that; `widest` stands for texts the window writes later (read-outs
// with numbers), empty for the form's own text.
template <class Widget>
void fit_width(Widget* widget, const QString& widest)
{
    const QString kept = widget->text();
    if (!widest.isEmpty())
        widget->setText(widest);
    const int width = widget->sizeHint().width();
    widget->setText(kept);
    widget->setMinimumWidth(std::max(widget->minimumWidth(), width));
    widget->setMaximumWidth(std::max(widget->maximumWidth(), width));
}

// Fixes a read-out the tick writes at the size fit_width gave it and its row's height: a widget
// whose size is fixed both ways takes a new text without laying out its group and the window
// again, as fifty texts a second would.
void fix_size(QWidget* widget)
{
    int height = widget->sizeHint().height();
    if (const QLayout* row = widget->parentWidget() ? widget->parentWidget()->layout() : nullptr) {
        for (int i = 0; i < row->count(); ++i) {
            if (const QWidget* other = row->itemAt(i)->widget())
                height = std::max(height, other->sizeHint().height());
        }
    }
    widget->setFixedSize(widget->minimumWidth(), height);
}

} // namespace

void MainWindow::fit_option_widths()
{
    for (QLabel* label : {ui->label_pps, ui->label_time_scope, ui->label_magnet_axis, ui->label_family,
                          ui->label_sensor, ui->label_registry_update_rate})
        fit_width(label, QString());
    // The read-outs the tick writes, with room for a sign and wide numbers.
    fit_width(ui->label_accel_unit, QStringLiteral("Accel unit: |A| = -0000.000"));
    fit_width(ui->checkBox_temp, QStringLiteral("Temp : -0000.000"));
    fit_width(ui->checkBox_EADC, QStringLiteral("EADC : -00000.000"));
    fit_width(ui->checkBox_MT, QStringLiteral("MT : -0000.000"));
    for (QWidget* read_out : std::initializer_list<QWidget*>{ui->label_accel_unit, ui->checkBox_temp,
                                                             ui->checkBox_EADC, ui->checkBox_MT})
        fix_size(read_out);
}

// --- Range mode ---------------------------------------------------------------------------

void MainWindow::on_radioButton_auto_clicked(bool checked)
{
    if (!checked)
        return;
    range_mode = range_automatic;
    rescale_realtime_charts(ChartKind::All);
    rescale_full_view_charts(ChartKind::All);
    for (QChartViewWithScrollBar* view : {ui->chartView_da_accel, ui->chartView_da_angular_accel, ui->chartView_da_gyro})
        view->rescale(range_automatic);
}

void MainWindow::on_radioButton_full_clicked(bool checked)
{
    if (!checked)
        return;
    range_mode = range_full;
    // Without a sensor object there are no sensor limits: only the board's own magnetometer
    // ranges apply.
    if (const QSensors* sensor = txb->sensor) {
        const double accel = txb->accel_in_ms2 ? g_in_ms2 : 1.0;
        for (QChartViewWithScrollBar* view : {ui->chartView_rt_accel, ui->chartView_fv_accel, ui->chartView_da_accel})
            view->set_y_range(sensor->accel_min * accel, sensor->accel_max * accel);
        for (QChartViewWithScrollBar* view :
             {ui->chartView_rt_angular_accel, ui->chartView_fv_angular_accel, ui->chartView_da_angular_accel})
            view->set_y_range(sensor->angular_accel_min, sensor->angular_accel_max);
        for (QChartViewWithScrollBar* view : {ui->chartView_rt_gyro, ui->chartView_fv_gyro, ui->chartView_da_gyro})
            view->set_y_range(sensor->gyro_min, sensor->gyro_max);
        // The external-ADC charts take the temperature range.
        for (QChartViewWithScrollBar* view :
             {ui->chartView_rt_temp, ui->chartView_fv_temp, ui->chartView_rt_EADC, ui->chartView_fv_EADC})
            view->set_y_range(sensor->temperature_min, sensor->temperature_max);
    }
    for (QChartViewWithScrollBar* view : {ui->chartView_rt_magnet, ui->chartView_fv_magnet})
        view->set_y_range(txb->magnet_min, txb->magnet_max);
    for (QChartViewWithScrollBar* view : {ui->chartView_rt_magnet_temp, ui->chartView_fv_magnet_temp})
        view->set_y_range(txb->magnet_temperature_min, txb->magnet_temperature_max);
}

void MainWindow::on_radioButton_manual_clicked(bool checked)
{
    if (!checked)
        return;
    range_mode = range_manual;
    // The visible ranges stay; only the ranges a reset returns to are the sensor's.
    if (const QSensors* sensor = txb->sensor) {
        const double accel = txb->accel_in_ms2 ? g_in_ms2 : 1.0;
        for (QChartViewWithScrollBar* view : {ui->chartView_rt_accel, ui->chartView_fv_accel, ui->chartView_da_accel})
            set_full_y_range(view, sensor->accel_min * accel, sensor->accel_max * accel);
        for (QChartViewWithScrollBar* view : {ui->chartView_rt_gyro, ui->chartView_fv_gyro, ui->chartView_da_gyro})
            set_full_y_range(view, sensor->gyro_min, sensor->gyro_max);
        for (QChartViewWithScrollBar* view :
             {ui->chartView_rt_temp, ui->chartView_fv_temp, ui->chartView_rt_EADC, ui->chartView_fv_EADC})
            set_full_y_range(view, sensor->temperature_min, sensor->temperature_max);
    }
    for (QChartViewWithScrollBar* view : {ui->chartView_rt_magnet, ui->chartView_fv_magnet})
        set_full_y_range(view, txb->magnet_min, txb->magnet_max);
    for (QChartViewWithScrollBar* view : {ui->chartView_rt_magnet_temp, ui->chartView_fv_magnet_temp})
        set_full_y_range(view, txb->magnet_temperature_min, txb->magnet_temperature_max);
}

void MainWindow::set_realtime_full_ranges()
{
    const QSensors* sensor = txb->sensor;
    if (!sensor)
        return;
    const double accel = txb->accel_in_ms2 ? g_in_ms2 : 1.0;
    ui->chartView_rt_accel->set_y_range(sensor->accel_min * accel, sensor->accel_max * accel);
    ui->chartView_rt_angular_accel->set_y_range(sensor->angular_accel_min, sensor->angular_accel_max);
    ui->chartView_rt_gyro->set_y_range(sensor->gyro_min, sensor->gyro_max);
}

// --- Acceleration unit --------------------------------------------------------------------

void MainWindow::on_radioButton_ms2_clicked()
{
    if (txb->accel_in_ms2)
        return;
    txb->accel_in_ms2 = true;
    if (txb->sensor)
        txb->sensor->accel_scale *= g_in_ms2;
    switch_acceleration_unit(g_in_ms2, QStringLiteral("Acceleration(m/s2)"), QStringLiteral("Acceleration(m/s2√Hz)"),
                             QStringLiteral("m/s2"));
}

void MainWindow::on_radioButton_g_clicked()
{
    if (!txb->accel_in_ms2)
        return;
    txb->accel_in_ms2 = false;
    if (txb->sensor)
        txb->sensor->accel_scale /= g_in_ms2;
    switch_acceleration_unit(ms2_in_g, QStringLiteral("Acceleration(g)"), QStringLiteral("Acceleration(g/√Hz)"),
                             QStringLiteral("g"));
}

void MainWindow::switch_acceleration_unit(double factor, const QString& title, const QString& density_title,
                                          const QString& unit)
{
    // The pending samples and the real-time points are in the old unit.
    clear_charts(ChartClearFlags::Realtime);

    ui->chartView_rt_accel->set_y_axis_title(title);
    ui->chartView_fv_accel->set_y_axis_title(title);
    ui->chartView_da_accel->set_y_axis_title(txb->fft_amplitude ? title : density_title);

    const QList<QChartViewWithScrollBar*> views{ui->chartView_rt_accel, ui->chartView_fv_accel, ui->chartView_da_accel};
    if (range_mode == range_full && txb->sensor) {
        const double accel = txb->accel_in_ms2 ? g_in_ms2 : 1.0;
        for (QChartViewWithScrollBar* view : views)
            view->set_y_range(txb->sensor->accel_min * accel, txb->sensor->accel_max * accel);
    } else {
        for (QChartViewWithScrollBar* view : views)
            view->scale_y_range(factor);
    }

    // Every buffered series is converted on its own, a spectrum as well as its full-view twin;
    // one that is off its chart stays off.
    for (QChartViewWithScrollBar* view : {ui->chartView_fv_accel, ui->chartView_da_accel}) {
        for (uint8_t i = 0; i < 3; ++i) {
            if (view->point_count(i) == 0)
                continue;
            statusBar()->showMessage(QStringLiteral("Wait until full view charts updated ..."), 1000);
            ui->centralwidget->setCursor(Qt::WaitCursor);
            const bool shown = view->chart()->series().contains(view->series[i].get());
            if (shown)
                view->hide_series(i);
            view->scale_series(i, factor);
            if (shown)
                view->show_series(i);
            statusBar()->clearMessage();
            ui->centralwidget->setCursor(Qt::ArrowCursor);
        }
    }
    // So are the samples still waiting in the buffers: drawn later, they are labelled in the
    // new unit too.
    for (QList<double>* buffer : {&fv_accel[0], &fv_accel[1], &fv_accel[2], &da_accel[0], &da_accel[1], &da_accel[2]}) {
        for (double& value : *buffer)
            value *= factor;
    }

    for (QChartViewWithScrollBar* view :
         {ui->chartView_rt_accel, ui->chartView_fv_accel, ui->chartView_da_accel, ui->chartView_load_accel})
        view->unit = unit;
}

// --- View rate and time scope -------------------------------------------------------------

void MainWindow::adapt_pps_comboBox(uint8_t suggestion)
{
    QComboBox* combo = ui->comboBox_pps;
    combo->clear();
    const QSensors* sensor = txb->sensor;
    if (!sensor)
        return;

    // The rate the stream runs at, once the board object has derived it: the rate combos show
    // a choice, which need not be the stream's (an IMU's rate follows its decimation, a TVA80x
    // samples a part of its I2S rate, a combo greyed by the mode still follows the registers).
    // Until then the Sample_Rate combo's rate, or the Data_Rate combo's where that one is
    // missing or disabled.
    double sensor_rate = 0;
    if (txb->sample_rate_derived) {
        sensor_rate = sensor->sample_rate;
    } else {
        const QComboBox* sample_rate = config_combo(QStringLiteral("Sample_Rate"));
        const QComboBox* data_rate = config_combo(QStringLiteral("Data_Rate"));
        const QComboBox* source = sample_rate && data_rate ? (sample_rate->isEnabled() ? sample_rate : data_rate)
                                                           : (sample_rate ? sample_rate : data_rate);
        sensor_rate = source ? source->currentText().toDouble() : 0;
    }
    listed_stream_rate = sensor_rate;

    const int accel_width = ui->chartView_rt_accel->viewport()->width();
    const int gyro_width = ui->chartView_rt_gyro->viewport()->width();
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    int first_enabled = -1;
    for (const QString& text : sensor->rate_texts) {
        const double rate = text.toDouble();
        if (rate > sensor_rate)
            continue;
        combo->addItem(text);
        const bool drawable = (sensor->accel_axes != 0 && rate <= accel_width) ||
                              (sensor->gyro_axes != 0 && rate <= gyro_width);
        const int row = combo->count() - 1;
        if (drawable) {
            if (first_enabled < 0)
                first_enabled = row;
        } else if (QStandardItem* item = model ? model->item(row) : nullptr) {
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            item->setToolTip(QStringLiteral("Charts width is lower than this ViewRate option"));
        }
    }
    // The combo makes its first entry current by itself; a disabled one must not be.
    if (first_enabled < 0) {
        combo->setCurrentIndex(-1);
        return;
    }
    // A suggestion past the last entry would leave no entry current: the first enabled one is.
    const int wanted = std::max(first_enabled, int(suggestion));
    combo->setCurrentIndex(wanted < combo->count() ? wanted : first_enabled);
}

void MainWindow::adapt_pps_comboBox()
{
    adapt_pps_comboBox(0);
}

void MainWindow::on_comboBox_pps_activated(int index)
{
    QComboBox* combo = ui->comboBox_pps;
    if (index < 0 || index >= combo->count())
        return;
    const auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    const auto enabled = [model](int row) {
        const QStandardItem* item = model ? model->item(row) : nullptr;
        return !item || item->isEnabled();
    };
    // The entry itself or the next enabled one below it; past the last, the nearest enabled
    // one above. With none enabled nothing changes.
    int row = index;
    while (row < combo->count() && !enabled(row))
        ++row;
    if (row == combo->count()) {
        row = index;
        while (row >= 0 && !enabled(row))
            --row;
        if (row < 0)
            return;
    }
    if (row != index)
        combo->setCurrentIndex(row);
    clear_charts(ChartClearFlags::Realtime);
    txb->view_rate = combo->itemText(row).toDouble();
}

// The rate handlers keep the choice as the setting's current option before applying it: the
// re-sync of the next tick shows that option, and an analog family's option otherwise follows
// only the blocks at the new rate.
void MainWindow::sample_rate_activated(int index)
{
    if (txb->sensor) {
        txb->sensor->settings[QSensors::slot_sample_rate].index = uint8_t(index);
        txb->sensor->apply_sample_rate(uint8_t(index));
    }
    adapt_pps_comboBox(0);
    txb->view_rate = ui->comboBox_pps->currentText().toDouble();
}

void MainWindow::data_rate_activated(int index)
{
    if (txb->sensor) {
        txb->sensor->settings[QSensors::slot_data_rate].index = uint8_t(index);
        txb->sensor->apply_data_rate(uint8_t(index));
    }
    adapt_pps_comboBox(0);
    txb->view_rate = ui->comboBox_pps->currentText().toDouble();
}

void MainWindow::on_comboBox_time_scope_currentTextChanged(QString arg1)
{
    bool ok = false;
    const int seconds = arg1.toInt(&ok);
    txb->time_scope = uint8_t(ok ? seconds : 0);
    clear_charts(ChartClearFlags::Realtime | ChartClearFlags::DataAnalysis);
}

// --- Channel check boxes ------------------------------------------------------------------

void MainWindow::set_accel_channel(uint8_t axis, int state)
{
    txb->channel_flags[accel_flag + axis] = state != 0;
    rescale_views(range_mode, {ui->chartView_rt_accel, ui->chartView_fv_accel, ui->chartView_da_accel, ui->chartView_av_accel});
    if (state != 0)
        ui->groupBox_accel->show();
    else if (!txb->channel_flags[accel_flag] && !txb->channel_flags[accel_flag + 1] && !txb->channel_flags[accel_flag + 2])
        ui->groupBox_accel->hide();
}

void MainWindow::set_angular_accel_channel(uint8_t axis, int state)
{
    txb->channel_flags[angular_accel_flag + axis] = state != 0;
    rescale_views(range_mode, {ui->chartView_rt_angular_accel, ui->chartView_fv_angular_accel, ui->chartView_da_angular_accel,
                   ui->chartView_av_angular_accel});
}

void MainWindow::set_gyro_channel(uint8_t axis, int state)
{
    txb->channel_flags[gyro_flag + axis] = state != 0;
    rescale_views(range_mode, {ui->chartView_rt_gyro, ui->chartView_fv_gyro, ui->chartView_da_gyro, ui->chartView_av_gyro});
}

void MainWindow::set_magnet_channel(uint8_t axis, int state)
{
    txb->channel_flags[magnet_flag + axis] = state != 0;
    rescale_views(range_mode, {ui->chartView_rt_magnet, ui->chartView_fv_magnet});
}

void MainWindow::on_checkBox_AX_stateChanged(int arg1)
{
    set_accel_channel(0, arg1);
}

void MainWindow::on_checkBox_AY_stateChanged(int arg1)
{
    set_accel_channel(1, arg1);
}

void MainWindow::on_checkBox_AZ_stateChanged(int arg1)
{
    set_accel_channel(2, arg1);
}

void MainWindow::on_checkBox_AAX_stateChanged(int arg1)
{
    set_angular_accel_channel(0, arg1);
}

void MainWindow::on_checkBox_AAY_stateChanged(int arg1)
{
    set_angular_accel_channel(1, arg1);
}

void MainWindow::on_checkBox_AAZ_stateChanged(int arg1)
{
    set_angular_accel_channel(2, arg1);
}

void MainWindow::on_checkBox_GX_stateChanged(int arg1)
{
    set_gyro_channel(0, arg1);
}

void MainWindow::on_checkBox_GY_stateChanged(int arg1)
{
    set_gyro_channel(1, arg1);
}

void MainWindow::on_checkBox_GZ_stateChanged(int arg1)
{
    set_gyro_channel(2, arg1);
}

// The interrupt lines only record their flag: the full view draws them by it.
void MainWindow::on_checkBox_I0_stateChanged(int arg1)
{
    txb->channel_flags[interrupt_flag] = arg1 != 0;
}

void MainWindow::on_checkBox_I1_stateChanged(int arg1)
{
    txb->channel_flags[interrupt_flag + 1] = arg1 != 0;
}

void MainWindow::on_checkBox_I2_stateChanged(int arg1)
{
    txb->channel_flags[interrupt_flag + 2] = arg1 != 0;
}

void MainWindow::on_checkBox_temp_stateChanged(int arg1)
{
    txb->channel_flags[temperature_flag] = arg1 != 0;
    rescale_views(range_mode, {ui->chartView_rt_temp, ui->chartView_fv_temp});
}

void MainWindow::on_checkBox_EADC_stateChanged(int arg1)
{
    txb->channel_flags[external_adc_flag] = arg1 != 0;
    rescale_views(range_mode, {ui->chartView_rt_EADC, ui->chartView_fv_EADC});
}

void MainWindow::on_checkBox_MX_stateChanged(int arg1)
{
    set_magnet_channel(0, arg1);
}

void MainWindow::on_checkBox_MY_stateChanged(int arg1)
{
    set_magnet_channel(1, arg1);
}

void MainWindow::on_checkBox_MZ_stateChanged(int arg1)
{
    set_magnet_channel(2, arg1);
}

void MainWindow::on_checkBox_MN_stateChanged(int arg1)
{
    set_magnet_channel(3, arg1);
}

void MainWindow::on_checkBox_MT_clicked(bool checked)
{
    txb->channel_flags[magnet_temperature_flag] = checked;
    rescale_views(range_mode, {ui->chartView_rt_magnet_temp, ui->chartView_fv_magnet_temp});
}
