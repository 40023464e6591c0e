// Finding boards and dongles among the serial ports, and connecting to and disconnecting from
// the one chosen in the port list.
#include "MainWindow.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStatusBar>

#include <climits>

#include "ChannelFlag.h"
#include "PortList.h"
#include "QChartViewWithScrollBar.h"
#include "QScanner.h"
#include "QSerialPortAsync.h"
#include "SerialDeviceSet.h"
#include "ui_MainWindow.h"

namespace {

// What each item of the port list carries: the port it opens and the kind of device behind it
// (-1 for a port found by probing, whose kind is not known).
constexpr int port_name_role = Qt::UserRole;
constexpr int port_kind_role = Qt::UserRole + 1;

const QString probe_not_found = QStringLiteral("Not found any TXB. check your connections.");

struct Recognised
{
    const char* prefix;
    int kind;
    const char* icon;
};

constexpr Recognised recognised_devices[] = {
    {"NRV TXB", 0, ":/files/USB.png"},
    {"NRV BLE Dongle", 1, ":/files/Bluetooth.png"},
};

// Why a port did not open, in the user's words. Qt locks a port through a lock file named
// "LCK.." and the port's name (less "/dev/", as portName() gives it), and reports a lock it
// cannot take, whether another program holds it or the name makes no file name, as a
// permission error.
#ifdef NAME_MAX
constexpr int longest_file_name = NAME_MAX;
#else
constexpr int longest_file_name = 255;
#endif

QString open_failure(const QSerialPort& port)
{
    const QString name = port.portName();
    if (QFile::encodeName(name).size() + 5 > longest_file_name)
        return QStringLiteral("the port's name is too long (%1 characters)").arg(name.size());
    const QFileInfo device(name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name);
    if (port.error() == QSerialPort::PermissionError && device.isReadable() && device.isWritable())
        return QStringLiteral("the port is in use by another program");
    return port.errorString();
}

void add_port_item(QComboBox* combo, const QString& text, const QString& port_name, int kind, const char* icon)
{
    combo->addItem(text, port_name);
    const int item = combo->count() - 1;
    combo->setItemData(item, kind, port_kind_role);
    combo->setItemIcon(item, QIcon(QLatin1String(icon)));
}

} // namespace

void MainWindow::on_pushButton_scan_clicked()
{
    scan_ports();
}

void MainWindow::scan_ports()
{
    if (!scanner->done) {
        ui->statusbar->showMessage(QStringLiteral("UI is scanning ports. please wait..."));
        return;
    }
    if (serial->isOpen())
        on_pushButton_connect_clicked();

    // Every scan builds the list anew, so no entry can outlive the port it named.
    ui->comboBox_ports->clear();
    ports.clear();
    ui->statusbar->showMessage(QStringLiteral("Checking Ports..."));

    int count = 0;
    SerialDeviceSet devices;
    if (devices.open()) {
        for (uint32_t index = 0; devices.device(index); ++index) {
            uint8_t bytes[SerialDeviceSet::description_buffer_size] = {};
            const int written = devices.bus_reported_description(index, bytes, int(sizeof bytes));
            if (written < 0)
                continue;
            // The low byte of each UTF-16 unit, read as Latin-1; the terminating unit is left out.
            QString description;
            for (int at = 0; at < written - 2; at += 2)
                description += QLatin1Char(char(bytes[at]));

            for (const Recognised& device : recognised_devices) {
                if (!description.startsWith(QLatin1String(device.prefix)))
                    continue;
                // A device without a port name (its friendly name cannot be read or holds none)
                // leaves nothing to open.
                const QString port_name = devices.port_name(index);
                if (port_name.isEmpty())
                    continue;
                ++count;
                ports.append(Port_t{device.kind, description, port_name});
                add_port_item(ui->comboBox_ports, description, port_name, device.kind, device.icon);
            }
        }
    }

    if (count != 0) {
        ui->statusbar->showMessage(count == 1 ? QStringLiteral("One TXB found.")
                                              : QString::number(count) + QStringLiteral(" TXBs found."));
        ui->comboBox_ports->setEnabled(true);
        return;
    }
    ui->statusbar->showMessage(QStringLiteral("Cannot found any TXB."));
    ui->comboBox_ports->setEnabled(false);
    scanner->scan();
}

void MainWindow::on_scanner_report(const QString& report_text)
{
    ui->statusbar->showMessage(report_text);
}

void MainWindow::on_scan_finished(const QStringList& portNames)
{
    ui->pushButton_connect->setEnabled(true);
    ui->comboBox_ports->setEnabled(true);
    ui->comboBox_ports->clear();
    for (const QString& name : portNames)
        add_port_item(ui->comboBox_ports, name, name, -1, ":/files/USB.png");
    if (portNames.isEmpty()) {
        ui->pushButton_message->setVisible(true);
        ui->statusbar->showMessage(probe_not_found, 5000);
        log_message(false, probe_not_found);
        ui->comboBox_ports->setEnabled(false);
    }
}

void MainWindow::on_comboBox_ports_currentIndexChanged(int)
{
    // Only the port is closed: the tick, the panels and the board object stay as they are.
    if (!serial->isOpen())
        return;
    ui->pushButton_connect->setToolTip(QStringLiteral("Connect"));
    ui->pushButton_connect->setIcon(QIcon(QStringLiteral(":/files/connect.png")));
    serial->close();
    ui->statusbar->showMessage(QStringLiteral("Port disconnected."));
}

void MainWindow::on_pushButton_connect_clicked()
{
    if (serial->isOpen())
        close_link();
    else
        open_link();
}

void MainWindow::open_link()
{
    QComboBox* combo = ui->comboBox_ports;
    if (combo->count() == 0) {
        ui->statusbar->showMessage(QStringLiteral("Not found any device!"));
        return;
    }
    const QString text = combo->currentText();
    ui->statusbar->showMessage(QStringLiteral("connecting to ") + text + QStringLiteral("."));

    // The chosen item names its own port; two devices of one description stay apart.
    QString port_name = combo->currentData(port_name_role).toString();
    if (port_name.isEmpty())
        port_name = text;
    serial->setPortName(port_name);
    if (!serial->open(QIODevice::ReadWrite)) {
        ui->statusbar->showMessage(QStringLiteral("Cannot open ") + text + QStringLiteral(": ") + open_failure(*serial)
                                   + QStringLiteral("."));
        ui->pushButton_connect->setToolTip(QStringLiteral("Connect to COM port"));
        ui->pushButton_connect->setIcon(QIcon(QStringLiteral(":/files/connect.png")));
        return;
    }
    serial->clear(QSerialPort::AllDirections);

    txb->reset_link();
    clear_charts(ChartClearFlags::All);

    clear_messages();

    attitude_filter_ready = false;
    txb->expect_sensor_report();
    txb->firmware_received = false;
    register_map_built = false;
    txb->accel_in_ms2 = true;
    reset_record_counters();

    ui->chartView_rt_accel->set_y_axis_title(QStringLiteral("Acceleration(m/s2)"));
    ui->chartView_fv_accel->set_y_axis_title(QStringLiteral("Acceleration(m/s2)"));
    ui->chartView_da_accel->set_y_axis_title(txb->fft_amplitude ? QStringLiteral("Acceleration(m/s2)")
                                                                : QStringLiteral("Acceleration(m/s2√Hz)"));

    // Drops the firmware text an earlier connection appended.
    setWindowTitle(QStringLiteral("Trelmo v") + QString::number(program_version, 'g', 6));

    ui->label_calibrated->hide();
    ui->pushButton_calibration_download->hide();
    ui->pushButton_calibration_clear->hide();
    // A download the last connection left unanswered asked nothing of this one.
    calibration_download_path.clear();

    txb->request_sensor_model();
    txb->request_firmware_version();
    txb->request_txb_mode();
    txb->request_battery_state();
    forget_applied_magnet_configuration();
    txb->request_magnet_configuration();
    txb->set_registry_update_rate(10);
    txb->request_calibration_state();

    for (QCheckBox* box : {ui->checkBox_AX, ui->checkBox_AY, ui->checkBox_AZ, ui->checkBox_GX, ui->checkBox_GY,
                           ui->checkBox_GZ, ui->checkBox_I0, ui->checkBox_I1, ui->checkBox_I2})
        box->setChecked(true);

    if (txb->magnet_enabled != 0) {
        for (uint8_t series = 0; series < 4; ++series) {
            ui->chartView_rt_magnet->show_series(series);
            ui->chartView_fv_magnet->show_series(series);
        }
    } else {
        ui->groupBox_chartView_rt_magnet_temp->hide();
        ui->groupBox_chartView_fv_magnet_temp->hide();
    }

    // Magnetometer x, y, z and magnitude.
    for (int channel = magnet_flag; channel <= magnet_norm_flag; ++channel)
        txb->channel_flags[channel] = true;
    txb->view_rate = 1000.0;

    ui->groupBox_da->setEnabled(true);

    if (txb->magnet_temperature_enabled && ui->checkBox_MT->isChecked()) {
        ui->chartView_rt_magnet_temp->show_series(0);
        ui->chartView_fv_magnet_temp->show_series(0);
    } else {
        ui->groupBox_chartView_rt_magnet_temp->hide();
        ui->groupBox_chartView_fv_magnet_temp->hide();
    }

    ui->groupBox_range->setEnabled(true);
    ui->groupBox_accel->setEnabled(true);
    ui->groupBox_magnet_axis->setVisible(true);
    ui->groupBox_ints->setEnabled(true);
    ui->groupBox_axis->setEnabled(true);

    ui->tabWidget_charts->setCurrentIndex(charts_tab_realtime);

    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->groupBox_charts_shared_tools, ui->groupBox_fv_panel, ui->label_time_scope, ui->label_pps,
             ui->comboBox_time_scope, ui->comboBox_pps, ui->label_sensor_sps, ui->label_magnet_sps,
             ui->label_battery, ui->pushButton_restart, ui->tabWidget_tools})
        widget->setEnabled(true);

    // Record tab.
    ui->pushButton_start->setEnabled(true);
    ui->checkBox_auto_label->setEnabled(true);
    ui->pushButton_stop->setEnabled(false);
    ui->pushButton_pause->setEnabled(false);
    ui->pushButton_open_data->setEnabled(true);
    if (!ui->checkBox_auto_label->isChecked()) {
        ui->pushButton_browse_data->setEnabled(true);
        ui->lineEdit_address_data->setEnabled(true);
    }
    ui->label_data_file_name->setEnabled(true);
    ui->label_data_counter->setEnabled(true);

    on_lineEdit_address_data_textChanged(txb->data_file_name);
    on_lineEdit_address_interrupt_textChanged(txb->interrupt_file_name);
    on_lineEdit_address_magnet_textChanged(txb->magnet_file_name);

    const bool interrupts = ui->checkBox_record_ints->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->pushButton_open_interrupt, ui->pushButton_browse_interrupt,
                                                           ui->lineEdit_address_interrupt, ui->label_interrupt_file_name})
        widget->setEnabled(interrupts);
    ui->checkBox_record_ints->setEnabled(true);

    const bool magnet = ui->checkBox_record_magnet->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->pushButton_open_magnet, ui->pushButton_browse_magnet,
                                                           ui->lineEdit_address_magnet, ui->label_magnet_file_name})
        widget->setEnabled(magnet);
    ui->checkBox_overwrite->setEnabled(true);
    ui->checkBox_record_magnet->setEnabled(true);

    // SD tab.
    ui->pushButton_refresh_sd->setEnabled(true);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->pushButton_delete_sd, ui->pushButton_download_sd, ui->pushButton_format_sd, ui->pushButton_start_sd,
             ui->listWidget_files, ui->pushButton_stop_sd, ui->pushButton_pause_sd})
        widget->setEnabled(false);

    for (QWidget* widget : std::initializer_list<QWidget*>{ui->tabWidget_conf_reg, ui->label_sensor, ui->label_family,
                                                           ui->comboBox_family, ui->comboBox_sensor})
        widget->setEnabled(true);

    ui->tabWidget_tools->setCurrentIndex(tools_tab_record);
    ui->tabWidget_conf_reg->setCurrentIndex(conf_reg_tab_config);
    ui->pushButton_status->setEnabled(true);

    QString description;
    for (const PortList::Port_t& listed : PortList::available_ports()) {
        if (listed.port_name == port_name) {
            description = listed.description;
            break;
        }
    }
    ui->statusbar->showMessage(QStringLiteral("Connected to ") + port_name + QStringLiteral(",\t") + description);

    register_display_base = 16;
    ui->radioButton_hex->setChecked(true);

    ui_timer.setInterval(20);
    ui_timer.start();

    ui->pushButton_connect->setIcon(QIcon(QStringLiteral(":/files/disconnect.png")));
    ui->scrollArea_record->setEnabled(true);

    for (QChartViewWithScrollBar* view : realtime_chart_views())
        view->disconnect_scroll_bars();

    // A port found by probing has no known kind: the BLE panel stays as it was.
    bool known_kind = false;
    const int kind = combo->currentData(port_kind_role).toInt(&known_kind);
    if (known_kind && kind == 1) {
        ui->pushButton_ble_search->show();
        ui->listWidget_ble_list->show();
        ui->pushButton_ble_boot->hide();
        ui->tabWidget_tools->setCurrentIndex(tools_tab_ble);
        ui->label_ble_info->setText(QStringLiteral("connecting to BLE Dongle..."));
        txb->request_ble_firmware_version();
    } else if (known_kind && kind >= 0) {
        ui->pushButton_ble_search->hide();
        ui->listWidget_ble_list->hide();
        ui->pushButton_ble_boot->show();
        ui->label_ble_info->setText(QStringLiteral("BLE is ready."));
    }

    ui->pushButton_connect->setToolTip(QStringLiteral("Disconnect"));
}

void MainWindow::close_link()
{
    ui_timer.stop();
    serial->close();
    const bool updating = txb->update.running();
    txb->update.reset();
    sd_card_link_closed();
    ui->statusbar->showMessage(QStringLiteral("Port disconnected."));

    ui->pushButton_connect->setToolTip(QStringLiteral("Connect to COM port"));
    ui->pushButton_connect->setIcon(QIcon(QStringLiteral(":/files/connect.png")));
    ui->pushButton_status->setIcon(QIcon(QStringLiteral(":/files/black.png")));

    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->groupBox_fv_panel, ui->tabWidget_tools, ui->label_time_scope, ui->label_pps, ui->comboBox_time_scope,
             ui->comboBox_pps, ui->label_sensor_sps, ui->label_magnet_sps, ui->label_battery, ui->pushButton_restart})
        widget->setEnabled(false);

    battery_state_received(BatteryState::NotDetected, 0);

    for (QWidget* widget : std::initializer_list<QWidget*>{ui->tabWidget_conf_reg, ui->label_sensor, ui->label_family,
                                                           ui->comboBox_family, ui->comboBox_sensor})
        widget->setEnabled(false);

    end_recording_with_link();

    ui->tabWidget_tools->setTabEnabled(tools_tab_sd, true);

    ui->label_current->setText(QStringLiteral("Disabled"));
    ui->progressBar_txb_bl->setValue(0);
    ui->groupBox_da->setEnabled(false);

    // The update machine was stopped without its end report: its inputs are given back here,
    // or they would stay disabled for the rest of the session.
    if (updating) {
        set_update_inputs_enabled(true);
        // The status bar tells why the link ended; the page says where that leaves the board.
        ui->label_txb_bl_info->setText(
            QStringLiteral("Update incomplete: the link to the TXB board closed in the %1 step. The board stays in its "
                           "boot loader: connect it again and start the update again.")
                .arg(txb->update.step_names.value(txb->update.last_step)));
    } else {
        forget_board_mode();
    }

    if (ui->pushButton_fv_sb->text() == QLatin1String("Stop and draw charts")) {
        pushButton_fv_sb_clicked();
        if (fv_da_synchronised)
            pushButton_da_sb_clicked();
    }

    for (QChartViewWithScrollBar* view : realtime_chart_views())
        view->connect_scroll_bars();
}

void MainWindow::serial_port_error(int error)
{
    // Only a device that is gone (unplugged, or the board's side closed) ends the link: left
    // open, the port would retry its writes on every loop turn while the window showed a live
    // board. Other errors leave the link as it is.
    if (error != QSerialPort::ResourceError || !serial->isOpen())
        return;
    const QString port = serial->portName();
    close_link();
    // The system's own text for a vanished device is whatever its last read or write failed
    // with ("Resource temporarily unavailable" for a pseudo-terminal), which reads as a hitch
    // to retry; what happened is that the board went away.
    const QString text =
        QStringLiteral("Connection to %1 lost: the board was unplugged or switched off, or its port closed.").arg(port);
    ui->statusbar->showMessage(text);
    log_message(false, text);
}

QList<QChartViewWithScrollBar*> MainWindow::realtime_chart_views() const
{
    return {ui->chartView_rt_accel, ui->chartView_rt_angular_accel, ui->chartView_rt_gyro, ui->chartView_rt_temp,
            ui->chartView_rt_EADC,  ui->chartView_rt_magnet,         ui->chartView_rt_magnet_temp};
}
