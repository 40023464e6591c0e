// The full-view group: buffering a stretch of the live stream (manual, single or periodic) and
// drawing every sample of it into the eight full-view charts.
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLineSeries>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "InterruptLines.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "SeriesBuild.h"
#include "ui_MainWindow.h"


// Runs the full-view recording as a state machine on fv_state, advanced by the button and by
// update_full_view. A press in Idle clears the buffers and charts and starts a run; a press while
// Buffering stops it and draws. Samples, magnetometer values and interrupt levels wait in separate
// lists, each group with its own time list, until the Draw state turns them into chart series.
// After the draw, a periodic run goes back to Buffering with empty lists, and other runs return
// the panel to idle.
void MainWindow::pushButton_fv_sb_clicked()
{
    // Comes before the switch so that the press acts on the state this check leaves behind.
    end_buffering_if_sensor_changed();
    switch (fv_state) {
    case BufferingState::Idle:
        start_full_view();
        break;
    case BufferingState::Buffering:
        // Manual stop: drawn at once, whatever the type.
        stop_panel(full_view_panel());
        // This dispatches on fv_state again, so the draw happens within this click only if
        // stop_panel has left the state at Draw; still at Buffering, it would just take another
        // buffering step.
        update_full_view();
        break;
    // A press while a draw is due does nothing, so the lists that draw will read are not emptied
    // under it.
    default:
        break;
    }
}

void MainWindow::start_full_view()
{
    start_panel(full_view_panel());
    ui->groupBox_magnet_axis->setEnabled(false);
    ui->groupBox_ints->setEnabled(false);
    empty_full_view_buffers();
    for (QChartViewWithScrollBar* view :
         {ui->chartView_fv_accel, ui->chartView_fv_angular_accel, ui->chartView_fv_gyro, ui->chartView_fv_interrupts,
          ui->chartView_fv_temp, ui->chartView_fv_EADC, ui->chartView_fv_magnet, ui->chartView_fv_magnet_temp}) {
        view->reset_chart();
        view->hide_all_series();
    }
}

// Values are matched to times by index, so a group's lists must be emptied together. If fv_gyro
// kept 5 old values while fv_time was cleared, the first new time would be paired with the first
// old value.
void MainWindow::empty_full_view_buffers()
{
    fv_time.clear();
    for (int k = 0; k < 3; ++k) {
        fv_accel[k].clear();
        fv_angular_accel[k].clear();
        fv_gyro[k].clear();
        fv_magnet[k].clear();
        fv_interrupt_lines[k].clear();
    }
    fv_temperature.clear();
    fv_external_adc.clear();
    fv_magnet_time.clear();
    fv_magnet_norm.clear();
    fv_magnet_temperature.clear();
    fv_interrupt_time.clear();
}

void MainWindow::update_full_view()
{
    end_buffering_if_sensor_changed();
    switch (fv_state) {
    case BufferingState::Buffering:
        panel_buffering_step(full_view_panel(), fv_time, true);
        break;
    case BufferingState::Draw:
        draw_full_view();
        break;
    default:
        break;
    }
}

void MainWindow::draw_full_view()
{
    statusBar()->showMessage(QStringLiteral("Wait until graphs drawn completely ..."), 1000);
    ui->centralwidget->setCursor(Qt::WaitCursor);
    const bool periodic = ui->comboBox_fv_buffering_type->currentIndex() == int(BufferingType::Periodic);
    const QList<QChartViewWithScrollBar*> views{ui->chartView_fv_accel,  ui->chartView_fv_angular_accel,
                                                ui->chartView_fv_gyro,   ui->chartView_fv_interrupts,
                                                ui->chartView_fv_temp,   ui->chartView_fv_EADC,
                                                ui->chartView_fv_magnet, ui->chartView_fv_magnet_temp};
    // An OpenGL chart renders all its points again on every resize of its plot area, and the
    // axes change that area several times while the draw fills and fits them: the charts
    // paint once, when the draw is over.
    for (QChartViewWithScrollBar* view : views)
        view->setUpdatesEnabled(false);
    // start_full_view clears the charts once per run. Later periods do not pass through it, so
    // their charts still hold the previous period here.
    if (periodic) {
        // Each period replaces the one before.
        for (QChartViewWithScrollBar* view : views) {
            view->reset_chart();
            view->hide_all_series();
        }
    }
    // Without a detected sensor the six sensor charts get no data, but the magnetometer part below
    // still runs because it depends only on its own check box.
    if (txb->sensor_state == Sensor_Detect_Status::Detected && txb->sensor) {
        // The channels are shown while their series are still empty: a series put on its chart
        // with its points would be mapped again at every layout the showing causes.
        const QSensors& sensor = *txb->sensor;
        show_checked_channels(ui->chartView_fv_accel, sensor.accel_axes, true, power_mode_hidden_axes);
        show_checked_channels(ui->chartView_fv_angular_accel, sensor.angular_accel_axes, true);
        show_checked_channels(ui->chartView_fv_gyro, sensor.gyro_axes, false);
        show_checked_channels(ui->chartView_fv_interrupts, InterruptLines::mask(sensor), false);
        show_checked_channels(ui->chartView_fv_temp, sensor.has_temperature ? 1 : 0, false);
        show_checked_channels(ui->chartView_fv_EADC, sensor.has_external_adc ? 1 : 0, false);
        draw_full_view_sensor_channels();
        draw_full_view_interrupts();
        // The first six views are the sensor charts; the last two run on magnetometer time and are
        // fitted in draw_full_view_magnet. Reordering the list would break this split.
        for (QChartViewWithScrollBar* view : views.mid(0, 6))
            view->fit_x_to_data();
    }
    if (ui->checkBox_enable_magnet->isChecked())
        draw_full_view_magnet();
    rescale_full_view_charts(8);
    for (QChartViewWithScrollBar* view : views)
        view->setUpdatesEnabled(true);

    // The button's caption decides whether a periodic run goes on: once it reads "Start Buffering
    // ..." the run ends after this draw. The text must match the caption exactly.
    if (periodic && ui->pushButton_fv_sb->text() != QLatin1String("Start Buffering ...")) {
        // The next period starts where this one's samples end.
        if (!fv_time.isEmpty())
            fv_start_time = fv_time.last();
        fv_state = BufferingState::Buffering;
        // Must follow the reading of fv_time.last() above. Emptied first, the list would have no
        // last time and fv_start_time would keep the old period's start.
        empty_full_view_buffers();
        statusBar()->showMessage(QStringLiteral("Periodic chart is ready."), 1000);
        ui->centralwidget->setCursor(Qt::ArrowCursor);
    } else {
        // The magnetometer options come back with the board's magnetometer report.
        return_panel_to_idle(full_view_panel());
    }
}

// Needs a non-null txb->sensor, which draw_full_view checks before calling.
void MainWindow::draw_full_view_sensor_channels()
{
    const QSensors& sensor = *txb->sensor;
    // One length, taken from the time list, serves every channel, so the value lists are expected
    // to run parallel to fv_time.
    const qsizetype n = fv_time.size();
    std::vector<SeriesBuild> builds;
    add_axis_builds(builds, ui->chartView_fv_accel, sensor.accel_axes, fv_accel, n);
    add_axis_builds(builds, ui->chartView_fv_angular_accel, sensor.angular_accel_axes, fv_angular_accel, n);
    add_axis_builds(builds, ui->chartView_fv_gyro, sensor.gyro_axes, fv_gyro, n);
    if (sensor.has_temperature)
        builds.push_back(series_build(ui->chartView_fv_temp, 0, fv_temperature, n));
    if (sensor.has_external_adc)
        builds.push_back(series_build(ui->chartView_fv_EADC, 0, fv_external_adc, n));

    ui->progressBar_fv->setValue(0);
    fill_points(builds, fv_time, ui->progressBar_fv);
    hand_over_fitted({ui->chartView_fv_accel, ui->chartView_fv_angular_accel, ui->chartView_fv_gyro,
                      ui->chartView_fv_temp, ui->chartView_fv_EADC},
                     builds, {}, range_mode);
}

void MainWindow::draw_full_view_interrupts()
{
    const QSensors& sensor = *txb->sensor;
    const qsizetype m = fv_interrupt_time.size();
    const uint8_t lines = InterruptLines::mask(sensor);
    std::vector<StepBuild> steps;
    for (int l = 0; l < 3; ++l) {
        if (lines & (1u << l))
            steps.push_back(step_build(ui->chartView_fv_interrupts, uint8_t(l), fv_interrupt_lines[l],
                                       InterruptLines::base(lines, l), m));
    }
    fill_steps(steps, fv_interrupt_time, ui->progressBar_fv);
    hand_over_fitted({ui->chartView_fv_interrupts}, {}, steps, range_mode);
}

void MainWindow::draw_full_view_magnet()
{
    QChartViewWithScrollBar* magnet = ui->chartView_fv_magnet;
    QChartViewWithScrollBar* magnet_temperature = ui->chartView_fv_magnet_temp;
    const qsizetype n = fv_magnet_time.size();
    // Shown before the points are handed over, as the sensor channels are.
    if (n > 0) {
        // The four bits cover series 0 to 3: the three axes and, as series 3, the norm.
        show_checked_channels(magnet, 0x0F, false);
    } else {
        // With no magnetometer samples there is nothing to show or hide, so the axis boxes are
        // greyed instead.
        ui->checkBox_MX->setEnabled(false);
        ui->checkBox_MY->setEnabled(false);
        ui->checkBox_MZ->setEnabled(false);
    }
    if (txb->magnet_temperature_enabled) {
        if (n == 0)
            ui->checkBox_MT->setEnabled(false);
        else
            show_checked_channels(magnet_temperature, 1, false);
    }
    std::vector<SeriesBuild> builds;
    for (int c = 0; c < 3; ++c)
        builds.push_back(series_build(magnet, uint8_t(c), fv_magnet[c], n));
    builds.push_back(series_build(magnet, 3, fv_magnet_norm, n));
    builds.push_back(series_build(magnet_temperature, 0, fv_magnet_temperature, n));
    // Magnetometer points follow their own time list and are filled without a progress bar.
    fill_points(builds, fv_magnet_time, nullptr);
    hand_over_fitted({magnet, magnet_temperature}, builds, {}, range_mode);

    magnet->fit_x_to_data();
    magnet_temperature->fit_x_to_data();
}

// Kinds 0 to 7 pick one chart by its place in the list, so 6 is the magnetometer chart; 8 means
// all of them, and larger values do nothing. The order of the array is therefore part of the
// meaning of kind.
void MainWindow::rescale_full_view_charts(unsigned kind)
{
    QChartViewWithScrollBar* const views[] = {ui->chartView_fv_accel,  ui->chartView_fv_angular_accel,
                                              ui->chartView_fv_gyro,   ui->chartView_fv_interrupts,
                                              ui->chartView_fv_temp,   ui->chartView_fv_EADC,
                                              ui->chartView_fv_magnet, ui->chartView_fv_magnet_temp};
    if (kind < 8) {
        views[kind]->rescale(range_mode);
    } else if (kind == 8) {
        for (QChartViewWithScrollBar* view : views)
            view->rescale(range_mode);
    }
}

void MainWindow::on_fv_busy_movie_frame()
{
    // Copies the movie's current frame onto the button, and does nothing when no movie exists.
    if (fv_busy_movie)
        ui->pushButton_fv_sb->setIcon(QIcon(fv_busy_movie->currentPixmap()));
}
