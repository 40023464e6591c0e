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

#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "ui_MainWindow.h"

namespace {

// One series being built: its points so far and the values that follow, (times[i], values[i])
// for every index that both lists hold.
struct SeriesBuild
{
    QLineSeries* series;
    const QList<double>* values;
    QList<QPointF> points;
};

SeriesBuild series_build(QLineSeries* series, const QList<double>& values, qsizetype extra)
{
    SeriesBuild build{series, &values, series->points()};
    build.points.reserve(build.points.size() + extra);
    return build;
}

// Sets the bar to (done × 100 / total) when that changes: the bar repaints itself at once, so
// it moves during the pass but not once per sample.
void advance_progress(QProgressBar* bar, qsizetype done, qsizetype total, int& shown)
{
    const int value = int(done * 100 / total);
    if (value != shown) {
        shown = value;
        bar->setValue(value);
    }
}

} // namespace

void MainWindow::pushButton_fv_sb_clicked()
{
    end_buffering_if_sensor_changed();
    switch (fv_state) {
    case BufferingState::Idle:
        start_full_view();
        break;
    case BufferingState::Buffering:
        // Manual stop: drawn at once, whatever the type.
        stop_panel(full_view_panel());
        update_full_view();
        break;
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
    if (periodic) {
        // Each period replaces the one before.
        for (QChartViewWithScrollBar* view : views) {
            view->reset_chart();
            view->hide_all_series();
        }
    }
    if (txb->sensor_state == Sensor_Detect_Status::Detected && txb->sensor) {
        draw_full_view_sensor_channels();
        draw_full_view_interrupts();
        const QSensors& sensor = *txb->sensor;
        show_checked_channels(ui->chartView_fv_accel, sensor.accel_axes, true, power_mode_hidden_axes);
        show_checked_channels(ui->chartView_fv_angular_accel, sensor.angular_accel_axes, true);
        show_checked_channels(ui->chartView_fv_gyro, sensor.gyro_axes, false);
        show_checked_channels(ui->chartView_fv_interrupts, sensor.interrupt_mask & 0x07u, false);
        show_checked_channels(ui->chartView_fv_temp, sensor.has_temperature ? 1 : 0, false);
        show_checked_channels(ui->chartView_fv_EADC, sensor.has_external_adc ? 1 : 0, false);
        for (QChartViewWithScrollBar* view : views.mid(0, 6))
            view->fit_x_to_data();
    }
    if (ui->checkBox_enable_magnet->isChecked())
        draw_full_view_magnet();
    rescale_full_view_charts(8);
    for (QChartViewWithScrollBar* view : views)
        view->setUpdatesEnabled(true);

    if (periodic && ui->pushButton_fv_sb->text() != QLatin1String("Start Buffering ...")) {
        // The next period starts where this one's samples end.
        if (!fv_time.isEmpty())
            fv_start_time = fv_time.last();
        fv_state = BufferingState::Buffering;
        empty_full_view_buffers();
        statusBar()->showMessage(QStringLiteral("Periodic chart is ready."), 1000);
        ui->centralwidget->setCursor(Qt::ArrowCursor);
    } else {
        // The magnetometer options come back with the board's magnetometer report.
        return_panel_to_idle(full_view_panel());
    }
}

void MainWindow::draw_full_view_sensor_channels()
{
    const QSensors& sensor = *txb->sensor;
    const qsizetype n = fv_time.size();
    std::vector<SeriesBuild> builds;
    const struct
    {
        QChartViewWithScrollBar* view;
        uint8_t axes;
        const QList<double>* lists;
    } triads[] = {
        {ui->chartView_fv_accel, sensor.accel_axes, fv_accel},
        {ui->chartView_fv_angular_accel, sensor.angular_accel_axes, fv_angular_accel},
        {ui->chartView_fv_gyro, sensor.gyro_axes, fv_gyro},
    };
    for (const auto& triad : triads) {
        for (int a = 0; a < 3; ++a) {
            if (triad.axes & (1u << a))
                builds.push_back(series_build(triad.view->series[a].get(), triad.lists[a], n));
        }
    }
    if (sensor.has_temperature)
        builds.push_back(series_build(ui->chartView_fv_temp->series[0].get(), fv_temperature, n));
    if (sensor.has_external_adc)
        builds.push_back(series_build(ui->chartView_fv_EADC->series[0].get(), fv_external_adc, n));

    ui->progressBar_fv->setValue(0);
    int shown = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double t = fv_time[i];
        for (SeriesBuild& build : builds) {
            // A list shorter than the times (a sensor that lacks the channel) ends early.
            if (i < build.values->size())
                build.points.append(QPointF(t, (*build.values)[i]));
        }
        advance_progress(ui->progressBar_fv, i + 1, n, shown);
    }
    for (SeriesBuild& build : builds)
        build.series->replace(build.points);
}

void MainWindow::draw_full_view_interrupts()
{
    const QSensors& sensor = *txb->sensor;
    const qsizetype m = fv_interrupt_time.size();
    // Line l of L lies on the levels 2(L - 1 - l) and 2(L - 1 - l) + 1: line 0 on top.
    const int line_count = int(sensor.interrupt_names.size());
    struct Line
    {
        QList<QPointF> points;
        QLineSeries* series;
        const QList<uint8_t>* levels;
        double base;
    };
    std::vector<Line> lines;
    for (int l = 0; l < std::min(line_count, 3); ++l) {
        if (!(sensor.interrupt_mask & (1u << l)))
            continue;
        QLineSeries* series = ui->chartView_fv_interrupts->series[l].get();
        Line line{series->points(), series, &fv_interrupt_lines[l], 2.0 * (line_count - 1 - l)};
        line.points.reserve(line.points.size() + 2 * m);
        lines.push_back(std::move(line));
    }
    int shown = -1;
    for (qsizetype j = 0; j < m; ++j) {
        const double t = fv_interrupt_time[j];
        for (Line& line : lines) {
            if (j >= line.levels->size())
                continue;
            const double y = (*line.levels)[j] + line.base;
            // Every sample is a vertical edge from the level before it.
            if (!line.points.isEmpty())
                line.points.append(QPointF(t, line.points.last().y()));
            line.points.append(QPointF(t, y));
        }
        advance_progress(ui->progressBar_fv, j + 1, m, shown);
    }
    for (Line& line : lines)
        line.series->replace(line.points);
}

void MainWindow::draw_full_view_magnet()
{
    QChartViewWithScrollBar* magnet = ui->chartView_fv_magnet;
    QChartViewWithScrollBar* magnet_temperature = ui->chartView_fv_magnet_temp;
    const qsizetype n = fv_magnet_time.size();
    std::vector<SeriesBuild> builds;
    for (int c = 0; c < 3; ++c)
        builds.push_back(series_build(magnet->series[c].get(), fv_magnet[c], n));
    builds.push_back(series_build(magnet->series[3].get(), fv_magnet_norm, n));
    builds.push_back(series_build(magnet_temperature->series[0].get(), fv_magnet_temperature, n));
    for (SeriesBuild& build : builds) {
        const qsizetype count = std::min(n, build.values->size());
        for (qsizetype k = 0; k < count; ++k)
            build.points.append(QPointF(fv_magnet_time[k], (*build.values)[k]));
        build.series->replace(build.points);
    }

    if (n > 0) {
        show_checked_channels(magnet, 0x0F, false);
    } else {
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
    magnet->fit_x_to_data();
    magnet_temperature->fit_x_to_data();
}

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
    if (fv_busy_movie)
        ui->pushButton_fv_sb->setIcon(QIcon(fv_busy_movie->currentPixmap()));
}
