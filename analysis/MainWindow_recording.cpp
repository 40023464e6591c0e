// The record tab: recording the live stream to CSV files on the PC. The files themselves (headers,
// rows, writer threads, counters) are the live board object's; the tab chooses their names,
// checks them, and starts, pauses and stops the board object's recording.
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QUrl>

#include <array>

#include "DialogSteps.h"
#include "Dialogs.h"
#include "QSensors.h"
#include "RecordingRate.h"
#include "ui_MainWindow.h"

namespace {

const QString csv_filter = QStringLiteral("CSV (*.csv)");

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// --- File names -----------------------------------------------------------------------------

void MainWindow::on_lineEdit_address_data_textChanged(QString arg1)
{
    txb->data_file_name = arg1;
    ui->pushButton_open_data->setEnabled(QFile::exists(arg1));
}

void MainWindow::on_lineEdit_address_interrupt_textChanged(QString arg1)
{
    txb->interrupt_file_name = arg1;
    ui->pushButton_open_interrupt->setEnabled(QFile::exists(arg1));
}

void MainWindow::on_lineEdit_address_magnet_textChanged(QString arg1)
{
    txb->magnet_file_name = arg1;
    ui->pushButton_open_magnet->setEnabled(QFile::exists(arg1));
}

namespace {

// The browse dialog of one file; a cancelled dialog names the record folder, which a later
// Start refuses.
QString browsed_name(QWidget* parent, RecordNames::Kind kind)
{
    const RecordNames::Texts& texts = RecordNames::texts(kind);
    const QString name = Dialogs::current().save_file_name(parent, QLatin1String(texts.browse_title),
                                                           QLatin1String(texts.browse_default), csv_filter, false,
                                                           csv_filter);
    return name.isEmpty() ? RecordNames::record_folder() : RecordNames::with_csv_suffix(name);
}

} // namespace

void MainWindow::on_pushButton_browse_data_clicked()
{
    ui->lineEdit_address_data->setText(browsed_name(this, RecordNames::Data));
}

void MainWindow::on_pushButton_browse_interrupt_clicked()
{
    ui->lineEdit_address_interrupt->setText(browsed_name(this, RecordNames::Interrupts));
}

void MainWindow::on_pushButton_browse_magnet_clicked()
{
    ui->lineEdit_address_magnet->setText(browsed_name(this, RecordNames::Magnet));
}

namespace {

void open_record_file(QWidget* parent, const QString& name, RecordNames::Kind kind)
{
    if (QFile::exists(name))
        Dialogs::current().open_url(QUrl::fromLocalFile(name));
    else
        DialogSteps::show_box(parent, QMessageBox::Warning, QLatin1String(RecordNames::texts(kind).open_title),
                              QStringLiteral("No such file or directory"));
}

} // namespace

void MainWindow::on_pushButton_open_data_clicked()
{
    open_record_file(this, txb->data_file_name, RecordNames::Data);
}

void MainWindow::on_pushButton_open_interrupt_clicked()
{
    open_record_file(this, txb->interrupt_file_name, RecordNames::Interrupts);
}

void MainWindow::on_pushButton_open_magnet_clicked()
{
    open_record_file(this, txb->magnet_file_name, RecordNames::Magnet);
}

// --- Options --------------------------------------------------------------------------------

namespace {

// The widgets of an optional file follow its check box; its name edit and browse button only
// while automatic labelling is off.
void show_record_option(bool on, bool automatic, std::initializer_list<QWidget*> always,
                        std::initializer_list<QWidget*> editable)
{
    for (QWidget* widget : always)
        widget->setEnabled(on);
    for (QWidget* widget : editable)
        widget->setEnabled(on && !automatic);
}

} // namespace

void MainWindow::on_checkBox_record_ints_stateChanged(int arg1)
{
    txb->record_interrupts = arg1 != 0;
    show_record_option(arg1 != 0, ui->checkBox_auto_label->isChecked(),
                       {ui->pushButton_open_interrupt, ui->label_interrupt_file_name, ui->label_interrupts_counter},
                       {ui->pushButton_browse_interrupt, ui->lineEdit_address_interrupt});
    if (arg1 != 0)
        on_lineEdit_address_interrupt_textChanged(ui->lineEdit_address_interrupt->text());
}

void MainWindow::on_checkBox_record_magnet_stateChanged(int arg1)
{
    txb->record_magnet = arg1 != 0;
    show_record_option(arg1 != 0, ui->checkBox_auto_label->isChecked(),
                       {ui->pushButton_open_magnet, ui->label_magnet_file_name, ui->label_magnet_counter},
                       {ui->pushButton_browse_magnet, ui->lineEdit_address_magnet});
    if (arg1 != 0)
        on_lineEdit_address_magnet_textChanged(ui->lineEdit_address_magnet->text());
}

void MainWindow::on_checkBox_auto_label_stateChanged(int arg1)
{
    QLineEdit* const edits[] = {ui->lineEdit_address_data, ui->lineEdit_address_interrupt,
                                ui->lineEdit_address_magnet};
    if (arg1 != 0) {
        for (QLineEdit* edit : edits)
            edit->setEnabled(false);
        auto_label_directory = RecordNames::automatic_folder(ui->lineEdit_address_data->text());
        statusBar()->showMessage(QStringLiteral("Auto file labeling base directory: ") + auto_label_directory, 3000);
        for (QLineEdit* edit : edits)
            edit->setText(QStringLiteral("Auto label"));
        for (QPushButton* browse :
             {ui->pushButton_browse_data, ui->pushButton_browse_interrupt, ui->pushButton_browse_magnet})
            browse->setEnabled(false);
        return;
    }
    ui->lineEdit_address_data->setEnabled(true);
    ui->pushButton_browse_data->setEnabled(true);
    if (ui->checkBox_record_ints->isChecked()) {
        ui->lineEdit_address_interrupt->setEnabled(true);
        ui->pushButton_browse_interrupt->setEnabled(true);
    }
    if (ui->checkBox_record_magnet->isChecked()) {
        ui->pushButton_browse_magnet->setEnabled(true);
        ui->lineEdit_address_magnet->setEnabled(true);
    }
    for (RecordNames::Kind kind : {RecordNames::Data, RecordNames::Interrupts, RecordNames::Magnet})
        edits[kind]->setText(RecordNames::plain_name(kind, auto_label_directory));
}

// --- Start, pause, stop ---------------------------------------------------------------------

bool MainWindow::check_record_file(const QString& name, const QString& kind)
{
    if (!QFile::exists(name))
        return true;
    const QString title = QStringLiteral("saving ") + kind;
    // A folder, a FIFO or a device is no file to record in, Overwrite or not; the open below
    // would wait for ever on a FIFO.
    if (DialogSteps::refused_to_write(this, title, name))
        return false;
    if (ui->checkBox_overwrite->isChecked()) {
        // Whether it can be written, without emptying it: the writer empties it when the
        // recording starts, and a start refused at a later file leaves this one as it was.
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            file.close();
            return true;
        }
        DialogSteps::show_box(this, QMessageBox::Warning, title,
                              QStringLiteral("File ") + quoted(name) + QStringLiteral(" is open, close it first."));
        return false;
    }
    DialogSteps::show_box(this, QMessageBox::Warning, title,
                          QStringLiteral("File ") + quoted(name) + QStringLiteral(" exists, change file name or choose ")
                              + quoted(QStringLiteral("Overwrite")) + QStringLiteral(" option."));
    return false;
}

QString MainWindow::settle_record_name(RecordNames::Kind kind, QLineEdit* edit)
{
    const QString sensor = ui->comboBox_sensor->currentText();
    const bool automatic = ui->checkBox_auto_label->isChecked();
    QString name = automatic ? record_names.automatic_name(kind, auto_label_directory, sensor) : edit->text();
    if (name.isEmpty()) {
        name = Dialogs::current().save_file_name(this, QStringLiteral("Save file"),
                                                 RecordNames::start_default(kind, sensor), csv_filter, false);
        name = name.isEmpty() ? record_names.automatic_name(kind, auto_label_directory, sensor)
                              : RecordNames::with_csv_suffix(name);
    }
    // The board object opens the name its member holds. The member usually follows the line
    // edit, but a calibration recording sets a name of its own, and setting the text the edit
    // already shows reports no change: the member is set here, or the calibration file would
    // be recorded over.
    edit->setText(name);
    QString* const members[] = {&txb->data_file_name, &txb->interrupt_file_name, &txb->magnet_file_name};
    *members[kind] = name;
    return name;
}

void MainWindow::on_pushButton_start_clicked()
{
    // Each name is settled, compared with those before it, then checked. Two names of one
    // file are refused before either is touched: two writers would truncate and write the
    // one file together.
    std::array<QString, 3> names;
    const auto settle = [&](RecordNames::Kind kind, QLineEdit* edit) {
        names[kind] = settle_record_name(kind, edit);
        if (const QString shared = RecordNames::shared_file(names); !shared.isEmpty()) {
            DialogSteps::show_box(this, QMessageBox::Warning, QLatin1String(RecordNames::shared_file_title), shared);
            return false;
        }
        return check_record_file(names[kind], QLatin1String(RecordNames::texts(kind).kind_word));
    };
    if (!settle(RecordNames::Data, ui->lineEdit_address_data))
        return;
    const struct
    {
        QCheckBox* box;
        RecordNames::Kind kind;
        QLineEdit* edit;
        bool* flag;
    } optional_files[] = {
        {ui->checkBox_record_ints, RecordNames::Interrupts, ui->lineEdit_address_interrupt, &txb->record_interrupts},
        {ui->checkBox_record_magnet, RecordNames::Magnet, ui->lineEdit_address_magnet, &txb->record_magnet},
    };
    for (const auto& file : optional_files) {
        if (!file.box->isChecked())
            continue;
        if (!settle(file.kind, file.edit))
            return;
        *file.flag = true;
    }

    // A refused start has been reported (on_recording_failed) and leaves the tab idle.
    txb->set_recording(true);
    if (!txb->recording)
        return;
    sensor_reports.recording_started();

    show_recording_rate();

    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->pushButton_start, ui->checkBox_auto_label, ui->pushButton_browse_data,
             ui->pushButton_browse_interrupt, ui->pushButton_browse_magnet, ui->lineEdit_address_data,
             ui->lineEdit_address_interrupt, ui->lineEdit_address_magnet, ui->checkBox_overwrite,
             ui->checkBox_record_ints, ui->checkBox_record_magnet, ui->pushButton_open_data,
             ui->pushButton_open_interrupt, ui->pushButton_open_magnet, ui->radioButton_g, ui->radioButton_ms2,
             ui->label_data_file_name, ui->label_interrupt_file_name, ui->label_magnet_file_name})
        widget->setEnabled(false);
    ui->pushButton_pause->setEnabled(true);
    ui->pushButton_stop->setEnabled(true);
}

void MainWindow::show_recording_rate()
{
    RecordingRate rate;
    if (const QSensors* sensor = txb->sensor) {
        const auto combo_text = [this](const char* name) -> std::optional<QString> {
            const auto found = config_combo_index.constFind(QLatin1String(name));
            if (found == config_combo_index.cend() || found.value() >= config_combos.size())
                return std::nullopt;
            return config_combos[found.value()]->currentText();
        };
        rate.sensor = true;
        rate.has_sample_rate = sensor->has_sample_rate != 0;
        rate.has_data_rate = sensor->has_data_rate != 0;
        rate.drdy_pacing = txb->drdy_rate_in_use;
        rate.sample_rate_text = combo_text("Sample_Rate");
        rate.data_rate_text = combo_text("Data_Rate");
        if (!config_combos.isEmpty())
            rate.first_combo_text = config_combos.first()->currentText();
        rate.decimation_range = sensor->decimation_max != sensor->decimation_min;
        const qsizetype decimation_edit = config_line_edit_index.value(QStringLiteral("Dec_rate"), 0);
        if (decimation_edit < config_line_edits.size())
            rate.decimation_text = config_line_edits[decimation_edit]->text();
        recording_rate_shown = sensor->sample_rate;
    }
    const QString message = rate.message();
    if (!message.isEmpty())
        statusBar()->showMessage(message);
}

void MainWindow::follow_recording_rate()
{
    // Only while this tab's rows are written: a pause shows its own status, and a calibration
    // recording has none of this.
    if (txb->recording && !txb->calibration_format && txb->sensor && txb->sensor->sample_rate != recording_rate_shown)
        show_recording_rate();
}

void MainWindow::on_pushButton_pause_clicked()
{
    if (txb->recording) {
        ui->pushButton_pause->setIcon(QIcon(QStringLiteral(":/files/start.png")));
        statusBar()->showMessage(QStringLiteral("Record paused."));
        ui->pushButton_pause->setText(QStringLiteral("Resume"));
        txb->recording = false;
    } else {
        ui->pushButton_pause->setIcon(QIcon(QStringLiteral(":/files/pause.png")));
        statusBar()->showMessage(QStringLiteral("Recording..."));
        ui->pushButton_pause->setText(QStringLiteral("Pause"));
        txb->recording = true;
    }
}

void MainWindow::on_pushButton_stop_clicked()
{
    end_recording(true);
}

namespace {

void zero_record_counters(QTXB& txb, Ui_MainWindow& ui)
{
    txb.data_lines = 0;
    txb.interrupt_lines = 0;
    txb.magnet_lines = 0;
    ui.label_data_counter->setText(QStringLiteral("Recorded Data Count : 0"));
    ui.label_interrupts_counter->setText(QStringLiteral("Recorded Interrupts Count : 0"));
    ui.label_magnet_counter->setText(QStringLiteral("Recorded Magnet Count : 0"));
}

// Whether the widget itself is enabled, whatever its parents are: the link's end disables the
// tools tab around the record tab's buttons.
bool enabled_itself(const QWidget* widget)
{
    return !widget->testAttribute(Qt::WA_ForceDisabled);
}

} // namespace

void MainWindow::end_recording_with_link()
{
    if (enabled_itself(ui->pushButton_stop)) {
        const QString link_message = statusBar()->currentMessage();
        end_recording(true);
        if (!recording_failure_seen)
            statusBar()->showMessage(link_message);
    } else if (txb->recording) {
        txb->set_recording(false);  // a calibration recording
    }
}

void MainWindow::reset_record_counters()
{
    // Not while files are open: their counters belong to that recording.
    if (enabled_itself(ui->pushButton_stop) || txb->data_writer || txb->interrupt_writer || txb->magnet_writer)
        return;
    zero_record_counters(*txb, *ui);
}

void MainWindow::end_recording(bool saved)
{
    // Disabled first: a failure that closing the files reports must not end the tab again.
    ui->pushButton_pause->setEnabled(false);
    ui->pushButton_stop->setEnabled(false);
    recording_failure_seen = false;
    txb->set_recording(false);

    ui->label_data_counter->setText(QStringLiteral("Recorded Data Count : ") + QString::number(txb->data_lines));
    ui->label_interrupts_counter->setText(QStringLiteral("Recorded Interrupts Count : ") +
                                          QString::number(txb->interrupt_lines));
    ui->label_magnet_counter->setText(QStringLiteral("Recorded Magnet Count : ") + QString::number(txb->magnet_lines));
    ui->centralwidget->setCursor(Qt::WaitCursor);
    if (saved && !recording_failure_seen) {
        const QString unread = txb->unread_frames_note();
        statusBar()->showMessage(unread.isEmpty() ? QStringLiteral("File saved.")
                                                  : QStringLiteral("File saved. ") + unread);
    } else {
        statusBar()->clearMessage();
    }

    ui->checkBox_overwrite->setEnabled(true);
    ui->pushButton_start->setEnabled(true);
    ui->checkBox_auto_label->setEnabled(true);
    ui->pushButton_pause->setText(QStringLiteral("Pause"));
    const bool editable = !ui->checkBox_auto_label->isChecked();
    if (editable) {
        for (QWidget* widget : std::initializer_list<QWidget*>{ui->label_data_file_name, ui->lineEdit_address_data,
                                                               ui->pushButton_browse_data, ui->pushButton_open_data})
            widget->setEnabled(true);
    }
    const struct
    {
        QCheckBox* box;
        std::initializer_list<QWidget*> widgets;
    } optional_files[] = {
        {ui->checkBox_record_ints,
         {ui->label_interrupt_file_name, ui->pushButton_browse_interrupt, ui->lineEdit_address_interrupt,
          ui->pushButton_open_interrupt}},
        {ui->checkBox_record_magnet,
         {ui->label_magnet_file_name, ui->pushButton_browse_magnet, ui->lineEdit_address_magnet,
          ui->pushButton_open_magnet}},
    };
    for (const auto& file : optional_files) {
        file.box->setEnabled(true);
        if (file.box->isChecked() && editable) {
            for (QWidget* widget : file.widgets)
                widget->setEnabled(true);
        }
    }
    ui->radioButton_g->setEnabled(true);
    ui->radioButton_ms2->setEnabled(true);
    ui->pushButton_pause->setIcon(QIcon(QStringLiteral(":/files/pause.png")));
    ui->centralwidget->setCursor(Qt::ArrowCursor);
}

void MainWindow::on_recording_failed(const QString& text)
{
    if (calibration_start_pending)
        return;
    recording_failure_seen = true;
    DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("Recording failed"), text);
    // A recording that stopped on its own: the tab goes back to idle, without "File saved.".
    if (ui->pushButton_stop->isEnabled())
        end_recording(false);
}

void MainWindow::on_recording_ended(const QString& text)
{
    log_message(false, text);
    // The calibration tab's own stop, as its button gives it, for a calibration recording.
    if (calibration_recording_on)
        on_pushButton_calibration_record_clicked();
    else if (enabled_itself(ui->pushButton_stop))
        end_recording(false);
    sensor_reports.recording_ended(text);
    statusBar()->showMessage(text);
}

void MainWindow::abort_record(QString errorMessage)
{
    txb->recording = false;
    zero_record_counters(*txb, *ui);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->pushButton_start, ui->checkBox_auto_label, ui->pushButton_browse_data,
             ui->pushButton_browse_interrupt, ui->lineEdit_address_data, ui->lineEdit_address_interrupt,
             ui->checkBox_overwrite, ui->checkBox_record_ints, ui->pushButton_open_data,
             ui->pushButton_open_interrupt, ui->radioButton_g, ui->radioButton_ms2})
        widget->setEnabled(true);
    ui->pushButton_pause->setEnabled(false);
    ui->pushButton_stop->setEnabled(false);
    ui->pushButton_pause->setText(QStringLiteral("Pause"));
    ui->pushButton_pause->setIcon(QIcon(QStringLiteral(":/files/pause.png")));
    DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("record aborted"), errorMessage);
}
