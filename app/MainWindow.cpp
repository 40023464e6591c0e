#include "MainWindow.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMovie>
#include <QRubberBand>
#include <QScreen>
#include <QTreeView>
#include <QWindow>

#include "ChartsKeyBoardEventsFilter.h"
#include "ChartsMouseEventsFilter.h"
#include "FileListsKeyBoardEventsFilter.h"
#include "FileListsMouseEventsFilter.h"
#include "FlowLayout.h"
#include "LayoutFence.h"
#include "QChartViewWithScrollBar.h"
#include "QScanner.h"
#include "QSerialPortAsync.h"
#include "ReadoutBackdrop.h"
#include "TreeModel.h"
#include "WarningRelay.h"
#include "calibrator.h"
#include "cube.h"
#include "ui_MainWindow.h"

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags())
{
    ui = new Ui_MainWindow;
    serial = new QSerialPortAsync;

    charts_mouse_filter = new ChartsMouseEventsFilter(ui);
    charts_keyboard_filter = new ChartsKeyBoardEventsFilter(ui);
    file_lists_mouse_filter = new FileListsMouseEventsFilter(ui);
    file_lists_keyboard_filter = new FileListsKeyBoardEventsFilter(ui);

    // The plain members hold their starting values from their declarations.
    txb = new QTXB(QTXB::LiveBoard);
    file_txb = new QTXB(QTXB::RecordFile);

    ui->setupUi(this);
    if (!cube::platform_supports_gl_widgets()) {
        // The window could not be drawn at all with the 3-D view in it; its page stays empty.
        // Removed before the window is first shown, which is what keeps it drawable.
        delete ui->openGLWidget_3d;
        ui->openGLWidget_3d = nullptr;
    }

    serial->setBaudRate(115200, QSerialPort::AllDirections);

    scanner = new QScanner;
    connect(scanner, &QScanner::scannerReport, this, &MainWindow::on_scanner_report);
    connect(scanner, &QScanner::ScanFinished, this, &MainWindow::on_scan_finished);
    scan_ports();

    // Default recording files, in the working directory's "Record" folder.
    const QString record_folder = QDir::currentPath() + QStringLiteral("/Record");
    txb->data_file_name = record_folder + QStringLiteral("/Recorded_Data.csv");
    txb->interrupt_file_name = record_folder + QStringLiteral("/Recorded_Interrupts.csv");
    txb->magnet_file_name = record_folder + QStringLiteral("/Recorded_Magnet.csv");
    ui->lineEdit_address_data->setText(txb->data_file_name);
    ui->lineEdit_address_interrupt->setText(txb->interrupt_file_name);
    ui->lineEdit_address_magnet->setText(txb->magnet_file_name);

    // A folder that cannot be made shows later, when a file in it cannot be opened.
    for (const char* name : {"/Record", "/Calibration"}) {
        const QString folder = QDir::currentPath() + QLatin1String(name);
        if (!QDir(folder).exists())
            QDir().mkdir(folder);
    }

    const QStringList headers{QString()};
    reg_map_model = new TreeModel(headers, QString(), this);
    config_model = new TreeModel(headers, QString(), this);
    ui->treeView_reg_map->setModel(reg_map_model);
    ui->treeView_config->setModel(config_model);

    sps_clock.start();

    make_connections();

    connect(ui->listWidget_calibration_files, &QListWidget::itemChanged, this, &MainWindow::calibration_mark_changed);
    for (QListWidget* list : {ui->listWidget_calibration_files, ui->listWidget_calibration_bins}) {
        list->installEventFilter(file_lists_keyboard_filter);
        list->viewport()->installEventFilter(file_lists_mouse_filter);
        // Calibration file names are longer than the list is wide: a name is elided in the
        // middle, which keeps its sensor and its ending readable, and its tool tip tells it whole.
        list->setTextElideMode(Qt::ElideMiddle);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                [list](const QModelIndex&, int first, int last) {
                    for (int row = first; row <= last; ++row) {
                        QListWidgetItem* item = list->item(row);
                        item->setToolTip(item->text());
                    }
                });
    }

    setup_charts();
    fit_option_widths();
    set_initial_visibility();
    setAcceptDrops(true);
    fit_to_screen();

    cube_roll = new double(0);
    cube_yaw = new double(0);
    cube_pitch = new double(0);
    // Where the platform cannot hold the 3-D view the form has none.
    if (ui->openGLWidget_3d)
        ui->openGLWidget_3d->set_angle_sources(cube_pitch, cube_yaw, cube_roll);

    // The 3-D view's validity colours fill these labels.
    for (QLabel* label : {ui->label_angleX, ui->label_angleY, ui->label_angleZ})
        label->setAutoFillBackground(true);
    // Their row's texts change at every tick: behind a fence they lay out the row again, not the
    // tab widget, which would repaint the whole tab for each.
    LayoutFence::wrap(ui->accel_values);
    // The read-outs the tick rewrites paint what lies beneath them from a picture, so that each
    // new text repaints the read-out alone, not the window and group box under it.
    for (QWidget* read_out : std::initializer_list<QWidget*>{
             ui->label_accel_unit, ui->checkBox_temp, ui->checkBox_EADC, ui->checkBox_MT, ui->label_accelX,
             ui->label_accelY, ui->label_accelZ, ui->label_gyroX, ui->label_gyroY, ui->label_gyroZ,
             ui->label_data_counter, ui->label_interrupts_counter, ui->label_magnet_counter})
        ReadoutBackdrop::install(read_out);

    // From here on, the program's warnings for the user (the board object's reports of rejected
    // input among them) are logged.
    warning_relay = new WarningRelay(this);
    connect(warning_relay, &WarningRelay::warning, this, [this](const QString& text) { log_message(false, text); });
}

// The form is wider than many screens: a window opened at its size would put the configuration
// tree and the tools out of reach. The window takes the form's size where that fits the screen's
// available area, and that area, less room for the window system's frame, where it does not.
void MainWindow::fit_to_screen()
{
    // The shared option row wraps onto a second line rather than squeeze its groups where the
    // left column is narrower than the row.
    QBoxLayout* row = ui->horizontalLayout_view_options;
    auto* flow = new FlowLayout;
    flow->setSpacing(row->spacing());
    while (QLayoutItem* item = row->takeAt(0))
        flow->addItem(item);
    row->addLayout(flow);

    // The record page shows every control, the magnetometer's file included, without
    // scrolling: the tools take the height its contents need from the configuration tree above.
    const int frame_width = 2 * ui->scrollArea_record->frameWidth();
    ui->scrollArea_record->setMinimumHeight(ui->scrollAreaWidgetContents_record->minimumSizeHint().height() +
                                            frame_width);

    const QScreen* where = screen();
    if (!where)
        return;
    // The frame is not known before the window is first shown; title bars and borders of the
    // common desktops stay within this.
    const QSize frame(16, 48);
    const QSize room = where->availableGeometry().size() - frame;
    const QSize fitted = size().boundedTo(room).expandedTo(minimumSize());
    if (fitted != size())
        resize(fitted);
}

// The configuration tree is read whole: where the right column is narrower than the tree needs,
// the charts give it the difference.
void MainWindow::fit_right_column()
{
    const QMargins margins = ui->tab_config->layout()->contentsMargins();
    const int room = ui->tab_config->width() - margins.left() - margins.right();
    const int short_by = ui->treeView_config->minimumWidth() - room;
    QList<int> sizes = ui->splitter_main->sizes();
    if (short_by <= 0 || !isVisible() || sizes.size() != 2 || sizes[0] <= short_by)
        return;
    sizes[0] -= short_by;
    sizes[1] += short_by;
    ui->splitter_main->setSizes(sizes);
}

MainWindow::~MainWindow()
{
    // Nothing may reach the window while it is taken apart: the tick stops, and every
    // connection into it is cut before the objects and widgets it reads go.
    ui_timer.stop();
    // A calibration run has no stop: its end is waited for, heard by nobody, before the window
    // it was started from goes.
    if (calibration_thread) {
        disconnect(calibration_thread, nullptr, this, nullptr);
        calibration_thread->wait();
        delete calibration_thread;
        calibration_thread = nullptr;
    }
    disconnect_incoming();
    // The view lets go of the tree's widgets (the combos are deleted below); it would otherwise
    // still lay out a deleted one while the window closes.
    ui->treeView_config->setModel(nullptr);

    delete ui;
    ui = nullptr;
    delete serial;
    delete charts_mouse_filter;
    delete charts_keyboard_filter;
    delete file_lists_mouse_filter;
    delete file_lists_keyboard_filter;
    delete txb;
    delete file_txb;
    delete scanner;

    sd_download.abandon();

    delete reg_map_model;
    delete config_model;
    delete rubber_band;

    qDeleteAll(config_combos);
    config_combos.clear();
    qDeleteAll(config_line_edits);
    config_line_edits.clear();

    delete cube_roll;
    delete cube_yaw;
    delete cube_pitch;
}

void MainWindow::make_connections()
{
    connect(&ui_timer, &QTimer::timeout, this, &MainWindow::ui_timer_tick);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::update_calibration_files_list);

    for (QChartViewWithScrollBar* view :
         {ui->chartView_fv_accel, ui->chartView_fv_angular_accel, ui->chartView_fv_gyro, ui->chartView_fv_interrupts,
          ui->chartView_fv_temp, ui->chartView_fv_EADC, ui->chartView_fv_magnet, ui->chartView_fv_magnet_temp,
          ui->chartView_da_accel, ui->chartView_da_angular_accel, ui->chartView_da_gyro, ui->chartView_load_accel,
          ui->chartView_load_angular_accel, ui->chartView_load_gyro, ui->chartView_load_interrupts,
          ui->chartView_load_temp, ui->chartView_load_EADC, ui->chartView_load_magnet,
          ui->chartView_load_magnet_temp})
        connect(view, &QChartViewWithScrollBar::chart_scrolled, this, &MainWindow::chart_scrolled);

    // The serial link, both ways: received chunks to the live board's parser only, and the
    // live board's frames to the transmit queue, which drops them while the port is closed.
    connect(serial, &QSerialPortAsync::bytes_received, &txb->parser, &QParser::parse);
    QSerialPortAsync* port = serial;
    connect(txb, &QTXB::Write, port, [port](QByteArray bytes) { port->write_async(bytes); });
    // Queued: the port must not be closed inside its own notification.
    connect(
        serial, &QSerialPort::errorOccurred, this,
        [this](QSerialPort::SerialPortError error) { serial_port_error(int(error)); }, Qt::QueuedConnection);

    connect(txb, &QTXB::board_firmware_received, this, &MainWindow::board_firmware_received);
    connect(txb, &QTXB::battery_state_received, this, &MainWindow::battery_state_received);
    connect(txb, &QTXB::sensor_model_detected, this, &MainWindow::sensor_detected);
    connect(txb, &QTXB::sensor_model_not_detected, this, &MainWindow::sensor_not_detected);
    connect(txb, &QTXB::txb_mode_detected, this, &MainWindow::txb_status_detected);
    connect(txb, &QTXB::sd_status, this, &MainWindow::sd_card_status);
    connect(txb, &QTXB::sd_format, this, &MainWindow::sd_card_format);
    connect(txb, &QTXB::sd_file_list, this, &MainWindow::sd_card_file_list);
    connect(txb, &QTXB::sd_file_delete, this, &MainWindow::sd_card_file_delete);
    connect(txb, &QTXB::sd_file_start, this, &MainWindow::sd_card_file_start);
    connect(txb, &QTXB::sd_file_pause, this, &MainWindow::sd_card_file_pause);
    connect(txb, &QTXB::sd_file_stop, this, &MainWindow::sd_card_file_stop);
    connect(txb, &QTXB::sd_file_rename, this, &MainWindow::sd_card_file_rename);
    connect(txb, &QTXB::sd_file_size, this, &MainWindow::sd_card_file_size);
    connect(txb, &QTXB::sd_file_download_size, this, &MainWindow::sd_card_file_download_size);
    connect(txb, &QTXB::sd_file_download, this, &MainWindow::sd_card_file_download);
    connect(txb, &QTXB::sd_file_download_done, this, &MainWindow::sd_card_file_download_done);
    connect(txb, &QTXB::sd_file_error, this, &MainWindow::sd_card_file_error);
    sd_download_silence_timer.setSingleShot(true);
    sd_download_silence_timer.setTimerType(Qt::PreciseTimer);
    connect(&sd_download_silence_timer, &QTimer::timeout, this, &MainWindow::sd_card_download_silent);
    connect(txb, &QTXB::b_boot, this, &MainWindow::ble_boot);
    connect(txb, &QTXB::ble_firmware_received, this, &MainWindow::ble_firmware_received);
    connect(txb, &QTXB::current_status, this, &MainWindow::current_measurement_status);

    connect(charts_mouse_filter, &ChartsMouseEventsFilter::mouseEventFilterTriggered, this,
            &MainWindow::handle_chart_mouse_event);
    connect(charts_keyboard_filter, &ChartsKeyBoardEventsFilter::keyBoardEventFilterTriggered, this,
            &MainWindow::handle_chart_keyboard_event);
    connect(file_lists_mouse_filter, &FileListsMouseEventsFilter::mouseEventFilterTriggered, this,
            &MainWindow::handle_file_list_mouse_event);
    connect(file_lists_keyboard_filter, &FileListsKeyBoardEventsFilter::keyBoardEventFilterTriggered, this,
            &MainWindow::handle_file_list_keyboard_event);

    connect(&txb->update, &QUpdate::update_message, this, &MainWindow::txb_update_message);
    connect(&txb->update, &QUpdate::update_progress, this, &MainWindow::txb_update_progress);

    connect(txb, &QTXB::magnet_configuration_updated, this, &MainWindow::magnet_configuration);
    connect(txb, &QTXB::changeRegistryUpdateRate, this, &MainWindow::change_registry_update_rate);
    connect(txb, &QTXB::register_written, this, &MainWindow::show_written_register);
    connect(txb, &QTXB::accel_range_taken, this, &MainWindow::follow_accel_range);
    connect(txb, &QTXB::settings_unconfirmed, this, [this](const QString& text) { log_message(true, text); });
    connect(txb, &QTXB::calibration_file_uploaded, this, &MainWindow::calibration_file_uploaded);
    connect(txb, &QTXB::sensor_calibrated, this, &MainWindow::sensor_calibrated);
    connect(txb, &QTXB::sensor_calibration_cleared, this, &MainWindow::sensor_calibration_cleared);
    connect(txb, &QTXB::sensor_calibration_file, this, &MainWindow::sensor_calibration_file);
    connect(txb, &QTXB::recording_failed, this, &MainWindow::on_recording_failed);
    connect(txb, &QTXB::recording_ended, this, &MainWindow::on_recording_ended);

    // The worker emits all three in the GUI thread (it relays its column threads' progress).
    QAllanVariance* allan = &txb->allan_variance;
    connect(allan, &QAllanVariance::ResultsReady, this, &MainWindow::AllanVarianceResultsReady);
    allan_progress_connection = connect(
        allan, &QAllanVariance::progress, allan, [this](int value) { on_allan_progress(value); },
        Qt::DirectConnection);
    allan_report_connection = connect(
        allan, &QAllanVariance::report, allan, [this](const QString& text) { on_allan_report(text); },
        Qt::DirectConnection);
}

void MainWindow::set_initial_visibility()
{
    // Option groups and panels wait for a sensor or for the tab that needs them.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->groupBox_load_save_draw, ui->groupBox_load_panel, ui->groupBox_fv_panel, ui->pushButton_fv_sync,
             ui->label_little_logo, ui->groupBox_accel, ui->groupBox_magnet_axis, ui->groupBox_axis,
             ui->groupBox_range, ui->groupBox_ints, ui->groupBox_da, ui->label_fv_buffering_time,
             ui->label_da_buffering_time, ui->lineEdit_fv_buffering_time, ui->lineEdit_da_buffering_time,
             ui->groupBox_load_accel, ui->groupBox_load_ints, ui->groupBox_load_axis, ui->groupBox_load_range,
             ui->groupBox_load_magnet_axis})
        widget->hide();
    ui->pushButton_mouse_mode->setEnabled(false);
    ui->groupBox_charts_shared_tools->setEnabled(false);
    ui->pushButton_delete_sd->hide();
    ui->tabWidget_charts->setTabVisible(charts_tab_3d, false);
    ui->tabWidget_charts->setTabVisible(charts_tab_calibration, false);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->progressBar_fv, ui->progressBar_da, ui->progressBar_av, ui->groupBox_da_type, ui->label_calibrated,
             ui->pushButton_calibration_download, ui->pushButton_calibration_clear, ui->groupBox_chartView_av_accel,
             ui->groupBox_chartView_av_gyro, ui->progressBar_calibration, ui->pushButton_message,
             ui->label_txb_bl_key})
        widget->hide();
}

void MainWindow::disconnect_incoming()
{
    // The form's widgets signal during their own destruction (a tab widget losing its pages
    // changes its current tab), and the application reports the focus leaving this window.
    const QList<QObject*> descendants = findChildren<QObject*>();
    for (QObject* object : descendants)
        disconnect(object, nullptr, this, nullptr);
    disconnect(qGuiApp, nullptr, this, nullptr);

    for (QObject* sender : std::initializer_list<QObject*>{
             serial, scanner, txb, file_txb, &txb->update, &txb->allan_variance, charts_mouse_filter,
             charts_keyboard_filter, file_lists_mouse_filter, file_lists_keyboard_filter})
        disconnect(sender, nullptr, this, nullptr);
    disconnect(allan_progress_connection);
    disconnect(allan_report_connection);
}
