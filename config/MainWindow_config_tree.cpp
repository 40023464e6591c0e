// The "Basic Configurations" tree: one row per setting of the sensor, its title beside a combo of
// its options, and the decimation edit of the IMUs. A choice goes to the board through the board
// object's setters, each of which ends with the commit frame.
#include "MainWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QHeaderView>
#include <QTreeView>

#include "DialogSteps.h"
#include "QSensors.h"
#include "SensorCatalogue.h"
#include "TreeModel.h"
#include "ui_MainWindow.h"

namespace {

struct ComboRow
{
    const char* name;
    int slot;
    void (MainWindow::*handler)(int index);
};

// The combos in their placement order, which is also the order of the sensor's active settings.
const ComboRow combo_rows[] = {
    {"Power", QSensors::slot_operating_mode, &MainWindow::power_activated},
    {"Accel_Range", QSensors::slot_accel_range, &MainWindow::accel_range_activated},
    {"Angular_Accel_Range", QSensors::slot_angular_accel_range, &MainWindow::angular_accel_range_activated},
    {"Gyro_Range", QSensors::slot_gyro_range, &MainWindow::gyro_range_activated},
    {"Self_Test", QSensors::slot_self_test, &MainWindow::self_test_activated},
    {"Self_Test_X", QSensors::slot_self_test_x, &MainWindow::self_test_x_activated},
    {"Self_Test_Y", QSensors::slot_self_test_y, &MainWindow::self_test_y_activated},
    {"Self_Test_Z", QSensors::slot_self_test_z, &MainWindow::self_test_z_activated},
    {"Sample_Rate", QSensors::slot_sample_rate, &MainWindow::sample_rate_activated},
    {"Data_Rate", QSensors::slot_data_rate, &MainWindow::data_rate_activated},
    {"Data_Type", QSensors::slot_data_type, &MainWindow::data_type_activated},
    {"Data_Bits", QSensors::slot_data_bits, &MainWindow::data_bits_activated},
    {"Temp", QSensors::slot_temperature, &MainWindow::temperature_activated},
    {"EADC", QSensors::slot_external_adc, &MainWindow::external_adc_activated},
    {"Filter_High_X", QSensors::slot_high_pass_filter_x, &MainWindow::high_pass_filter_x_activated},
    {"Filter_Low_X", QSensors::slot_low_pass_filter_x, &MainWindow::low_pass_filter_x_activated},
    {"Filter_IIR_X", QSensors::slot_iir_filter_x, &MainWindow::iir_filter_x_activated},
    {"Filter_High_Y", QSensors::slot_high_pass_filter_y, &MainWindow::high_pass_filter_y_activated},
    {"Filter_Low_Y", QSensors::slot_low_pass_filter_y, &MainWindow::low_pass_filter_y_activated},
    {"Filter_IIR_Y", QSensors::slot_iir_filter_y, &MainWindow::iir_filter_y_activated},
    {"Filter_High_Z", QSensors::slot_high_pass_filter_z, &MainWindow::high_pass_filter_z_activated},
    {"Filter_Low_Z", QSensors::slot_low_pass_filter_z, &MainWindow::low_pass_filter_z_activated},
    {"Filter_IIR_Z", QSensors::slot_iir_filter_z, &MainWindow::iir_filter_z_activated},
    {"Filter_High", QSensors::slot_high_pass_filter, &MainWindow::high_pass_filter_activated},
    {"Filter_High_Path", QSensors::slot_high_pass_filter_path, &MainWindow::high_pass_filter_path_activated},
    {"Filter_Low", QSensors::slot_low_pass_filter, &MainWindow::low_pass_filter_activated},
    {"Filter_FIR", QSensors::slot_fir_filter, &MainWindow::fir_filter_activated},
    {"Filter_Type", QSensors::slot_filter_type, &MainWindow::filter_type_activated},
};

} // namespace

QComboBox* MainWindow::config_combo(const QString& name) const
{
    const auto found = config_combo_index.constFind(name);
    if (found == config_combo_index.cend() || found.value() >= config_combos.size())
        return nullptr;
    return config_combos[found.value()];
}

QLineEdit* MainWindow::decimation_edit() const
{
    return config_line_edits.value(config_line_edit_index.value(QStringLiteral("Dec_rate"), 0), nullptr);
}

const QSensors::Range_t* MainWindow::range_record(int index) const
{
    const QSensors* sensor = txb->sensor;
    if (!sensor || index < 0 || index >= sensor->accel_ranges.size())
        return nullptr;
    return sensor->accel_ranges[index];
}

void MainWindow::build_config_tree()
{
    QSensors* sensor = txb->sensor;
    if (!sensor)
        return;

    // The old widgets go with the old rows; a later release of the same widget by the view is harmless.
    for (QComboBox* combo : config_combos)
        combo->deleteLater();
    for (QLineEdit* edit : config_line_edits)
        edit->deleteLater();
    config_combos.clear();
    config_combo_index.clear();
    config_line_edits.clear();
    config_line_edit_index.clear();

    // A row is a setting the family shows and that has options: its title and its combo are
    // taken from the same setting, so a title always names the combo beside it.
    QList<const ComboRow*> rows;
    QString text;
    for (const ComboRow& row : combo_rows) {
        QSensors::Setting_t* setting = &sensor->settings[row.slot];
        if (setting->options.isEmpty() || !sensor->active_settings.contains(setting))
            continue;
        rows.append(&row);
        if (SensorCatalogue::is_analog(sensor->type) && row.slot == QSensors::slot_filter_type)
            text += QStringLiteral("(ADC) Filter Type");
        else
            text += setting->title;
        text += QStringLiteral("\t\n");
    }
    const bool has_decimation = sensor->decimation_min != sensor->decimation_max;
    if (has_decimation)
        text += QStringLiteral("Decimating Rate\t\n");

    delete config_model;
    config_model = new TreeModel({QStringLiteral("Config"), QStringLiteral("Value")}, text, this);
    ui->treeView_config->setModel(config_model);

    for (const ComboRow* row : rows) {
        const int position = int(config_combos.size());
        config_combo_index.insert(QLatin1String(row->name), uchar(position));
        auto* combo = new QComboBox;
        combo->addItems(sensor->settings[row->slot].options);
        connect(combo, &QComboBox::activated, this, row->handler);
        ui->treeView_config->setIndexWidget(config_model->index(position, 1), combo);
        config_combos.append(combo);
    }
    if (has_decimation) {
        config_line_edit_index.insert(QStringLiteral("Dec_rate"), 0);
        auto* edit = new QLineEdit;
        edit->setToolTip(QStringLiteral("Decimation rate (decimal value)"));
        edit->setText(QString::number(sensor->decimation));
        connect(edit, &QLineEdit::editingFinished, this, &MainWindow::decimation_editing_finished);
        connect(edit, &QLineEdit::textChanged, this, &MainWindow::decimation_text_changed);
        ui->treeView_config->setIndexWidget(config_model->index(int(config_combos.size()), 1), edit);
        config_line_edits.append(edit);
    }

    if (range_mode == range_full)
        set_realtime_full_ranges();
    // Titles and values are read whole: the tree is as wide as its two columns.
    QTreeView* tree = ui->treeView_config;
    tree->resizeColumnToContents(0);
    tree->resizeColumnToContents(1);
    // The last column stretches to the view's width: its contents' own width is asked for. Both
    // columns are at least the header's minimum section size, wider than the form's minimum.
    const QAbstractItemView* view = tree;
    const int columns = tree->columnWidth(0) + std::max(tree->header()->minimumSectionSize(), view->sizeHintForColumn(1));
    // Room for the vertical scroll bar too, which a long tree shows.
    const int bar = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    tree->setMinimumWidth(columns + 2 * tree->frameWidth() + bar);
    fit_right_column();
    apply_power_mode(0);
    txb->config_tree_ready = true;
}

// --- Handlers of the combos -----------------------------------------------------------------

void MainWindow::power_activated(int index)
{
    txb->set_operating_mode(uint8_t(index));
    apply_power_mode(uint8_t(index));
}

void MainWindow::accel_range_activated(int index)
{
    // The scale and the full ranges follow the board's answer (follow_accel_range()): the
    // samples on their way were taken at the range before.
    txb->set_accel_range(uint8_t(index));
}

// The two ranges the board does not set: only the chart scaling follows them. Each reads its
// combo back and copies scale, minimum and maximum of that option's record.
void MainWindow::chart_range_activated(const QString& name, const ChartRangeFields& fields)
{
    const QComboBox* combo = config_combos.value(config_combo_index.value(name, 0));
    const QSensors::Range_t* range = combo ? range_record(combo->currentIndex()) : nullptr;
    if (!range)
        return;
    QSensors& sensor = *txb->sensor;
    sensor.*fields.scale = range->*fields.record_scale;
    sensor.*fields.min = range->*fields.record_min;
    sensor.*fields.max = range->*fields.record_max;
    if (range_mode == range_full)
        set_realtime_full_ranges();
}

void MainWindow::angular_accel_range_activated(int)
{
    chart_range_activated(QStringLiteral("Angular_Accel_Range"),
                          {&QSensors::Range_t::angular_accel_scale, &QSensors::Range_t::angular_accel_min,
                           &QSensors::Range_t::angular_accel_max, &QSensors::angular_accel_scale,
                           &QSensors::angular_accel_min, &QSensors::angular_accel_max});
}

void MainWindow::gyro_range_activated(int)
{
    chart_range_activated(QStringLiteral("Gyro_Range"),
                          {&QSensors::Range_t::gyro_scale, &QSensors::Range_t::gyro_min, &QSensors::Range_t::gyro_max,
                           &QSensors::gyro_scale, &QSensors::gyro_min, &QSensors::gyro_max});
}

void MainWindow::data_bits_activated(int index)
{
    txb->set_data_bits(uint8_t(index));
    if (txb->sensor)
        txb->sensor->data_bits = index != 0 ? 32 : 16;
}

void MainWindow::self_test_activated(int index) { txb->set_self_test(uint8_t(index)); }
void MainWindow::self_test_x_activated(int index) { txb->set_self_test_x(uint8_t(index)); }
void MainWindow::self_test_y_activated(int index) { txb->set_self_test_y(uint8_t(index)); }
void MainWindow::self_test_z_activated(int index) { txb->set_self_test_z(uint8_t(index)); }
void MainWindow::data_type_activated(int index) { txb->set_data_type(uint8_t(index)); }
void MainWindow::temperature_activated(int index) { txb->set_temperature(uint8_t(index)); }
void MainWindow::external_adc_activated(int index) { txb->set_external_adc(uint8_t(index)); }
void MainWindow::high_pass_filter_x_activated(int index) { txb->set_high_pass_filter_x(uint8_t(index)); }
void MainWindow::high_pass_filter_y_activated(int index) { txb->set_high_pass_filter_y(uint8_t(index)); }
void MainWindow::high_pass_filter_z_activated(int index) { txb->set_high_pass_filter_z(uint8_t(index)); }
void MainWindow::low_pass_filter_x_activated(int index) { txb->set_low_pass_filter_x(uint8_t(index)); }
void MainWindow::low_pass_filter_y_activated(int index) { txb->set_low_pass_filter_y(uint8_t(index)); }
void MainWindow::low_pass_filter_z_activated(int index) { txb->set_low_pass_filter_z(uint8_t(index)); }
void MainWindow::iir_filter_x_activated(int index) { txb->set_iir_filter_x(uint8_t(index)); }
void MainWindow::iir_filter_y_activated(int index) { txb->set_iir_filter_y(uint8_t(index)); }
void MainWindow::iir_filter_z_activated(int index) { txb->set_iir_filter_z(uint8_t(index)); }
void MainWindow::high_pass_filter_activated(int index) { txb->set_high_pass_filter(uint8_t(index)); }
void MainWindow::high_pass_filter_path_activated(int index) { txb->set_high_pass_filter_path(uint8_t(index)); }
void MainWindow::low_pass_filter_activated(int index) { txb->set_low_pass_filter(uint8_t(index)); }
void MainWindow::iir_filter_activated(int index) { txb->set_iir_filter(uint8_t(index)); }
void MainWindow::fir_filter_activated(int index) { txb->set_fir_filter(uint8_t(index)); }
void MainWindow::filter_type_activated(int index) { txb->set_filter_type(uint8_t(index)); }

// --- Decimation edit ------------------------------------------------------------------------

void MainWindow::decimation_text_changed()
{
    // Text the program puts in while the edit has no focus is no entry of the user's.
    const QLineEdit* edit = decimation_edit();
    decimation_edited = edit && edit->hasFocus();
}

void MainWindow::decimation_editing_finished()
{
    const QLineEdit* edit = decimation_edit();
    QSensors* sensor = txb->sensor;
    const bool edited = decimation_edited;
    // Cleared first: the warning box takes the focus, which finishes the editing once more.
    decimation_edited = false;
    if (!edited || !edit || !sensor)
        return;
    bool ok = false;
    int value = edit->text().toInt(&ok, 10);
    if (!ok)
        value = 0;
    if (value < sensor->decimation_min || value > sensor->decimation_max) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Wrong decimating rate"),
                        QStringLiteral("Enter a valid decimating rate.\nyou can Enter an number between ") +
                            QString::number(sensor->decimation_min) + QStringLiteral(" and ") +
                            QString::number(sensor->decimation_max) + QStringLiteral("."),
                        QMessageBox::Ok, this);
        DialogSteps::run(box);
        return;
    }
    sensor->apply_decimation(value);
}
