// What the window does with the board's sensor report, and the family and model the user picks by
// hand: the two combos, the configuration tree, which charts, channel boxes and tabs the sensor
// has, the chart ranges and the view rate.
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QSizePolicy>
#include <QStatusBar>
#include <QTabWidget>

#include <initializer_list>
#include <optional>

#include "ChannelFlag.h"
#include "Gravity.h"
#include "InterruptLines.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "SensorCatalogue.h"
#include "ui_MainWindow.h"

namespace {

// One quantity of three axes: its views (real-time, full view, data analysis), its check boxes
// and the offset of its flags in the board object's channel flags.
struct AxisGroup
{
    uint8_t mask;
    std::initializer_list<QChartViewWithScrollBar*> views;
    QCheckBox* boxes[3];
    ChannelFlag flag_offset;
};

// Shows the group's charts, boxes and series by the sensor's axis mask; with no axis at all the
// charts and boxes go and the flags keep their values. The line of an axis the sensor lacks
// leaves the charts: the connection ticks every box before the sensor is known, and a box the
// last sensor's session had unticked put its line on.
void present_axes(const AxisGroup& group, bool* channel_flags)
{
    // First, as taking a line off may close a frame that is set right below.
    for (int i = 0; i < 3; ++i) {
        if (!(group.mask & (1u << i))) {
            for (QChartViewWithScrollBar* view : group.views)
                view->hide_series(uint8_t(i));
        }
    }
    for (QChartViewWithScrollBar* view : group.views)
        view->frame->setVisible(group.mask != 0);
    for (int i = 0; i < 3; ++i) {
        const bool present = group.mask & (1u << i);
        group.boxes[i]->setVisible(present);
        if (group.mask != 0)
            channel_flags[group.flag_offset + i] = present;
        if (!present)
            continue;
        for (QChartViewWithScrollBar* view : group.views)
            view->show_series(uint8_t(i));
    }
}

// What the window says of a model the sensor's family does not know, empty for a known one.
// The object keeps the family's settings as they stand, which for the range settings are
// another part's or none: the text names the model and lists what the user can choose.
QString unknown_model_text(const QSensors& sensor, const QString& model)
{
    const SensorCatalogue::Entry* entry = SensorCatalogue::find(sensor.family);
    if (!entry || entry->knows_part(model))
        return QString();
    QStringList ranges;
    for (int slot : {QSensors::slot_accel_range, QSensors::slot_angular_accel_range, QSensors::slot_gyro_range}) {
        const QSensors::Setting_t& setting = sensor.settings[slot];
        if (!sensor.active_settings.contains(&setting))
            continue;
        ranges << (setting.options.isEmpty() ? QStringLiteral("no ") + setting.title
                                             : setting.title + QStringLiteral(": ") +
                                                   setting.options.join(QLatin1String(", ")));
    }
    QString text = QStringLiteral("Sensor model \"%1\" is not a %2 part this program knows (%3): the window uses the "
                                  "%2 settings")
                       .arg(model, sensor.family, entry->part_names().join(QLatin1String(", ")));
    if (!ranges.isEmpty())
        text += QStringLiteral(" with ") + ranges.join(QLatin1String("; "));
    return text + QLatin1Char('.');
}

const QString not_initialized_warning = QStringLiteral(
    "Sensor fault: TXB cannot initialize inserted sensor.\nturn off the board and put the sensor carefully again.\n"
    "if it is still not initialized, maybe it is corrupted.");

// The family and the models a detected report gives the combos: its catalogue's first record,
// or the object's own names without one.
struct ReportedNames
{
    QString family;
    QStringList models;
};

ReportedNames reported_names(const QSensors& sensor)
{
    if (sensor.catalogue && !sensor.catalogue->isEmpty())
        return {sensor.catalogue->first().name, sensor.catalogue->first().models};
    return {sensor.family, {sensor.model}};
}

// The same family reported again keeps the model entry the combos show, as long as the new
// list still has it; another family starts at entry 0 (none kept).
std::optional<int> kept_model(const Ui_MainWindow& ui, const ReportedNames& names)
{
    const int shown_model = ui.comboBox_sensor->currentIndex();
    const int remembered = shown_model < 0 ? 0 : uint8_t(shown_model);
    if (ui.comboBox_family->currentText() != names.family || remembered >= names.models.size())
        return std::nullopt;
    return remembered;
}

} // namespace

// --- Each report as it comes: the sensor object and the log ---------------------------------

void MainWindow::sensor_detected(Sensor_Detect_Status state)
{
    QSensors* sensor = txb->sensor;
    if (!sensor)
        return;
    if (state != Sensor_Detect_Status::Detected) {
        log_message(false, not_initialized_warning);
        sensor_reports.report(state, ui_timer.isActive());
        return;
    }
    // The model the user chose goes to the new object at the report, before the blocks after
    // it are decoded. A model the family does not know keeps the settings the report built the
    // object with: chosen again, it would lose its part's ranges, and the same report would
    // show fewer settings than at its first detection.
    const ReportedNames names = reported_names(*sensor);
    const std::optional<int> kept = kept_model(*ui, names);
    const QString model = names.models.value(kept.value_or(0));
    if (kept) {
        const SensorCatalogue::Entry* entry = SensorCatalogue::find(sensor->family);
        if (!entry || entry->knows_part(model))
            sensor->select_model(names.family, model);
    }
    log_message(sensor->detection_is_warning == 0, QStringLiteral("Sensor detected. ") + sensor->detection_message);
    if (const QString unknown = unknown_model_text(*sensor, model); !unknown.isEmpty())
        log_message(false, unknown);
    sensor_reports.report(state, ui_timer.isActive());
}

void MainWindow::sensor_not_detected(Sensor_Detect_Status state)
{
    switch (state) {
    case Sensor_Detect_Status::NotInserted:
        log_message(false, QStringLiteral("Sensor Not Inserted (or inserted after TXB power up).\nPlease turn off the "
                                          "board, put the sensor and plug usb again to computer."));
        break;
    case Sensor_Detect_Status::FamilyNotDetected:
        log_message(false, QStringLiteral("Sensor Family Not Detected.\nPlease update the board firmware and UI and "
                                          "try again."));
        break;
    case Sensor_Detect_Status::Detached:
        log_message(false, QStringLiteral("Sensor Detached. Please plug sensor and reset TXB and connect it again."));
        break;
    default:
        break;
    }
    sensor_reports.report(state, ui_timer.isActive());
}

// --- What the reports change on screen, at most once a tick ---------------------------------

namespace {

// What the screen is built for: the catalogue a detected sensor object came with and the model
// the object holds, as one text; empty without a catalogue.
QString shown_key(const QSensors* sensor)
{
    QString key;
    if (!sensor || !sensor->catalogue || sensor->catalogue->isEmpty())
        return key;
    for (const QSensors::Family_t& family : *sensor->catalogue)
        key += family.name + QLatin1Char('\t') + family.models.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return key + sensor->model;
}

// A new sensor object's scales are in m/s2: the unit shown goes back to it, without the unit
// slots, which would rescale them. A recording that the last board's disconnect ended took the
// choice away; only a running one keeps it from the user.
void show_units_of_new_sensor(QTXB& txb, Ui_MainWindow& ui)
{
    txb.accel_in_ms2 = true;
    ui.radioButton_ms2->setChecked(true);
    ui.radioButton_g->setChecked(false);
    ui.radioButton_ms2->setEnabled(!txb.recording);
    ui.radioButton_g->setEnabled(!txb.recording);
}

} // namespace

void MainWindow::show_sensor_state(Sensor_Detect_Status state)
{
    if (!SensorReportPace::is_detected(state)) {
        show_sensor_not_detected(state);
        return;
    }
    const QString key = shown_key(txb->sensor);
    if (state == Sensor_Detect_Status::Detected && !key.isEmpty() && key == sensor_reports.shown_sensor()) {
        // The screen shows this sensor, part and settings alike: the charts keep the stream's
        // lines and the view rate chosen, the tree shows the new object's settings, and the
        // board hears the part again.
        show_units_of_new_sensor(*txb, *ui);
        sync_config_tree();
        if (const double rate = ui->comboBox_pps->currentText().toDouble(); rate > 0)
            txb->view_rate = rate;
        txb->send_sensor_identity(ui->comboBox_family->currentText(), ui->comboBox_sensor->currentText());
        return;
    }
    show_sensor_detected(state);
    sensor_reports.set_shown_sensor(state == Sensor_Detect_Status::Detected ? key : QString());
}

void MainWindow::show_sensor_detected(Sensor_Detect_Status state)
{
    QSensors* sensor = txb->sensor;
    if (!sensor)
        return;

    if (state != Sensor_Detect_Status::Detected) {
        // The board knows the part but cannot start it: the family stays frozen on what it reported.
        for (QWidget* widget : std::initializer_list<QWidget*>{ui->tabWidget_conf_reg, ui->label_sensor,
                                                               ui->label_family, ui->comboBox_family,
                                                               ui->comboBox_sensor})
            widget->setEnabled(false);
        ui->comboBox_family->clear();
        ui->comboBox_family->addItem(sensor->family);
        ui->comboBox_sensor->clear();
        for (QWidget* widget : std::initializer_list<QWidget*>{ui->label_time_scope, ui->label_pps,
                                                               ui->comboBox_time_scope, ui->comboBox_pps})
            widget->setEnabled(false);
        ui->tabWidget_conf_reg->setTabVisible(conf_reg_tab_map, sensor->has_register_map != 0);
        clear_charts(ChartClearFlags::Realtime | ChartClearFlags::DataAnalysis);
        statusBar()->showMessage(QStringLiteral("Sensor not initialized."));
        return;
    }

    statusBar()->showMessage(QStringLiteral("Sensor detected."), 1000);
    reset_record_counters();
    ui->comboBox_sensor->setEnabled(true);
    ui->tabWidget_tools->setCurrentIndex(tools_tab_record);
    ui->tabWidget_charts->setTabVisible(charts_tab_3d, false);
    ui->tabWidget_charts->setTabVisible(charts_tab_calibration, false);

    const ReportedNames names = reported_names(*sensor);
    const std::optional<int> kept = kept_model(*ui, names);
    ui->comboBox_family->clear();
    ui->comboBox_sensor->clear();
    if (sensor->catalogue && !sensor->catalogue->isEmpty()) {
        for (const QSensors::Family_t& entry : *sensor->catalogue)
            ui->comboBox_family->addItem(entry.name);
    } else {
        ui->comboBox_family->addItem(names.family);
    }
    ui->comboBox_sensor->addItems(names.models);
    ui->comboBox_family->setCurrentIndex(0);
    ui->comboBox_sensor->setCurrentIndex(kept.value_or(0));
    txb->send_sensor_identity(ui->comboBox_family->currentText(), ui->comboBox_sensor->currentText());

    ui->groupBox_fv_panel->show();
    ui->pushButton_fv_sync->show();
    ui->groupBox_da->show();
    ui->tabWidget_tools->setTabEnabled(tools_tab_current, true);
    clear_charts(ChartClearFlags::Realtime | ChartClearFlags::DataAnalysis);
    ui->checkBox_temp->setText(QStringLiteral("Temp : 0.000"));

    build_config_tree();
    present_sensor_channels();

    ui->tabWidget_conf_reg->setTabVisible(conf_reg_tab_map, sensor->has_register_map != 0);
    ui->groupBox_axis->show();
    ui->groupBox_range->show();
    if (range_mode == range_full)
        set_realtime_full_ranges();

    show_units_of_new_sensor(*txb, *ui);

    adapt_pps_comboBox(sensor->default_rate_index);
    ui->comboBox_pps->setEnabled(true);
    on_tabWidget_charts_currentChanged(ui->tabWidget_charts->currentIndex());

    statusBar()->showMessage(QStringLiteral("Sensor detected. ") + sensor->detection_message, 5000);

    const auto has = [](uint8_t mask, int bit) { return (mask >> bit) & 1u ? 1 : 0; };
    QSizePolicy axis_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    axis_policy.setHorizontalStretch(has(sensor->accel_axes, 1) + has(sensor->angular_accel_axes, 1) + 1 +
                                     (sensor->gyro_axes != 0 ? 1 : 0));
    ui->groupBox_axis->setSizePolicy(axis_policy);
    QSizePolicy ints_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ints_policy.setHorizontalStretch(has(sensor->interrupt_mask, 1));
    ui->groupBox_ints->setSizePolicy(ints_policy);
    ui->label_accel_unit->setText(QStringLiteral("Accel unit :"));
}

void MainWindow::present_sensor_channels()
{
    const QSensors& sensor = *txb->sensor;
    bool* flags = txb->channel_flags;

    present_axes({sensor.accel_axes,
                  {ui->chartView_rt_accel, ui->chartView_fv_accel, ui->chartView_da_accel},
                  {ui->checkBox_AX, ui->checkBox_AY, ui->checkBox_AZ},
                  accel_flag},
                 flags);
    ui->groupBox_accel->setVisible(sensor.accel_axes != 0);
    if (sensor.accel_axes != 0) {
        if (sensor.accel_axes == 7) {
            for (int tab : {charts_tab_calibration, charts_tab_3d}) {
                ui->tabWidget_charts->setTabVisible(tab, true);
                ui->tabWidget_charts->setTabEnabled(tab, true);
            }
            // Absent where the platform has no OpenGL widgets.
            if (ui->openGLWidget_3d)
                ui->openGLWidget_3d->show();
        }
        const double unit = txb->accel_in_ms2 ? g_in_ms2 : 1.0;
        for (QChartViewWithScrollBar* view : {ui->chartView_rt_accel, ui->chartView_da_accel})
            view->set_y_range(sensor.accel_min * unit, sensor.accel_max * unit);
    }

    present_axes({sensor.angular_accel_axes,
                  {ui->chartView_rt_angular_accel, ui->chartView_fv_angular_accel, ui->chartView_da_angular_accel},
                  {ui->checkBox_AAX, ui->checkBox_AAY, ui->checkBox_AAZ},
                  angular_accel_flag},
                 flags);
    if (sensor.angular_accel_axes != 0) {
        for (QChartViewWithScrollBar* view : {ui->chartView_rt_angular_accel, ui->chartView_da_angular_accel})
            view->set_y_range(sensor.angular_accel_min, sensor.angular_accel_max);
    }

    present_axes({sensor.gyro_axes,
                  {ui->chartView_rt_gyro, ui->chartView_fv_gyro, ui->chartView_da_gyro},
                  {ui->checkBox_GX, ui->checkBox_GY, ui->checkBox_GZ},
                  gyro_flag},
                 flags);
    for (QLabel* label : {ui->label_gyroX, ui->label_gyroY, ui->label_gyroZ, ui->label_angleZ})
        label->setVisible(sensor.gyro_axes != 0);

    QChartViewWithScrollBar* interrupts = ui->chartView_fv_interrupts;
    // The lines the sensor lacks leave first, as those of the axes.
    for (int i = 0; i < 3; ++i) {
        if (!(sensor.interrupt_mask & (1u << i)))
            interrupts->hide_series(uint8_t(i));
    }
    interrupts->frame->setVisible(sensor.interrupt_mask != 0);
    ui->groupBox_ints->setVisible(sensor.interrupt_mask != 0);
    if (sensor.interrupt_mask != 0) {
        QCheckBox* const boxes[3] = {ui->checkBox_I0, ui->checkBox_I1, ui->checkBox_I2};
        InterruptLines::set_up(*interrupts, boxes, sensor);
        for (int i = 0; i < 3; ++i) {
            if (InterruptLines::mask(sensor) & (1u << i))
                interrupts->show_series(uint8_t(i));
        }
    }

    ui->checkBox_temp->setVisible(sensor.has_temperature != 0);
    if (sensor.has_temperature != 0)
        ui->checkBox_temp->setChecked(false);
    ui->checkBox_EADC->setVisible(sensor.has_external_adc != 0);
    if (sensor.has_external_adc != 0)
        ui->checkBox_EADC->setChecked(false);
    // The user opens these with the boxes.
    for (QChartViewWithScrollBar* view :
         {ui->chartView_rt_temp, ui->chartView_fv_temp, ui->chartView_rt_EADC, ui->chartView_fv_EADC})
        view->frame->hide();
    // So is the magnetometer's temperature: unticked as the user unticks it, it closes its charts,
    // whatever the last board's output left ticked.
    ui->checkBox_MT->setChecked(false);
    on_checkBox_MT_clicked(false);
}

void MainWindow::show_sensor_not_detected(Sensor_Detect_Status state)
{
    // A detached sensor leaves the 3-D view first: the tab switch shows the groups of its tab and
    // clears the status bar, and what follows hides them and reports.
    if (state == Sensor_Detect_Status::Detached) {
        ui->tabWidget_charts->setTabEnabled(charts_tab_3d, false);
        ui->tabWidget_charts->setCurrentIndex(charts_tab_realtime);
    }
    txb->view_rate = 1000;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->tabWidget_conf_reg, ui->label_sensor, ui->label_family, ui->comboBox_family, ui->comboBox_sensor,
             ui->label_time_scope, ui->label_pps, ui->comboBox_time_scope, ui->comboBox_pps})
        widget->setEnabled(false);
    ui->tabWidget_tools->setTabEnabled(tools_tab_current, false);
    ui->tabWidget_tools->setCurrentIndex(tools_tab_sd);
    ui->groupBox_accel->hide();
    ui->groupBox_axis->hide();
    ui->groupBox_da->setEnabled(false);
    ui->groupBox_fv_panel->setEnabled(false);

    constexpr int all_but_magnet = ChartClearFlags::Realtime | ChartClearFlags::FullView |
                                   ChartClearFlags::DataAnalysis | ChartClearFlags::LoadedFile |
                                   ChartClearFlags::SensorConfig;
    // A recording this loss ended stays in view beside it, however late the loss is shown.
    const auto show_loss = [this](const QString& text) {
        const QString& notice = sensor_reports.recording_end_notice();
        if (notice.isEmpty())
            statusBar()->showMessage(text, 5000);
        else
            statusBar()->showMessage(text + QLatin1Char(' ') + notice);
    };
    switch (state) {
    case Sensor_Detect_Status::NotInserted:
        show_loss(QStringLiteral("Sensor Not Inserted."));
        clear_charts(all_but_magnet);
        break;
    case Sensor_Detect_Status::FamilyNotDetected:
        show_loss(QStringLiteral("Sensor Not Detected."));
        clear_charts(all_but_magnet);
        break;
    case Sensor_Detect_Status::Detached:
        show_loss(QStringLiteral("Sensor Detached."));
        break;
    default:
        break;
    }
    ui->pushButton_message->show();
}

void MainWindow::request_new_sensor_report()
{
    txb->expect_sensor_report();
    register_map_built = false;
    clear_charts(ChartClearFlags::All);
    ui->comboBox_sensor->clear();
    ui->comboBox_sensor->setEnabled(false);
    txb->set_registry_update_rate(10);
    txb->request_sensor_model();
}

void MainWindow::on_comboBox_family_activated(int index)
{
    if (index >= 0 && index <= ui->comboBox_family->count())
        txb->select_family(uint8_t(index));
    if (ui->comboBox_family->count() < 2)
        return;
    request_new_sensor_report();
}

void MainWindow::on_comboBox_sensor_activated(int index)
{
    if (index < 0 || index >= ui->comboBox_sensor->count())
        return;
    QSensors* sensor = txb->sensor;
    if (!sensor)
        return;
    // These parts are chosen by the board itself, which then reports again.
    if (sensor->type == 24 || sensor->type == 13) {
        txb->select_family(uint8_t(index));
        request_new_sensor_report();
        return;
    }
    clear_charts(ChartClearFlags::Realtime);
    if (!txb->config_tree_ready)
        return;
    ui->radioButton_ms2->setChecked(true);
    ui->radioButton_g->setChecked(false);
    txb->accel_in_ms2 = true;
    const QString family = ui->comboBox_family->currentText();
    const QString model = ui->comboBox_sensor->currentText();
    sensor->select_model(family, model);
    txb->send_sensor_identity(family, model);
    ui->checkBox_temp->setVisible(sensor->has_temperature != 0);
    build_config_tree();
    // The screen is built for the model chosen now.
    if (!sensor_reports.shown_sensor().isEmpty())
        sensor_reports.set_shown_sensor(shown_key(sensor));
    if (const QString unknown = unknown_model_text(*sensor, model); !unknown.isEmpty())
        log_message(false, unknown);
}
