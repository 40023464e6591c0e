// The data-analysis group: a buffered stretch of the accelerometer, angular-accelerometer and
// gyroscope channels handed to the board object's spectrum workers, their amplitude spectra
// (FFT, linear frequency axis) or spectral densities (PSD, logarithmic axis) drawn when all are
// done.
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLineSeries>
#include <QMovie>
#include <QPushButton>

#include <algorithm>

#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "SeriesBuild.h"
#include "ui_MainWindow.h"

void MainWindow::pushButton_da_sb_clicked()
{
    end_buffering_if_sensor_changed();
    switch (da_state) {
    case BufferingState::Idle:
        start_data_analysis();
        break;
    case BufferingState::Buffering:
        stop_panel(data_analysis_panel());
        update_data_analysis();
        break;
    default:
        // Draw and Waiting: the spectra of this stretch are on their way.
        break;
    }
}

void MainWindow::start_data_analysis()
{
    start_panel(data_analysis_panel());
    empty_data_analysis_buffers();
    note_data_analysis_rate();
    for (QChartViewWithScrollBar* view : {ui->chartView_da_accel, ui->chartView_da_angular_accel, ui->chartView_da_gyro}) {
        view->reset_chart();
        view->hide_all_series();
    }
}

void MainWindow::empty_data_analysis_buffers()
{
    da_time.clear();
    for (int k = 0; k < 3; ++k) {
        da_accel[k].clear();
        da_angular_accel[k].clear();
        da_gyro[k].clear();
    }
}

void MainWindow::note_data_analysis_rate()
{
    da_sample_rate = txb->sensor ? txb->sensor->sample_rate : 0.0;
}

void MainWindow::update_data_analysis()
{
    end_buffering_if_sensor_changed();
    switch (da_state) {
    case BufferingState::Buffering:
        // Each step follows the tick that buffered the newest samples.
        note_data_analysis_rate();
        panel_buffering_step(data_analysis_panel(), da_time, false);
        break;
    case BufferingState::Draw:
        hand_over_to_workers();
        break;
    case BufferingState::Waiting:
        if (txb->fft_done())
            draw_spectra();
        break;
    default:
        break;
    }
}

void MainWindow::hand_over_to_workers()
{
    statusBar()->showMessage(QStringLiteral("Wait until graphs drawn completely ..."), 1000);
    ui->centralwidget->setCursor(Qt::WaitCursor);
    if (ui->comboBox_da_buffering_type->currentIndex() == int(BufferingType::Periodic)) {
        for (QChartViewWithScrollBar* view : {ui->chartView_da_accel, ui->chartView_da_angular_accel, ui->chartView_da_gyro}) {
            view->reset_chart();
            view->hide_all_series();
        }
    }
    if (da_time.isEmpty() || !txb->sensor) {
        return_data_analysis_to_idle();
        return;
    }
    const QSensors& sensor = *txb->sensor;
    for (int a = 0; a < 3; ++a) {
        if (sensor.accel_axes & (1u << a))
            txb->fft_accel[a] = da_accel[a];
    }
    for (int a = 0; a < 3; ++a) {
        if (sensor.angular_accel_axes & (1u << a))
            txb->fft_angular_accel[a] = da_angular_accel[a];
    }
    for (int a = 0; a < 3; ++a) {
        if (sensor.gyro_axes & (1u << a))
            txb->fft_gyro[a] = da_gyro[a];
    }
    txb->compute_fft(da_sample_rate);
    da_state = BufferingState::Waiting;
    // Until these spectra are drawn, neither the display mode nor the unit may change: the
    // results would be drawn under the other mode's or unit's labels.
    ui->groupBox_da_type->setEnabled(false);
    lock_shared_options();
}

void MainWindow::draw_spectra()
{
    QChartViewWithScrollBar* const views[] = {ui->chartView_da_accel, ui->chartView_da_angular_accel,
                                              ui->chartView_da_gyro};
    for (QChartViewWithScrollBar* view : views)
        view->reset_chart();

    if (const QSensors* sensor = txb->sensor) {
        const struct
        {
            QChartViewWithScrollBar* view;
            uint8_t axes;
            uint8_t count;
            int first_worker;
        } triads[] = {
            {ui->chartView_da_accel, sensor->accel_axes, sensor->accel_axis_count, 3},
            {ui->chartView_da_angular_accel, sensor->angular_accel_axes, sensor->angular_accel_axis_count, 0},
            {ui->chartView_da_gyro, sensor->gyro_axes, sensor->gyro_axis_count, 6},
        };
        // The channels are shown while their series are still empty: a series put on its chart
        // with its points would be mapped again at every layout the showing causes.
        show_checked_channels(ui->chartView_da_accel, sensor->accel_axes, true, power_mode_hidden_axes);
        show_checked_channels(ui->chartView_da_angular_accel, sensor->angular_accel_axes, true);
        // The gyro chart is enabled by a checked box even for a sensor without gyro axes.
        if (ui->checkBox_GX->isChecked() || ui->checkBox_GY->isChecked() || ui->checkBox_GZ->isChecked())
            ui->chartView_da_gyro->setEnabled(true);
        show_checked_channels(ui->chartView_da_gyro, sensor->gyro_axes, false);
        // The lines get their spectra and the charts their final ranges, and the layouts those
        // ask for run, before the series are rebuilt: the chart maps the spectra once.
        for (QChartViewWithScrollBar* view : views)
            view->hold_series();
        for (const auto& triad : triads) {
            for (int a = 0; a < 3; ++a) {
                // Only the workers the hand-over asked: an axis beyond the count got no request.
                if (!(triad.axes & (1u << a)) || a >= triad.count)
                    continue;
                const QFFT& worker = txb->fft[triad.first_worker + a];
                const qsizetype bins = std::min(worker.frequencies.size(), worker.magnitudes.size());
                if (bins <= 1)
                    continue;
                // Bin 0, the constant component, is not drawn.
                QList<QPointF> points;
                points.reserve(bins - 1);
                for (qsizetype j = 1; j < bins; ++j)
                    points.append(QPointF(worker.frequencies[j], worker.magnitudes[j]));
                triad.view->set_points(uint8_t(a), points);
            }
            triad.view->rescale(range_mode);
        }
        settle_chart_layouts();
        for (QChartViewWithScrollBar* view : views)
            view->release_series();
    }
    for (QChartViewWithScrollBar* view : views)
        view->fit_x_to_data();
    for (QChartViewWithScrollBar* view : views)
        view->rescale(range_mode);

    if (ui->comboBox_da_buffering_type->currentIndex() == int(BufferingType::Periodic) &&
        ui->pushButton_da_sb->text() != QLatin1String("Start Buffering ...")) {
        if (!da_time.isEmpty())
            da_start_time = da_time.last();
        da_state = BufferingState::Buffering;
        empty_data_analysis_buffers();
        ui->centralwidget->setCursor(Qt::ArrowCursor);
        // The next period may end early by a display-mode switch.
        ui->groupBox_da_type->setEnabled(true);
    } else {
        return_data_analysis_to_idle();
    }
}

void MainWindow::return_data_analysis_to_idle()
{
    return_panel_to_idle(data_analysis_panel());
    ui->groupBox_da_type->setEnabled(true);
}

// --- Display mode ----------------------------------------------------------------------------

void MainWindow::on_radioButton_psd_clicked()
{
    switch_display_mode(false);
}

void MainWindow::on_radioButton_fft_clicked()
{
    switch_display_mode(true);
}

void MainWindow::switch_display_mode(bool amplitude)
{
    if (txb->fft_amplitude == amplitude)
        return;
    end_buffering_if_sensor_changed();
    txb->fft_amplitude = amplitude;
    clear_charts(ChartClearFlags::DataAnalysis);
    const QString unit = txb->accel_in_ms2 ? QStringLiteral("m/s2") : QStringLiteral("g");
    if (amplitude) {
        ui->chartView_da_accel->set_y_axis_title(QStringLiteral("Acceleration (%1)").arg(unit));
        ui->chartView_da_gyro->set_y_axis_title(QStringLiteral("Gyro (°/s)"));
    } else {
        ui->chartView_da_accel->set_y_axis_title(txb->accel_in_ms2 ? QStringLiteral("Acceleration PSD (m/s2√Hz)")
                                                                   : QStringLiteral("Acceleration PSD (g/√Hz)"));
        ui->chartView_da_gyro->set_y_axis_title(QStringLiteral("Gyro PSD (°/s√Hz)"));
    }
    for (QChartViewWithScrollBar* view : {ui->chartView_da_accel, ui->chartView_da_angular_accel, ui->chartView_da_gyro}) {
        if (amplitude)
            view->use_linear_x_axis();
        else
            view->use_log_x_axis();
    }
    // The buffers survive: the last stretch is computed again in the new mode.
    da_state = BufferingState::Draw;
    update_data_analysis();
}

void MainWindow::rescale_data_analysis_charts(unsigned kind)
{
    QChartViewWithScrollBar* const views[] = {ui->chartView_da_accel, ui->chartView_da_angular_accel,
                                              ui->chartView_da_gyro};
    if (kind < 3) {
        views[kind]->rescale(range_mode);
    } else if (kind == 8) {
        for (QChartViewWithScrollBar* view : views)
            view->rescale(range_mode);
    }
}

void MainWindow::on_da_busy_movie_frame()
{
    if (da_busy_movie)
        ui->pushButton_da_sb->setIcon(QIcon(da_busy_movie->currentPixmap()));
}
