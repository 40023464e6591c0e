// The 20-ms user-interface tick: the link light, the recording counters, the samples-per-second
// labels, the hand-over to the configuration views and the 3-D view, and the move of the live
// board's pending samples into the real-time charts and the buffering groups.
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "SensorCatalogue.h"
#include "ui_MainWindow.h"

namespace {

// A sample this far (seconds) before the last drawn one means the board's clock started again:
// drawing starts again from it. Smaller steps back are disorder, and such samples are only
// drained, as samples at or before the last drawn time always are.
constexpr double clock_restart_step = 0.1;

// The view rate of a new connection; the most a missing view rate falls back to.
constexpr double fallback_view_rate = 1000;

QString fixed3(double value)
{
    return QString::number(value, 'f', 3);
}

// One drawing pass over a pending time list.
struct DrawPass
{
    QList<qsizetype> drawn;  // indexes of the samples that become points
    bool restarted = false;  // the series start again: their points belong to the old clock
    qsizetype done = 0;      // leading samples that leave the list
};

// Picks the samples that lie more than `gap` after the last drawn one, which follows them.
DrawPass decimate(const QList<double>& times, double& last_shown, double gap)
{
    DrawPass pass;
    pass.drawn.reserve(std::min<qsizetype>(times.size(), 1024));
    for (qsizetype i = 0; i < times.size(); ++i) {
        const double t = times[i];
        if (t < last_shown - clock_restart_step) {
            pass.drawn.clear();
            pass.restarted = true;
            last_shown = t;
            pass.drawn.append(i);
        } else if (t > gap + last_shown) {
            last_shown = t;
            pass.drawn.append(i);
        }
    }
    // Everything up to the last drawn sample, and whatever follows it at no later time.
    qsizetype done = pass.drawn.isEmpty() ? 0 : pass.drawn.last() + 1;
    while (done < times.size() && times[done] <= last_shown)
        ++done;
    pass.done = done;
    return pass;
}

// One pending channel of a drawing pass: its list, the series it feeds and the buffers its
// drained samples go to (null: none).
struct Channel
{
    QList<double>* values;
    QChartViewWithScrollBar* view;
    uint8_t series;
    QList<double>* full_view;
    QList<double>* data_analysis;
};

void draw(const Channel& channel, const QList<double>& times, const DrawPass& pass, double window)
{
    const QList<double>& values = *channel.values;
    QList<QPointF> points;
    points.reserve(pass.drawn.size());
    for (const qsizetype i : pass.drawn) {
        if (i < values.size())
            points.append(QPointF(times[i], values[i]));
    }
    channel.view->append_points(channel.series, points, window, pass.restarted);
}

// Moves the first n entries out of the list, copying them to the buffers given.
void hand_over(QList<double>& list, qsizetype n, QList<double>* full_view, QList<double>* data_analysis)
{
    n = std::min(n, list.size());
    if (n <= 0)
        return;
    for (QList<double>* buffer : {full_view, data_analysis}) {
        if (!buffer)
            continue;
        buffer->reserve(buffer->size() + n);
        for (qsizetype i = 0; i < n; ++i)
            buffer->append(list[i]);
    }
    list.remove(0, n);
}

} // namespace

void MainWindow::ui_timer_tick()
{
    // First: what follows reads the window as the sensor's last report leaves it.
    sensor_reports.tick();
    update_status_led();

    if (txb->sensor_state == Sensor_Detect_Status::Detected) {
        ui->label_data_counter->setText(QStringLiteral("Recorded Data Count : ") + QString::number(txb->data_lines));
        ui->label_interrupts_counter->setText(QStringLiteral("Recorded Interrupts Count : ") +
                                              QString::number(txb->interrupt_lines));
        ui->label_magnet_counter->setText(QStringLiteral("Recorded Magnet Count : ") +
                                          QString::number(txb->magnet_lines));
        refresh_register_map(false);
        // The analog families have no registers: their settings follow every sample block.
        if (txb->sensor && SensorCatalogue::is_analog(txb->sensor->type))
            sync_config_tree();
        if (txb->settings_refreshed && txb->register_map_complete) {
            txb->settings_refreshed = false;
            sync_config_tree();
        }
    }

    update_sps_labels();

    if (!txb->time_series.isEmpty() || !txb->magnet_time_series.isEmpty()) {
        if (ui->tabWidget_charts->currentIndex() == charts_tab_3d)
            update_3d_view();
        // The live lines take the tick's points, are trimmed and rescaled, and then each series
        // is rebuilt once for its new points and range.
        QChartViewWithScrollBar* const live[] = {ui->chartView_rt_accel, ui->chartView_rt_angular_accel,
                                                 ui->chartView_rt_gyro,  ui->chartView_rt_temp,
                                                 ui->chartView_rt_EADC,  ui->chartView_rt_magnet,
                                                 ui->chartView_rt_magnet_temp};
        for (QChartViewWithScrollBar* view : live)
            view->hold_series();
        update_realtime_charts();
        update_full_view();
        update_data_analysis();
        rescale_realtime_charts(ChartKind::All);
        for (QChartViewWithScrollBar* view : live)
            view->release_series();
    }

    // Interrupt samples feed only the full view, and only while it buffers; the lines are read
    // through the sensor's mask, so none are taken before there is a sensor.
    if (fv_state == BufferingState::Buffering && txb->sensor) {
        const uint8_t mask = txb->sensor->interrupt_mask;
        const qsizetype count = txb->interrupt_time_series.size();
        fv_interrupt_time.append(txb->interrupt_time_series);
        for (int k = 0; k < 3; ++k) {
            if (!(mask & (1u << k)))
                continue;
            const QList<uint8_t>& line = txb->interrupt_series[k];
            for (qsizetype j = 0; j < count && j < line.size(); ++j)
                fv_interrupt_lines[k].append(line[j]);
        }
    }
    txb->interrupt_time_series.clear();
    for (QList<uint8_t>& line : txb->interrupt_series)
        line.clear();

    if (battery_tick == 149) {
        battery_tick = 0;
        txb->request_battery_state();
    } else {
        ++battery_tick;
    }
}

void MainWindow::update_status_led()
{
    const auto valid = uint32_t(txb->parser.good_frames);
    const auto lost = uint32_t(txb->parser.error_count);
    const uint32_t dv = valid - last_valid_frames;
    const uint32_t dl = lost - last_lost_frames;
    last_valid_frames = valid;
    last_lost_frames = lost;

    const char* icon = nullptr;
    if (dv == 0)
        icon = ":/files/black.png";
    else if (dl == 0)
        icon = ":/files/green.png";
    else if (dl == dv)
        return;
    else if (uint32_t(0u - dl) > uint32_t(0u - dv))
        icon = ":/files/red.png";
    else
        icon = ":/files/yellow.png";

    // The light is set again only when it changes: a picture loaded fifty times a second
    // would cost the tick more than the rest of its labels.
    const QString path = QLatin1String(icon);
    QPushButton* button = ui->pushButton_status;
    if (status_light == path && button->icon().cacheKey() == status_light_key)
        return;
    button->setIcon(QIcon(QPixmap(path)));
    status_light = path;
    status_light_key = button->icon().cacheKey();
}

void MainWindow::update_sps_labels()
{
    // Arrivals, counted by the board object as it appends: neither drawing nor clearing the
    // lists changes these counts.
    sps_samples += int64_t(txb->sample_arrivals - sps_seen_samples);
    sps_seen_samples = txb->sample_arrivals;
    sps_magnet_samples += int64_t(txb->magnet_arrivals - sps_seen_magnet_samples);
    sps_seen_magnet_samples = txb->magnet_arrivals;

    const auto close_window = [this](int64_t& samples, qint64& mark, QLabel* label, const QString& lead) {
        const auto span = uint32_t(sps_clock.elapsed() - mark);
        if (span <= 1000)
            return true;
        const int64_t rate = samples * 1000 / int64_t(span);
        mark = sps_clock.elapsed();
        samples = 0;
        if (rate < 0)
            return false;
        label->setText(lead + QString::number(rate));
        return true;
    };
    if (!close_window(sps_samples, sps_mark, ui->label_sensor_sps, QStringLiteral("SenSPS: ")))
        return;
    close_window(sps_magnet_samples, sps_magnet_mark, ui->label_magnet_sps, QStringLiteral("MagSPS: "));
}

void MainWindow::update_realtime_charts()
{
    // Nothing came since the last pass: the lists hold what that pass left and no sample arrived.
    // Sizes taken before the pass's draining would also match when exactly as many samples arrived
    // as it drained, and the last samples of a stream would then never be drawn or buffered.
    if (txb->time_series.size() == drawn_sample_list_size && txb->magnet_time_series.size() == drawn_magnet_list_size &&
        txb->sample_arrivals == drawn_sample_arrivals && txb->magnet_arrivals == drawn_magnet_arrivals)
        return;

    if (ui->comboBox_magnet_temp->currentIndex() == 1)
        ui->checkBox_MT->setText(QStringLiteral("MT : ") + fixed3(txb->last_magnet_temperature));

    // A view rate that is not a positive number (an empty view-rate combo gives 0) admits no
    // sample: nothing would be drained and the pending lists would grow without end. The
    // sensor's sample rate stands in, but never above the rate a connection starts with, so
    // that a fast sensor cannot bury the charts in points.
    double rate = txb->view_rate;
    if (!(std::isfinite(rate) && rate > 0)) {
        const double sample_rate = txb->sensor ? txb->sensor->sample_rate : 0;
        rate = (std::isfinite(sample_rate) && sample_rate > 0) ? std::min(sample_rate, fallback_view_rate)
                                                               : fallback_view_rate;
    }
    const double gap = (1.0 / rate) * 0.95;
    const double window = txb->time_scope;

    QSensors* sensor = txb->sensor;
    if (txb->sensor_state == Sensor_Detect_Status::Detected && sensor) {
        if (sensor->has_temperature)
            ui->checkBox_temp->setText(QStringLiteral("Temp : ") + fixed3(txb->last_temperature));
        if (sensor->accel_axes == 7 && ui->tabWidget_charts->currentIndex() == charts_tab_realtime) {
            if (!ui->checkBox_AX->isHidden() && !ui->checkBox_AY->isHidden() && !ui->checkBox_AZ->isHidden())
                ui->label_accel_unit->setText(QStringLiteral("Accel unit: |A| = ") + fixed3(txb->accel_norm));
            else
                ui->label_accel_unit->setText(QStringLiteral("Accel unit :"));
        }
        if (sensor->has_external_adc)
            ui->checkBox_EADC->setText(QStringLiteral("EADC : ") + fixed3(txb->last_external_adc));

        const bool fv = fv_state == BufferingState::Buffering;
        const bool da = da_state == BufferingState::Buffering;
        QList<Channel> channels;
        const auto add_axes = [&](uint8_t mask, QList<double>* lists, QChartViewWithScrollBar* view,
                                  QList<double>* fv_lists, QList<double>* da_lists) {
            for (uint8_t k = 0; k < 3; ++k) {
                if (mask & (1u << k))
                    channels.append({&lists[k], view, k, fv ? &fv_lists[k] : nullptr, da ? &da_lists[k] : nullptr});
            }
        };
        add_axes(sensor->accel_axes, txb->accel_series, ui->chartView_rt_accel, fv_accel, da_accel);
        add_axes(sensor->angular_accel_axes, txb->angular_accel_series, ui->chartView_rt_angular_accel,
                 fv_angular_accel, da_angular_accel);
        add_axes(sensor->gyro_axes, txb->gyro_series, ui->chartView_rt_gyro, fv_gyro, da_gyro);
        if (sensor->has_temperature)
            channels.append({&txb->temperature_series, ui->chartView_rt_temp, 0, fv ? &fv_temperature : nullptr,
                             nullptr});
        if (sensor->has_external_adc)
            channels.append({&txb->external_adc_series, ui->chartView_rt_EADC, 0, fv ? &fv_external_adc : nullptr,
                             nullptr});

        const DrawPass pass = decimate(txb->time_series, last_shown_time, gap);
        for (const Channel& channel : channels)
            draw(channel, txb->time_series, pass, window);
        hand_over(txb->time_series, pass.done, fv ? &fv_time : nullptr, da ? &da_time : nullptr);
        for (const Channel& channel : channels)
            hand_over(*channel.values, pass.done, channel.full_view, channel.data_analysis);

        pending_samples = int(txb->time_series.size());
        for (QChartViewWithScrollBar* view : {ui->chartView_rt_accel, ui->chartView_rt_angular_accel,
                                              ui->chartView_rt_gyro, ui->chartView_rt_temp, ui->chartView_rt_EADC})
            view->rescale_when_shown(range_full);
    }

    // The magnetometer is the board's own: drawn whatever the sensor, at the same view rate,
    // and never analysed.
    {
        const bool fv = fv_state == BufferingState::Buffering;
        QList<Channel> channels;
        for (uint8_t k = 0; k < 3; ++k)
            channels.append({&txb->magnet_series[k], ui->chartView_rt_magnet, k, fv ? &fv_magnet[k] : nullptr, nullptr});
        channels.append({&txb->magnet_norm_series, ui->chartView_rt_magnet, 3, fv ? &fv_magnet_norm : nullptr, nullptr});
        channels.append({&txb->magnet_temperature_series, ui->chartView_rt_magnet_temp, 0,
                         fv ? &fv_magnet_temperature : nullptr, nullptr});

        const DrawPass pass = decimate(txb->magnet_time_series, last_shown_magnet_time, gap);
        for (const Channel& channel : channels)
            draw(channel, txb->magnet_time_series, pass, window);
        hand_over(txb->magnet_time_series, pass.done, fv ? &fv_magnet_time : nullptr, nullptr);
        for (const Channel& channel : channels)
            hand_over(*channel.values, pass.done, channel.full_view, channel.data_analysis);

        ui->chartView_rt_magnet->rescale_when_shown(range_mode);
        ui->chartView_rt_magnet_temp->rescale_when_shown(range_mode);
        pending_magnet_samples = int(txb->magnet_time_series.size());
    }

    drawn_sample_list_size = txb->time_series.size();
    drawn_magnet_list_size = txb->magnet_time_series.size();
    drawn_sample_arrivals = txb->sample_arrivals;
    drawn_magnet_arrivals = txb->magnet_arrivals;
}

void MainWindow::rescale_realtime_charts(unsigned kind)
{
    QChartViewWithScrollBar* const by_kind[] = {ui->chartView_rt_accel, ui->chartView_rt_angular_accel,
                                                ui->chartView_rt_gyro,  nullptr,
                                                ui->chartView_rt_temp,  ui->chartView_rt_EADC,
                                                ui->chartView_rt_magnet, ui->chartView_rt_magnet_temp};
    if (kind == ChartKind::All) {
        for (QChartViewWithScrollBar* view : by_kind) {
            if (view)
                view->rescale_when_shown(range_mode);
        }
    } else if (kind < ChartKind::All && by_kind[kind]) {
        by_kind[kind]->rescale_when_shown(range_mode);
    }
}
