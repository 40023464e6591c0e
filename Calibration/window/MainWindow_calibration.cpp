// The calibration tab: calibration recordings from the live sensor, the two file lists of the
// working directory's "Calibration" folder, the settings file to and from the board, the board's
// calibration state, and the calibration run (start, progress, end) on the calibrator thread.
#include "MainWindow.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMovie>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "CalibrationMarks.h"
#include "CalibrationRecordingName.h"
#include "CalibrationRun.h"
#include "CsvLayout.h"
#include "DialogSteps.h"
#include "Dialogs.h"
#include "Frame.h"
#include "SettingsFileWalker.h"
#include "UserFile.h"
#include "calibrator.h"
#include "ui_MainWindow.h"

namespace {

QString calibration_folder()
{
    return QDir::currentPath() + QStringLiteral("/Calibration");
}

QString listed_path(const QString& name)
{
    return calibration_folder() + QLatin1Char('/') + name;
}

// The busy animation on a button: each frame becomes the button's icon.
QMovie* start_button_movie(QWidget* owner, QPushButton* button)
{
    auto* movie = new QMovie(owner);
    movie->setFileName(QStringLiteral(":/files/buffering.gif"));
    QObject::connect(movie, &QMovie::frameChanged, button,
                     [movie, button] { button->setIcon(QIcon(movie->currentPixmap())); });
    movie->start();
    return movie;
}

void end_button_movie(QMovie*& movie)
{
    if (!movie)
        return;
    movie->stop();
    delete movie;
    movie = nullptr;
}

// The list widget holds exactly one selected item, and the current one is there.
QListWidgetItem* single_selection(QListWidget* list)
{
    if (!list || list->count() == 0 || list->selectedItems().size() != 1)
        return nullptr;
    return list->currentItem();
}

void remove_listed_file(MainWindow& window, const QString& name)
{
    const bool removed = QFile::remove(listed_path(name));
    if (removed)
        CalibrationMarks::set_checked(name, true);
    window.statusBar()->showMessage(QStringLiteral("File ") + name
                                        + (removed ? QStringLiteral(" removed.") : QStringLiteral(" remove failed.")),
                                    1000);
    window.update_calibration_files_list();
}

void open_listed(QWidget* parent, const QString& path, const QUrl& url)
{
    if (QFile::exists(path))
        Dialogs::current().open_url(url);
    else
        DialogSteps::show_box(parent, QMessageBox::Warning, QStringLiteral("Opening data file"),
                              QStringLiteral("No such file or directory"));
}

// What a settings file says of itself: why the bytes are no settings file the board could take
// (empty when they are one), and the sensor its "sensor_name" record names, without the blanks
// that pad it (empty when it has none).
struct SettingsFileCheck
{
    QString fault;
    QString sensor;
};

SettingsFileCheck check_settings_file(const QByteArray& bytes)
{
    SettingsFileCheck check;
    try {
        const std::vector<settings_walker::Record> records = settings_walker::walk(bytes.toStdString());
        const settings_walker::Record* name = settings_walker::find(records, "sensor_name");
        if (name && !name->items.empty())
            check.sensor = QString::fromLatin1(name->items.front().data).trimmed();
    } catch (const std::exception& e) {
        check.fault = QString::fromUtf8(e.what());
    }
    return check;
}

// The triads a calibration header names whole, as the calibration reads a triad: its three
// axes and their three temperature columns.
struct RecordedTriads
{
    bool accelerometer = false;
    bool gyroscope = false;

    bool operator==(const RecordedTriads& other) const
    {
        return accelerometer == other.accelerometer && gyroscope == other.gyroscope;
    }
    QString text() const
    {
        if (accelerometer && gyroscope)
            return QStringLiteral("accelerometer and gyroscope readings");
        if (accelerometer)
            return QStringLiteral("accelerometer readings only");
        if (gyroscope)
            return QStringLiteral("gyroscope readings only");
        return QStringLiteral("no accelerometer or gyroscope readings");
    }
};

// The columns of the triad a header lacks, as the calibration names them.
QStringList columns_missing(const QString& header, const char* triad)
{
    QStringList names;
    for (const std::string& name : CalibrationData::triad_columns_missing(header.toLatin1().toStdString(), triad))
        names << QString::fromStdString(name);
    return names;
}

RecordedTriads triads_named(const QString& header)
{
    return {columns_missing(header, "a1").isEmpty(), columns_missing(header, "g1").isEmpty()};
}

// "the column ta1z", "the columns g1z and tg1z".
QString columns_text(const QStringList& names)
{
    if (names.size() == 1)
        return QStringLiteral("the column ") + names.first();
    return QStringLiteral("the columns ") + names.mid(0, names.size() - 1).join(QStringLiteral(", "))
           + QStringLiteral(" and ") + names.last();
}

// The header line of a listed recording; empty when it cannot be read (the run says why).
QString header_of(const QString& path)
{
    if (!UserFile::read_fault(path).isEmpty())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readLine(64 * 1024));
}

QString recordings_count(int n)
{
    return n == 1 ? QStringLiteral("1 recording") : QStringLiteral("%1 recordings").arg(n);
}

// Why the checked recordings cannot give a settings file for the sensor it would be labelled
// with (sensor, shown as model; null when none is connected); empty when they can. A recording
// tells its sensor by the name it was recorded under and by the triads it holds; one renamed
// tells only by its triads.
QString recordings_refusal(const QStringList& names, const QSensors* sensor, const QString& model)
{
    // Each sensor the names tell, as the first of its recordings spells it, with its count.
    QList<std::pair<QString, int>> named;
    for (const QString& name : names) {
        const QString of = CalibrationRecordingName::model_of(name);
        if (of.isEmpty())
            continue;
        const auto same = std::find_if(named.begin(), named.end(), [&of](const std::pair<QString, int>& sensor) {
            return CalibrationRecordingName::same_model(sensor.first, of);
        });
        if (same == named.end())
            named.append({of, 1});
        else
            ++same->second;
    }
    std::sort(named.begin(), named.end());
    if (named.size() > 1) {
        QStringList sensors;
        for (const auto& [sensor, count] : named)
            sensors << QStringLiteral("%1 of the %2").arg(recordings_count(count), sensor);
        return QStringLiteral("The checked recordings were made with more than one sensor (%1). A settings file is "
                              "for one sensor: check only recordings of %2.")
            .arg(sensors.join(QStringLiteral(", ")),
                 sensor ? QStringLiteral("the connected ") + model : QStringLiteral("the sensor you connect"));
    }
    if (named.size() == 1) {
        const QString recorded = named.first().first;
        if (!sensor)
            return QStringLiteral("The checked recordings were made with the %1, and no sensor is connected: connect "
                                  "the %1 to make its settings file.")
                .arg(recorded);
        if (!CalibrationRecordingName::same_model(recorded, model))
            return QStringLiteral("The checked recordings were made with the %1, not with the connected %2: a "
                                  "settings file for the %2 cannot be made from them. Connect the %1, or check "
                                  "recordings of the %2.")
                .arg(recorded, model);
    }
    if (!sensor)
        return QString();
    const RecordedTriads expected = triads_named(CsvLayout::calibration_header(*sensor));
    const std::pair<bool, const char*> triads[2] = {{expected.accelerometer, "a1"}, {expected.gyroscope, "g1"}};
    for (const QString& name : names) {
        const QString header = header_of(listed_path(name));
        if (header.isEmpty())
            continue;
        // A triad of the sensor's with some of its columns there: a recording spoilt, not one
        // of another sensor.
        for (const auto& [recorded, triad] : triads) {
            const QStringList missing = columns_missing(header, triad);
            if (recorded && !missing.isEmpty() && missing.size() < 6)
                return QStringLiteral("%1 lacks %2, which recordings of the connected %3 hold: the calibration "
                                      "cannot read its %4 readings. Uncheck it, or record it again.")
                    .arg(name, columns_text(missing), model,
                         triad[0] == 'a' ? QStringLiteral("accelerometer") : QStringLiteral("gyroscope"));
        }
        const RecordedTriads held = triads_named(header);
        if (!(held == expected))
            return QStringLiteral("%1 holds %2, where recordings of the connected %3 hold %4: it is no recording of "
                                  "the %3, and a settings file for the %3 cannot be made with it. Uncheck it, or "
                                  "connect the sensor it was recorded with.")
                .arg(name, held.text(), model, expected.text());
    }
    return QString();
}

std::tm local_time_now()
{
    const QDateTime now = QDateTime::currentDateTime();
    std::tm t{};
    t.tm_year = now.date().year() - 1900;
    t.tm_mon = now.date().month() - 1;
    t.tm_mday = now.date().day();
    t.tm_hour = now.time().hour();
    t.tm_min = now.time().minute();
    t.tm_sec = now.time().second();
    return t;
}

}  // namespace

// --- Recording --------------------------------------------------------------------------------

void MainWindow::on_pushButton_calibration_record_clicked()
{
    if (txb->recording && !calibration_recording_on) {
        txb->set_recording(false);
        statusBar()->showMessage(QStringLiteral("Calibration file record stoped."));
    }
    update_calibration_files_list();

    if (calibration_recording_on) {
        calibration_recording_on = false;
        ui->pushButton_calibration_record->setText(QStringLiteral("Start Record"));
        txb->set_calibration_recording(false);
        ui->tabWidget_tools->setTabEnabled(tools_tab_record, true);
        end_button_movie(calibration_movie);
        ui->pushButton_calibration_record->setIcon(QIcon(QStringLiteral(":/files/recording.png")));
        return;
    }

    const QString folder = calibration_folder();
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    txb->data_file_name = folder + QLatin1Char('/')
                          + CalibrationRecordingName::of(ui->comboBox_sensor->currentText(),
                                                         QDateTime::currentDateTime());
    // A refusal comes back at once, in this thread; the tab changes only for a recording that runs.
    QStringList refusals;
    const QMetaObject::Connection heard =
        connect(txb, &QTXB::recording_failed, this, [&refusals](const QString& text) { refusals << text; });
    calibration_start_pending = true;
    txb->set_calibration_recording(true);
    calibration_start_pending = false;
    disconnect(heard);
    if (!txb->recording) {
        DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("Calibration recording"),
                              refusals.isEmpty() ? QStringLiteral("Calibration recording not started.")
                                                 : refusals.join('\n'));
        return;
    }
    sensor_reports.recording_started();
    calibration_recording_on = true;
    ui->pushButton_calibration_record->setText(QStringLiteral("Stop Record"));
    ui->tabWidget_tools->setTabEnabled(tools_tab_record, false);
    end_button_movie(calibration_movie);
    calibration_movie = start_button_movie(this, ui->pushButton_calibration_record);
}

// --- The two file lists -----------------------------------------------------------------------

void MainWindow::update_calibration_files_list()
{
    QDir folder(calibration_folder());
    if (!folder.exists())
        return;
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;

    // A refresh keeps the check mark the user left on each file, within a session and across a
    // restart; a new file comes checked. The refresh's own marks are not the user's to keep.
    QListWidget* list = ui->listWidget_calibration_files;
    const QSignalBlocker refreshing(list);
    const QSet<QString> unchecked = CalibrationMarks::unchecked();
    list->clear();
    const QStringList recordings{QStringLiteral("*.csv"), QStringLiteral("*.CSV")};
    for (const QFileInfo& info : folder.entryInfoList(recordings, QDir::Files, order)) {
        if (!UserFile::read_fault(info.filePath()).isEmpty())
            continue;  // a link to a FIFO is listed as a file, and its open would hold the window
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly) || file.read(4) != "time")
            continue;
        auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/files/open_file.png")), info.fileName(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(unchecked.contains(info.fileName()) ? Qt::Unchecked : Qt::Checked);
    }

    ui->listWidget_calibration_bins->clear();
    const QStringList settings{QStringLiteral("*.bin"), QStringLiteral("*.BIN")};
    for (const QFileInfo& info : folder.entryInfoList(settings, QDir::Files, order))
        new QListWidgetItem(QIcon(QStringLiteral(":/files/bin.png")), info.fileName(), ui->listWidget_calibration_bins);
}

void MainWindow::calibration_mark_changed(QListWidgetItem* item)
{
    if (item)
        CalibrationMarks::set_checked(item->text(), item->checkState() == Qt::Checked);
}

void MainWindow::handle_file_list_keyboard_event(QObject* obj, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete)
        return;
    if (QListWidgetItem* item = single_selection(qobject_cast<QListWidget*>(obj)))
        remove_listed_file(*this, item->text());
}

void MainWindow::handle_file_list_mouse_event(QObject* obj, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
        return;
    QListWidgetItem* item = single_selection(qobject_cast<QListWidget*>(obj ? obj->parent() : nullptr));
    if (!item)
        return;
    // The menu's own window changes the focus, which refreshes the lists: the item goes.
    const QString name = item->text();
    const QString path = listed_path(name);
    QMenu menu(this);
    QAction* remove = menu.addAction(QIcon(QStringLiteral(":/files/trash.png")), QStringLiteral("Remove"));
    QAction* open_path = menu.addAction(QIcon(QStringLiteral(":/files/open.png")), QStringLiteral("Open Path"));
    QAction* open_file = menu.addAction(QIcon(QStringLiteral(":/files/open_file.png")), QStringLiteral("Open File"));
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == remove)
        remove_listed_file(*this, name);
    else if (chosen == open_path)
        open_listed(this, path, QUrl::fromLocalFile(calibration_folder() + QLatin1Char('/')));
    else if (chosen == open_file)
        open_listed(this, path, QUrl::fromLocalFile(path));
}

// --- The settings file on the board -----------------------------------------------------------

void MainWindow::on_pushButton_calibration_upload_clicked()
{
    const QString invalid = QStringLiteral("Invalid file");
    QListWidgetItem* item = ui->listWidget_calibration_bins->currentItem();
    if (!item) {
        DialogSteps::show_box(this, QMessageBox::Warning, invalid,
                              QStringLiteral("Select a valid file from calibration bin files in the list box. if you "
                                             "have a bin calibration file, move it to Calibration folder."));
        return;
    }
    if (DialogSteps::refused_to_read(this, invalid, listed_path(item->text())))
        return;
    QFile file(listed_path(item->text()));
    if (!file.open(QIODevice::ReadOnly)) {
        DialogSteps::show_box(this, QMessageBox::Warning, invalid,
                              QStringLiteral("Select a valid file from calibration bin files. if you have a bin "
                                             "calibration file, move it to Calibration folder."));
        return;
    }
    // The board stores and applies whatever it is sent: only a whole settings file goes. An
    // empty or oversized file is the board object's to refuse, with its own reason.
    const QByteArray head = file.peek(Frame::max_payload + 1);
    if (!head.isEmpty() && head.size() <= Frame::max_payload) {
        const SettingsFileCheck check = check_settings_file(head);
        if (!check.fault.isEmpty()) {
            DialogSteps::show_box(this, QMessageBox::Warning, invalid,
                                  QStringLiteral("%1 is no calibration settings file (%2); nothing was sent.")
                                      .arg(item->text(), check.fault));
            return;
        }
        // The board applies what it holds to the connected sensor's samples, and the identity
        // sent after the file labels it as that sensor's: another sensor's coefficients would
        // be applied with no sign of it.
        if (txb->sensor && !CalibrationRecordingName::same_model(check.sensor, txb->sensor->model)) {
            const QString connected = txb->sensor->model;
            DialogSteps::show_box(
                this, QMessageBox::Warning, invalid,
                check.sensor.isEmpty()
                    ? QStringLiteral("%1 names no sensor it is for, and the board would apply it to the connected "
                                     "%2; nothing was sent.")
                          .arg(item->text(), connected)
                    : QStringLiteral("%1 is the settings file of the %2, not of the connected %3: the board would "
                                     "apply the %2's coefficients to the %3's samples; nothing was sent. Connect "
                                     "the %2 to upload it, or make a settings file from recordings of the %3.")
                          .arg(item->text(), check.sensor, connected));
            return;
        }
    }
    statusBar()->showMessage(QStringLiteral("Uploading calibration on the TXB..."), 2000);
    QString error;
    if (!txb->upload_calibration(&file, &error)) {
        statusBar()->clearMessage();
        DialogSteps::show_box(this, QMessageBox::Warning, invalid, error);
        return;
    }
    statusBar()->showMessage(QStringLiteral("Calibration sent to the TXB."), 2000);
    txb->send_sensor_identity(ui->comboBox_family->currentText(), ui->comboBox_sensor->currentText());
}

void MainWindow::calibration_file_uploaded()
{
    DialogSteps::show_box(this, QMessageBox::Information, QStringLiteral("calibration"),
                          QStringLiteral("Calibration file uploaded on the TXB."));
}

void MainWindow::on_pushButton_calibration_download_clicked()
{
    // The path is kept only for a download that was asked for: a cancelled dialog leaves none.
    QString name = Dialogs::current().save_file_name(this, QStringLiteral("Save calibration setting bin file"),
                                                     calibration_folder() + QStringLiteral("/Calibration.bin"),
                                                     QStringLiteral("BIN (*.bin)"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QStringLiteral(".bin"), Qt::CaseSensitive))
        name += QStringLiteral(".bin");
    // Nothing is asked of the board for a name that cannot take the file.
    if (DialogSteps::refused_to_write(this, QStringLiteral("File problem"), name))
        return;
    calibration_download_path = name;
    txb->download_calibration();
}

void MainWindow::sensor_calibration_file(std::vector<uint8_t> file_text)
{
    // A file the board sends of its own accord has no place to go; each download takes one.
    const QString path = std::exchange(calibration_download_path, QString());
    if (path.isEmpty()) {
        log_message(true, QStringLiteral("The board sent a calibration file (%1 bytes) that no download asked for; "
                                         "it was not saved.")
                              .arg(file_text.size()));
        return;
    }
    // Checked again: the name may have become a FIFO while the board answered.
    if (DialogSteps::refused_to_write(this, QStringLiteral("File problem"), path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString fault = UserFile::name_fault(path);
        DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("File problem"),
                              QStringLiteral("Cannot save the calibration file as %1: %2.")
                                  .arg(QDir::toNativeSeparators(path), fault.isEmpty() ? file.errorString() : fault));
        return;
    }
    const auto size = qint64(file_text.size());
    const bool written = file.write(reinterpret_cast<const char*>(file_text.data()), size) == size && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!written) {
        DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("File problem"),
                              QStringLiteral("The calibration file could not be written to %1: %2")
                                  .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    DialogSteps::show_box(this, QMessageBox::Information, QStringLiteral("File saved"),
                          QStringLiteral("Calibration file downloaded and saved."));
}

void MainWindow::on_pushButton_calibration_clear_clicked()
{
    txb->clear_calibration();
}

void MainWindow::sensor_calibration_cleared()
{
    for (QWidget* widget : {static_cast<QWidget*>(ui->label_calibrated),
                            static_cast<QWidget*>(ui->pushButton_calibration_download),
                            static_cast<QWidget*>(ui->pushButton_calibration_clear)})
        widget->hide();
    DialogSteps::show_box(this, QMessageBox::Information, QStringLiteral("calibration"),
                          QStringLiteral("Calibration file cleared from the TXB."));
}

void MainWindow::sensor_calibrated(calibration_state state)
{
    ui->pushButton_calibration_download->show();
    ui->pushButton_calibration_clear->show();
    QString text;
    switch (state) {
    case calibration_state::Calibrated:
        text = QStringLiteral("Sensor is calibrated. calibration settings saved on TXB and applied on the raw data.");
        break;
    case calibration_state::OtherSensor:
        text = QStringLiteral("Calibration setting saved on the TXB is not for current sensor.");
        break;
    case calibration_state::NotCalibrated:
        ui->label_calibrated->hide();
        ui->label_calibrated->setToolTip(QStringLiteral("Calibration does not exists."));
        ui->pushButton_calibration_download->hide();
        ui->pushButton_calibration_clear->hide();
        return;
    default:
        return;
    }
    ui->label_calibrated->show();
    ui->label_calibrated->setEnabled(state == calibration_state::Calibrated);
    ui->label_calibrated->setToolTip(text);
    statusBar()->showMessage(text, 5000);
}

// --- The calibration run ------------------------------------------------------------------------

void MainWindow::on_pushButton_calibration_start_clicked()
{
    const QString failed = QStringLiteral("Calibration failed");
    const QDir folder(calibration_folder());
    if (!folder.exists()) {
        DialogSteps::show_box(this, QMessageBox::Warning, failed,
                              QStringLiteral("Calibration folder doesn't exists. Record data and try again."));
        return;
    }
    QListWidget* list = ui->listWidget_calibration_files;
    if (folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot) || list->count() == 0) {
        DialogSteps::show_box(this, QMessageBox::Warning, failed,
                              QStringLiteral("Calibration folder is empty. Record data and try again."));
        return;
    }

    QStringList checked;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            checked << list->item(i)->text();
    }
    calibration_report_header = QStringLiteral("Trelmo v") + QString::number(program_version, 'g', 6)
                                + QStringLiteral("\nCalibration done with these files:\n");
    for (const QString& name : checked)
        calibration_report_header += name + QLatin1Char('\n');
    calibration_report_header += QString(40, QLatin1Char('-'));
    if (checked.isEmpty()) {
        DialogSteps::show_box(this, QMessageBox::Warning, failed,
                              QStringLiteral("select some calibration recorded files."));
        return;
    }
    // The settings file is labelled with the connected sensor and carries its constants.
    const QString model = !txb->sensor                                ? QString()
                          : ui->comboBox_sensor->currentText().isEmpty() ? txb->sensor->model
                                                                         : ui->comboBox_sensor->currentText();
    if (const QString refusal = recordings_refusal(checked, txb->sensor, model); !refusal.isEmpty()) {
        DialogSteps::show_box(this, QMessageBox::Warning, failed, refusal);
        return;
    }

    ui->progressBar_calibration->show();
    end_button_movie(calibration_movie);
    calibration_movie = start_button_movie(this, ui->pushButton_calibration_start);
    ui->textBrowser_calibration_report->clear();
    ui->groupBox_calibration_panel->setEnabled(false);

    calibration_thread = new calibrator(
        ui->lineEdit_calibration_long->text().toDouble(), ui->lineEdit_calibration_lat->text().toDouble(),
        ui->lineEdit_calibration_height->text().toDouble(), ui->lineEdit_calibration_heading->text().toDouble(),
        txb->sensor);
    for (const QString& name : checked)
        calibration_thread->add_file(listed_path(name));
    connect(calibration_thread, &calibrator::calibration_progress_report, this,
            &MainWindow::calibration_progress_report);
    connect(calibration_thread, &calibrator::calibration_ended, this, &MainWindow::calibration_ended);
    calibration_thread->start(QThread::InheritPriority);
    statusBar()->showMessage(QStringLiteral("Calibration started."), 3000);
}

void MainWindow::calibration_progress_report(QString text, int progress)
{
    ui->textBrowser_calibration_report->append(text);
    ui->progressBar_calibration->setValue(progress);
}

void MainWindow::calibration_ended(QStringList outputs, bool sucess)
{
    // The run returns right after its end signal; once it has, what it found may be read.
    QString note;
    bool never = false;
    if (calibration_thread) {
        calibration_thread->wait();
        note = calibration_thread->settings_note();
        never = calibration_thread->sensor_cannot_be_calibrated();
    }
    const std::string result_name =
        CalibrationRun::result_file_name(calibration_folder().toUtf8().toStdString(), local_time_now());
    const QString result_file = QString::fromUtf8(result_name.data(), qsizetype(result_name.size()));
    std::vector<std::string> texts;
    for (const QString& text : outputs) {
        texts.push_back(text.toUtf8().toStdString());
        ui->textBrowser_calibration_report->append(text);
    }
    // What the user must know of (files left out, slopes the settings file holds as 0): under
    // the report's header, where the opened file starts, last in the tab's report, where it
    // ends, and in the end's status message, on one line there.
    QString header = calibration_report_header;
    if (!note.isEmpty()) {
        header += QLatin1Char('\n') + note;
        ui->textBrowser_calibration_report->append(note);
    }
    std::string failure;
    const bool written = CalibrationRun::write_result_file(result_name, header.toUtf8().toStdString(), texts, &failure);
    if (written) {
        // What the user must know of first: the end of the line may not be seen.
        const QString told = QString(note).replace(QLatin1Char('\n'), QLatin1Char(' '));
        statusBar()->showMessage((told.isEmpty() ? QString() : told + QLatin1Char(' '))
                                     + QStringLiteral("Calibration files and report saved in calibration folder. (")
                                     + result_file + QLatin1Char(')'),
                                 3000);
    } else {
        DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("Calibration result"),
                              QStringLiteral("The calibration result file could not be written: %1: %2")
                                  .arg(QDir::toNativeSeparators(result_file),
                                       QString::fromUtf8(failure.data(), qsizetype(failure.size()))));
    }
    if (!sucess)
        DialogSteps::show_box(this, QMessageBox::Critical, QStringLiteral("Calibration failed"),
                              never ? QStringLiteral("Calibration failed. The recordings hold no accelerometer "
                                                     "readings, which the calibration needs: no settings file can be "
                                                     "made for a sensor without an accelerometer, however it is "
                                                     "recorded.")
                                    : QStringLiteral("Calibration failed. check files or record calibration files "
                                                     "again."));
    else if (written)
        Dialogs::current().open_url(QUrl::fromLocalFile(result_file));

    delete calibration_thread;
    calibration_thread = nullptr;
    end_button_movie(calibration_movie);
    ui->pushButton_calibration_start->setIcon(QIcon(QStringLiteral(":/files/buffering.png")));
    ui->groupBox_calibration_panel->setEnabled(true);
    update_calibration_files_list();
    ui->progressBar_calibration->hide();
}
