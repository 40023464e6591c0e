#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "AttitudeFilter.h"
#include "MessageEntries.h"
#include "MouseMode.h"
#include "QSensors.h"
#include "QTXB.h"
#include "Quaternion.h"
#include "RangeMode.h"
#include "RecordNames.h"
#include "RecordedRange.h"
#include "SdDownload.h"
#include "SensorReportPace.h"
#include "Triad.h"
#include "WindowTabs.h"

class ChartsKeyBoardEventsFilter;
class ChartsMouseEventsFilter;
class FileListsKeyBoardEventsFilter;
class FileListsMouseEventsFilter;
class QChartViewWithScrollBar;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QItemSelection;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QModelIndex;
class QMovie;
class QProgressBar;
class QPushButton;
class QResizeEvent;
class QRubberBand;
class QScanner;
class QSensors;
class QSerialPortAsync;
class QVariant;
class TreeModel;
class Ui_MainWindow;
class WarningRelay;
class calibrator;
struct ZoomWindow;

// What MainWindow::clear_charts empties, as a bit set of ints; 255 clears everything.
namespace ChartClearFlags {
enum : int {
    Realtime = 1,
    FullView = 2,
    DataAnalysis = 4,
    LoadedFile = 8,
    Magnet = 16,
    SensorConfig = 128,
    All = 255,
};
}

// Quantity of the rescale-by-kind operations of the chart groups.
namespace ChartKind {
enum : unsigned {
    Acceleration = 0,
    AngularAcceleration = 1,
    Gyro = 2,
    Interrupts = 3,
    Temperature = 4,
    ExternalAdc = 5,
    Magnet = 6,
    MagnetTemperature = 7,
    All = 8,
};
}

// State of the full-view and data-analysis buffering groups.
enum class BufferingState : int32_t {
    Idle = 0,
    Buffering = 1,
    Draw = 2,
    Waiting = 3,  // data analysis only: the spectra are being computed
};

// Index of the buffering-type combo boxes.
enum class BufferingType : int {
    Manual = 0,
    Single = 1,
    Periodic = 2,
};

// The program's one window. Its widgets come from the form app/MainWindow.ui, edited in Qt
// Designer. The window is declared here once; the slots of the chart, configuration,
// analysis and calibration features live beside those features as <folder>/MainWindow_*.cpp and
// are compiled into trelmo_app, the one target that may include ui_MainWindow.h.
//
// The window owns everything it creates: the serial port, the scanner, the four event filters,
// both board objects, both tree models, the angle cells of the 3-D view, and what its slots
// keep in members (the zoom band, the configuration-tree widgets). Everything runs in the GUI
// thread; worker threads of the board objects report back through queued signals.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // A board or BLE dongle recognised among the serial ports.
    struct Port_t
    {
        int kind = 0;         // 0 board, 1 BLE dongle
        QString description;  // as the bus reports it; also the port combo's item text
        QString port_name;    // what the serial port opens
    };

    // The cell of the register map being edited. Rows are int: a values message may add up
    // to 65535 registers.
    struct RegisterCursor
    {
        int row = 0;
        int column = 0;
        int parent_row = 0;  // -1 on a register row, else the row of its register
        int parent_column = 0;
        bool valid = false;  // false until a cell of the current map has been made current
    };

    // The program's version, as the window title and the About box show it.
    static constexpr double program_version = 3.32;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Adds a time-stamped notice (notice true) or warning to the message log, or counts it into
    // the entry it repeats (MessageEntries), and shows the log's button with the entry count.
    void log_message(bool notice, const QString& text);

    // Board discovery: fills the port combo box, or starts the probing scan.
    void scan_ports();
    void on_scanner_report(const QString& report_text);
    void on_scan_finished(const QStringList& portNames);
    // The 20-ms user-interface tick and its steps.
    void ui_timer_tick();
    void update_status_led();
    void update_sps_labels();
    void update_realtime_charts();
    // Rescales the real-time chart of a ChartKind (All: the seven) in the current range mode.
    void rescale_realtime_charts(unsigned kind);
    // The full y ranges of the real-time acceleration, angular-acceleration and gyro charts
    // from the sensor's limits.
    void set_realtime_full_ranges();
    // Handlers of the configuration tree's "Sample_Rate" and "Data_Rate" combo boxes, which the
    // tree connects by member pointer (they are not among the form's slots).
    void sample_rate_activated(int index);
    void data_rate_activated(int index);
    // The configuration tree of the sensor: built on detection and on a model choice, re-synced
    // from the sensor's options, and its combos enabled by the operating mode.
    void build_config_tree();
    void apply_power_mode(uint8_t mode);
    // Handlers of the tree's combos and of its decimation edit, connected by member pointer.
    void power_activated(int index);
    void accel_range_activated(int index);
    void angular_accel_range_activated(int index);
    void gyro_range_activated(int index);
    void self_test_activated(int index);
    void self_test_x_activated(int index);
    void self_test_y_activated(int index);
    void self_test_z_activated(int index);
    void data_type_activated(int index);
    void data_bits_activated(int index);
    void temperature_activated(int index);
    void external_adc_activated(int index);
    void high_pass_filter_x_activated(int index);
    void low_pass_filter_x_activated(int index);
    void iir_filter_x_activated(int index);
    void high_pass_filter_y_activated(int index);
    void low_pass_filter_y_activated(int index);
    void iir_filter_y_activated(int index);
    void high_pass_filter_z_activated(int index);
    void low_pass_filter_z_activated(int index);
    void iir_filter_z_activated(int index);
    void high_pass_filter_activated(int index);
    void high_pass_filter_path_activated(int index);
    void low_pass_filter_activated(int index);
    void iir_filter_activated(int index);  // for a common IIR combo, which no family shows
    void fir_filter_activated(int index);
    void filter_type_activated(int index);
    void decimation_text_changed();
    void decimation_editing_finished();
    // The tree's combo of a setting name, or null when the tree has none.
    QComboBox* config_combo(const QString& name) const;
    // Shared bodies of the channel check boxes of each quantity: axis 0..2 (3: magnet norm).
    void set_accel_channel(uint8_t axis, int state);
    void set_angular_accel_channel(uint8_t axis, int state);
    void set_gyro_channel(uint8_t axis, int state);
    void set_magnet_channel(uint8_t axis, int state);
    // What the tick hands on: the register map and configuration tree, the 3-D view (the
    // full-view and data-analysis steps are below).
    void refresh_register_map(bool force);
    void sync_config_tree();
    // The board's stream has shown another accelerometer range: full ranges follow its limits.
    void follow_accel_range();
    // The register map's rows: cells in the current display base, numbers read from cells,
    // and the view's two handlers, connected when the map is built.
    void format_register_row(int row, const QRegistry::Register_t& reg);
    // The host wrote a register: its row shows what the map now holds, locked or not.
    void show_written_register(uint16_t address);
    uint32_t parse_register_number(const QVariant& cell, bool* ok) const;
    uint32_t parse_register_text(const QString& text, bool* ok) const;
    bool register_cell_value(int row, int column, uint16_t* out) const;
    bool read_register_row(int row, QRegistry::Register_t* out) const;
    bool register_row_address_value(int row, uint16_t* address, uint16_t* value) const;
    void on_register_selection_changed(const QItemSelection& selected, const QItemSelection& deselected);
    void on_register_data_changed(const QModelIndex& top_left, const QModelIndex& bottom_right,
                                  const QList<int>& roles);
    void update_3d_view();
    // The 29 chart views set up and listed in `charts`.
    void setup_charts();
    // The option texts beside the charts, and the labels of the sensor's row and the register
    // map, get the widths their longest texts need in their font.
    void fit_option_widths();
    // The window opens within the screen's available area.
    void fit_to_screen();
    // The right column grows to the width the configuration tree needs, taken from the charts.
    void fit_right_column();
    // Empties the chart groups and views named by a ChartClearFlags bit set.
    void clear_charts(int flags);
    // Feedback of the Allan-variance worker, called in the GUI thread.
    void on_allan_progress(int value);
    void on_allan_report(const QString& text);
    // Steps shared by the Allan tab's load button and a dropped ".csv": reset the tab, start the
    // busy animation and hand the file to the worker. False, with nothing changed, while an
    // analysis runs.
    bool start_allan_load(const QString& file_name, const QString& info_text, const QString& button_text);
    // Frame of the busy animation of a dropped file's load.
    void on_busy_movie_frame();
    // PC recording: whether a file may be (over)written, warning when not; the board object's
    // report of a refused or failed recording.
    bool check_record_file(const QString& name, const QString& kind);
    void on_recording_failed(const QString& text);
    // A sensor report ended the recording: logged and shown, and its tab is idle again.
    void on_recording_ended(const QString& text);
    // Loaded-file charts: rescale chart 0..7 (8: all) in the current range mode; the shared body
    // of the MX, MY and MZ boxes.
    void rescale_loaded_charts(unsigned chart);
    void set_loaded_magnet_line(uint8_t line, int state);
    // Allan charts: 0 acceleration, 1 angular acceleration, 2 angular rate, 8 all three.
    void rescale_allan_charts(unsigned chart);
    // One step of the full-view and of the data-analysis state machine: called by the tick on
    // every tick with new samples, by a manual stop and (data analysis) by a display-mode switch.
    void update_full_view();
    void update_data_analysis();
    // Rescales a group's chart of a chart kind (0 acceleration ... 7 magnetometer temperature;
    // 8 all of the group) in the current range mode.
    void rescale_full_view_charts(unsigned kind);
    void rescale_data_analysis_charts(unsigned kind);
    // Frames of the busy animations on the two start/stop buttons.
    void on_fv_busy_movie_frame();
    void on_da_busy_movie_frame();

    // One thing done to one chart, given the event that asked for it.
    using ChartAction = void (MainWindow::*)(QChartViewWithScrollBar* chart, QEvent* event);
    // Runs the action on the chart, or on every visible view of its group while that group is
    // synchronised.
    void apply_chart_action(ChartAction action, QChartViewWithScrollBar* chart, QEvent* event);
    void chart_action_reset(QChartViewWithScrollBar* chart, QEvent* event);
    void chart_action_update_callouts(QChartViewWithScrollBar* chart, QEvent* event);
    void chart_action_zoom(QChartViewWithScrollBar* chart, QEvent* event);
    void chart_action_resize(QChartViewWithScrollBar* chart, QEvent* event);
    void chart_action_scroll(QChartViewWithScrollBar* chart, QEvent* event);
    void chart_action_save_image(QChartViewWithScrollBar* chart, QEvent* event);
    void chart_action_save_csv(QChartViewWithScrollBar* chart, QEvent* event);

public slots:
    // Board and worker notifications.
    void sensor_detected(Sensor_Detect_Status state);
    void sensor_not_detected(Sensor_Detect_Status state);
    void sd_card_status(SDcardState state, uint64_t sdcardsize, QString name);
    void sd_card_file_list(QList<QString>* file_list);
    void sd_card_file_delete(bool done);
    void sd_card_file_error(bool error);
    void sd_card_file_start(bool done, QString name);
    void sd_card_file_pause(bool done);
    void sd_card_file_stop(bool done, uint32_t count_data, uint32_t count_int, uint32_t count_magnet,
                           uint32_t count_packet);
    void sd_card_file_size(bool done, uint32_t size);
    void sd_card_file_download_size(bool done, uint32_t size);
    void sd_card_file_download(uint64_t start_point, std::vector<uint8_t> file);
    void sd_card_file_download_done(bool done);
    void sd_card_file_rename(bool done);
    void sd_card_format(SDformatState state);
    void current_measurement_status(CurrentState current_state, uint32_t current);
    void magnet_configuration();
    void change_registry_update_rate(registry_update_rate rate);
    void board_firmware_received(QTXB* sender);
    void battery_state_received(BatteryState state, uint8_t percent);
    void txb_status_detected(TXB_Mode_Status status);
    void ble_boot(bool done);
    void ble_firmware_received();
    void txb_update_message(bool warning, bool message_box, QString str_info, QString str_status);
    void txb_update_progress(uint8_t value);
    void calibration_file_uploaded();
    void sensor_calibrated(calibration_state state);
    void sensor_calibration_cleared();
    void sensor_calibration_file(std::vector<uint8_t> file_text);
    void AllanVarianceResultsReady(QHash<QString, QHadamard>& _av_hash);
    void update_calibration_files_list();
    void chart_scrolled(QChartViewWithScrollBar* chart, int Hslider_pos, int Hpage_step, int Vslider_pos,
                        int Vpage_step);

private slots:
    // Board discovery, connection, board status, the firmware-update page.
    void on_pushButton_scan_clicked();
    void on_comboBox_ports_currentIndexChanged(int index);
    void on_pushButton_connect_clicked();
    void on_pushButton_restart_clicked();
    void on_pushButton_ble_boot_clicked();
    void on_pushButton_txb_bl_boot_clicked();
    void on_pushButton_txb_bl_load_clicked();
    void on_pushButton_txb_bl_update_clicked();
    void on_lineEdit_txb_bl_file_address_textChanged(QString arg1);

    // Message log, status box, About box.
    void on_pushButton_info_clicked();
    void on_pushButton_message_clicked();
    void on_pushButton_status_clicked();

    // Tab switching and dropped files; the three event handlers are QWidget's.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void on_tabWidget_tools_currentChanged(int index);
    void on_tabWidget_charts_currentChanged(int index);
    void resizeEvent(QResizeEvent* event) override;

    // Chart display options.
    void on_comboBox_time_scope_currentTextChanged(QString arg1);
    void on_comboBox_pps_activated(int index);
    void on_checkBox_AX_stateChanged(int arg1);
    void on_checkBox_AY_stateChanged(int arg1);
    void on_checkBox_AZ_stateChanged(int arg1);
    void on_checkBox_AAX_stateChanged(int arg1);
    void on_checkBox_AAY_stateChanged(int arg1);
    void on_checkBox_AAZ_stateChanged(int arg1);
    void on_checkBox_GX_stateChanged(int arg1);
    void on_checkBox_GY_stateChanged(int arg1);
    void on_checkBox_GZ_stateChanged(int arg1);
    void on_checkBox_I0_stateChanged(int arg1);
    void on_checkBox_I1_stateChanged(int arg1);
    void on_checkBox_I2_stateChanged(int arg1);
    void on_checkBox_temp_stateChanged(int arg1);
    void on_checkBox_EADC_stateChanged(int arg1);
    void on_checkBox_MX_stateChanged(int arg1);
    void on_checkBox_MY_stateChanged(int arg1);
    void on_checkBox_MZ_stateChanged(int arg1);
    void on_checkBox_MN_stateChanged(int arg1);
    void on_checkBox_MT_clicked(bool checked);
    void on_radioButton_ms2_clicked();
    void on_radioButton_g_clicked();
    void on_radioButton_full_clicked(bool checked);
    void on_radioButton_auto_clicked(bool checked);
    void on_radioButton_manual_clicked(bool checked);
    void adapt_pps_comboBox(uint8_t suggestion);
    void adapt_pps_comboBox();  // as with suggestion 0

    // Full-view buffering: each on_ slot calls its plain twin.
    void on_pushButton_fv_sb_clicked();
    void pushButton_fv_sb_clicked();
    void on_pushButton_fv_sync_clicked();
    void pushButton_fv_sync_clicked();
    void on_comboBox_fv_buffering_type_activated(int index);
    void comboBox_fv_buffering_type_activated(int index);
    void on_lineEdit_fv_buffering_time_textChanged(QString arg1);
    void lineEdit_fv_buffering_time_textChanged(QString arg1);

    // Data analysis.
    void on_pushButton_da_sync_clicked();
    void pushButton_da_sync_clicked();
    void on_radioButton_psd_clicked();
    void on_radioButton_fft_clicked();
    void on_pushButton_da_sb_clicked();
    void pushButton_da_sb_clicked();
    void on_comboBox_da_buffering_type_activated(int index);
    void comboBox_da_buffering_type_activated(int index);
    void on_lineEdit_da_buffering_time_textChanged(QString arg1);
    void lineEdit_da_buffering_time_textChanged(QString arg1);

    // Chart tools and commands.
    void on_pushButton_mouse_mode_clicked();
    void handle_chart_mouse_event(QObject* obj, QEvent* event);
    void handle_chart_keyboard_event(QObject* obj, QEvent* event);
    void on_pushButton_clear_clicked();
    void on_pushButton_clear_callouts_clicked();
    void on_pushButton_charts_help_clicked();

    // 3-D view.
    void on_pushButton_reset_to_zero_clicked();

    // Sensor configuration, register map, SD card, current measurement, magnetometer.
    void refresh_current_measurement_state();
    void on_checkBox_precise_measure_clicked(bool checked);
    void on_pushButton_write_register_map_clicked();
    void on_pushButton_expand_clicked();
    void on_pushButton_collapse_clicked();
    void on_pushButton_lock_clicked();
    void on_radioButton_dec_clicked();
    void on_radioButton_hex_clicked();
    void on_pushButton_load_registery_clicked();
    void on_pushButton_save_registery_clicked();
    void on_comboBox_registry_update_rate_activated(int index);
    // True when the file was applied to the map (a dropped file says " loaded." only then).
    bool load_registery(QString file_name);
    void on_comboBox_sensor_activated(int index);
    void on_comboBox_family_activated(int index);
    void on_pushButton_refresh_sd_clicked();
    void on_pushButton_format_sd_clicked();
    void on_pushButton_delete_sd_clicked();
    void on_pushButton_start_sd_clicked();
    void on_pushButton_pause_sd_clicked();
    void on_pushButton_stop_sd_clicked();
    void on_pushButton_download_sd_clicked();
    void on_listWidget_files_itemDoubleClicked(QListWidgetItem* item);
    void on_listWidget_files_itemClicked(QListWidgetItem* item);
    void on_checkBox_en_current_clicked(bool checked);
    void on_radioButton_manual_current_clicked();
    void on_radioButton_auto_current_clicked();
    void on_radioButton_ma_current_clicked();
    void on_radioButton_ua_current_clicked();
    void on_comboBox_magnet_range_activated(int index);
    void on_comboBox_magnet_datarate_activated(int index);
    void on_comboBox_magnet_self_test_activated(int index);
    void on_comboBox_magnet_temp_activated(int index);
    void on_checkBox_enable_magnet_clicked(bool checked);

    // PC recording, record-file playback, Allan variance.
    void abort_record(QString errorMessage);
    void on_pushButton_start_clicked();
    void on_pushButton_stop_clicked();
    void on_pushButton_pause_clicked();
    void on_pushButton_browse_data_clicked();
    void on_lineEdit_address_data_textChanged(QString arg1);
    void on_pushButton_open_data_clicked();
    void on_checkBox_record_ints_stateChanged(int arg1);
    void on_pushButton_open_interrupt_clicked();
    void on_pushButton_browse_interrupt_clicked();
    void on_lineEdit_address_interrupt_textChanged(QString arg1);
    void on_checkBox_record_magnet_stateChanged(int arg1);
    void on_lineEdit_address_magnet_textChanged(QString arg1);
    void on_pushButton_browse_magnet_clicked();
    void on_pushButton_open_magnet_clicked();
    void on_checkBox_auto_label_stateChanged(int arg1);
    void on_pushButton_load_klr_clicked();
    // True when the record file's load started.
    bool load_klr(QString file_name);
    void on_pushButton_load_sync_clicked();
    void load_klr_progress(size_t progress);
    void load_klr_message(QString title, QString _message);
    void load_klr_report(QString report);
    void load_klr_fileLoaded(bool file_saved);
    void load_sensor_model_detected(Sensor_Detect_Status state);
    void on_pushButton_load_draw_clicked();
    void on_pushButton_load_save_clicked();
    void on_radioButton_load_ms2_clicked();
    void on_radioButton_load_g_clicked();
    void on_radioButton_load_auto_clicked(bool checked);
    void on_radioButton_load_full_clicked(bool checked);
    void on_checkBox_load_AX_stateChanged(int arg1);
    void on_checkBox_load_AY_stateChanged(int arg1);
    void on_checkBox_load_AZ_stateChanged(int arg1);
    void on_checkBox_load_GX_stateChanged(int arg1);
    void on_checkBox_load_GY_stateChanged(int arg1);
    void on_checkBox_load_GZ_stateChanged(int arg1);
    void on_checkBox_load_temp_stateChanged(int arg1);
    void on_checkBox_load_EADC_stateChanged(int arg1);
    void on_checkBox_load_I0_stateChanged(int arg1);
    void on_checkBox_load_I1_stateChanged(int arg1);
    void on_checkBox_load_I2_stateChanged(int arg1);
    void on_checkBox_load_MX_stateChanged(int arg1);
    void on_checkBox_load_MY_stateChanged(int arg1);
    void on_checkBox_load_MZ_stateChanged(int arg1);
    void on_checkBox_load_MT_stateChanged(int arg1);
    void on_comboBox_load_sensor_currentIndexChanged(int index);
    void on_comboBox_load_recorded_range_currentIndexChanged(int index);
    void on_pushButton_av_load_clicked();

    // Calibration.
    void calibration_progress_report(QString text, int progress);
    void calibration_ended(QStringList outputs, bool sucess);
    void handle_file_list_mouse_event(QObject* obj, QEvent* event);
    void handle_file_list_keyboard_event(QObject* obj, QEvent* event);
    void on_pushButton_calibration_start_clicked();
    void on_pushButton_calibration_record_clicked();
    void on_pushButton_calibration_upload_clicked();
    void on_pushButton_calibration_clear_clicked();
    void on_pushButton_calibration_download_clicked();

public:
    // --- Link, timers, models, filters ------------------------------------------------
    QTimer ui_timer;
    QSerialPortAsync* serial = nullptr;
    QScanner* scanner = nullptr;
    QElapsedTimer sps_clock;
    TreeModel* config_model = nullptr;
    TreeModel* reg_map_model = nullptr;
    ChartsMouseEventsFilter* charts_mouse_filter = nullptr;
    ChartsKeyBoardEventsFilter* charts_keyboard_filter = nullptr;
    FileListsMouseEventsFilter* file_lists_mouse_filter = nullptr;
    FileListsKeyBoardEventsFilter* file_lists_keyboard_filter = nullptr;

    // --- Busy animations (children of the window) ---------------------------------------
    QMovie* fv_busy_movie = nullptr;
    QMovie* da_busy_movie = nullptr;
    QMovie* calibration_movie = nullptr;
    QMovie* busy_movie = nullptr;

    // --- Charts, message log, ports -------------------------------------------------------
    QList<QChartViewWithScrollBar*> charts;
    QStringList messages;
    bool has_warning = false;
    QList<Port_t> ports;
    QString auto_label_directory;
    RecordNames record_names;
    bool fv_da_synchronised = false;
    bool load_charts_synced = false;

    // --- Register map and configuration tree --------------------------------------------
    RegisterCursor register_cursor;
    bool register_map_built = false;
    bool decimation_edited = false;
    uint8_t register_display_base = 16;
    uint8_t register_base_applied = 16;  // the base the map's cells were last formatted in
    int range_mode = range_automatic;  // RangeMode: 0 automatic, 1 full, 2 manual

    // --- Board objects --------------------------------------------------------------------
    QTXB* txb = nullptr;       // the live board
    QTXB* file_txb = nullptr;  // the record-file decoder, replaced for every loaded file
    QString loaded_file_name;
    bool export_running = false;  // the decoder re-reads the loaded file into CSV files
    // The panels are prepared for the file's sensor once: a later report of it (after a detach,
    // or in an export's pass) must not clear what the decoder holds.
    bool loaded_sensor_shown = false;
    // The loaded file's range where it states none: whether the user picked it in the combo,
    // and where the combo's range came from.
    bool loaded_range_picked = false;
    RecordedRange::Source loaded_range_source = RecordedRange::Source::Chosen;
    QString load_report;          // the decoder's latest progress text, shown with the bar
    int shown_load_progress = -1;  // the percentage shown last; -1 at the start of a load
    QElapsedTimer load_progress_clock;  // since it was shown

    // --- Chart mouse mode and UI tick -------------------------------------------------------
    MouseMode mouse_mode = mouse_zoom;
    QRubberBand* rubber_band = nullptr;
    uint32_t last_valid_frames = 0;
    uint32_t last_lost_frames = 0;
    double last_shown_time = 0;
    double last_shown_magnet_time = 0;
    int pending_samples = 0;
    int pending_magnet_samples = 0;
    bool power_mode_hidden_axes[3] = {};
    // Kept across ticks for the program's run: the battery request's tick counter, the
    // samples-per-second windows (arrival counts seen, accumulators, start marks in ms of
    // sps_clock) and the list sizes the drawing pass saw last.
    uint16_t battery_tick = 0;
    uint64_t sps_seen_samples = 0;
    uint64_t sps_seen_magnet_samples = 0;
    int64_t sps_samples = 0;
    int64_t sps_magnet_samples = 0;
    qint64 sps_mark = 0;
    qint64 sps_magnet_mark = 0;
    // What the pending lists held after the last drawing pass and the arrival counts then: the
    // pass is skipped only when nothing came since.
    qsizetype drawn_sample_list_size = 0;
    qsizetype drawn_magnet_list_size = 0;
    uint64_t drawn_sample_arrivals = 0;
    uint64_t drawn_magnet_arrivals = 0;
    // The link light the tick set last, and the key of its icon (another setter changes it).
    QString status_light;
    qint64 status_light_key = 0;

    // --- SD card page ---------------------------------------------------------------------
    bool sd_status_hold = false;
    QString sd_selected_file;
    QString sd_recording_file;
    uint64_t sd_card_size = 0;
    int32_t sd_record_start_ms = 0;
    SdDownload sd_download;
    QString sd_download_folder;
    // Runs while the board owes a download its answer or its next chunk; restarted by every
    // download reply.
    QTimer sd_download_silence_timer;

    // --- Magnetometer tab: what its configuration report applied last; unset at every connect,
    // so that the first report sets every control.
    std::optional<uint8_t> magnet_applied_range;
    std::optional<double> magnet_applied_rate;
    std::optional<bool> magnet_applied_self_test;
    std::optional<bool> magnet_applied_temperature;
    std::optional<int> magnet_applied_state;
    void forget_applied_magnet_configuration();

    // --- Configuration-tree widgets (owned) -------------------------------------------------
    QList<QComboBox*> config_combos;
    QMap<QString, uchar> config_combo_index;
    QList<QLineEdit*> config_line_edits;
    QMap<QString, uchar> config_line_edit_index;

    // --- Full-view buffering --------------------------------------------------------------
    QList<double> fv_time;
    QList<double> fv_accel[3];
    QList<double> fv_angular_accel[3];
    QList<double> fv_gyro[3];
    QList<double> fv_temperature;
    QList<double> fv_external_adc;
    QList<double> fv_magnet_time;
    QList<double> fv_magnet[3];
    QList<double> fv_magnet_norm;
    QList<double> fv_magnet_temperature;
    QList<double> fv_interrupt_time;
    QList<uint8_t> fv_interrupt_lines[3];
    BufferingState fv_state = BufferingState::Idle;
    double fv_start_time = 0;

    // --- Data analysis ---------------------------------------------------------------------
    BufferingState da_state = BufferingState::Idle;
    double da_start_time = 0;
    QList<double> da_time;
    // The sensor's sample rate (Hz) while the buffered stretch was taken: its spectra are
    // computed at it, also when a display-mode switch computes them again after the rate
    // has changed.
    double da_sample_rate = 0;
    QList<double> da_accel[3];
    QList<double> da_angular_accel[3];
    QList<double> da_gyro[3];

    // --- Chart mouse and keyboard handling ------------------------------------------------
    bool band_active = false;
    QPoint band_origin;
    QPoint band_offset;
    bool dragging = false;
    QPoint drag_last_pos;
    double zoom_left = 0;
    double zoom_right = 0;
    double zoom_top = 0;
    double zoom_bottom = 0;
    // Set while a wheel turn is handled, by a zoom or scroll action that used it: the turn then
    // ends at the chart it was made over.
    bool wheel_used = false;

    // --- 3-D view: the angles in degrees the cube reads (owned cells) -----------------------
    double* cube_roll = nullptr;
    double* cube_yaw = nullptr;
    double* cube_pitch = nullptr;
    AttitudeFilter attitude_filter;
    Quaternion attitude_quaternion;  // the last attitude; all zero until the first estimate
    Triad attitude_euler;            // the last roll, pitch, yaw in radians
    bool attitude_filter_ready = false;

    // --- Calibration ------------------------------------------------------------------------
    calibrator* calibration_thread = nullptr;
    QString calibration_report_header;
    // Where the board's calibration file is saved while a download waits for it; empty when
    // none was asked for.
    QString calibration_download_path;
    bool calibration_recording_on = false;  // the record button's calibration recording runs
    // While the calibration tab starts its recording: that tab reports a refusal itself.
    bool calibration_start_pending = false;

private:
    Ui_MainWindow* ui = nullptr;
    // Brings the program's warnings for the user to the message log.
    WarningRelay* warning_relay = nullptr;
    // What makes the entries of `messages`: repeats counted, the oldest dropped.
    MessageEntries message_entries{messages};
    // Empties the log and hides its button.
    void clear_messages();
    // The two feedback functors of the Allan-variance worker, cut first at shut-down.
    QMetaObject::Connection allan_progress_connection;
    QMetaObject::Connection allan_report_connection;

    void make_connections();
    // The user's check mark on a listed recording, kept for later refreshes and starts.
    void calibration_mark_changed(QListWidgetItem* item);
    // Register map: the width of the sensor's registers (0: no rows), the text of a cell, the
    // lock's state shown on its buttons, the edit rule of the current cell, and the rows
    // brought back to the register table's values.
    int register_width() const;
    QString register_cell_text(int row, int column, int parent_row = -1) const;
    void show_register_map_lock(bool locked);
    void apply_register_edit_triggers();
    void restore_register_rows();
    void validate_register_edit();
    void validate_bitfield_edit();
    // Set while the program itself writes cells, which the edit validation leaves alone.
    bool register_cells_writing = false;
    // The steps of an acceleration unit switch after the unit and scale are set.
    void switch_acceleration_unit(double factor, const QString& title, const QString& density_title,
                                  const QString& unit);
    void set_initial_visibility();
    // The two halves of the connect button.
    void open_link();
    void close_link();
    // The link closed: a card download that was running or asked for has failed.
    void sd_card_link_closed();
    // The board kept silent while it owed a download something (SdDownload::silence_ms()).
    void sd_card_download_silent();
    // Restarts or stops the silence timer after a download reply or request.
    void sd_card_download_watch();
    // A port error: a device that is gone ends the connection as a disconnect does.
    void serial_port_error(int error);
    // The inputs of the firmware-update page that a running update holds.
    void set_update_inputs_enabled(bool enabled);
    // The link closed outside an update: the firmware page no longer tells the board's mode.
    void forget_board_mode();
    // The seven real-time charts, whose scroll bars are detached while connected.
    QList<QChartViewWithScrollBar*> realtime_chart_views() const;

    // The widgets and state of one buffering group (full view or data analysis), so that the
    // steps the two groups share are written once.
    struct BufferingPanel
    {
        QPushButton* start_button;
        QComboBox* type_combo;
        QLabel* time_label;
        QLineEdit* time_edit;
        QLabel* info_label;
        QProgressBar* progress;
        QPushButton* sync_button;
        QMovie** movie;
        BufferingState* state;
        double* start_time;
        QString* valid_time_text;
        void (MainWindow::*frame_handler)();
    };
    BufferingPanel full_view_panel();
    BufferingPanel data_analysis_panel();
    // The start steps both groups share: start time, state, button text, progress bar, locked
    // type and time, busy animation.
    void start_panel(const BufferingPanel& panel);
    // The end of a period in the tick: the sample count, and for a timed type the check of the
    // period's end and its progress (the progress also on the tick that ends it when asked).
    void panel_buffering_step(const BufferingPanel& panel, const QList<double>& times, bool progress_at_end);
    // Manual stop: the button back to its idle text, disabled until the draw ends.
    void stop_panel(const BufferingPanel& panel);
    void stop_busy_movie(const BufferingPanel& panel);
    void return_panel_to_idle(const BufferingPanel& panel);
    void buffering_type_activated(const BufferingPanel& panel, int index);
    // Keeps the field's text when it is a number, restores the last one that was otherwise;
    // true for a number.
    bool validate_buffering_time(const BufferingPanel& panel, const QString& text);
    void toggle_synchronisation();
    void show_sync_action(QPushButton* button, const QString& sync_tip,
                          std::initializer_list<QChartViewWithScrollBar*> views);
    // After a draw: once any of the chart's boxes is checked, the chart is made visible (or
    // enabled) and each channel shown whose bit is set in `present`, whose box is checked and
    // whose `hidden` flag (when given) is clear.
    void show_checked_channels(QChartViewWithScrollBar* view, unsigned present, bool make_visible,
                               const bool* hidden = nullptr);
    void switch_display_mode(bool amplitude);
    // The option groups that both groups lock while they buffer come back only when neither
    // is busy; the interrupt group only when the full view is idle.
    void enable_shared_options_when_idle();
    void lock_shared_options();
    // A sensor other than the one the buffers were filled from ends both groups and empties
    // their buffers: its channels are not those of the lists. True when that happened.
    bool end_buffering_if_sensor_changed();

    void start_full_view();
    void draw_full_view();
    void draw_full_view_sensor_channels();
    void draw_full_view_interrupts();
    void draw_full_view_magnet();
    void empty_full_view_buffers();
    void start_data_analysis();
    void hand_over_to_workers();
    void draw_spectra();
    void return_data_analysis_to_idle();
    void empty_data_analysis_buffers();
    // da_sample_rate := the sensor's rate now, while a stretch is being taken.
    void note_data_analysis_rate();

    // The last valid text of each buffering-time field.
    QString fv_valid_buffering_time = QStringLiteral("1.0");
    QString da_valid_buffering_time = QStringLiteral("1.0");
    // The sensor object whose samples the buffers hold; null once that object is gone, which
    // the flag tells apart from never having had one.
    QPointer<QSensors> buffered_sensor;
    bool buffers_had_sensor = false;

    // Chart tools: the synchronised group a chart belongs to (empty when it acts alone), the
    // start of a zoom band, the chart's context menu, and the zoom fractions of a window.
    QList<QChartViewWithScrollBar*> synchronised_group(const QChartViewWithScrollBar* chart) const;
    void start_zoom_band(QChartViewWithScrollBar* chart, const QPoint& viewport_pos, const QPoint& window_pos);
    void run_chart_menu(QChartViewWithScrollBar* chart, const QPoint& viewport_pos, const QPoint& window_pos);
    void set_zoom_window(const ZoomWindow& window);
    // Cuts every connection through which a signal could still reach this window.
    void disconnect_incoming();

    // PC recording: a file's name as Start settles it (automatic, typed, or from the dialog),
    // shown in its line edit; Stop's steps, with "File saved." only when asked and no file
    // failed meanwhile.
    QString settle_record_name(RecordNames::Kind kind, QLineEdit* edit);
    // The rate the recording's rows are taken at, in the status bar, from the tree's rate
    // combos; again whenever the stream takes another rate while rows are written, once the
    // tree shows it.
    void show_recording_rate();
    void follow_recording_rate();
    double recording_rate_shown = 0;  // the sensor's sample rate when the text was shown
    void end_recording(bool saved);
    bool recording_failure_seen = false;
    // The link closed: a recording, running or paused, ends with its files closed and its
    // counters showing the rows they hold; the status keeps the link's message.
    void end_recording_with_link();
    // A new link or sensor: the counters start at 0, not at the last recording's rows.
    void reset_record_counters();
    // Record-file playback: the summary line of the loaded file, the parse report box, the
    // spacer below the charts (stretched while no chart is shown), and the acceleration unit
    // of the drawn charts.
    QString loaded_file_summary() const;
    void show_parse_report();
    void stretch_loaded_spacer(bool stretch);
    void set_loaded_accel_unit(bool ms2);
    QList<QChartViewWithScrollBar*> loaded_chart_views() const;
    // The range the loaded file's samples are read at: the model picked applied to the
    // decoder's sensor and the range combo filled for it, with the range the file states chosen
    // and fixed; the spans that the draw and the export read the samples at (set on the decoder),
    // and what the summary says of them.
    void show_loaded_ranges();
    QList<QTXB::AccelSpan> apply_loaded_choice();
    QString loaded_range_text() const;
    // Sensor detection and the configuration tree: the charts, boxes and tabs of the sensor's
    // channels; the steps of a family or board-chosen model that wait for the next report; the
    // decimation edit; the range record of an option (null without one); re-selecting one combo
    // from its setting (true when it moved); enabling a combo by name.
    void present_sensor_channels();
    void request_new_sensor_report();
    // What a sensor report changes on screen, when sensor_reports says: the tick calls its
    // tick() first, and clearing the sensor's configuration its forget(). A sensor found again
    // that the screen shows already (its loss never shown) is not built anew on screen.
    void show_sensor_state(Sensor_Detect_Status state);
    void show_sensor_detected(Sensor_Detect_Status state);
    void show_sensor_not_detected(Sensor_Detect_Status state);
    SensorReportPace sensor_reports{[this](Sensor_Detect_Status state) { show_sensor_state(state); }};
    QLineEdit* decimation_edit() const;
    const QSensors::Range_t* range_record(int index) const;
    bool sync_config_combo(const char* name, int slot);
    // The view-rate list fitted again, and the view rate taken from it, once the stream's rate
    // differs from the one the list was fitted to.
    void follow_stream_rate();
    // The rate the view-rate list was last fitted to: the stream's, or the rate combos' until
    // the stream's is known.
    double listed_stream_rate = 0;
    // Where a chart-only range record's {scale, min, max} of one quantity go in the sensor.
    struct ChartRangeFields
    {
        double QSensors::Range_t::*record_scale;
        double QSensors::Range_t::*record_min;
        double QSensors::Range_t::*record_max;
        double QSensors::*scale;
        double QSensors::*min;
        double QSensors::*max;
    };
    void chart_range_activated(const QString& name, const ChartRangeFields& fields);
    void set_config_combo_enabled(const QString& name, bool enabled);
};
