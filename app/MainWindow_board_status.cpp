// What the board reports of itself (firmware, battery, mode), its restart, the BLE dongle's
// firmware and boot mode, and the firmware-update page.
#include "MainWindow.h"

#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QStatusBar>

#include "DialogSteps.h"
#include "Dialogs.h"
#include "QSerialPortAsync.h"
#include "ui_MainWindow.h"

namespace {

// The boot button's caption doubles as its state: txb_status_detected writes one of these two
// texts, and on_pushButton_txb_bl_boot_clicked compares the caption with the first to choose the
// command to send.
const QString boot_mode_command = QStringLiteral("Put TXB to Boot Mode");
const QString normal_mode_command = QStringLiteral("Enter TXB to Normal Mode");
// The page's reports of the board's mode: the board's answers, and the form's text.
const QString boot_mode_report = QStringLiteral("TXB is in Boot Mode.");
const QString normal_mode_report = QStringLiteral("TXB is in Normal Mode.");
// Differs from the report above only by the missing full stop. forget_board_mode compares whole
// strings, so each constant must match the text on the page exactly.
const QString form_mode_report = QStringLiteral("TXB is in Normal Mode");

// The battery pictures by level 0 to 4 of the charge.
const char* const charging_pictures[5] = {
    ":/files/battery_q0_charging.png", ":/files/battery_q1_charging.png", ":/files/battery_q2_charging.png",
    ":/files/battery_q3_charging.png", ":/files/battery_q4_charging.png"};
const char* const on_battery_pictures[5] = {":/files/battery_q0.png", ":/files/battery_q1.png",
                                            ":/files/battery_q2.png", ":/files/battery_q3.png",
                                            ":/files/battery_q4.png"};

// Maps a charge to an index into the two picture tables, so the result must stay within 0 to 4.
// The limits belong to the lower level: 80 gives 3 and 81 gives 4, 20 gives 0 and 21 gives 1. A
// value above 100 still gives 4.
int battery_level(uint8_t percent)
{
    if (percent > 80)
        return 4;
    if (percent > 60)
        return 3;
    if (percent > 40)
        return 2;
    if (percent > 20)
        return 1;
    return 0;
}

} // namespace

// Appends to the current title rather than building it, so a second report would add the text
// twice. open_link clears the flag and resets the title, which lets the next connection's report
// through. A null sender returns before the flag is set, so a later report still counts.
void MainWindow::board_firmware_received(QTXB* sender)
{
    // The title carries the firmware text once per connection.
    if (txb->firmware_received || !sender)
        return;
    txb->firmware_received = true;
    setWindowTitle(windowTitle() + QStringLiteral(" (Board Firmware: ") + sender->board_firmware + QLatin1Char(')'));
}

// Shows the battery as a picture and a tooltip. The percentage matters only while charging or on
// battery: Charging with 55 gives level 2, battery_q2_charging.png and "Battery is charging
// (55%)". close_link calls this with NotDetected and 0 to take the last board's charge off the
// window.
void MainWindow::battery_state_received(BatteryState state, uint8_t percent)
{
    QString pixmap;
    QString tip;
    const int level = battery_level(percent);
    const QString shown = QString::number(percent);
    switch (state) {
    case BatteryState::NotDetected:
        pixmap = QStringLiteral(":/files/battery_state_not_detected.png");
        tip = QStringLiteral("Battery state not detected");
        break;
    case BatteryState::FullyCharged:
        pixmap = QStringLiteral(":/files/battery_fully_charged.png");
        tip = QStringLiteral("Battery is fully charged");
        break;
    case BatteryState::Charging:
        pixmap = QLatin1String(charging_pictures[level]);
        tip = QStringLiteral("Battery is charging (") + shown + QStringLiteral("%)");
        break;
    case BatteryState::NotConnected:
        pixmap = QStringLiteral(":/files/battery_not_connected.png");
        tip = QStringLiteral("Battery is not connected");
        break;
    case BatteryState::OnBattery:
        pixmap = QLatin1String(on_battery_pictures[level]);
        tip = QStringLiteral("TXB works on battery (") + shown + QStringLiteral("%)");
        break;
    // An unlisted state returns before the label is touched, so the previous picture and tooltip
    // stay instead of being replaced by empty ones.
    default:
        return;
    }
    ui->label_battery->setPixmap(QPixmap(pixmap));
    ui->label_battery->setToolTip(tip);
}

// Fits the window to the board's mode. Boot and Normal are modes the board is in; the two Entering
// states are transitions that end the link, so the user has to connect again. open_link then
// requests the mode, and the answer comes back here to enable the boot button.
void MainWindow::txb_status_detected(TXB_Mode_Status status)
{
    switch (status) {
    case TXB_Mode_Status::Boot: {
        clear_charts(ChartClearFlags::All);
        const QString& text = boot_mode_report;
        ui->statusbar->showMessage(text, 5000);
        ui->label_txb_bl_info->setText(text);
        ui->pushButton_txb_bl_boot->setText(normal_mode_command);
        ui->groupBox_txb_bl->setEnabled(true);
        ui->progressBar_txb_bl->setEnabled(false);
        ui->pushButton_txb_bl_boot->setEnabled(true);
        // Called directly because the path may not have changed, in which case the field sends no
        // signal. It must follow the disabling of the progress bar: it enables the bar again when
        // the field already names an existing .bin file.
        on_lineEdit_txb_bl_file_address_textChanged(ui->lineEdit_txb_bl_file_address->text());
        // Covers the tabs from tools_tab_record up to, but not including, tools_tab_update. This
        // relies on the update tab having the highest index of those to be handled.
        for (int tab = tools_tab_record; tab < tools_tab_update; ++tab)
            ui->tabWidget_tools->setTabEnabled(tab, false);
        ui->tabWidget_tools->setCurrentIndex(tools_tab_update);
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 ui->tabWidget_charts, ui->groupBox_view_rate, ui->groupBox_time_scope,
                 ui->groupBox_charts_shared_tools, ui->groupBox_sensor, ui->pushButton_mouse_mode})
            widget->setEnabled(false);
        break;
    }
    case TXB_Mode_Status::Normal: {
        const QString& text = normal_mode_report;
        ui->statusbar->showMessage(text, 1000);
        ui->label_txb_bl_info->setText(text);
        ui->pushButton_txb_bl_boot->setText(boot_mode_command);
        ui->groupBox_txb_bl->setEnabled(false);
        ui->pushButton_txb_bl_boot->setEnabled(true);
        // The current tab is left out of the list below because it depends on a detected sensor,
        // not on the mode alone.
        ui->tabWidget_tools->setTabEnabled(tools_tab_current, txb->sensor_state == Sensor_Detect_Status::Detected);
        for (int tab : {tools_tab_record, tools_tab_sd, tools_tab_ble, tools_tab_magnet, tools_tab_update})
            ui->tabWidget_tools->setTabEnabled(tab, true);
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 ui->groupBox_sensor, ui->tabWidget_charts, ui->groupBox_main_right, ui->groupBox_view_rate,
                 ui->groupBox_time_scope, ui->groupBox_charts_shared_tools, ui->pushButton_mouse_mode})
            widget->setEnabled(true);
        break;
    }
    case TXB_Mode_Status::EnteringBoot:
        // The connect handler is a toggle: without this check it would open a link when none is
        // open. Closing comes before the label is written, since close_link may replace a mode
        // report there with its own text.
        if (serial->isOpen())
            on_pushButton_connect_clicked();
        clear_charts(ChartClearFlags::All);
        DialogSteps::show_box(this, QMessageBox::Information, QStringLiteral("Entering Boot Mode"),
                 QStringLiteral("TXB is rebooting to boot mode. Wait until low speed white LED blinking on the TXB "
                                "board and then press \"connect\" button. To exit from boot mode, power down it or "
                                "connect to TXB again and enter it to normal mode."));
        ui->label_txb_bl_info->setText(QStringLiteral("TXB is trying to enter boot mode."));
        ui->groupBox_txb_bl->setEnabled(false);
        ui->pushButton_txb_bl_boot->setEnabled(false);
        break;
    case TXB_Mode_Status::EnteringNormal:
        if (serial->isOpen())
            on_pushButton_connect_clicked();
        DialogSteps::show_box(this, QMessageBox::Information, QStringLiteral("Entering Boot Mode"),
                 QStringLiteral("TXB is rebooting to normal mode. Wait until low speed white LED blinking on the TXB "
                                "board and then press \"connect\" again."));
        ui->label_txb_bl_info->setText(QStringLiteral("TXB is trying to enter normal mode."));
        ui->groupBox_txb_bl->setEnabled(false);
        // Stays disabled until a Boot or Normal report arrives, so no second mode command can be
        // sent from here during the restart.
        ui->pushButton_txb_bl_boot->setEnabled(false);
        break;
    default:
        break;
    }
}

void MainWindow::on_pushButton_restart_clicked()
{
    txb->reset_txb();
    ui->statusbar->showMessage(QStringLiteral("Restart command sent to TXB."), 3000);
}

void MainWindow::on_pushButton_ble_boot_clicked()
{
    // Written before the request, so that the result shown by ble_boot replaces this text and not
    // the other way round.
    ui->label_ble_info->setText(QStringLiteral("Try to enter BLE in boot mode"));
    txb->enter_ble_boot_mode();
}

void MainWindow::ble_boot(bool done)
{
    ui->label_ble_info->setText(done ? QStringLiteral("BLE entered to Boot mode")
                                     : QStringLiteral("BLE cannot enter to Boot mode"));
}

// Replaces the "connecting to BLE Dongle..." text that open_link shows when it requests this
// version.
void MainWindow::ble_firmware_received()
{
    ui->label_ble_info->setText(txb->ble_firmware);
}

// --- Firmware update page -------------------------------------------------------------------

void MainWindow::on_pushButton_txb_bl_boot_clicked()
{
    // Any caption other than the boot command takes the second branch. Leaving boot mode has no
    // command of its own: it uses the same reset as the restart button.
    if (ui->pushButton_txb_bl_boot->text() == boot_mode_command) {
        ui->label_txb_bl_info->setText(QStringLiteral("Try to enter TXB in Boot mode"));
        txb->enter_boot_mode();
    } else {
        ui->label_txb_bl_info->setText(QStringLiteral("Try to enter TXB in Normal mode"));
        txb->reset_txb();
    }
}

void MainWindow::on_pushButton_txb_bl_load_clicked()
{
    // The image's usual name at the top of the drive, or in the working folder where the root
    // is not the user's (DialogSteps::proposed_file).
    txb->update.file_name = Dialogs::current().open_file_name(
        this, QStringLiteral("Load TXB Update file"), DialogSteps::proposed_file(QStringLiteral("NVTXB_FW_V1.0.bin")),
        QStringLiteral("Binary (*.bin)"));
    // A changed text also runs the textChanged handler, which stores the name again and sets the
    // update button and progress bar to suit the file.
    ui->lineEdit_txb_bl_file_address->setText(txb->update.file_name);
    if (!txb->update.file_name.isEmpty())
        ui->label_txb_bl_info->setText(QStringLiteral("TXB update file is selected."));
}

void MainWindow::on_lineEdit_txb_bl_file_address_textChanged(QString arg1)
{
    // Stored before the checks, so update.file_name follows the field even when the path is not
    // usable.
    txb->update.file_name = arg1;
    // The suffix check is case-sensitive: "fw.bin" passes, "fw.BIN" does not.
    if (QFile::exists(arg1) && arg1.endsWith(QLatin1String(".bin"))) {
        // While an update runs the load button is disabled, and the update button keeps its state.
        if (ui->pushButton_txb_bl_load->isEnabled())
            ui->pushButton_txb_bl_update->setEnabled(true);
        ui->progressBar_txb_bl->setEnabled(true);
        ui->pushButton_txb_bl_update->setToolTip(QStringLiteral("Update TXB Firmware"));
        return;
    }
    if (arg1.isEmpty())
        return;
    ui->pushButton_txb_bl_update->setToolTip(QStringLiteral("File not exists. select a valid file."));
    ui->pushButton_txb_bl_update->setEnabled(false);
    ui->progressBar_txb_bl->setEnabled(false);
}

void MainWindow::on_pushButton_txb_bl_update_clicked()
{
    // Choosing another port closes the link but leaves the page as it was. Started then, the
    // update would send into a closed port and report timeouts as if a board stayed silent.
    if (!serial->isOpen()) {
        ui->label_txb_bl_info->setText(QStringLiteral("No TXB board is connected: the update did not start. Connect "
                                                      "the board in boot mode and start the update again."));
        return;
    }
    // Without a key nothing can start: its message is the page's only one. A key that others
    // can read is used, and the page says so for as long as it shows this update.
    const bool key_loaded = txb->update.load_key();
    // Read after load_key and shown before the early return, so the label is brought up to date
    // even when no key was loaded.
    ui->label_txb_bl_key->setText(txb->update.key_caution());
    ui->label_txb_bl_key->setVisible(!txb->update.key_caution().isEmpty());
    if (!key_loaded)
        return;
    ui->label_txb_bl_info->setText(QStringLiteral("Update started."));
    txb->update.file_name = ui->lineEdit_txb_bl_file_address->text();
    if (txb->update.start()) {
        // The inputs stay disabled until txb_update_message reports the end with a message box, or
        // until close_link finds the update still running and gives them back.
        set_update_inputs_enabled(false);
        return;
    }
    ui->label_txb_bl_info->setText(QStringLiteral("Update failed. select a valid file."));
    set_update_inputs_enabled(true);
}

// close_link calls this when no update was running. Only the mode reports are replaced, because
// they no longer hold without a link; other texts, such as "TXB is trying to enter boot mode.",
// stay readable.
void MainWindow::forget_board_mode()
{
    const QString shown = ui->label_txb_bl_info->text();
    if (shown == boot_mode_report || shown == normal_mode_report || shown == form_mode_report)
        ui->label_txb_bl_info->setText(QStringLiteral("No TXB board is connected."));
}

// The load button must stay in this list: on_lineEdit_txb_bl_file_address_textChanged takes its
// enabled state as the sign that no update is running.
void MainWindow::set_update_inputs_enabled(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->pushButton_txb_bl_update, ui->pushButton_txb_bl_boot,
                                                           ui->pushButton_txb_bl_load,
                                                           ui->lineEdit_txb_bl_file_address})
        widget->setEnabled(enabled);
}

void MainWindow::txb_update_progress(uint8_t value)
{
    ui->progressBar_txb_bl->setValue(value);
}

// Without message_box this is a step report and the update goes on; with it the update has ended,
// and warning tells failure from success. A failure leaves the link open, while success closes it.
void MainWindow::txb_update_message(bool warning, bool message_box, QString str_info, QString str_status)
{
    if (!message_box) {
        ui->label_txb_bl_info->setText(str_info);
        // Shown without a time limit, so the step stays visible until the next one replaces it or
        // the end report clears it.
        ui->statusbar->showMessage(str_status);
        return;
    }
    ui->statusbar->clearMessage();
    if (warning) {
        // The page keeps the failure, not the step that ran before it.
        ui->label_txb_bl_info->setText(str_status);
        DialogSteps::show_box(this, QMessageBox::Warning, str_info, str_status);
    } else {
        DialogSteps::show_box(this, QMessageBox::Information, str_info, str_status);
        // The board restarts with its new firmware.
        if (serial->isOpen())
            on_pushButton_connect_clicked();
    }
    set_update_inputs_enabled(true);
}
