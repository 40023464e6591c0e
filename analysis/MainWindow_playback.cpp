// The load tab's record-file playback: a .klr file chosen or dropped is decoded by a new file
// decoder, the tab prepares its panels for the sensor the file names, and the loaded file can be
// exported to CSV files without being drawn.
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStatusBar>

#include "ChannelFlag.h"
#include "DialogSteps.h"
#include "Dialogs.h"
#include "Gravity.h"
#include "InterruptLines.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "RecordNames.h"
#include "RecordedRange.h"
#include "UserFile.h"
#include "ui_MainWindow.h"

#include <algorithm>

namespace {

// The ranges the loaded file's samples assume for the decoder's sensor as its model stands:
// those the file states, or else the one the range combo holds for them all, which came from
// `unstated`.
struct LoadedRanges
{
    QList<RecordedRange::Span> spans;
    RecordedRange::Source source = RecordedRange::Source::Chosen;
};

LoadedRanges loaded_ranges(const QTXB& file, const QComboBox& combo, RecordedRange::Source unstated)
{
    LoadedRanges ranges;
    if (file.sensor_state != Sensor_Detect_Status::Detected || !file.sensor)
        return ranges;
    ranges.spans = RecordedRange::stated(*file.sensor, file.range_statements);
    if (!ranges.spans.isEmpty()) {
        ranges.source = RecordedRange::Source::File;
    } else if (!RecordedRange::options(*file.sensor).isEmpty()) {
        ranges.spans = {{0, std::max(combo.currentIndex(), 0)}};
        ranges.source = unstated;
    }
    return ranges;
}

}  // namespace

QList<QChartViewWithScrollBar*> MainWindow::loaded_chart_views() const
{
    return {ui->chartView_load_accel, ui->chartView_load_angular_accel, ui->chartView_load_gyro,
            ui->chartView_load_interrupts, ui->chartView_load_temp, ui->chartView_load_EADC,
            ui->chartView_load_magnet, ui->chartView_load_magnet_temp};
}

void MainWindow::stretch_loaded_spacer(bool stretch)
{
    const QSizePolicy::Policy policy = stretch ? QSizePolicy::Expanding : QSizePolicy::Fixed;
    ui->verticalSpacer_4->changeSize(20, 40, policy, policy);
    ui->verticalSpacer_4->invalidate();
    if (QLayout* layout = ui->tab_load->layout())
        layout->invalidate();
    for (QChartViewWithScrollBar* view : loaded_chart_views()) {
        if (QWidget* parent = view->frame->parentWidget(); parent && parent->layout())
            parent->layout()->invalidate();
    }
}

QString MainWindow::loaded_file_summary() const
{
    // The interrupt samples are those of their own stream, as the card and the export count
    // them; the line states the data blocks carry are counted apart.
    QString ints = QString::number(file_txb->interrupt_stream_samples);
    if (file_txb->interrupt_block_states != 0)
        ints += QStringLiteral(", Num of int line states in data: ") + QString::number(file_txb->interrupt_block_states);
    const QString range = loaded_range_text();
    return QStringLiteral("File name: ") + loaded_file_name + QStringLiteral(", Selected Sensor: ") +
           ui->comboBox_load_sensor->currentText() +
           (range.isEmpty() ? QString() : QStringLiteral(", Range: ") + range) + QStringLiteral(", Num of data: ") +
           QString::number(file_txb->time_series.size()) + QStringLiteral(", Num of ints: ") + ints +
           QStringLiteral(", Num of magnets: ") + QString::number(file_txb->magnet_time_series.size());
}

QString MainWindow::loaded_range_text() const
{
    const LoadedRanges ranges = loaded_ranges(*file_txb, *ui->comboBox_load_recorded_range, loaded_range_source);
    return ranges.spans.isEmpty() ? QString()
                                  : RecordedRange::describe(*file_txb->sensor, ranges.spans, ranges.source);
}

void MainWindow::show_loaded_ranges()
{
    QComboBox* combo = ui->comboBox_load_recorded_range;
    const QSignalBlocker quiet(combo);
    const int chosen = combo->currentIndex();
    combo->clear();
    QSensors* sensor = file_txb->sensor_state == Sensor_Detect_Status::Detected ? file_txb->sensor : nullptr;
    // The range list is the picked model's.
    if (sensor)
        sensor->select_model(ui->comboBox_load_family->currentText(), ui->comboBox_load_sensor->currentText());
    const QStringList options = sensor ? RecordedRange::options(*sensor) : QStringList();
    combo->addItems(options);
    // What the file does not state is the user's pick, kept while the model offers it; until
    // the user picks, the range the connected sensor of this model runs at, or the first.
    const bool pick_kept = loaded_range_picked && chosen >= 0 && chosen < options.size();
    const int connected = sensor && !pick_kept ? RecordedRange::connected(*sensor, *txb) : -1;
    loaded_range_source = connected >= 0 ? RecordedRange::Source::Connected : RecordedRange::Source::Chosen;
    combo->setCurrentIndex(pick_kept ? chosen : std::max(connected, 0));
    const LoadedRanges ranges = loaded_ranges(*file_txb, *combo, loaded_range_source);
    const bool stated = ranges.source == RecordedRange::Source::File;
    if (stated)
        combo->setCurrentIndex(ranges.spans.first().option);
    combo->setEnabled(!stated && options.size() > 1);
    combo->setToolTip(stated ? QStringLiteral("The file states the accelerometer range it was recorded at")
                             : QStringLiteral("Accelerometer range the file was recorded at: the file does "
                                              "not state it"));
    combo->setVisible(!options.isEmpty());
    ui->label_load_recorded_range->setVisible(!options.isEmpty());
    ui->label_load_info->setText(loaded_file_summary());
}

QList<QTXB::AccelSpan> MainWindow::apply_loaded_choice()
{
    QTXB& file = *file_txb;
    file.accel_spans.clear();
    if (file.sensor_state != Sensor_Detect_Status::Detected || !file.sensor)
        return file.accel_spans;
    QSensors& sensor = *file.sensor;
    sensor.select_model(ui->comboBox_load_family->currentText(), ui->comboBox_load_sensor->currentText());
    const LoadedRanges ranges = loaded_ranges(file, *ui->comboBox_load_recorded_range, loaded_range_source);
    file.accel_spans = RecordedRange::scales(sensor, ranges.spans);
    // The sensor's limits are those of the ranges the samples were taken at: the full y range
    // holds every sample.
    bool first = true;
    for (const RecordedRange::Span& span : ranges.spans) {
        const QSensors::Range_t* record = sensor.accel_ranges.value(span.option, nullptr);
        if (!record)
            continue;
        sensor.accel_min = first ? record->accel_min : std::min(sensor.accel_min, record->accel_min);
        sensor.accel_max = first ? record->accel_max : std::max(sensor.accel_max, record->accel_max);
        if (first)
            sensor.accel_scale = record->accel_scale;
        first = false;
    }
    return file.accel_spans;
}

void MainWindow::show_parse_report()
{
    // Lost are the frames that failed (a bad sum, an impossible length) and a last frame the
    // file cuts short; a stray byte between frames loses nothing. A file that changes sensor is
    // loaded up to there: the counts are of the packets loaded, the whole file's follow.
    const QTXB::PassFrames frames = file_txb->pass_frames();
    const bool cut = file_txb->loaded_file_cut_short;
    QString text = QStringLiteral("Total loaded valid packets: ") + QString::number(frames.loaded_valid) +
                   QStringLiteral("\r\nTotal loaded lost packets: ") + QString::number(frames.loaded_lost);
    if (frames.change_frame != 0)
        text += QStringLiteral("\r\nThe whole file holds %1 valid and %2 lost packets: those from packet %3 on, "
                               "where it changes sensor, are not loaded.")
                    .arg(frames.valid)
                    .arg(frames.lost)
                    .arg(frames.change_frame);
    if (cut)
        text += QStringLiteral("\r\nThe file ends inside a packet: it was cut short, and its last packet is incomplete.");
    DialogSteps::show_box(this, QMessageBox::Information, QStringLiteral("Parse report"), text);
}

void MainWindow::on_pushButton_load_klr_clicked()
{
    ui->label_load_info->setText(QStringLiteral("Num of Data: 0"));
    ui->progressBar_load->setValue(0);
    const QString name =
        Dialogs::current().open_file_name(this, QStringLiteral("Load recorded file"), DialogSteps::start_folder(),
                                          QStringLiteral("Norvane record file (*.klr)"));
    if (!name.isEmpty())
        load_klr(name);
}

bool MainWindow::load_klr(QString file_name)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->groupBox_load_accel, ui->groupBox_load_ints,
                                                           ui->groupBox_load_axis, ui->groupBox_load_range,
                                                           ui->groupBox_load_save_draw, ui->groupBox_load_magnet_axis})
        widget->hide();
    for (QChartViewWithScrollBar* view : loaded_chart_views())
        view->frame->hide();
    stretch_loaded_spacer(true);
    ui->pushButton_load_klr->setEnabled(false);
    ui->pushButton_load_sync->setEnabled(false);
    ui->groupBox_load_panel->show();
    ui->label_load_klr_comment->hide();
    // A new file: its ranges are offered once it is loaded, none picked yet.
    loaded_range_picked = false;
    ui->comboBox_load_recorded_range->clear();
    ui->comboBox_load_recorded_range->hide();
    ui->label_load_recorded_range->hide();
    // What the status bar says of the previous file is not true of this one.
    statusBar()->clearMessage();

    // A folder, a FIFO or a file without read permission is refused with its reason, before
    // an open that could wait for ever; what fails to open then is no valid name.
    const QString open_failed = QStringLiteral("Open failed");
    if (DialogSteps::refused_to_read(this, open_failed, file_name)) {
        ui->pushButton_load_klr->setEnabled(true);
        return false;
    }
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString why = UserFile::name_fault(file_name);
        DialogSteps::show_box(this, QMessageBox::Warning, open_failed,
                              why.isEmpty() ? QStringLiteral("File name is not valid. try again.")
                                            : QStringLiteral("File name is not valid: ") + why
                                                  + QStringLiteral(". try again."));
        ui->pushButton_load_klr->setEnabled(true);
        return false;
    }
    file.close();
    ui->centralwidget->setCursor(Qt::WaitCursor);

    // Deleting the decoder stops and joins a load it still runs.
    delete file_txb;
    file_txb = new QTXB(QTXB::RecordFile);
    loaded_file_name = file_name;
    export_running = false;
    loaded_sensor_shown = false;
    shown_load_progress = -1;
    connect(file_txb, &QTXB::Progress, this, &MainWindow::load_klr_progress);
    connect(file_txb, &QTXB::Message, this, &MainWindow::load_klr_message);
    connect(file_txb, &QTXB::Report, this, &MainWindow::load_klr_report);
    connect(file_txb, &QTXB::FileLoaded, this, &MainWindow::load_klr_fileLoaded);
    connect(file_txb, &QTXB::sensor_model_detected, this, &MainWindow::load_sensor_model_detected);
    return file_txb->load_record_file(file_name, false);
}

// The decoder reports after every chunk of 10000 bytes. Each change of the window costs a
// repaint between two chunks, which for a large file takes longer than decoding it: the bar
// and the text change at most four times a second, and at the end.
void MainWindow::load_klr_progress(size_t progress)
{
    if (int(progress) == shown_load_progress)
        return;
    if (progress < 100 && shown_load_progress >= 0 && load_progress_clock.isValid() &&
        load_progress_clock.elapsed() < 250)
        return;
    load_progress_clock.start();
    shown_load_progress = int(progress);
    ui->progressBar_load->setValue(int(progress));
    statusBar()->showMessage(load_report);
}

void MainWindow::load_klr_report(QString report)
{
    load_report = report;
}

void MainWindow::load_klr_message(QString title, QString _message)
{
    // The decoder's load report informs; an export that wrote nothing, or not all, warns.
    const bool failure = title == QLatin1String("Export failed");
    DialogSteps::show_box(this, failure ? QMessageBox::Warning : QMessageBox::Information, title, _message);
}

void MainWindow::load_sensor_model_detected(Sensor_Detect_Status state)
{
    if (state != Sensor_Detect_Status::Detected || !file_txb->sensor || loaded_sensor_shown)
        return;
    loaded_sensor_shown = true;
    const QSensors& sensor = *file_txb->sensor;
    statusBar()->showMessage(QStringLiteral("Sensor detected in klr file."), 1000);

    ui->comboBox_load_family->clear();
    ui->comboBox_load_sensor->clear();
    if (sensor.catalogue && !sensor.catalogue->isEmpty()) {
        const QSensors::Family_t& entry = sensor.catalogue->first();
        ui->comboBox_load_family->addItem(entry.name);
        ui->comboBox_load_sensor->addItems(entry.models.mid(0, 255));
    }
    for (QComboBox* combo : {ui->comboBox_load_family, ui->comboBox_load_sensor}) {
        combo->show();
        combo->setEnabled(false);
    }

    stretch_loaded_spacer(false);
    clear_charts(ChartClearFlags::LoadedFile);

    // The check boxes of the axes the sensor has are shown, with their channel flags set.
    bool* const flags = file_txb->channel_flags;
    const auto show_axes = [flags](uint8_t mask, ChannelFlag first_flag, std::initializer_list<QCheckBox*> boxes) {
        int axis = 0;
        for (QCheckBox* box : boxes) {
            const bool present = mask & (1u << axis);
            flags[first_flag + axis] = present;
            box->setVisible(present);
            ++axis;
        }
    };
    const double unit = file_txb->accel_in_ms2 ? g_in_ms2 : 1.0;
    show_axes(sensor.accel_axes, accel_flag, {ui->checkBox_load_AX, ui->checkBox_load_AY, ui->checkBox_load_AZ});
    ui->groupBox_load_accel->setVisible(sensor.accel_axes != 0);
    ui->groupBox_load_accel->setEnabled(false);
    if (sensor.accel_axes != 0)
        ui->chartView_load_accel->set_y_range(sensor.accel_min * unit, sensor.accel_max * unit);

    show_axes(sensor.angular_accel_axes, angular_accel_flag, {ui->checkBox_load_AAX, ui->checkBox_load_AAY, ui->checkBox_load_AAZ});
    if (sensor.angular_accel_axes != 0)
        ui->chartView_load_angular_accel->set_y_range(sensor.angular_accel_min, sensor.angular_accel_max);

    show_axes(sensor.gyro_axes, gyro_flag, {ui->checkBox_load_GX, ui->checkBox_load_GY, ui->checkBox_load_GZ});
    if (sensor.gyro_axes == 0)
        ui->chartView_load_gyro->frame->hide();

    QChartViewWithScrollBar* interrupts = ui->chartView_load_interrupts;
    if (InterruptLines::mask(sensor) != 0) {
        QCheckBox* const boxes[] = {ui->checkBox_load_I0, ui->checkBox_load_I1, ui->checkBox_load_I2};
        InterruptLines::set_up(*interrupts, boxes, sensor);
        ui->groupBox_load_ints->show();
        ui->groupBox_load_ints->setEnabled(true);
    } else {
        interrupts->frame->hide();
        ui->groupBox_load_ints->hide();
    }

    ui->checkBox_load_temp->setVisible(sensor.has_temperature != 0);
    flags[temperature_flag] = sensor.has_temperature != 0;
    ui->checkBox_load_EADC->setVisible(sensor.has_external_adc != 0);
    flags[external_adc_flag] = sensor.has_external_adc != 0;

    for (QGroupBox* group : {ui->groupBox_load_axis, ui->groupBox_load_range}) {
        group->show();
        group->setEnabled(false);
    }
    file_txb->accel_in_ms2 = true;
    ui->radioButton_load_g->setChecked(false);
    ui->radioButton_load_ms2->setChecked(true);
}

void MainWindow::load_klr_fileLoaded(bool file_saved)
{
    ui->centralwidget->setCursor(Qt::ArrowCursor);
    if (file_saved) {
        export_running = false;
        return;
    }
    if (export_running) {
        // A failed export has said why; the decoder's samples are those of the first load, so
        // the file can still be drawn or exported again.
        export_running = false;
        ui->groupBox_load_save_draw->show();
        ui->label_load_klr_comment->show();
        ui->pushButton_load_klr->setEnabled(true);
        return;
    }

    const bool detected = file_txb->sensor_state == Sensor_Detect_Status::Detected && file_txb->sensor;
    const bool magnets = !file_txb->magnet_series[0].isEmpty();
    if (!detected && magnets) {
        ui->chartView_load_magnet->reset_chart();
        statusBar()->showMessage(QStringLiteral("File loaded. Sensor not detected. It contains Magnet packets."));
        ui->label_load_info->setText(QStringLiteral("Num of magnets: ") +
                                     QString::number(file_txb->magnet_time_series.size()));
        show_parse_report();
        ui->groupBox_load_save_draw->show();
        ui->comboBox_load_family->setEnabled(false);
        ui->comboBox_load_sensor->setEnabled(false);
    } else if (!detected) {
        statusBar()->showMessage(QStringLiteral("File not loaded. Sensor not detected."));
        ui->groupBox_load_save_draw->hide();
        DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("Load report"),
                              QStringLiteral("Sensor not detected. file is corrupted."));
        for (QChartViewWithScrollBar* view : {ui->chartView_load_accel, ui->chartView_load_angular_accel,
                                              ui->chartView_load_gyro, ui->chartView_load_interrupts})
            view->frame->hide();
        stretch_loaded_spacer(true);
        for (QWidget* widget : std::initializer_list<QWidget*>{ui->groupBox_load_accel, ui->groupBox_load_axis,
                                                               ui->groupBox_load_ints, ui->groupBox_load_range})
            widget->hide();
        ui->progressBar_load->setValue(0);
        ui->progressBar_load->setEnabled(false);
        ui->label_load_info->setText(QStringLiteral("Num of data : 0"));
    } else {
        for (QChartViewWithScrollBar* view : {ui->chartView_load_accel, ui->chartView_load_angular_accel,
                                              ui->chartView_load_gyro, ui->chartView_load_interrupts})
            view->reset_chart();
        const bool choice = ui->comboBox_load_family->count() > 1 || ui->comboBox_load_sensor->count() > 1;
        statusBar()->showMessage(choice ? QStringLiteral("File loaded. Please select your sensor.")
                                        : QStringLiteral("File loaded. Sensor detected."));
        show_loaded_ranges();
        show_parse_report();
        ui->groupBox_load_save_draw->show();
        ui->comboBox_load_family->setEnabled(true);
        ui->comboBox_load_sensor->setEnabled(true);
        const bool full_gyro = txb->sensor && txb->sensor->gyro_axes == 7;
        ui->checkBox_rotation_average->setVisible(full_gyro);
    }
    ui->pushButton_load_klr->setEnabled(true);
    ui->label_load_klr_comment->show();
}

void MainWindow::on_comboBox_load_sensor_currentIndexChanged(int)
{
    // Not while a load fills the decoder. The ranges offered are the model's.
    if (!ui->pushButton_load_klr->isEnabled())
        return;
    if (file_txb->sensor_state == Sensor_Detect_Status::Detected && file_txb->sensor)
        show_loaded_ranges();
    else
        ui->label_load_info->setText(loaded_file_summary());
}

void MainWindow::on_comboBox_load_recorded_range_currentIndexChanged(int)
{
    // The program fills and sets the combo with its signals blocked, or during a load: what
    // comes here is the user's pick.
    if (!ui->pushButton_load_klr->isEnabled())
        return;
    loaded_range_picked = true;
    loaded_range_source = RecordedRange::Source::Chosen;
    ui->label_load_info->setText(loaded_file_summary());
}

// --- Export ---------------------------------------------------------------------------------

void MainWindow::on_pushButton_load_save_clicked()
{
    ui->label_load_klr_comment->hide();
    // Each name is asked for in turn; a cancelled dialog ends the export with nothing written.
    const auto ask = [this](const char* title, RecordNames::Kind kind, QString& name) {
        name = Dialogs::current().save_file_name(this, QLatin1String(title),
                                                 QLatin1String(RecordNames::texts(kind).browse_default),
                                                 QStringLiteral("CSV (*.csv)"));
        if (name.isEmpty())
            return false;
        name = RecordNames::with_csv_suffix(name);
        return true;
    };
    QString data_name, interrupt_name, magnet_name;
    const bool detected = file_txb->sensor_state == Sensor_Detect_Status::Detected;
    // The interrupt file holds the interrupt stream's samples; the line states of the data
    // blocks are no rows of it.
    const bool interrupts = detected && file_txb->interrupt_stream_samples != 0;
    const bool magnets = !file_txb->magnet_series[0].isEmpty();
    if ((detected && !ask("Save data file", RecordNames::Data, data_name)) ||
        (interrupts && !ask("Save interrupts file", RecordNames::Interrupts, interrupt_name)) ||
        (magnets && !ask("Save magnet file", RecordNames::Magnet, magnet_name))) {
        ui->label_load_klr_comment->show();
        return;
    }
    // Two writers on one file would truncate and write it together, under a success box.
    if (const QString shared = RecordNames::shared_file({data_name, interrupt_name, magnet_name}); !shared.isEmpty()) {
        DialogSteps::show_box(this, QMessageBox::Warning, QLatin1String(RecordNames::shared_file_title), shared);
        ui->label_load_klr_comment->show();
        return;
    }
    // A folder, a FIFO or a device is refused before the record file is read again for it.
    for (const QString& name : {data_name, interrupt_name, magnet_name}) {
        if (!name.isEmpty() && DialogSteps::refused_to_write(this, QStringLiteral("Export failed"), name)) {
            ui->label_load_klr_comment->show();
            return;
        }
    }

    ui->centralwidget->setCursor(Qt::WaitCursor);
    ui->groupBox_load_save_draw->hide();
    // The rows are the picked model's at the range the samples were taken at, and say which.
    apply_loaded_choice();
    file_txb->data_file_name = data_name;
    file_txb->interrupt_file_name = interrupt_name;
    file_txb->magnet_file_name = magnet_name;
    file_txb->record_interrupts = interrupts;
    file_txb->record_magnet = magnets;
    shown_load_progress = -1;
    export_running = file_txb->load_record_file(loaded_file_name, true);
    if (!export_running) {
        // The decoder still reads the file: the user can try again once it is done.
        ui->centralwidget->setCursor(Qt::ArrowCursor);
        ui->groupBox_load_save_draw->show();
    }
    ui->label_load_klr_comment->show();
}
