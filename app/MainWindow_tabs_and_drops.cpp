// Tab switching, dropped files and window resizing: each chart tab shows only its option groups,
// each tools tab asks the board for fresh state, and a dropped file goes to its page and loader.
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMovie>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QUrl>

#include <initializer_list>

#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "UserFile.h"
#include "ui_MainWindow.h"

namespace {

// The endings the window loads, in the order they are tested. Case counts: "x.KLR" is no
// record file.
const char* const dropped_suffixes[] = {".bin", ".klr", ".klrc", ".csv"};

bool loadable_name(const QString& path)
{
    for (const char* suffix : dropped_suffixes) {
        if (path.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

// The local files of a drag, in the drag's order; URLs that name no local file are left out.
QStringList local_files(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            files << path;
    }
    return files;
}

// The first local file of a drag that the window loads; empty when there is none.
QString first_loadable_file(const QMimeData* data)
{
    for (const QString& path : local_files(data)) {
        if (loadable_name(path))
            return path;
    }
    return QString();
}

}  // namespace

void MainWindow::on_tabWidget_charts_currentChanged(int index)
{
    // What every tab starts from; the table below adds and takes away.
    ui->label_little_logo->hide();
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->groupBox_main_right, ui->groupBox_serial,
                                                           ui->groupBox_time_scope, ui->groupBox_view_rate,
                                                           ui->groupBox_charts_shared_tools})
        widget->show();
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->groupBox_da_type, ui->groupBox_magnet_axis, ui->groupBox_axis, ui->groupBox_ints, ui->groupBox_range,
             ui->groupBox_accel, ui->checkBox_temp, ui->checkBox_MT})
        widget->hide();
    ui->statusbar->clearMessage();

    const QSensors* sensor = txb->sensor;
    switch (index) {
    case charts_tab_realtime:
    case charts_tab_full_view:
        if (ui->checkBox_enable_magnet->isChecked())
            ui->groupBox_magnet_axis->show();
        if (sensor) {
            ui->groupBox_range->show();
            ui->groupBox_axis->show();
            if (sensor->accel_axes != 0)
                ui->groupBox_accel->show();
            if (index == charts_tab_full_view && sensor->interrupt_mask != 0)
                ui->groupBox_ints->show();
            if (sensor->has_temperature)
                ui->checkBox_temp->show();
        }
        ui->checkBox_MT->show();
        break;
    case charts_tab_data_analysis:
        ui->groupBox_time_scope->hide();
        ui->groupBox_view_rate->hide();
        if (sensor) {
            ui->groupBox_range->show();
            ui->groupBox_da_type->show();
            ui->groupBox_axis->show();
            if (sensor->accel_axes != 0)
                ui->groupBox_accel->show();
        }
        break;
    case charts_tab_allan_variance:
        ui->label_little_logo->show();
        for (QWidget* widget : std::initializer_list<QWidget*>{ui->groupBox_main_right, ui->groupBox_serial,
                                                               ui->groupBox_time_scope, ui->groupBox_view_rate})
            widget->hide();
        break;
    case charts_tab_3d:
        ui->groupBox_serial->show();
        for (QWidget* widget : std::initializer_list<QWidget*>{ui->groupBox_time_scope, ui->groupBox_view_rate,
                                                               ui->groupBox_charts_shared_tools})
            widget->hide();
        if (sensor)
            ui->groupBox_accel->show();
        else
            ui->tabWidget_charts->setCurrentIndex(charts_tab_realtime);  // the 3-D view needs a sensor's samples
        break;
    case charts_tab_calibration:
        for (QWidget* widget : std::initializer_list<QWidget*>{ui->groupBox_main_right, ui->groupBox_view_rate,
                                                               ui->groupBox_time_scope})
            widget->hide();
        ui->label_little_logo->show();
        ui->groupBox_charts_shared_tools->hide();
        update_calibration_files_list();
        break;
    case charts_tab_record_file:
        ui->label_little_logo->show();
        for (QWidget* widget : std::initializer_list<QWidget*>{ui->groupBox_main_right, ui->groupBox_serial,
                                                               ui->groupBox_view_rate, ui->groupBox_time_scope})
            widget->hide();
        break;
    default:
        break;
    }
}

void MainWindow::on_tabWidget_tools_currentChanged(int index)
{
    switch (index) {
    case tools_tab_sd:
        on_pushButton_refresh_sd_clicked();
        break;
    case tools_tab_ble:
        txb->request_ble_firmware_version();
        break;
    case tools_tab_current:
        refresh_current_measurement_state();
        break;
    case tools_tab_magnet:
        txb->request_magnet_configuration();
        break;
    case tools_tab_update:
        txb->request_txb_mode();
        break;
    default:
        break;
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag the window would not load is refused here, so the pointer shows it at once.
    if (!first_loadable_file(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    // The drop's URLs, not its text: a text has one "file:///" form per platform and runs
    // several files together.
    const QString path = first_loadable_file(event->mimeData());
    if (path.isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    // Refused before any loader opens it: a FIFO's open would hold the window until a writer
    // comes.
    const QString refusal =
        QFileInfo::exists(path) ? UserFile::refusal(path) : path + QStringLiteral(" not found.");
    if (!refusal.isEmpty()) {
        ui->statusbar->showMessage(refusal);
        event->acceptProposedAction();
        return;
    }
    const bool csv = path.endsWith(QLatin1String(".csv"));
    // A second analysis would reset the charts the running one draws into.
    if (csv && txb->allan_variance.busy()) {
        ui->statusbar->showMessage(QStringLiteral("An Allan variance analysis is running: ") + path +
                                   QStringLiteral(" is not loaded."));
        event->acceptProposedAction();
        return;
    }

    const QString loading = path + QStringLiteral(" loading...");
    ui->statusbar->showMessage(loading);
    bool taken = false;
    if (csv) {
        ui->tabWidget_charts->setCurrentIndex(charts_tab_allan_variance);
        taken = start_allan_load(path, QStringLiteral("Opening .csv file..."), QStringLiteral("Loading"));
    } else if (path.endsWith(QLatin1String(".bin"))) {
        ui->tabWidget_charts->setCurrentIndex(charts_tab_realtime);
        on_tabWidget_charts_currentChanged(charts_tab_realtime);
        ui->tabWidget_tools->setCurrentIndex(tools_tab_update);
        txb->update.file_name = path;
        // Its change slot checks the image and readies the update button.
        ui->lineEdit_txb_bl_file_address->setText(path);
        taken = true;  // the file exists
    } else if (path.endsWith(QLatin1String(".klr"))) {
        ui->label_load_info->setText(QStringLiteral("Num of Data: 0"));
        ui->tabWidget_charts->setCurrentIndex(charts_tab_record_file);
        on_tabWidget_charts_currentChanged(charts_tab_record_file);
        taken = load_klr(path);
    } else {  // ".klrc"
        ui->tabWidget_charts->setCurrentIndex(charts_tab_realtime);
        ui->tabWidget_conf_reg->setCurrentIndex(conf_reg_tab_map);
        taken = load_registery(path);
    }

    const bool several = local_files(event->mimeData()).size() > 1;
    const QString one_at_a_time = QStringLiteral("Only one file is loaded at a time.");
    if (taken) {
        ui->statusbar->showMessage(path + QStringLiteral(" loaded.") +
                                   (several ? QLatin1Char(' ') + one_at_a_time : QString()));
    } else if (ui->statusbar->currentMessage() == loading) {
        // The loader said why in its own words (a box); "loading..." would claim it goes on.
        if (several)
            ui->statusbar->showMessage(one_at_a_time);
        else
            ui->statusbar->clearMessage();
    }
    event->acceptProposedAction();
}

void MainWindow::on_busy_movie_frame()
{
    // A frame queued before the animation was ended finds no movie.
    if (busy_movie)
        ui->pushButton_av_load->setIcon(QIcon(busy_movie->currentPixmap()));
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    adapt_pps_comboBox(0);

    // The width decides which rates are offered, not which one is drawn: the rate in use stays
    // selected while it is offered.
    QComboBox* combo = ui->comboBox_pps;
    const auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    for (int row = 0; row < combo->count(); ++row) {
        const QStandardItem* item = model ? model->item(row) : nullptr;
        if ((!item || item->isEnabled()) && combo->itemText(row).toDouble() == txb->view_rate) {
            combo->setCurrentIndex(row);
            return;
        }
    }
    // Without a selected entry there is no rate to take: the one in use stays.
    if (combo->currentIndex() >= 0)
        txb->view_rate = combo->currentText().toDouble();
}
