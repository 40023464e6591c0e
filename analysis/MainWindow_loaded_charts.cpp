// The loaded-file charts: drawing a decoded record file once, and the load tab's view options
// (acceleration unit, range, synchronised scrolling, one check box per line).
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStatusBar>

#include <algorithm>
#include <iterator>
#include <vector>

#include "ChannelFlag.h"
#include "Gravity.h"
#include "InterruptLines.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "SeriesBuild.h"
#include "ui_MainWindow.h"

namespace {

// The samples are multiplied where they are stored, so a second call on the same list compounds
// the factor: 100 at 0.5 becomes 50, then 25.
void scale_in_place(QList<double>& values, double factor)
{
    for (double& value : values)
        value *= factor;
}

// Each span's samples by its scale; without spans all of them by `factor`.
void scale_in_place(QList<double>& values, const QList<QTXB::AccelSpan>& spans, double factor)
{
    // No spans means no range could be tied to the samples, so one factor has to serve the whole
    // list.
    if (spans.isEmpty()) {
        scale_in_place(values, factor);
        return;
    }
    // A span states only where it starts; it ends where the next one starts, and the last runs to
    // the end of the list. With 10 samples and spans starting at 0 and 6, samples 0 to 5 take the
    // first scale and 6 to 9 the second. The spans must be in ascending order, and samples before
    // the first start keep their raw codes.
    for (qsizetype i = 0; i < spans.size(); ++i) {
        // The end is held to the list's length, as an axis can have fewer samples than the spans
        // reach. With 4 samples and spans at 0 and 6, the first span covers 0 to 3.
        const qsizetype end = i + 1 < spans.size() ? std::min(spans[i + 1].first_sample, values.size()) : values.size();
        // The start is held to the end as well: in the same example the second span begins at 4,
        // equal to its end, and the loop does nothing. An empty list passes through untouched.
        for (qsizetype k = std::min(spans[i].first_sample, end); k < end; ++k)
            values[k] *= spans[i].scale;
    }
}

} // namespace

// Draws in a fixed order: the samples are scaled to units, points are built per line, the charts
// that have data are shown with empty lines, and only then are the points handed over. A file
// without a detected sensor skips the sensor charts and still draws its magnet samples.
void MainWindow::on_pushButton_load_draw_clicked()
{
    QTXB& file = *file_txb;
    ui->label_load_klr_comment->hide();
    // Hidden before the samples are scaled in place and not shown again here; a newly loaded file
    // brings it back through load_klr_fileLoaded. Drawing the same samples twice would multiply
    // them twice.
    ui->groupBox_load_save_draw->hide();
    statusBar()->showMessage(QStringLiteral("Wait until graphs drawn completely ..."));
    ui->centralwidget->setCursor(Qt::WaitCursor);
    ui->pushButton_load_sync->setIcon(QIcon(QStringLiteral(":/files/sync.png")));
    ui->pushButton_load_sync->setToolTip(QStringLiteral("sync charts"));
    ui->pushButton_load_sync->setEnabled(true);
    // A box that was unchecked emits stateChanged here and runs its slot below, which sets the
    // channel flag and rescales. The magnet slots can also show their chart's frame, so this has
    // to come before the loop that hides the frames.
    for (QCheckBox* box : {ui->checkBox_load_AX, ui->checkBox_load_AY, ui->checkBox_load_AZ, ui->checkBox_load_AAX,
                           ui->checkBox_load_AAY, ui->checkBox_load_AAZ, ui->checkBox_load_GX, ui->checkBox_load_GY,
                           ui->checkBox_load_GZ, ui->checkBox_load_temp, ui->checkBox_load_EADC, ui->checkBox_load_I0,
                           ui->checkBox_load_I1, ui->checkBox_load_I2, ui->checkBox_load_MX, ui->checkBox_load_MY,
                           ui->checkBox_load_MZ, ui->checkBox_load_MN, ui->checkBox_load_MT})
        box->setChecked(true);

    const bool detected = file.sensor_state == Sensor_Detect_Status::Detected && file.sensor;
    // The picked model, at the range each sample was taken at.
    const QList<QTXB::AccelSpan> spans = apply_loaded_choice();

    // The charts paint once, when the draw is over; the frames come back with their lines.
    const QList<QChartViewWithScrollBar*> views = loaded_chart_views();
    for (QChartViewWithScrollBar* view : views) {
        view->setUpdatesEnabled(false);
        view->hide_all_series();
        view->frame->hide();
    }

    // Taken after apply_loaded_choice, which selects the model on this same object and may change
    // its acceleration scale and limits. Null from here on means that only magnet data can be
    // drawn.
    const QSensors* sensor = detected ? file.sensor : nullptr;
    if (sensor) {
        // The decoder keeps raw codes: the draw turns them into units, once per load.
        statusBar()->showMessage(QStringLiteral("Multiplying coefficients ..."));
        for (int axis = 0; axis < 3; ++axis) {
            // Only the acceleration is scaled by spans, since its range can change within a
            // recording; accel_scale is the fallback for when there are none.
            scale_in_place(file.accel_series[axis], spans, sensor->accel_scale);
            scale_in_place(file.angular_accel_series[axis], sensor->angular_accel_scale);
            scale_in_place(file.gyro_series[axis], sensor->gyro_scale);
        }
        scale_in_place(file.temperature_series, sensor->temperature_scale);
        scale_in_place(file.external_adc_series, sensor->external_adc_scale);
    }

    statusBar()->showMessage(QStringLiteral("Adding points to chart ..."));
    QProgressBar* bar = ui->progressBar_load;
    // Both lists live until the hand-over near the end. Interrupt lines are kept apart as steps
    // because they are built differently and run on their own time series.
    std::vector<SeriesBuild> builds;
    std::vector<StepBuild> steps;
    if (sensor) {
        // All channels built in this block share one time series, so its length is the count given
        // to each of them.
        const qsizetype n = file.time_series.size();
        add_axis_builds(builds, ui->chartView_load_accel, sensor->accel_axes, file.accel_series, n);
        add_axis_builds(builds, ui->chartView_load_angular_accel, sensor->angular_accel_axes,
                        file.angular_accel_series, n);
        add_axis_builds(builds, ui->chartView_load_gyro, sensor->gyro_axes, file.gyro_series, n);
        if (sensor->has_temperature)
            builds.push_back(series_build(ui->chartView_load_temp, 0, file.temperature_series, n));
        if (sensor->has_external_adc)
            builds.push_back(series_build(ui->chartView_load_EADC, 0, file.external_adc_series, n));
        fill_points(builds, file.time_series, bar);

        const uint8_t lines = InterruptLines::mask(*sensor);
        for (int line = 0; line < 3; ++line) {
            if (lines & (1u << line))
                steps.push_back(step_build(ui->chartView_load_interrupts, uint8_t(line),
                                           file.interrupt_series[line], InterruptLines::base(lines, line),
                                           file.interrupt_time_series.size()));
        }
        fill_steps(steps, file.interrupt_time_series, bar);
    }
    {
        // Outside the sensor check on purpose: magnet samples have their own time series and can
        // be present when no sensor was detected.
        const qsizetype n = file.magnet_time_series.size();
        // A separate list, because fill_points takes one time series for all the builds it is
        // given, and these must not be paired with the sensor's times.
        std::vector<SeriesBuild> magnet_builds;
        for (int axis = 0; axis < 3; ++axis)
            magnet_builds.push_back(series_build(ui->chartView_load_magnet, uint8_t(axis), file.magnet_series[axis], n));
        magnet_builds.push_back(series_build(ui->chartView_load_magnet, 3, file.magnet_norm_series, n));
        magnet_builds.push_back(series_build(ui->chartView_load_magnet_temp, 0, file.magnet_temperature_series, n));
        fill_points(magnet_builds, file.magnet_time_series, bar);
        // Joined to the sensor's builds so that one hand-over serves all charts. The elements are
        // moved, which spares copying long point lists, and magnet_builds must not be read
        // afterwards.
        builds.insert(builds.end(), std::make_move_iterator(magnet_builds.begin()),
                      std::make_move_iterator(magnet_builds.end()));
    }
    // True only when the line has a build with at least one point; a build that came out empty
    // counts as not built.
    const auto built = [&builds](const QChartViewWithScrollBar* view, uint8_t line) {
        return std::any_of(builds.cbegin(), builds.cend(), [view, line](const SeriesBuild& b) {
            return b.view == view && b.line == line && !b.points.isEmpty();
        });
    };

    // The charts and their lines are shown while the lines are still empty, and get their points
    // at their final ranges: a line put on its chart with its points would be mapped again at
    // every layout and range change the showing and fitting cause.
    QList<QChartViewWithScrollBar*> fitted;
    ui->groupBox_load_range->setEnabled(true);
    if (sensor) {
        ui->groupBox_load_axis->setEnabled(true);
        // One axis with samples is enough, so a chart is not dropped because its first axis is
        // empty.
        const auto any = [](const auto& lists) {
            return std::any_of(std::cbegin(lists), std::cend(lists), [](const auto& list) { return !list.isEmpty(); });
        };
        // Pairs each chart with the lines the sensor has and whether the file holds samples for
        // them. The single-line charts use a mask of 1 or 0, so the loop below treats them like
        // the three-axis ones.
        const struct
        {
            QChartViewWithScrollBar* view;
            unsigned mask;
            bool samples;
            QGroupBox* group;  // enabled with the chart; null for none
        } drawn[] = {
            {ui->chartView_load_accel, sensor->accel_axes, any(file.accel_series), ui->groupBox_load_accel},
            {ui->chartView_load_angular_accel, sensor->angular_accel_axes, any(file.angular_accel_series), nullptr},
            {ui->chartView_load_gyro, sensor->gyro_axes, any(file.gyro_series), nullptr},
            {ui->chartView_load_interrupts, InterruptLines::mask(*sensor), any(file.interrupt_series),
             ui->groupBox_load_ints},
            {ui->chartView_load_temp, sensor->has_temperature ? 1u : 0u, !file.temperature_series.isEmpty(), nullptr},
            {ui->chartView_load_EADC, sensor->has_external_adc ? 1u : 0u, !file.external_adc_series.isEmpty(),
             nullptr},
        };
        for (const auto& chart : drawn) {
            // Both conditions are needed: a sensor may have a gyro while the file holds no gyro
            // samples, and that chart then stays hidden as the loop at the start left it.
            if (chart.mask == 0 || !chart.samples)
                continue;
            chart.view->frame->show();
            if (chart.group)
                chart.group->setEnabled(true);
            for (int line = 0; line < chart.view->series_count; ++line) {
                if (chart.mask & (1u << line))
                    chart.view->show_series(uint8_t(line));
            }
            fitted.append(chart.view);
        }
    }
    // Samples on any one axis open the chart with all four lines, the norm included.
    if (!file.magnet_series[0].isEmpty() || !file.magnet_series[1].isEmpty() || !file.magnet_series[2].isEmpty()) {
        QChartViewWithScrollBar* magnet = ui->chartView_load_magnet;
        magnet->frame->show();
        for (uint8_t line = 0; line < 4; ++line)
            magnet->show_series(line);
        if (built(magnet, 0)) {
            fitted.append(magnet);
            ui->groupBox_load_magnet_axis->show();
        }
    }
    if (!file.magnet_temperature_series.isEmpty()) {
        QChartViewWithScrollBar* magnet_temperature = ui->chartView_load_magnet_temp;
        magnet_temperature->frame->show();
        magnet_temperature->show_series(0);
        if (built(magnet_temperature, 0))
            fitted.append(magnet_temperature);
    }
    // Comes after every frame and line has been shown, so the layout changes these cause happen
    // while the lines are still empty.
    hand_over_fitted(fitted, builds, steps, range_mode);
    for (QChartViewWithScrollBar* view : fitted)
        view->fit_x_to_data();

    // Done while the views still have their updates off, so the new ranges appear in the same
    // single paint as the points.
    rescale_loaded_charts(ChartKind::All);
    for (QChartViewWithScrollBar* view : views)
        view->setUpdatesEnabled(true);
    ui->centralwidget->setCursor(Qt::ArrowCursor);
    statusBar()->showMessage(QStringLiteral("Charts draw done."), 1000);
    ui->groupBox_charts_shared_tools->show();
    ui->pushButton_load_sync->show();
}

// A value below the number of views is used as an index into loaded_chart_views(), so the
// ChartKind values must follow the order of that list. ChartKind::All rescales every view, and any
// other value none. The spacer is adjusted in each case.
void MainWindow::rescale_loaded_charts(unsigned chart)
{
    const QList<QChartViewWithScrollBar*> views = loaded_chart_views();
    if (chart < unsigned(views.size()))
        views[qsizetype(chart)]->rescale(range_mode);
    else if (chart == ChartKind::All)
        for (QChartViewWithScrollBar* view : views)
            view->rescale(range_mode);
    // In Qt isVisible() is also false when a parent is hidden, so frames on a tab that is not
    // showing count as not shown.
    const bool none_shown = std::none_of(views.cbegin(), views.cend(),
                                         [](QChartViewWithScrollBar* view) { return view->frame->isVisible(); });
    // With no chart to fill the tab, the spacer takes the free height and keeps the panels in
    // place; with a chart visible it goes back to a fixed height.
    ui->verticalSpacer_4->changeSize(20, 40, QSizePolicy::Fixed,
                                     none_shown ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    ui->verticalSpacer_4->invalidate();
}

// --- Options --------------------------------------------------------------------------------

void MainWindow::set_loaded_accel_unit(bool ms2)
{
    QTXB& file = *file_txb;
    // The factor below is relative to the current unit, so asking for the unit already in use must
    // change nothing; otherwise the values would be converted twice.
    if (file.accel_in_ms2 == ms2)
        return;
    const double factor = ms2 ? g_in_ms2 : ms2_in_g;
    file.accel_in_ms2 = ms2;
    // The scale follows the unit, but accel_min and accel_max stay in g. Whoever sets a full range
    // multiplies them by g_in_ms2 when the unit is m/s2.
    if (file.sensor)
        file.sensor->accel_scale *= factor;
    clear_charts(ChartClearFlags::Realtime);
    QChartViewWithScrollBar* accel = ui->chartView_load_accel;
    accel->set_y_axis_title(ms2 ? QStringLiteral("Acceleration(m/s2)") : QStringLiteral("Acceleration(g)"));
    // In full range the axis is set from the sensor's limits: -2 and 2 g become -2 and 2 times
    // g_in_ms2. In any other case the current axis is multiplied by the same factor as the points,
    // so the trace keeps its place on the screen.
    if (range_mode == range_full && file.sensor)
        accel->set_y_range(file.sensor->accel_min * (ms2 ? g_in_ms2 : 1.0), file.sensor->accel_max * (ms2 ? g_in_ms2 : 1.0));
    else
        accel->scale_y_range(factor);
    statusBar()->showMessage(QStringLiteral("Wait until full view charts updated ..."));
    ui->centralwidget->setCursor(Qt::WaitCursor);
    // Each line is taken off the chart while its points are multiplied and put back afterwards, so
    // the chart does not follow the change point by point.
    for (uint8_t line = 0; line < 3; ++line) {
        accel->hide_series(line);
        accel->scale_series(line, factor);
        accel->show_series(line);
    }
    statusBar()->clearMessage();
    ui->centralwidget->setCursor(Qt::ArrowCursor);
}

void MainWindow::on_radioButton_load_ms2_clicked()
{
    set_loaded_accel_unit(true);
}

void MainWindow::on_radioButton_load_g_clicked()
{
    set_loaded_accel_unit(false);
}

// The mode is stored as well as applied: later check box toggles and the next draw read
// range_mode.
void MainWindow::on_radioButton_load_auto_clicked(bool checked)
{
    if (!checked)
        return;
    range_mode = range_automatic;
    rescale_loaded_charts(ChartKind::All);
}

void MainWindow::on_radioButton_load_full_clicked(bool checked)
{
    if (!checked)
        return;
    range_mode = range_full;
    const QTXB& file = *file_txb;
    // Without a detected sensor there are no acceleration or gyro limits to use; the magnet limits
    // belong to the decoder and are applied either way.
    if (file.sensor_state == Sensor_Detect_Status::Detected && file.sensor) {
        const QSensors& sensor = *file.sensor;
        // Converts the limits, which are held in g, to the unit the chart is drawn in; the gyro
        // limits need no such step.
        const double unit = file.accel_in_ms2 ? g_in_ms2 : 1.0;
        ui->chartView_load_accel->set_y_range(sensor.accel_min * unit, sensor.accel_max * unit);
        ui->chartView_load_gyro->set_y_range(sensor.gyro_min, sensor.gyro_max);
    }
    ui->chartView_load_magnet->set_y_range(file.magnet_min, file.magnet_max);
    ui->chartView_load_magnet_temp->set_y_range(file.magnet_temperature_min, file.magnet_temperature_max);
}

void MainWindow::on_pushButton_load_sync_clicked()
{
    QPushButton* button = ui->pushButton_load_sync;
    // Switching off leaves the charts at their present ranges. Only switching on resets them, so
    // that the three start from their own reset ranges.
    if (load_charts_synced) {
        load_charts_synced = false;
        button->setIcon(QIcon(QStringLiteral(":/files/sync.png")));
        button->setToolTip(QStringLiteral("sync charts"));
        return;
    }
    load_charts_synced = true;
    button->setIcon(QIcon(QStringLiteral(":/files/async.png")));
    button->setToolTip(QStringLiteral("async charts"));
    for (QChartViewWithScrollBar* view :
         {ui->chartView_load_accel, ui->chartView_load_gyro, ui->chartView_load_interrupts}) {
        view->reset_x_range();
        view->reset_y_range();
    }
}

// The boxes add to what their charts do on a toggle: the decoder's channel flag, the rescale.
void MainWindow::on_checkBox_load_AX_stateChanged(int arg1)
{
    // Qt::Unchecked is 0, so a checked box (2) sets the flag, and a partially checked one (1)
    // would too.
    file_txb->channel_flags[accel_flag] = arg1 != 0;
    rescale_loaded_charts(ChartKind::Acceleration);
}

void MainWindow::on_checkBox_load_AY_stateChanged(int arg1)
{
    // The flags of a channel's axes lie in a row from its first flag: X at +0, Y at +1, Z at +2.
    file_txb->channel_flags[accel_flag + 1] = arg1 != 0;
    rescale_loaded_charts(ChartKind::Acceleration);
}

void MainWindow::on_checkBox_load_AZ_stateChanged(int arg1)
{
    file_txb->channel_flags[accel_flag + 2] = arg1 != 0;
    rescale_loaded_charts(ChartKind::Acceleration);
}

void MainWindow::on_checkBox_load_GX_stateChanged(int arg1)
{
    file_txb->channel_flags[gyro_flag] = arg1 != 0;
    rescale_loaded_charts(ChartKind::Gyro);
}

void MainWindow::on_checkBox_load_GY_stateChanged(int arg1)
{
    file_txb->channel_flags[gyro_flag + 1] = arg1 != 0;
    rescale_loaded_charts(ChartKind::Gyro);
}

void MainWindow::on_checkBox_load_GZ_stateChanged(int arg1)
{
    file_txb->channel_flags[gyro_flag + 2] = arg1 != 0;
    rescale_loaded_charts(ChartKind::Gyro);
}

void MainWindow::on_checkBox_load_temp_stateChanged(int arg1)
{
    file_txb->channel_flags[temperature_flag] = arg1 != 0;
    rescale_loaded_charts(ChartKind::Temperature);
}

void MainWindow::on_checkBox_load_EADC_stateChanged(int arg1)
{
    file_txb->channel_flags[external_adc_flag] = arg1 != 0;
    rescale_loaded_charts(ChartKind::ExternalAdc);
}

void MainWindow::on_checkBox_load_I0_stateChanged(int arg1)
{
    // The interrupt slots set only the flag and, unlike the other boxes, ask for no rescale.
    file_txb->channel_flags[interrupt_flag] = arg1 != 0;
}

void MainWindow::on_checkBox_load_I1_stateChanged(int arg1)
{
    file_txb->channel_flags[interrupt_flag + 1] = arg1 != 0;
}

void MainWindow::on_checkBox_load_I2_stateChanged(int arg1)
{
    file_txb->channel_flags[interrupt_flag + 2] = arg1 != 0;
}

// Shared by the three axis boxes, with `line` serving both as the offset from magnet_flag and as
// the series number on the chart. The flag is stored first because the hide branch reads all of
// them to decide whether the chart stays open.
void MainWindow::set_loaded_magnet_line(uint8_t line, int state)
{
    bool* const flags = file_txb->channel_flags;
    flags[magnet_flag + line] = state != 0;
    QChartViewWithScrollBar* magnet = ui->chartView_load_magnet;
    if (state != 0) {
        // The norm's line may still be on the hidden chart, which then would not show itself.
        magnet->frame->show();
        magnet->show_series(line);
    } else {
        magnet->hide_series(line);
        // The norm alone keeps no chart open.
        if (!flags[magnet_flag] && !flags[magnet_flag + 1] && !flags[magnet_flag + 2] && !flags[magnet_norm_flag])
            magnet->frame->hide();
    }
    // Runs last because it also sizes the spacer by which frames are visible, and the branch above
    // may just have shown or hidden this one.
    rescale_loaded_charts(ChartKind::Magnet);
}

void MainWindow::on_checkBox_load_MX_stateChanged(int arg1)
{
    set_loaded_magnet_line(0, arg1);
}

void MainWindow::on_checkBox_load_MY_stateChanged(int arg1)
{
    set_loaded_magnet_line(1, arg1);
}

void MainWindow::on_checkBox_load_MZ_stateChanged(int arg1)
{
    set_loaded_magnet_line(2, arg1);
}

void MainWindow::on_checkBox_load_MT_stateChanged(int arg1)
{
    file_txb->channel_flags[magnet_temperature_flag] = arg1 != 0;
    QChartViewWithScrollBar* magnet_temperature = ui->chartView_load_magnet_temp;
    if (arg1 != 0) {
        magnet_temperature->show_series(0);
    } else {
        // This chart has a single line, so its frame closes with it and no other flag needs
        // checking.
        magnet_temperature->hide_series(0);
        magnet_temperature->frame->hide();
    }
    rescale_loaded_charts(ChartKind::MagnetTemperature);
}
