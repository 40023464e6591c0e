#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ChannelFlag.h"
#include "QAllanVariance.h"
#include "QFFT.h"
#include "QMessenger.h"
#include "QParser.h"
#include "QRegistry.h"
#include "QUpdate.h"
#include "SettingSync.h"
#include "UserFile.h"

class QCsvWriter;
class QFileAsync;
class QIODevice;
class QPayload;
class QSensors;

// Board status values carried by the board object's signals. Each value is the reply byte as
// the board sent it; a byte outside the named values is passed on unchanged.
enum class BatteryState : int {
    NotDetected = 0,
    FullyCharged = 1,
    Charging = 2,
    NotConnected = 3,
    OnBattery = 4,
};

enum class SDcardState : int {
    NotDetected = 0,
    Detected = 1,       // a size follows
    Corrupted = 2,
    InvalidFormat = 3,
    Recording = 4,      // a file name follows
    Paused = 5,         // a file name follows
};

// 0 and every value but 1 and 2 mean "not formatted".
enum class SDformatState : int {
    NotFormatted = 0,
    Formatted = 1,
    Started = 2,
};

enum class TXB_Mode_Status : int {
    EnteringBoot = 0,   // restarting into the boot loader
    Boot = 1,
    Normal = 2,
    EnteringNormal = 3, // restarting into normal mode
};

enum class Sensor_Detect_Status : int {
    Detected = 0,
    NotInserted = 1,
    NotInitialized = 2, // identified, not initialised
    FamilyNotDetected = 3,
    Detached = 4,
    Unknown = 5,        // no report yet; never sent by the board
};

enum class CurrentState : int {
    Value = 0,          // the reply carries a current in nA
    Disabled = 1,
    Automatic = 2,
    ManualMilliAmp = 3,
    ManualMicroAmp = 4,
    AutomaticPrecise = 5,
    ManualMilliAmpPrecise = 6,
    ManualMicroAmpPrecise = 7,
};

enum class calibration_state : int {
    NotCalibrated = 0,
    OtherSensor = 1,    // the calibration stored on the board is for another sensor
    Calibrated = 2,
};

// Rate in Hz at which the board sends register values.
enum class registry_update_rate : int {
    Never = 0,
    Hz1 = 1,
    Hz2 = 2,
    Hz5 = 5,
    Hz10 = 10,
};

// One TXB board: its frame parser and relay, the current sensor object and register map, the
// decoded sample series, the workers that analyse and record them, and one sender per host
// command. Every board message goes through on_payload(), which turns it into a signal or hands
// it to its handler. Lives in the main thread; everything here runs there.
//
// Mode 0 is the live board (messages reach on_payload() through the relay thread), mode 1 the
// record-file decoder (straight from the parser); any other mode parses but dispatches nothing.
class QTXB : public QObject
{
    Q_OBJECT

public:
    enum Mode : int { LiveBoard = 0, RecordFile = 1 };

    explicit QTXB(int mode);
    ~QTXB() override;

    // --- Link -----------------------------------------------------------------------------
    // A port has just been opened: forget a half-received frame and undelivered messages of
    // the earlier connection. The parser's counters keep their values.
    void reset_link();
    // The next sensor report is taken whatever its status (a new link, another family chosen,
    // the sensor view cleared): the sensor state becomes Unknown here and in the parser's
    // report hook alike, and the blocks that come may be of any family until that report.
    // The way to reset sensor_state from outside this object.
    void expect_sensor_report();

    // Builds one frame and emits it as one Write. A payload the length field cannot hold is
    // refused: nothing is sent, false is returned and *error says why.
    bool send_frame(uint8_t cmd, uint8_t sub, const QByteArray& payload, QString* error = nullptr);

    // Every board message enters here.
    void on_payload(QParser::Message_t& message);

    // Re-sends the sensor-model and firmware requests still unanswered when message_count is a
    // multiple of n; returns the sensor state.
    Sensor_Detect_Status poll(uint64_t n);

    // Magnetometer rate code to Hz.
    static double magnet_rate_from_code(uint8_t code);

    // --- Board, sensor and register commands ----------------------------------------------
    void request_txb_mode();
    void request_firmware_version();
    void request_ble_firmware_version();
    void request_battery_state();
    void request_sensor_model();
    void request_register_structure(uint16_t address);
    void request_unnamed_registers();
    void set_registry_update_rate(uint8_t rate);
    // Once the map is read the board is asked for no more register values, so a card
    // recording would hold none, and so not the range its samples are taken at: asked once
    // when a card recording starts, the board sends its values at 10 Hz until a values message
    // that states the range comes (states_range), then at the rate it had before. A rate set
    // meanwhile stands; the recording's end before the values came sets the rate back too.
    void request_register_values_once();
    void end_register_values_request();
    void commit_settings();
    void select_family(uint8_t index);
    void set_filter_type(uint8_t index);
    void write_reg(uint8_t address, uint8_t value);
    void write_reg_16(uint16_t address, uint16_t value);
    void set_pins(uint8_t pins);
    void set_sample_rate(uint8_t code);
    void set_data_rate(uint8_t code);

    // Register writers that merge a bit field into the value the board reported last. A
    // register the map does not hold has no such value: nothing is sent.
    void write_reg_bits(uint8_t address, uint8_t value, uint8_t first_bit, uint8_t last_bit);
    void write_reg_mask(uint8_t address, uint8_t value, uint8_t mask);
    void write_reg_bits_16(uint16_t address, uint16_t value, uint8_t first_bit, uint8_t last_bit);
    void write_reg_mask_16(uint16_t address, uint16_t value, uint16_t mask);

    // --- Magnetometer ---------------------------------------------------------------------
    void request_magnet_configuration();
    void set_magnet_range(uint8_t index);
    void set_magnet_data_rate(int index);
    void set_magnet_self_test(uint8_t index);
    void set_magnet_enabled(uint8_t on);
    void set_magnet_temperature(int index);

    // --- Boot loader and firmware update --------------------------------------------------
    void enter_boot_mode();
    void reset_txb();
    void erase_flash(uint32_t address, uint32_t size);
    void get_id();
    bool write_flash(uint8_t* data, uint32_t address, uint32_t size);
    void read_flash(uint32_t address, uint32_t size);
    void confirm_update();

    // --- SD card, BLE dongle, current measurement, calibration ----------------------------
    void request_sd_status();
    void refresh_sd_status();
    void start_sd_record();
    void pause_sd_record();
    void stop_sd_record();
    void format_sd_card();
    bool download_sd_file(const QString& name);
    bool request_sd_file_size(const QString& name);
    bool delete_sd_file(const QString& name);
    void enter_ble_boot_mode();
    void set_current_measurement(uint8_t mode);
    // Sends every remaining byte of the open file. Refused (false, *error set, nothing sent)
    // when the file cannot be read, is empty (an empty payload asks the board for its stored
    // file instead) or does not fit one frame.
    bool upload_calibration(QIODevice* file, QString* error = nullptr);
    void download_calibration();
    void request_calibration_state();
    void clear_calibration();
    bool send_sensor_identity(const QString& family, const QString& model);

    // --- Setting setters: store the option index in the sensor's slot, apply it, commit ---
    // Without a sensor object there is nothing to store into: nothing is sent.
    void set_operating_mode(uint8_t index);
    void set_accel_range(uint8_t index);
    void set_sample_rate_option(uint8_t index);
    void set_data_rate_option(uint8_t index);
    void set_data_type(uint8_t index);
    void set_data_bits(uint8_t index);
    void set_temperature(uint8_t index);
    void set_external_adc(uint8_t index);
    void set_self_test(uint8_t index);
    void set_self_test_x(uint8_t index);
    void set_self_test_y(uint8_t index);
    void set_self_test_z(uint8_t index);
    void set_high_pass_filter_x(uint8_t index);
    void set_high_pass_filter_y(uint8_t index);
    void set_high_pass_filter_z(uint8_t index);
    void set_low_pass_filter_x(uint8_t index);
    void set_low_pass_filter_y(uint8_t index);
    void set_low_pass_filter_z(uint8_t index);
    void set_iir_filter_x(uint8_t index);
    void set_iir_filter_y(uint8_t index);
    void set_iir_filter_z(uint8_t index);
    void set_high_pass_filter(uint8_t index);
    void set_low_pass_filter(uint8_t index);
    void set_iir_filter(uint8_t index);
    void set_fir_filter(uint8_t index);
    void set_high_pass_filter_path(uint8_t index);

    // --- Handlers of the sensor streams and reports ---------------------------------------
    // The board's sensor report. A detected report (status 0 or 2) is checked whole before
    // anything is stored: blocks within the payload, at least one catalogue line, no more
    // family names than lines, and a family this program can build. A report that fails
    // keeps the previous sensor object, sets the state to FamilyNotDetected and says so
    // through sensor_model_not_detected, so the state is never 0 without a sensor object.
    void on_sensor_model(QParser::Message_t& message);                 // 'S',0xDE
    // Replaces the sensor object with one of the family's class, wired to the senders.
    // False, and the previous object kept, when the family is not one the program builds.
    bool select_sensor(const QString& family, const QString& model);
    void on_sensor_data(QParser::Message_t& message);                  // 'S',0xE2
    void on_register_values(QParser::Message_t& message, int width);  // 'S',0xE1 / 0xE4
    void on_interrupt_data(QParser::Message_t& message);               // 'S',0xCC
    void on_magnet_data(QParser::Message_t& message);                  // 'm',0x10

    // --- Record-file loading (file mode) --------------------------------------------------
    // Starts decoding the record file at `path` through this object's parser and returns at
    // once; with export_csv the decoded samples are also written to the CSV files named in
    // the recording members. The end comes as Message (the load report, or why an export
    // failed) and FileLoaded. False, and nothing started, while an earlier load of this
    // object is still running: two readers would mix their chunks in the one parser. A load
    // waits for the file's own sensor report; an export keeps the sensor of the load before.
    bool load_record_file(const QString& path, bool export_csv);
    bool loading_record_file() const { return !file_reader.isNull(); }
    // Samples are decoded as raw codes (every scale 1.0) in file mode, except while an export
    // writes them: its rows carry the units their header names.
    bool decodes_raw_codes() const { return mode == RecordFile && !export_pass; }
    void on_load_progress(size_t loaded, size_t total);
    void on_load_finished();
    // The last load's file ended inside a frame (it was cut short): that frame is lost.
    bool loaded_file_cut_short = false;
    // The valid and lost frames of the last pass over a record file: in the whole file, and
    // in the part it loaded, which ends before a report of another sensor.
    struct PassFrames
    {
        int valid = 0;
        int lost = 0;  // a last frame the file cuts short included
        int loaded_valid = 0;
        int loaded_lost = 0;
        int change_frame = 0;  // that report's number among the valid frames; 0: none
    };
    PassFrames pass_frames() const;
    // What a record file says of the accelerometer range its samples were taken at, in stream
    // order: the range register's value in the register values the board sent while it
    // recorded, or the range pins an analog part's blocks carry. A statement holds from the
    // sample that follows it. A plain load collects them; an export keeps the load's.
    struct RangeStatement
    {
        qsizetype first_sample = 0;  // index in the file's samples
        uint16_t bits = 0;           // the register's value, or the block's status byte
        bool pins = false;           // pin states: the first option they match names the range
    };
    QList<RangeStatement> range_statements;
    // The acceleration scale a record file's samples are read at from a sample on, and the range
    // (g of its ±g) that scale belongs to, as the view settled them. An export writes each
    // sample at the scale of the last span starting at or before it and names that span's range
    // in a last column of the data file; empty: the sensor's own scale, and no such column.
    struct AccelSpan
    {
        qsizetype first_sample = 0;
        double scale = 1.0;
        double range_g = 0;
    };
    QList<AccelSpan> accel_spans;
    // The span that sample `sample` lies in; null without spans.
    const AccelSpan* accel_span_at(qsizetype sample) const;

    // --- Spectra ---------------------------------------------------------------------------
    // Hands each present axis's input buffer (bit set in its mask, index below its count) to
    // its worker at the sensor's exact sample rate, in amplitude or density mode as
    // fft_amplitude says, and empties the buffer. Without a sensor nothing is requested.
    void compute_fft();
    // The same for samples taken at `sample_rate` (Hz), which need not be the sensor's rate now.
    void compute_fft(double sample_rate);
    // True once every worker that the last compute_fft() sent a request has finished; true
    // when it sent none.
    bool fft_done() const;

    // --- PC recording -----------------------------------------------------------------------
    // Opens the data file, and the interrupt and magnetometer files when chosen, each with its
    // header, or closes every open file. Without a detected sensor only the magnetometer file
    // can be recorded; a refused start, a file that cannot be opened and a file that fails to
    // write leave the recording stopped and are reported through recording_failed().
    // A file holds one sensor's rows under that sensor's header: a live recording of the
    // sensor's files (PC or calibration, running or paused) ends at the sensor report that
    // leaves the stream without its sensor or gives it another, in stream order, so that every
    // block before the report is in the files and none after it; recording_ended() says why and
    // what each file keeps.
    void set_recording(bool on);
    // The same for the one data file in the calibration layout; refused for sensors whose
    // samples have no calibration layout.
    void set_calibration_recording(bool on);
    // Frames of the board's stream that the running live recording of the sensor's files, or
    // the last one, could not read while it wrote rows: frames the parser refused (a sum that
    // fails, a sample block longer than the sensor's), and sample blocks too short for the
    // sensor's layout. Zeroed when a recording starts. The first block of a recording that does
    // not fit the sensor warns the log once: the board may hold another sensor than it reported,
    // and a repeated report with an unchanged status changes nothing.
    int unread_frames = 0;
    // What a recording's end says of them; empty when it read every frame.
    QString unread_frames_note() const;
    // Header lines of the current sensor's files; empty without a sensor object.
    QString data_csv_header() const;
    QString calibration_csv_header() const;
    QString interrupt_csv_header() const;

    // --- Owned parts ----------------------------------------------------------------------
    QParser parser;
    QRegistry registry;

    // --- Register-map state ---------------------------------------------------------------
    bool register_map_locked = false;
    bool settings_refreshed = false;
    bool register_map_complete = false;

    // --- Board identity -------------------------------------------------------------------
    QString board_firmware;
    QString ble_firmware;

    // --- Sample series (x values in time_series) ------------------------------------------
    // Board time (s) of the newest sample block that has reached this object, taken or still
    // waiting behind others: the last block the board sent before what the host sends now, as
    // far as the host can know. None before the first block.
    std::optional<double> newest_block_stamp() const;
    double last_time = 0;
    QList<double> time_series;
    QList<double> interrupt_time_series;
    double accel_norm = 0;
    double angular_accel_norm = 0;
    QList<double> angular_accel_series[3];
    QList<double> accel_series[3];
    QList<double> gyro_series[3];
    QList<double> temperature_series;
    QList<double> external_adc_series;
    QList<uint8_t> interrupt_series[3];
    // Samples ever appended to time_series and to magnet_time_series; they only grow, so
    // arrivals can be counted whatever removes entries from the lists.
    uint64_t sample_arrivals = 0;
    uint64_t magnet_arrivals = 0;
    // The interrupt lines reach their lists two ways, counted apart: the samples of their own
    // stream, each a row of the interrupt file when recorded, whether or not it advanced the
    // series; and the line states that data blocks carry in their status byte. A record file's
    // load or export pass counts its own; emptying the lists for the view zeroes them.
    uint64_t interrupt_stream_samples = 0;
    uint64_t interrupt_block_states = 0;

    // --- Magnetometer settings as last reported (unset until the first 'm' reply) ---------
    int magnet_enabled = 0;
    uint8_t magnet_range = 0;
    double magnet_rate = 0;
    bool magnet_self_test = false;
    bool magnet_temperature_enabled = false;

    // --- Magnetometer series and scales ---------------------------------------------------
    QList<double> magnet_time_series;
    QList<double> magnet_series[3];
    QList<double> magnet_temperature_series;
    QList<double> magnet_norm_series;
    double magnet_scale = 1.0 / 1711.0;
    double magnet_temperature_scale = 0.125;
    double magnet_min = -16;
    double magnet_max = 16;
    double magnet_temperature_min = -40;
    double magnet_temperature_max = 85;
    bool keep_series = true;

    // --- Spectrum inputs and workers ------------------------------------------------------
    QList<double> fft_accel[3];
    QList<double> fft_gyro[3];
    QList<double> fft_angular_accel[3];
    // Workers 0-2 angular acceleration, 3-5 acceleration, 6-8 angular rate, x, y, z.
    QFFT fft[12];
    QAllanVariance allan_variance;

    // --- Sensor and view state ------------------------------------------------------------
    // Kept by the dispatcher; reset it from outside with expect_sensor_report(), which the
    // parser's report hook follows.
    Sensor_Detect_Status sensor_state = Sensor_Detect_Status::Unknown;
    bool firmware_received = false;
    uint8_t time_scope = 1;
    // acceleration x, y, z; angular acceleration x, y, z; angular rate x, y, z; interrupt
    // lines 0, 1, 2; spare; temperature; external ADC; magnet x, y, z; magnet magnitude;
    // magnet temperature. Offsets by name in ChannelFlag.h.
    bool channel_flags[channel_flag_count] = {};
    bool accel_in_ms2 = true;
    bool fft_amplitude = true;
    bool config_tree_ready = false;
    bool drdy_rate_in_use = true;
    uint16_t last_rate_code = 0;
    // The sensor object's sample rate has been derived from what the sensor runs at: the register
    // values of a complete map, or an analog family's sample blocks. Until then it is a placeholder.
    bool sample_rate_derived = false;
    double view_rate = 3.906;

    // --- PC recording ---------------------------------------------------------------------
    bool recording = false;
    bool record_interrupts = false;
    bool record_magnet = false;
    bool calibration_format = false;
    uint64_t data_lines = 0;
    uint64_t interrupt_lines = 0;
    uint64_t magnet_lines = 0;
    QString data_file_name;
    QString interrupt_file_name;
    QString magnet_file_name;
    QCsvWriter* data_writer = nullptr;
    QCsvWriter* interrupt_writer = nullptr;
    QCsvWriter* magnet_writer = nullptr;

    // --- Newest single values -------------------------------------------------------------
    double last_temperature = 0;
    double last_magnet_temperature = 0;
    double last_external_adc = 0;
    bool notify_data_received = false;

    // --- Sensor, update, relay ------------------------------------------------------------
    QSensors* sensor = nullptr;  // owned
    QUpdate update;
    Mode mode = LiveBoard;
    QMessenger messenger;
    uint8_t last_status = 0;
    uint64_t message_count = 0;

signals:
    void Write(QByteArray bytes);
    void Message(QString _title, QString _message);
    void Report(QString _report);
    void Data_Received();
    void Progress(size_t _progress);
    void FileLoaded(bool file_saved);
    void sensor_model_detected(Sensor_Detect_Status state);
    void sensor_model_not_detected(Sensor_Detect_Status state);
    void board_firmware_received(QTXB* sender);
    void battery_state_received(BatteryState state, uint8_t percent);
    void txb_mode_detected(TXB_Mode_Status status);
    void sd_status(SDcardState state, uint64_t sdcardsize, QString name);
    // The list is allocated per message and belongs to the receiver, which deletes it.
    void sd_file_list(QList<QString>* file_list);
    void sd_file_delete(bool done);
    void sd_file_start(bool done, QString name);
    void sd_file_pause(bool done);
    void sd_file_size(bool done, uint32_t size);
    void sd_file_stop(bool done, uint32_t count_data, uint32_t count_int, uint32_t count_magnet,
                      uint32_t count_packet);
    void sd_file_error(bool error);
    void sd_file_rename(bool done);
    void sd_file_download_size(bool done, uint32_t size);
    void sd_file_download_done(bool done);
    void sd_file_download(uint64_t start_point, std::vector<uint8_t> file);
    void sd_format(SDformatState state);
    void b_boot(bool done);
    void ble_firmware_received();
    void current_status(CurrentState current_state, uint32_t current);
    void reg_write_done(std::vector<uint8_t> payload);
    void magnet_configuration_updated();
    void changeRegistryUpdateRate(registry_update_rate rate);
    // The host wrote a register of the map, which now holds the written value.
    void register_written(uint16_t address);
    // The board's stream has shown another accelerometer range: the samples from here on are
    // scaled by it, and the sensor's limits are its.
    void accel_range_taken();
    // Register writes that the board did not confirm have been taken where they reached it, or,
    // where nothing showed that point, at the block where a stretch of its stream past them
    // ended; the text says which, from where on, and how many samples before lie in doubt.
    void settings_unconfirmed(QString text);
    void calibration_file_uploaded();
    void sensor_calibrated(calibration_state state);
    void sensor_calibration_cleared();
    void sensor_calibration_file(std::vector<uint8_t> file);
    // PC recording (or an export's writing) was refused or has stopped on a file error, once
    // per refusal or stop; the text says why, naming each file that failed.
    void recording_failed(QString message);
    // A sensor report ended the recording (see set_recording()); emitted after the report's own
    // signal, once the files are closed.
    void recording_ended(QString message);

private:
    void dispatch_board(QParser::Message_t& message);        // 'M'
    void dispatch_sensor(QParser::Message_t& message);       // 'S'
    void dispatch_ble(QParser::Message_t& message);          // 'b'
    void dispatch_magnet(QParser::Message_t& message);       // 'm'
    void dispatch_sd(QParser::Message_t& message);           // 's'
    void dispatch_calibration(QParser::Message_t& message);  // 0x97
    void dispatch_boot(QParser::Message_t& message);         // 0xFF

    // The lengths the parser may refuse at once, as the protocol bounds them: the replies of
    // a fixed size, and the sample blocks of the family the board reported last. Every other
    // kind (texts, lists, register messages, file data, the unknown) takes any 16-bit length.
    void bound_fixed_replies();
    // What decides whether a sensor report changes the sensor the blocks are decoded for: the
    // status kept and, in a record file, the sensor its samples belong to. The dispatcher's
    // copy is its members (sensor_state, file_sensor_detected, the sensor object's catalogue,
    // sensor_change); the parser's report hook keeps one of its own.
    struct ReportedSensor
    {
        Sensor_Detect_Status status = Sensor_Detect_Status::Unknown;
        bool file_sensor = false;  // a record file has named the sensor its samples belong to
        QString family;            // of the sensor object built last, with its fitted model
        QString model;
        bool file_changed = false;  // the record file went on to another sensor
    };
    // What one report does (QTXB_stream.cpp).
    struct ReportEffect;
    // The one rule for sensor reports: the effect of `payload` on `sensor`, which it advances
    // to the state after the report. It reads nothing else, so the dispatcher and the parser's
    // hook, each applying it to the reports in stream order, agree on every report.
    static ReportEffect take_sensor_report(ReportedSensor& sensor, bool record_file,
                                           const std::vector<uint8_t>& payload);
    // The dispatcher's state as take_sensor_report() reads it.
    ReportedSensor dispatched_sensor() const;

    // Runs inside the parser's call, before the next frame is cut out (a live report reaches
    // the dispatcher only later, through the relay): a report that gives the stream a new
    // sensor bounds its sample blocks from the next frame on, a report that leaves it without
    // one lifts the bound, and a report the dispatcher will ignore changes nothing. So the
    // bound always belongs to the sensor whose decoder takes the blocks, or to none.
    void follow_sensor_report(QParser::Message_t& message);
    // The hook's state becomes the dispatcher's, after that changed outside the stream (a
    // reset, a new pass over a record file); the bound follows it.
    void follow_dispatched_sensor();
    // The bound of the sensor a state holds, or none.
    void bound_blocks_of(const ReportedSensor& sensor);
    // The blocks that come may be of any family until the board reports one.
    void forget_block_length();
    // The hook's state: only the thread cutting the frames and follow_dispatched_sensor()
    // touch it, both under the mutex, which also keeps the bound stored with the state it
    // follows.
    QMutex stream_sensor_mutex;
    ReportedSensor stream_sensor;

    // Range index 0..3 of an 'm','R' or 'm','A' reply; any other index is ignored (false).
    bool apply_magnet_range(uint8_t index);
    void on_sd_status(const QParser::Message_t& message);
    void on_sd_file_list(const QParser::Message_t& message);

    // What a message of the board shows takes effect here, in stream order (SettingSync's
    // rule); needs the sensor object.
    void follow_board(const SettingSync::Shown& shown);
    // What a values message shows, or the writes taken as shown where the board did not show
    // them: the registers as `values` carries them, from here on in the stream.
    void show_registers(const QRegistry::Values& values);
    // Writes the board has not shown by the block stamped `block_time`: taken as shown there,
    // and the log told so.
    void take_unconfirmed(const QList<SettingSync::Unconfirmed::Write>& writes, double block_time);
    // Writes the board took before it answered the request sent behind them: taken as shown
    // here, in the stream, the log told at the next block.
    void take_reached(const SettingSync::Unconfirmed::Reached& reached);
    // The writes take_reached() took since the last block, and the samples of the newest
    // block before them where that block may have left the board after it took them.
    QList<SettingSync::Unconfirmed::Write> reached_writes;
    int reached_doubt = 0;
    // Samples of the newest sample block taken.
    int newest_block_samples = 0;
    // The notice of the writes taken where they reached the board, at the block stamped
    // `block_time`, the first taken at them.
    void tell_reached(double block_time);
    // A register write sent: the map holds it, and the board has yet to show it.
    void follow_register_write(uint16_t address, uint16_t value, int width);
    // The register writes the board has not shown yet, in the order they were sent.
    SettingSync::Unconfirmed unconfirmed_writes;
    // The registry update rate as last sent or reported, and while register values are asked
    // for once, the rate to set back when they come.
    uint8_t registry_rate = 0;
    std::optional<uint8_t> rate_after_values;
    // Board time (s) in the header of the newest sample block taken; none since the sensor
    // object was made.
    std::optional<double> newest_block_time;
    // Board time (s) of the newest sample block cut from the stream, taken or not; -1 before
    // the first. Written where the frames are cut.
    std::atomic<double> newest_block_cut{-1.0};
    void note_block_cut(QParser::Message_t& message);

    // The setters' common steps; false (nothing done) without a sensor object.
    bool store_setting(int slot, uint8_t index);
    // x | y << 4 | z << 8 from the current indexes of a per-axis group, given its x slot.
    int packed_setting(int slot_x) const;
    void set_axis_self_test(int slot, uint8_t index);
    void set_axis_filter(int slot, uint8_t index, void (QSensors::*apply)(int));

    void send_byte(uint8_t cmd, uint8_t sub, uint8_t value);

    // The workers the last compute_fft() sent a request.
    bool fft_requested[12] = {};

    // The rows of one message while they are rendered for a CSV writer, which copies them;
    // kept, so that its room serves every message.
    QByteArray csv_rows;
    // Hands csv_rows to `writer`; true when it took them.
    bool append_rows(QCsvWriter& writer);

    // --- Record-file loading ---
    QPointer<QFileAsync> file_reader;  // the running reader; null between loads
    // An export pass runs: it decodes with the sensor's scales, into lists of its own.
    bool export_pass = false;
    // Every sample list and newest value, in one fixed order.
    template <typename F> void for_each_series(F&& f);
    // The decoder's samples while an export pass runs; swapped in and out in one move.
    struct SampleStash
    {
        std::vector<QList<double>> values;
        std::vector<QList<uint8_t>> levels;
        std::vector<double> newest;
        std::vector<uint64_t> codes;
    };
    std::unique_ptr<SampleStash> export_stash;
    void swap_samples(SampleStash& stash);
    QStringList export_errors;  // recording failures during the export pass
    // The record file as the last plain load found it. An export re-reads it, and would write
    // rows of another file, or part of one, if it changed meanwhile.
    QString loaded_path;
    UserFile::Stamp loaded_stamp;
    QString export_path;  // the file the running export reads
    // Why an export of `path` would not write what was loaded; empty when the file is as it
    // was loaded, or is not the file the last load read.
    QString record_file_change(const QString& path, bool during_export) const;
    QMetaObject::Connection export_errors_connection;
    // Closes the export's files and restores the samples; the failure text, empty when the
    // export wrote its rows.
    QString finish_export();
    // Puts the decoder's own samples back after an export pass.
    void end_export_pass();
    // Stops a running load for good; safe while its reader waits for this thread.
    void stop_record_file_load();
    // A record file's samples belong to the sensor it reported first with status 0; after a
    // detach the same sensor (family and fitted model) goes on. A report of another sensor
    // ends what a pass decodes: from that frame on every message is ignored, and the load
    // report says where the file changes sensor and to which.
    bool file_sensor_detected = false;
    struct SensorChange
    {
        int frame = 0;  // the report's number among the file's valid frames; 0: no change
        int lost = 0;   // the frames lost before it
        QString family;
        QString model;
    };
    SensorChange sensor_change;
    int frames_before_pass = 0;  // the parser's valid frames when the pass began
    int lost_before_pass = 0;    // and its lost frames
    QString sensor_change_report() const;
    // A plain load's range statements: after a register-values message has been stored, and
    // before an analog block's samples are taken (its status byte holds the range pins).
    void note_range_register();
    // Whether a values message states the sensor's accelerometer range: it carries the range
    // register, or the sensor has no range register for it to carry.
    bool states_range(const QRegistry::Values& carried) const;
    void note_range_pins(uint8_t status);
    void note_range(uint16_t bits, bool pins);
    // A block's scales: raw codes in a plain load; the sensor's, at the range the view chose
    // for these samples, in an export; the sensor's live.
    void apply_block_scales(QPayload& block) const;
    // The range of the span the rows of the block just taken lie in, as a last field of each.
    void add_range_column(QByteArray& rows) const;
    // Room in the lists for the rest of a file, from the density of what was parsed so far.
    void reserve_series_for(size_t loaded, size_t total);

    // The live object's hand-over from the relay thread: relay() runs there, inside the
    // messenger's emission, and moves the message into `relayed`; deliver_relayed() runs in
    // this object's thread, posted once for whatever has been relayed since, and dispatches
    // the messages one by one, oldest first. One posted call per batch instead of one per
    // message keeps a fast stream from spending its time waking the event loop.
    void relay(QParser::Message_t& message);
    void deliver_relayed();
    QMutex relay_mutex;
    QList<QParser::Message_t> relayed;      // guarded by relay_mutex
    bool relay_posted = false;              // guarded by relay_mutex
    QList<QParser::Message_t> relay_ready;  // this object's thread only

    // Room for the decoder of the sensor-data block in hand (SensorCatalogue::decoder_storage
    // bytes, made with the first block), and whether a decoder occupies it.
    std::unique_ptr<std::max_align_t[]> decoder_storage;
    bool decoder_storage_in_use = false;

    // Steps of the sensor-data stream after decoding; each works on the current sensor.
    // Scales one block's samples and appends them to the series; false for a decoder without
    // samples.
    bool take_samples(QPayload& block);
    void take_interrupt_lines(uint8_t status);
    // Recording step of a sensor-data block: its rows to the data file while recording.
    void record_data_block(QPayload& decoder);
    // A writer on `path` that starts with `header`; a write failure stops the recording.
    QCsvWriter* open_writer(const QString& path, const QString& header);
    // Closes, deletes and clears every writer; returns the errors the files had. Each counter
    // of a file closed becomes the rows the file holds, and the file is noted in closed_files.
    QStringList close_writers();
    // A file the recording's writers closed, as it was left.
    struct ClosedFile
    {
        QString path;
        quint64 rows = 0;
        bool written = false;  // the file was created or emptied for this recording
        bool failed = false;   // its own write failed
        bool removed = false;  // it was removed or replaced while it was written
    };
    // The files closed since the recording (or export) started.
    QList<ClosedFile> closed_files;
    // For a failed export: every file it left on disk, with its rows, and whether the export
    // stopped before it had all of them.
    QString files_left_report(bool stopped_early) const;
    void report_recording_errors(const QString& lead, const QStringList& errors);
    // The live recording of the sensor's files ends here, for `reason` (a sensor report's).
    void end_sensor_recording(const QString& reason);
    // A frame the running recording cannot read (see unread_frames); `unfit_block`: a sample
    // block that does not fit the sensor's layout.
    void count_unread_frame(bool unfit_block);
    void on_refused_frame(const QParser::Message_t& frame);
    bool unfit_block_warned = false;
    // Counts recording starts and stops, so that a writer's late failure report is matched
    // to the recording it belongs to.
    uint64_t recording_run = 0;

    Q_DISABLE_COPY_MOVE(QTXB)
};
