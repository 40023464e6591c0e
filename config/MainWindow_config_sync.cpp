// Keeps the configuration tree in step with the sensor: which combos the operating mode leaves
// usable, and the options the board reports back. Nothing here sends to the board.
#include "MainWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>
#include <iterator>
#include <utility>

#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "ui_MainWindow.h"

namespace {

// Families whose operating modes are "Standby" then "Measurement", and those with the opposite order.
bool standby_first(int type)
{
    switch (type) {
    case 2: case 3: case 4: case 5: case 6: case 11: case 13: case 30: case 33:
        return true;
    default:
        return false;
    }
}

bool measurement_first(int type)
{
    switch (type) {
    case 8: case 9: case 10: case 28: case 29:
        return true;
    default:
        return false;
    }
}

// What a re-sync does after it moved a combo. The range's scale is not among them: it follows
// the board's stream (QTXB::accel_range_taken).
enum class Follow { nothing, power, data_bits };

struct SyncRow
{
    const char* name;
    int slot;
    Follow follow;
};

// In the order the re-sync visits them; the decimation edit comes between "Data_Type" and "Temp".
const SyncRow sync_rows_before_decimation[] = {
    {"Power", QSensors::slot_operating_mode, Follow::power},
    {"Accel_Range", QSensors::slot_accel_range, Follow::nothing},
    {"Self_Test", QSensors::slot_self_test, Follow::nothing},
    {"Self_Test_X", QSensors::slot_self_test_x, Follow::nothing},
    {"Self_Test_Y", QSensors::slot_self_test_y, Follow::nothing},
    {"Self_Test_Z", QSensors::slot_self_test_z, Follow::nothing},
    {"Data_Rate", QSensors::slot_data_rate, Follow::nothing},
    {"Filter_High_X", QSensors::slot_high_pass_filter_x, Follow::nothing},
    {"Filter_High_Y", QSensors::slot_high_pass_filter_y, Follow::nothing},
    {"Filter_High_Z", QSensors::slot_high_pass_filter_z, Follow::nothing},
    {"Filter_High", QSensors::slot_high_pass_filter, Follow::nothing},
    {"Filter_High_Path", QSensors::slot_high_pass_filter_path, Follow::nothing},
    {"Filter_Low_X", QSensors::slot_low_pass_filter_x, Follow::nothing},
    {"Filter_Low_Y", QSensors::slot_low_pass_filter_y, Follow::nothing},
    {"Filter_Low_Z", QSensors::slot_low_pass_filter_z, Follow::nothing},
    {"Filter_Low", QSensors::slot_low_pass_filter, Follow::nothing},
    {"Filter_IIR_X", QSensors::slot_iir_filter_x, Follow::nothing},
    {"Filter_IIR_Y", QSensors::slot_iir_filter_y, Follow::nothing},
    {"Filter_IIR_Z", QSensors::slot_iir_filter_z, Follow::nothing},
    {"Filter_FIR", QSensors::slot_fir_filter, Follow::nothing},
    {"Filter_Type", QSensors::slot_filter_type, Follow::nothing},
    {"Data_Bits", QSensors::slot_data_bits, Follow::data_bits},
    {"Data_Type", QSensors::slot_data_type, Follow::nothing},
};
const SyncRow sync_rows_after_decimation[] = {
    {"Temp", QSensors::slot_temperature, Follow::nothing},
    {"EADC", QSensors::slot_external_adc, Follow::nothing},
    {"Sample_Rate", QSensors::slot_sample_rate, Follow::nothing},
};

} // namespace

void MainWindow::set_config_combo_enabled(const QString& name, bool enabled)
{
    if (QComboBox* combo = config_combo(name))
        combo->setEnabled(enabled);
}

void MainWindow::apply_power_mode(uint8_t mode)
{
    const QSensors* sensor = txb->sensor;
    if (!sensor)
        return;
    const int type = sensor->type;
    // Only the TVA80x hides axes by its mode: whatever it hid goes with any other sensor.
    if (type != 16)
        std::fill(std::begin(power_mode_hidden_axes), std::end(power_mode_hidden_axes), false);

    if (type == 7) {
        // Accel_Range, Self_Test, Sample_Rate, Data_Rate, and whether data-ready paces the samples.
        static const bool table[5][5] = {
            {true, true, false, true, true},    // Measurement
            {false, false, false, false, false}, // Standby
            {true, true, false, true, true},    // Temperature OFF
            {true, true, true, false, false},   // DRDY OFF
            {true, true, true, false, false},   // Temperature & DRDY OFF
        };
        if (mode > 4)
            return;
        const bool* row = table[mode];
        set_config_combo_enabled(QStringLiteral("Accel_Range"), row[0]);
        set_config_combo_enabled(QStringLiteral("Self_Test"), row[1]);
        set_config_combo_enabled(QStringLiteral("Sample_Rate"), row[2]);
        set_config_combo_enabled(QStringLiteral("Data_Rate"), row[3]);
        txb->drdy_rate_in_use = row[4];
        return;
    }

    if (type == 16) {
        QComboBox* const power = config_combo(QStringLiteral("Power"));
        const auto enable_all_but_power = [this, power](bool enabled) {
            for (QComboBox* combo : std::as_const(config_combos))
                if (combo != power)
                    combo->setEnabled(enabled);
        };
        if (mode == 0) {
            ui->tabWidget_charts->setTabEnabled(charts_tab_3d, false);
            enable_all_but_power(false);
            return;
        }
        const bool heart_sound = mode == 1;
        for (uint8_t axis : {0, 1}) {
            if (heart_sound)
                ui->chartView_rt_accel->hide_channel(axis);
            else
                ui->chartView_rt_accel->show_channel(axis);
        }
        enable_all_but_power(true);
        ui->tabWidget_charts->setTabEnabled(charts_tab_3d, !heart_sound);
        power_mode_hidden_axes[0] = heart_sound;
        power_mode_hidden_axes[1] = heart_sound;
        const bool drdy = mode >= 4;
        set_config_combo_enabled(drdy ? QStringLiteral("Sample_Rate") : QStringLiteral("Data_Rate"), false);
        txb->drdy_rate_in_use = drdy;
        return;
    }

    if (!standby_first(type) && !measurement_first(type))
        return;
    const int e = standby_first(type) ? 1 - int(mode) : int(mode);
    const bool standby = e == 1;
    const int power = config_combo_index.value(QStringLiteral("Power"), 0);
    for (int i = 0; i < config_combos.size(); ++i)
        config_combos[i]->setEnabled(!standby || i == power);
}

void MainWindow::follow_accel_range()
{
    if (range_mode == range_full)
        set_realtime_full_ranges();
}

void MainWindow::follow_stream_rate()
{
    if (!txb->sensor || !txb->sample_rate_derived || txb->sensor->sample_rate == listed_stream_rate)
        return;
    adapt_pps_comboBox(0);
    txb->view_rate = ui->comboBox_pps->currentText().toDouble();
}

bool MainWindow::sync_config_combo(const char* name, int slot)
{
    QComboBox* combo = config_combo(QLatin1String(name));
    if (!combo)
        return false;
    const int index = txb->sensor->settings[slot].index;
    // An option the combo does not list is no choice it could show.
    if (index == combo->currentIndex() || index >= combo->count())
        return false;
    combo->setCurrentIndex(index);
    return true;
}

void MainWindow::sync_config_tree()
{
    QSensors* sensor = txb->sensor;
    if (!sensor)
        return;

    const auto follow = [this, sensor](const SyncRow& row) {
        if (!sync_config_combo(row.name, row.slot))
            return;
        const int index = sensor->settings[row.slot].index;
        switch (row.follow) {
        case Follow::nothing:
            break;
        case Follow::power:
            apply_power_mode(uint8_t(index));
            break;
        case Follow::data_bits:
            sensor->data_bits = uint8_t((index + 1) * 16);
            break;
        }
    };
    for (const SyncRow& row : sync_rows_before_decimation)
        follow(row);

    // The user's typing is left alone; once the edit loses focus it shows the sensor's value again.
    if (sensor->decimation_min != sensor->decimation_max) {
        QLineEdit* edit = decimation_edit();
        const QString shown = QString::number(sensor->decimation);
        if (edit && !edit->hasFocus() && edit->text() != shown)
            edit->setText(shown);
    }

    for (const SyncRow& row : sync_rows_after_decimation)
        follow(row);
    // The view rates offered follow the stream's rate, not the rate combos: a combo greyed by
    // the mode still moves with the registers, and an IMU's rate is its decimation's. So does
    // the recording's status, from the combos as they now stand.
    follow_stream_rate();
    follow_recording_rate();

    const QSensors::Setting_t& data_type = sensor->settings[QSensors::slot_data_type];
    if (data_type.options.isEmpty())
        return;
    QString accel_title;
    QString gyro_title;
    if (data_type.index == 0) {
        accel_title = txb->accel_in_ms2 ? QStringLiteral("Acceleration (m/s2)") : QStringLiteral("Acceleration (g)");
        gyro_title = QStringLiteral("Gyro (°/s)");
        ui->groupBox_accel->show();
    } else if (data_type.index == 1) {
        accel_title = QStringLiteral("Delta Velocity (m/s)");
        gyro_title = QStringLiteral("Delta Angle (°)");
        ui->groupBox_accel->hide();
    } else {
        return;
    }
    for (QChartViewWithScrollBar* view : {ui->chartView_rt_accel, ui->chartView_fv_accel})
        view->set_y_axis_title(accel_title);
    for (QChartViewWithScrollBar* view : {ui->chartView_rt_gyro, ui->chartView_fv_gyro})
        view->set_y_axis_title(gyro_title);
}
