// The SD card tab: the card's state and files, card recording, format, delete, file sizes, and
// the download of a card file to a folder of the PC.
#include "MainWindow.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>

#include "BoardToolTexts.h"
#include "CardFileName.h"
#include "DialogSteps.h"
#include "Dialogs.h"
#include "SensorCatalogue.h"
#include "UserFile.h"
#include "ui_MainWindow.h"

namespace {

const QString pause_tip = QStringLiteral("pause record on SD card");
const QString resume_tip = QStringLiteral("resume record on SD card");

// A download that could not be put on the PC: its partial file is gone already.
QString not_written(const QString& target, const QString& reason)
{
    return QStringLiteral("Download failed: cannot write %1: %2. Nothing was kept.").arg(target, reason);
}

QString not_replaced(const QString& target)
{
    return QStringLiteral("File not saved: \"") + target + QStringLiteral("\" already exists.");
}

// A question about erasing something the user has: only Yes goes ahead, and No is the default.
bool agreed(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return DialogSteps::run(box) == box.button(QMessageBox::Yes);
}

// After a format the card numbers its recordings again: an earlier download of the same name
// is replaced only when the user says so.
bool may_replace(QWidget* parent, const QString& target)
{
    return agreed(parent, QMessageBox::Question, QStringLiteral("file download"),
                  QStringLiteral("\"") + target + QStringLiteral("\" already exists. Replace it?"));
}

// Formatting erases every recording on the card: it goes ahead only on the user's word.
bool may_format(QWidget* parent, int files)
{
    return agreed(parent, QMessageBox::Warning, QStringLiteral("format SD card"), BoardToolTexts::format_question(files));
}

// The current item of the file list; without one the user is told to select a file first.
QListWidgetItem* selected_file(Ui_MainWindow* ui, QWidget* parent, const QString& title)
{
    QListWidgetItem* item = ui->listWidget_files->currentItem();
    if (!item)
        DialogSteps::show_box(parent, QMessageBox::Warning, title, QStringLiteral("first select a file please."));
    return item;
}

// The enabled states of the tab's buttons; the delete and download buttons go together.
void set_sd_buttons(Ui_MainWindow* ui, bool start, bool pause, bool stop, bool files, bool format)
{
    ui->pushButton_start_sd->setEnabled(start);
    ui->pushButton_pause_sd->setEnabled(pause);
    ui->pushButton_stop_sd->setEnabled(stop);
    ui->pushButton_delete_sd->setEnabled(files);
    ui->pushButton_download_sd->setEnabled(files);
    ui->pushButton_format_sd->setEnabled(format);
}

void set_pause_button(Ui_MainWindow* ui, bool paused)
{
    ui->pushButton_pause_sd->setToolTip(paused ? resume_tip : pause_tip);
    ui->pushButton_pause_sd->setIcon(QIcon(paused ? QStringLiteral(":/files/start.png")
                                                  : QStringLiteral(":/files/pause.png")));
}

// The sensor's settings cannot change while the card records.
void set_settings_enabled(Ui_MainWindow* ui, bool enabled)
{
    ui->pushButton_lock->setEnabled(enabled);
    ui->treeView_config->setEnabled(enabled);
}

}  // namespace

// --- Buttons and the file list --------------------------------------------------------------

void MainWindow::on_pushButton_refresh_sd_clicked()
{
    ui->label_sd_info->setText(QStringLiteral("request for status..."));
    sd_status_hold = false;
    txb->request_sd_status();
}

void MainWindow::on_pushButton_format_sd_clicked()
{
    // The list is known only while the card can be read; a card of another format shows none.
    QListWidget* list = ui->listWidget_files;
    if (!may_format(this, list->isEnabled() ? list->count() : -1))
        return;
    ui->label_sd_info->setText(QStringLiteral("request for format..."));
    txb->format_sd_card();
}

void MainWindow::on_pushButton_delete_sd_clicked()
{
    QListWidgetItem* item = selected_file(ui, this, QStringLiteral("file delete"));
    if (!item)
        return;
    ui->label_sd_info->setText(QStringLiteral("Request for deleting file..."));
    sd_selected_file = item->text();
    if (!txb->delete_sd_file(sd_selected_file)) {
        ui->label_sd_info->setText(QStringLiteral("Cannot delete file."));
        return;
    }
    txb->request_sd_status();
    sd_status_hold = true;
}

void MainWindow::on_pushButton_start_sd_clicked()
{
    ui->label_sd_info->setText(QStringLiteral("request for record..."));
    txb->start_sd_record();
    txb->refresh_sd_status();
    sd_status_hold = true;
    sd_recording_file.clear();
}

void MainWindow::on_pushButton_pause_sd_clicked()
{
    const bool paused = ui->pushButton_pause_sd->toolTip() == resume_tip;
    ui->label_sd_info->setText(paused ? QStringLiteral("request for resume...") : QStringLiteral("request for pause..."));
    txb->pause_sd_record();
}

void MainWindow::on_pushButton_stop_sd_clicked()
{
    ui->label_sd_info->setText(QStringLiteral("request for Stop..."));
    txb->stop_sd_record();
}

void MainWindow::on_listWidget_files_itemClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    // Names beginning with "/" are the card's folders: they have no size to ask for.
    if (item->text().startsWith(QLatin1Char('/'))) {
        sd_selected_file = item->text();
        ui->label_sd_info->clear();
        return;
    }
    QListWidgetItem* current = ui->listWidget_files->currentItem();
    sd_selected_file = current ? current->text() : item->text();
    ui->label_sd_info->setText(QStringLiteral("request for ") + sd_selected_file + QStringLiteral(" size."));
    if (!txb->request_sd_file_size(sd_selected_file))
        ui->label_sd_info->setText(QStringLiteral("Cannot get file info."));
}

void MainWindow::on_listWidget_files_itemDoubleClicked(QListWidgetItem* item)
{
    if (item)
        sd_selected_file = item->text();
}

// --- The board's replies ---------------------------------------------------------------------

void MainWindow::sd_card_status(SDcardState state, uint64_t sdcardsize, QString name)
{
    if (sd_status_hold)
        return;
    QLabel* label = ui->label_sd_info;
    QListWidget* list = ui->listWidget_files;
    bool list_usable = true;
    switch (state) {
    case SDcardState::NotDetected:
        label->setText(QStringLiteral("SD card not detected."));
        set_sd_buttons(ui, false, false, false, false, false);
        list_usable = false;
        break;
    case SDcardState::Detected:
        label->setText(QStringLiteral("SD card detected. (Total:") + BoardToolTexts::card_size(sdcardsize));
        set_sd_buttons(ui, true, false, false, true, true);
        sd_card_size = sdcardsize;
        sd_recording_file.clear();
        break;
    case SDcardState::Corrupted:
        label->setText(QStringLiteral("SD card corrupted."));
        set_sd_buttons(ui, false, false, false, false, false);
        list_usable = false;
        break;
    case SDcardState::InvalidFormat:
        label->setText(QStringLiteral("SD card Format isn't valid."));
        set_sd_buttons(ui, false, false, false, false, true);
        list_usable = false;
        break;
    case SDcardState::Recording:
    case SDcardState::Paused: {
        const bool paused = state == SDcardState::Paused;
        label->setText(paused ? QStringLiteral("SD card paused.") : QStringLiteral("SD card recording."));
        set_sd_buttons(ui, false, true, true, true, true);
        sd_status_hold = true;
        if (paused)
            set_pause_button(ui, true);
        else
            ui->pushButton_pause_sd->setToolTip(pause_tip);
        sd_recording_file = name;
        break;
    }
    default:
        // A state this program does not know: the card answers, so its files stay reachable.
        ui->pushButton_delete_sd->setEnabled(true);
        ui->pushButton_download_sd->setEnabled(true);
        ui->pushButton_format_sd->setEnabled(true);
        break;
    }
    list->setEnabled(list_usable);
    label->setEnabled(list_usable);
    if (!list_usable)
        list->clear();
}

void MainWindow::sd_card_file_list(QList<QString>* file_list)
{
    QListWidget* list = ui->listWidget_files;
    list->clear();
    const QIcon recording(QStringLiteral(":/files/recording.png"));
    const QIcon recorded(QStringLiteral(":/files/recorded.png"));
    for (const QString& name : *file_list)
        new QListWidgetItem(name == sd_recording_file ? recording : recorded, name, list);
    if (!sd_status_hold) {
        ui->label_sd_info->setText(QStringLiteral("SD card detected. (") + QString::number(file_list->size()) +
                                   QStringLiteral(" files - ") + BoardToolTexts::card_size(sd_card_size));
    }
    list->scrollToBottom();
    delete file_list;
}

void MainWindow::sd_card_format(SDformatState state)
{
    switch (state) {
    case SDformatState::Formatted:
        ui->label_sd_info->setText(QStringLiteral("SD card formated."));
        ui->statusbar->clearMessage();
        ui->listWidget_files->clear();
        on_pushButton_refresh_sd_clicked();
        break;
    case SDformatState::Started:
        ui->label_sd_info->setText(QStringLiteral("SD format started."));
        ui->statusbar->showMessage(QStringLiteral("Please wait until complete format. it depends on SD card size."));
        break;
    case SDformatState::NotFormatted:
        ui->label_sd_info->setText(QStringLiteral("SD card not formated."));
        break;
    default:
        break;
    }
}

void MainWindow::sd_card_file_start(bool done, QString name)
{
    if (!done) {
        ui->label_sd_info->setText(QStringLiteral("Cannot start recording."));
        sd_recording_file.clear();
        return;
    }
    ui->label_sd_info->setText(QStringLiteral("File record started."));
    set_sd_buttons(ui, false, true, true, false, false);
    set_settings_enabled(ui, false);
    new QListWidgetItem(QIcon(QStringLiteral(":/files/recording.png")), name, ui->listWidget_files);
    sd_recording_file = name;
    sd_record_start_ms = int32_t(sps_clock.elapsed());
    ui->listWidget_files->scrollToBottom();
    // The card stores what the board sends while it records: the register values asked for
    // now state the range of every sample the file holds (the settings are locked meanwhile).
    // An analog part's blocks carry their range pins themselves.
    if (txb->sensor && !SensorCatalogue::is_analog(txb->sensor->type))
        txb->request_register_values_once();
}

void MainWindow::sd_card_file_pause(bool done)
{
    if (!done) {
        ui->label_sd_info->setText(QStringLiteral("Cannot pause recording."));
        return;
    }
    const bool pausing = ui->pushButton_pause_sd->toolTip() == pause_tip;
    ui->label_sd_info->setText(pausing ? QStringLiteral("File record paused.") : QStringLiteral("File record resumed."));
    set_pause_button(ui, pausing);
}

void MainWindow::sd_card_file_stop(bool done, uint32_t count_data, uint32_t count_int, uint32_t count_magnet,
                                   uint32_t count_packet)
{
    if (!done) {
        ui->label_sd_info->setText(QStringLiteral("Cannot stop recording."));
        return;
    }
    set_pause_button(ui, false);
    set_sd_buttons(ui, true, false, false, true, true);
    set_settings_enabled(ui, true);
    ui->label_sd_info->setText(QStringLiteral("Record stoped."));
    txb->end_register_values_request();

    const QString name = sd_recording_file;
    sd_recording_file.clear();
    txb->request_sd_status();
    sd_status_hold = true;

    const QString duration = BoardToolTexts::record_duration(sd_record_start_ms, sps_clock.elapsed());
    DialogSteps::show_box(this, QMessageBox::Information, QStringLiteral("Recorded file report"),
             BoardToolTexts::record_report(name, count_data, count_int, count_magnet, count_packet, duration));
}

void MainWindow::sd_card_file_error(bool error)
{
    if (!error)
        return;
    ui->label_sd_info->setText(QStringLiteral("Error on file recording."));
    ui->pushButton_start_sd->setEnabled(true);
    ui->pushButton_stop_sd->setEnabled(false);
    ui->pushButton_pause_sd->setEnabled(false);
    set_settings_enabled(ui, true);
    sd_recording_file.clear();
    txb->end_register_values_request();
}

void MainWindow::sd_card_file_delete(bool done)
{
    if (!done) {
        ui->label_sd_info->setText(QStringLiteral("Cannot delete file."));
        return;
    }
    ui->label_sd_info->setText(QStringLiteral("File deleted. (") + sd_selected_file + QLatin1Char(')'));
    ui->listWidget_files->clear();
    txb->request_sd_status();
    sd_status_hold = true;
}

void MainWindow::sd_card_file_rename(bool done)
{
    ui->label_sd_info->setText(done ? QStringLiteral("File renamed.") : QStringLiteral("Cannot rename file."));
}

void MainWindow::sd_card_file_size(bool done, uint32_t size)
{
    if (!done) {
        ui->label_sd_info->setText(QStringLiteral("Cannot get file info."));
        return;
    }
    if (!ui->listWidget_files->currentItem())
        return;
    const QString text = BoardToolTexts::file_size(size, sd_selected_file);
    if (!text.isNull())
        ui->label_sd_info->setText(text);
}

// --- Download ----------------------------------------------------------------------------------

void MainWindow::on_pushButton_download_sd_clicked()
{
    QListWidgetItem* item = selected_file(ui, this, QStringLiteral("file download"));
    if (!item)
        return;
    // The card lists any bytes as names: only a plain last component becomes a file here.
    const QString card_name = item->text();
    // The label says it too, so that it no longer tells of an earlier download.
    const auto refuse = [this, &card_name](const QString& reason) {
        const QString text = QStringLiteral("The card's file \"") + CardFileName::printable(card_name) +
                             QStringLiteral("\" cannot be saved on the PC: ") + reason + QStringLiteral(".");
        ui->label_sd_info->setText(text);
        DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("file download"), text);
    };
    QString reason;
    const QString file_name = CardFileName::local_name(card_name, &reason);
    if (file_name.isEmpty()) {
        refuse(reason);
        return;
    }

    sd_download_folder =
        Dialogs::current().existing_folder(this, QStringLiteral("Select save folder"),
                                           DialogSteps::start_folder(QStringLiteral("Record")));
    if (sd_download_folder.isEmpty()) {
        ui->label_sd_info->setText(QStringLiteral("Select a valid directory"));
        return;
    }
    if (CardFileName::too_long_for(sd_download_folder, file_name)) {
        refuse(QStringLiteral("its name is too long for the folder \"") + sd_download_folder + QLatin1Char('"'));
        return;
    }
    if (!QFileInfo(sd_download_folder).isDir()) {
        refuse(QStringLiteral("\"") + sd_download_folder + QStringLiteral("\" is not a folder"));
        return;
    }
    // A link of that name, also one that leads nowhere, counts as taken.
    const QString target = sd_download_folder + QLatin1Char('/') + file_name;
    // A folder, a FIFO or a device of that name is no file to replace.
    if (const QString fault = UserFile::write_fault(target); !fault.isEmpty()) {
        refuse(QStringLiteral("\"") + target + QStringLiteral("\": ") + fault);
        return;
    }
    const bool taken = SdDownload::entry_exists(target);
    if (taken && !may_replace(this, target)) {
        ui->label_sd_info->setText(not_replaced(target));
        return;
    }

    const QString request_text = QStringLiteral("Request for downloading file...");
    ui->label_sd_info->setText(request_text);
    sd_selected_file = card_name;
    if (txb->download_sd_file(card_name)) {
        // The board ends what it was sending for this request; what it still sends of that goes
        // unused from now on.
        const QString abandoned = sd_download.give_up();
        sd_download.request(sd_download_folder, file_name, taken);
        sd_card_download_watch();
        if (!abandoned.isEmpty()) {
            ui->label_sd_info->setText(request_text + QStringLiteral(" The download of ") + abandoned +
                                       QStringLiteral(" was abandoned; nothing of it was kept."));
        }
    } else {
        ui->label_sd_info->setText(QStringLiteral("Cannot download file."));
    }
    sd_selected_file += QStringLiteral(".klr");
}

void MainWindow::sd_card_download_watch()
{
    if (sd_download.waiting())
        sd_download_silence_timer.start(sd_download.silence_ms());
    else
        sd_download_silence_timer.stop();
}

void MainWindow::sd_card_download_silent()
{
    // What the board owed is given up but keeps its turn: a reply that comes after all is
    // dropped as that request's, and the next one is the next request's.
    const int seconds = sd_download.silence_ms() / 1000;
    const SdDownload::SilenceResult silence = sd_download.silent();
    const QString unanswered =
        QStringLiteral("Download failed: the board did not answer within %1 s. (%2)").arg(seconds).arg(silence.name);
    switch (silence.meaning) {
    case SdDownload::Silence::None:
        break;
    case SdDownload::Silence::Unanswered:
        ui->label_sd_info->setText(unanswered);
        break;
    case SdDownload::Silence::OutOfStep: {
        // The log keeps it beside the dropped reply it explains.
        const QString text = unanswered + QStringLiteral(" The reply dropped before was most likely this one's, an "
                                                         "earlier request having never reached the board: the next "
                                                         "download starts afresh.");
        ui->label_sd_info->setText(text);
        log_message(false, text);
        break;
    }
    case SdDownload::Silence::Stalled:
        ui->label_sd_info->setText(QStringLiteral("Download failed: the board stopped sending %1 (nothing came for "
                                                  "%2 s). Nothing of it was kept.")
                                       .arg(silence.name)
                                       .arg(seconds));
        break;
    }
    sd_card_download_watch();
}

void MainWindow::sd_card_file_download_size(bool done, uint32_t size)
{
    const SdDownload::StartResult started =
        done ? sd_download.start(size) : SdDownload::StartResult{SdDownload::Start::NoRequest, {}, {}};
    const bool refused_as_asked = !done && sd_download.refuse();
    sd_card_download_watch();
    if (!done) {
        // A request given up: its refusal tells nothing of a newer one.
        if (refused_as_asked)
            ui->label_sd_info->setText(QStringLiteral("Cannot download file."));
        return;
    }
    switch (started.outcome) {
    case SdDownload::Start::NoRequest:
    case SdDownload::Start::GivenUp: {
        // Its chunks and end report follow, and are dropped too; the log keeps what the label
        // shows only until the next request's reply.
        QString text =
            started.outcome == SdDownload::Start::GivenUp
                ? QStringLiteral("The board's reply for %1 came after that download was given up and was dropped; "
                                 "nothing of it was kept.")
                      .arg(started.given_up)
                : QStringLiteral("A download reply of the board that answers no request was dropped; nothing of "
                                 "it was kept.");
        // What follows cannot be told from the bytes of a download that ran.
        if (!started.interrupted.isEmpty())
            text += QStringLiteral(" The download of ") + started.interrupted +
                    QStringLiteral(" was abandoned; nothing of it was kept.");
        ui->label_sd_info->setText(text);
        log_message(false, text);
        return;
    }
    case SdDownload::Start::OpenFailed:
        ui->label_sd_info->setText(not_written(sd_download.target_path(), sd_download.error()));
        return;
    case SdDownload::Start::Started:
        break;
    }
    if (ui->listWidget_files->currentItem()) {
        ui->label_sd_info->setText(sd_download.file_name() + QLatin1Char('(') + QString::number(size) +
                                   QStringLiteral(" Bytes) downloading (0%)"));
    }
}

void MainWindow::sd_card_file_download(uint64_t start_point, std::vector<uint8_t> file)
{
    const SdDownload::Chunk taken = sd_download.add(start_point, file.data(), file.size());
    // Chunks of a reply dropped, still coming before the answer to a newer request, tell that
    // the board is busy with what was asked before, not silent.
    sd_card_download_watch();
    switch (taken) {
    case SdDownload::Chunk::Ignored:
        return;
    case SdDownload::Chunk::WriteFailed:
        ui->label_sd_info->setText(not_written(sd_download.target_path(), sd_download.error()));
        return;
    case SdDownload::Chunk::OutOfPlace:
    case SdDownload::Chunk::PastEnd: {
        // The download has ended there, its partial file gone.
        const QString where =
            taken == SdDownload::Chunk::OutOfPlace
                ? QStringLiteral("out of its place (at byte %1, where byte %2 was next)")
                      .arg(start_point)
                      .arg(sd_download.received())
                : QStringLiteral("past its end (at byte %1 of a file of %2 bytes)").arg(start_point).arg(sd_download.size());
        ui->label_sd_info->setText(QStringLiteral("Download failed: the board sent a piece of %1 %2. Nothing of it was kept.")
                                       .arg(sd_download.file_name(), where));
        return;
    }
    case SdDownload::Chunk::Stored:
        break;
    }
    // A repaint per chunk would cost more than the chunk: the label is drawn at once only
    // when the percentage moved.
    const QString text = QStringLiteral("Downloading ") + QString::number(sd_download.progress()) +
                         QStringLiteral("% (") + sd_download.file_name() + QLatin1Char(')');
    if (ui->label_sd_info->text() != text) {
        ui->label_sd_info->setText(text);
        ui->label_sd_info->repaint();
    }
}

void MainWindow::sd_card_file_download_done(bool done)
{
    // A file of that name that came while the card's file arrived is asked about too; the
    // download has ended by then, so the board's silence during the question means nothing.
    const SdDownload::End ended = sd_download.finish(done, [this] {
        sd_card_download_watch();
        return may_replace(this, sd_download.target_path());
    });
    sd_card_download_watch();
    switch (ended) {
    case SdDownload::End::Ignored:
        break;
    case SdDownload::End::Failed:
        ui->label_sd_info->setText(QStringLiteral("Download failed."));
        break;
    case SdDownload::End::WriteFailed:
        ui->label_sd_info->setText(not_written(sd_download.target_path(), sd_download.error()));
        break;
    case SdDownload::End::NotReplaced:
        ui->label_sd_info->setText(not_replaced(sd_download.target_path()));
        break;
    case SdDownload::End::Saved:
        ui->label_sd_info->setText(QStringLiteral("File downloaded successfully. (") + sd_download.file_name() +
                                   QLatin1Char(')'));
        break;
    }
}

void MainWindow::sd_card_link_closed()
{
    // No reply of this board can finish a download any more: its partial file goes, and the
    // tab must not go on showing the last percentage as if the file were still coming.
    sd_download_silence_timer.stop();
    const bool running = sd_download.running();
    const QString name = sd_download.file_name();
    if (!sd_download.reset())
        return;
    QString text = QStringLiteral("Download failed: the connection to the board closed.");
    if (running)
        text += QStringLiteral(" (") + name + QLatin1Char(')');
    ui->label_sd_info->setText(text);
}
