// What the full-view and data-analysis groups share: the start/stop panel (type, time, progress,
// busy animation), the return to idle, the synchronisation of the two groups and the wrapper
// slots that press the twin control while they are synchronised, and the end of both groups'
// buffering when the sensor changes under them.
#include "MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "ui_MainWindow.h"

namespace {

const QString idle_text = QStringLiteral("Start Buffering ...");

} // namespace

MainWindow::BufferingPanel MainWindow::full_view_panel()
{
    return {ui->pushButton_fv_sb,  ui->comboBox_fv_buffering_type, ui->label_fv_buffering_time,
            ui->lineEdit_fv_buffering_time, ui->label_fv_info, ui->progressBar_fv,
            ui->pushButton_fv_sync, &fv_busy_movie, &fv_state, &fv_start_time, &fv_valid_buffering_time,
            &MainWindow::on_fv_busy_movie_frame};
}

MainWindow::BufferingPanel MainWindow::data_analysis_panel()
{
    return {ui->pushButton_da_sb,  ui->comboBox_da_buffering_type, ui->label_da_buffering_time,
            ui->lineEdit_da_buffering_time, ui->label_da_info, ui->progressBar_da,
            ui->pushButton_da_sync, &da_busy_movie, &da_state, &da_start_time, &da_valid_buffering_time,
            &MainWindow::on_da_busy_movie_frame};
}

// --- Start, period, idle ---------------------------------------------------------------------

void MainWindow::start_panel(const BufferingPanel& panel)
{
    *panel.start_time = txb->last_time;
    *panel.state = BufferingState::Buffering;
    const bool timed = panel.type_combo->currentIndex() != int(BufferingType::Manual);
    panel.start_button->setText(timed ? QStringLiteral("Stop") : QStringLiteral("Stop and draw charts"));
    lock_shared_options();
    panel.sync_button->setEnabled(false);

    panel.progress->setValue(0);
    // A period below one second is over before a bar would tell anything.
    panel.progress->setVisible(timed && panel.time_edit->text().toDouble() >= 1.0);
    panel.type_combo->setEnabled(false);
    panel.time_edit->setEnabled(false);

    stop_busy_movie(panel);
    QMovie* movie = new QMovie(this);
    movie->setFileName(QStringLiteral(":/files/buffering.gif"));
    connect(movie, &QMovie::frameChanged, this, panel.frame_handler);
    *panel.movie = movie;
    movie->start();
}

void MainWindow::panel_buffering_step(const BufferingPanel& panel, const QList<double>& times, bool progress_at_end)
{
    if (times.isEmpty())
        return;
    panel.info_label->setText(QStringLiteral("Num of Data: ") + QString::number(times.size()));
    if (panel.type_combo->currentIndex() == int(BufferingType::Manual))
        return;
    const double period = panel.time_edit->text().toDouble();
    const double elapsed = times.last() - *panel.start_time;
    const bool ended = times.last() > *panel.start_time + period;
    if (ended)
        *panel.state = BufferingState::Draw;
    if (ended && !progress_at_end)
        return;
    // The full view divides first, the data analysis multiplies first; a period of 0 (or one
    // so short that the value leaves 0..100) gives no value, and the bar stays as it was.
    const double value = progress_at_end ? elapsed / period * 100.0 : elapsed * 100.0 / period;
    if (std::isfinite(value) && value >= 0.0 && value <= 100.0)
        panel.progress->setValue(int(value));
}

void MainWindow::stop_panel(const BufferingPanel& panel)
{
    panel.start_button->setText(idle_text);
    *panel.state = BufferingState::Draw;
    stop_busy_movie(panel);
    panel.start_button->setEnabled(false);
    panel.start_button->setIcon(QIcon(QStringLiteral(":/files/buffering.png")));
}

void MainWindow::stop_busy_movie(const BufferingPanel& panel)
{
    if (!*panel.movie)
        return;
    (*panel.movie)->stop();
    delete *panel.movie;
    *panel.movie = nullptr;
}

void MainWindow::return_panel_to_idle(const BufferingPanel& panel)
{
    panel.start_button->setEnabled(true);
    panel.sync_button->setEnabled(true);
    *panel.state = BufferingState::Idle;
    ui->centralwidget->setCursor(Qt::ArrowCursor);
    enable_shared_options_when_idle();
    panel.progress->hide();
    panel.type_combo->setEnabled(true);
    panel.time_edit->setEnabled(true);
    panel.start_button->setText(idle_text);
    stop_busy_movie(panel);
    panel.start_button->setIcon(QIcon(QStringLiteral(":/files/buffering.png")));
    statusBar()->showMessage(QStringLiteral("Charts Drawn."), 1000);
}

void MainWindow::lock_shared_options()
{
    ui->groupBox_accel->setEnabled(false);
    ui->groupBox_axis->setEnabled(false);
    ui->groupBox_range->setEnabled(false);
}

void MainWindow::enable_shared_options_when_idle()
{
    // A unit or range click while the other group still fills would mix two units in its
    // buffer, so the shared options wait for both.
    if (fv_state == BufferingState::Idle && da_state == BufferingState::Idle) {
        ui->groupBox_accel->setEnabled(true);
        ui->groupBox_axis->setEnabled(true);
        ui->groupBox_range->setEnabled(true);
    }
    if (fv_state == BufferingState::Idle)
        ui->groupBox_ints->setEnabled(true);
}

bool MainWindow::end_buffering_if_sensor_changed()
{
    // The first sensor is adopted: without one, no sensor sample reached the buffers. Once its
    // object is gone (the pointer turns null), any other sensor, or none, is a change.
    const bool changed = buffers_had_sensor && (buffered_sensor.isNull() || buffered_sensor != txb->sensor);
    buffered_sensor = txb->sensor;
    buffers_had_sensor = txb->sensor != nullptr;
    if (!changed)
        return false;
    empty_full_view_buffers();
    empty_data_analysis_buffers();
    // The counts were of the last sensor's stretches.
    for (const BufferingPanel& panel : {full_view_panel(), data_analysis_panel()})
        panel.info_label->setText(QStringLiteral("Num of Data: 0"));
    const bool fv_busy = fv_state != BufferingState::Idle;
    const bool da_busy = da_state != BufferingState::Idle;
    // Both states first, so that the shared options come back with the first return.
    fv_state = BufferingState::Idle;
    da_state = BufferingState::Idle;
    if (fv_busy)
        return_panel_to_idle(full_view_panel());
    if (da_busy)
        return_data_analysis_to_idle();
    if (fv_busy || da_busy)
        statusBar()->showMessage(QStringLiteral("Buffering ended: the sensor has changed."), 3000);
    return true;
}

void MainWindow::show_checked_channels(QChartViewWithScrollBar* view, unsigned present, bool make_visible,
                                       const bool* hidden)
{
    const bool any_checked = std::any_of(view->check_boxes.cbegin(), view->check_boxes.cend(),
                                         [](const QCheckBox* box) { return box && box->isChecked(); });
    if (present == 0 || !any_checked)
        return;
    if (make_visible)
        view->setVisible(true);
    else
        view->setEnabled(true);
    for (int i = 0; i < view->series_count; ++i) {
        const QCheckBox* box = view->check_boxes[i];
        if ((present & (1u << i)) && box && box->isChecked() && !(hidden && hidden[i]))
            view->show_series(uint8_t(i));
    }
}

// --- Type and time ---------------------------------------------------------------------------

void MainWindow::buffering_type_activated(const BufferingPanel& panel, int index)
{
    if (index < 0 || index > 2)
        return;
    panel.time_label->setVisible(index != 0);
    panel.time_edit->setVisible(index != 0);
}

bool MainWindow::validate_buffering_time(const BufferingPanel& panel, const QString& text)
{
    bool number = false;
    const float value = text.toFloat(&number);
    // "inf" and "nan" convert, but no period ends at either.
    if (number && std::isfinite(value)) {
        *panel.valid_time_text = text;
        return true;
    }
    panel.time_edit->setText(*panel.valid_time_text);
    QApplication::beep();
    return false;
}

void MainWindow::comboBox_fv_buffering_type_activated(int index)
{
    buffering_type_activated(full_view_panel(), index);
}

void MainWindow::comboBox_da_buffering_type_activated(int index)
{
    buffering_type_activated(data_analysis_panel(), index);
}

void MainWindow::lineEdit_fv_buffering_time_textChanged(QString arg1)
{
    // Only a number is mirrored: the restored text has reached the twin through the field's
    // own change signal already.
    if (validate_buffering_time(full_view_panel(), arg1) && fv_da_synchronised)
        ui->lineEdit_da_buffering_time->setText(arg1);
}

void MainWindow::lineEdit_da_buffering_time_textChanged(QString arg1)
{
    if (validate_buffering_time(data_analysis_panel(), arg1) && fv_da_synchronised)
        ui->lineEdit_fv_buffering_time->setText(arg1);
}

// --- Wrappers that press the twin control while the groups are synchronised ---------------

void MainWindow::on_pushButton_fv_sb_clicked()
{
    pushButton_fv_sb_clicked();
    if (fv_da_synchronised)
        pushButton_da_sb_clicked();
}

void MainWindow::on_pushButton_da_sb_clicked()
{
    pushButton_da_sb_clicked();
    if (fv_da_synchronised)
        pushButton_fv_sb_clicked();
}

void MainWindow::on_comboBox_fv_buffering_type_activated(int index)
{
    comboBox_fv_buffering_type_activated(index);
    if (fv_da_synchronised) {
        ui->comboBox_da_buffering_type->setCurrentIndex(index);
        comboBox_da_buffering_type_activated(index);
    }
}

void MainWindow::on_comboBox_da_buffering_type_activated(int index)
{
    if (fv_da_synchronised) {
        ui->comboBox_fv_buffering_type->setCurrentIndex(index);
        comboBox_fv_buffering_type_activated(index);
    }
    comboBox_da_buffering_type_activated(index);
}

void MainWindow::on_lineEdit_fv_buffering_time_textChanged(QString arg1)
{
    lineEdit_fv_buffering_time_textChanged(arg1);
    if (fv_da_synchronised)
        lineEdit_da_buffering_time_textChanged(arg1);
}

void MainWindow::on_lineEdit_da_buffering_time_textChanged(QString arg1)
{
    lineEdit_da_buffering_time_textChanged(arg1);
    if (fv_da_synchronised)
        lineEdit_fv_buffering_time_textChanged(arg1);
}

// --- Synchronisation -------------------------------------------------------------------------

void MainWindow::show_sync_action(QPushButton* button, const QString& sync_tip,
                                  std::initializer_list<QChartViewWithScrollBar*> views)
{
    // The button shows what its next click does.
    if (!fv_da_synchronised) {
        button->setIcon(QIcon(QStringLiteral(":/files/async.png")));
        button->setToolTip(QStringLiteral("async charts"));
        for (QChartViewWithScrollBar* view : views) {
            view->reset_x_range();
            view->reset_y_range();
        }
    } else {
        button->setIcon(QIcon(QStringLiteral(":/files/sync.png")));
        button->setToolTip(sync_tip);
    }
}

void MainWindow::pushButton_fv_sync_clicked()
{
    show_sync_action(ui->pushButton_fv_sync, QStringLiteral("Sync full view and data analysis charts."),
                     {ui->chartView_fv_accel, ui->chartView_fv_angular_accel, ui->chartView_fv_gyro,
                      ui->chartView_fv_interrupts, ui->chartView_fv_temp, ui->chartView_fv_EADC,
                      ui->chartView_fv_magnet, ui->chartView_fv_magnet_temp});
}

void MainWindow::pushButton_da_sync_clicked()
{
    show_sync_action(ui->pushButton_da_sync, QStringLiteral("Sync data analysis and full view charts."),
                     {ui->chartView_da_accel, ui->chartView_da_angular_accel, ui->chartView_da_gyro});
}

void MainWindow::on_pushButton_fv_sync_clicked()
{
    toggle_synchronisation();
}

void MainWindow::on_pushButton_da_sync_clicked()
{
    toggle_synchronisation();
}

void MainWindow::toggle_synchronisation()
{
    // From the value before this click.
    pushButton_fv_sync_clicked();
    pushButton_da_sync_clicked();
    if (fv_da_synchronised) {
        fv_da_synchronised = false;
        return;
    }
    fv_da_synchronised = true;
    // A running group is stopped (and drawn), and its twin started with it, in manual type.
    if (ui->pushButton_da_sb->text() != idle_text) {
        pushButton_da_sb_clicked();
        pushButton_fv_sb_clicked();
    }
    ui->comboBox_da_buffering_type->setCurrentIndex(int(BufferingType::Manual));
    ui->label_da_buffering_time->hide();
    ui->lineEdit_da_buffering_time->hide();
    if (ui->pushButton_fv_sb->text() != idle_text) {
        pushButton_fv_sb_clicked();
        pushButton_da_sb_clicked();
    }
    ui->comboBox_fv_buffering_type->setCurrentIndex(int(BufferingType::Manual));
    ui->label_fv_buffering_time->hide();
    ui->lineEdit_fv_buffering_time->hide();
}
