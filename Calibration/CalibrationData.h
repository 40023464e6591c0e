#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EpochPacket.h"
#include "EpochRecord.h"
#include "Sensor.h"
#include "StaticInterval.h"
#include "Triad.h"

// Everything known about one calibration recording: its triads, the site and options of the
// run, the merged sensors, the static intervals and packets, the fit and navigation results,
// and the log texts that become the file's report. One thread at a time owns a data set.
//
// Failures never leave a data set: a file or triad that cannot be used is said so in the log,
// and a data set that cannot be calibrated has ok cleared.
class CalibrationData
{
public:
    CalibrationData();
    explicit CalibrationData(const std::string& path);

    void load(const std::string& path);
    // directory and file_name from a path ("/" separated).
    void set_path(const std::string& path);
    void detect_frequency(const std::string& path);
    void reset();
    void set_heading(double radians) { heading = radians; }
    std::string log_text() const;
    double duration() const;

    // Binds the merged sensors to their lists. A copied or moved data set's merged sensors
    // still point at the old lists, so every step that reads them binds them first.
    void bind_merged_sensors();

    // Static detection and packets.
    void detect_static_intervals();
    void build_packets();
    bool all_static(std::size_t epoch) const;
    void add_static_packet(std::size_t interval);
    void add_dynamic_packets(std::size_t interval);
    void remove_initial_gyro_bias();
    void log_noise();

    // Navigation test over the whole recording (or, with packet_ins_test, over the dynamic
    // packets with power-law fits of their errors).
    void navigation_test(const std::string& label);
    void ins_test(const std::string& label);

    // Fits.
    void calibrate_accelerometers();
    void calibrate_accelerometer(Sensor& accelerometer);
    void align_accelerometers();
    void calibrate_gyroscopes();
    void calibrate_gyroscope(Sensor& gyroscope);
    void calibrate_magnetometers();

    // One file's calibration, in the order of a calibration run; ok is cleared when the file
    // has too few static intervals.
    void calibrate();
    // The file cannot be calibrated: ok cleared and, unless an earlier step gave one, why.
    void fail(const std::string& why);

    // Reports: the set-up lines, the per-file report and its side files. The side-file writers
    // return false when their file cannot be written, with the system's reason in failure when
    // given (the report then says so); the file keeps what it held before.
    void log_setup();
    void report();
    void log_dynamic_packets();
    bool save_parameter_file(std::string* failure = nullptr) const;
    bool save_statistics_file(std::string* failure = nullptr);
    bool append_overall(std::string* failure = nullptr) const;
    // The calibrated-data file "T_" + file name: every 50th sample of each accelerometer and
    // gyroscope, temperature, raw and calibrated. No calibration flow writes it.
    bool save_calibrated_data_file(std::string* failure = nullptr) const;

    // Which of the six columns of the triad prefix ("a1": a1x, a1y, a1z and their
    // temperatures ta1x, ta1y, ta1z) a recording's header line does not name, in that order,
    // each name of the header trimmed of spaces as the recording is read. A triad is read only
    // when none is missing.
    static std::vector<std::string> triad_columns_missing(const std::string& header, const std::string& prefix);

    // Merges the per-file results of a run into result's triads (one temperature model per
    // triad) and fills their coefficient sets. False, with the reason in result's log, when no
    // file can take part.
    static bool calibrate_temperature(CalibrationData& result, const std::vector<CalibrationData>& sets);
    // Every accelerometer and gyroscope sample corrected anew from its triad's coefficient set,
    // the single-precision model the settings file carries: per axis bias and scale error at
    // the sample's temperature, from the bias and scale tables with use_tables, else from the
    // lines plus the offset table; then the non-orthogonality and, for gyroscopes, the
    // g-sensitivity times the merged accelerometer. No calibration flow calls it.
    void apply_coefficient_set(bool use_tables);
    // The temperature calibration of this file alone, after its calibration: the file is its
    // own result, its samples are corrected with the fitted set, every triad gets its table
    // calibration (lines in one log entry) and the "T_" file is written. False when the file
    // cannot take part (the reason is in the log) or the T_ file cannot be written. No
    // calibration flow calls it.
    bool calibrate_temperature_alone();

    // Attitude from static triads.
    Triad attitude_from_gravity(const Triad& f) const;
    Triad attitude_from_gravity_and_field(const Triad& f, const Triad& m) const;
    Triad rounded_attitude_from_gravity(const Triad& f, double k) const;
    Triad rounded_attitude_from_gravity_and_field(const Triad& f, const Triad& m, double k) const;
    Triad attitude_from_gravity_and_declination(const Triad& f, const Triad& m, const Triad& declination) const;

    // Accelerometer-frame alignment over groups of static packets that read alike in one axis
    // and follow each other closely: the rotation that best makes each group agree in that
    // axis turns every accelerometer. Returns the rotation vector. No calibration step uses it.
    Triad fit_accel_alignment();
    std::map<int, std::vector<EpochPacket>> group_static_packets(const std::vector<EpochPacket>& list,
                                                                 int axis) const;
    // Mean over the pairs of a group's packet means of |component axis of C(v) (d - k)|.
    static double alignment_cost(const std::vector<Triad>& group_means, const Triad& v, int axis);
    static double mean_alignment_cost(const std::vector<std::vector<Triad>>& groups, const Triad& v, int axis);
    static Triad alignment_gradient(const std::vector<std::vector<Triad>>& groups, const Triad& v, int axis);

    // Kept for tools around the calibration; no calibration step uses them.
    void reload();
    void reset_all();
    void set_max_packet_span(int span) { max_packet_span = span; }
    static void fill_values(std::vector<double>& list, double value);
    static void fill_triads(std::vector<Triad>& list, const Triad& value);
    uint8_t inertial_option() const { return use_accelerometers ? use_accelerometers : use_gyroscopes; }
    double last_position_error() const;
    double last_velocity_error() const;
    double position_error_rate() const;
    double velocity_error_rate() const;
    double position_error_improvement() const;
    double velocity_error_improvement() const;

    double dt = 0.01;
    std::string file_name;
    std::string directory;
    bool ok = true;
    // Why ok was cleared, in the words the file's log gives it; empty while ok (or when ok was
    // cleared without a reason).
    std::string failure;
    // The recording has no accelerometer columns at all: a sensor without an accelerometer,
    // none of whose recordings can be calibrated.
    bool no_accelerometer_columns = false;
    std::vector<Sensor> accelerometers;
    std::vector<Sensor> gyroscopes;
    std::vector<Sensor> magnetometers;
    Sensor accelerometer;
    Sensor gyroscope;
    Sensor magnetometer;
    std::vector<StaticInterval> static_intervals;
    std::vector<EpochRecord> epochs;
    std::vector<EpochPacket> packets;
    double accel_deviation_mean = 0;
    double mag_deviation_mean = 0;
    double accel_deviation_sd = 0;
    double mag_deviation_sd = 0;
    double accel_deviation_max = 0;
    double mag_deviation_max = 0;
    double initial_static_time = 12;
    double latitude = 0;
    double longitude = 0;
    double height = 0;
    double heading = 0;
    int max_packet_span = 1;
    bool unbiased_gyro = false;
    std::string source_path;
    uint64_t min_static_epochs = 50;
    double static_trim = 0.05;
    double accel_norm = 0;
    uint8_t use_accelerometers = 1;
    uint8_t use_gyroscopes = 1;
    uint8_t use_magnetometers = 0;
    uint8_t fit_gyroscopes = 1;
    uint8_t accel_model_variant = 0;
    uint8_t report_packets = 0;
    uint8_t packet_ins_test = 0;
    uint8_t log_packets = 0;
    uint8_t log_temperature_tables = 0;
    uint8_t write_parameter_file = 0;
    uint8_t write_statistics_file = 0;
    uint8_t threads_per_sensor = 1;
    std::vector<std::string> ins_summaries;
    std::vector<double> position_errors;
    std::vector<double> velocity_errors;
    Triad position_error;
    Triad velocity_error;
    Triad attitude_error;
    std::vector<std::string> log;

private:
    void point_packets_at_merged_sensors();
    // One gyroscope fit; its log text.
    std::string fit_gyroscope(Sensor& gyroscope);
    // Why the navigation test cannot run on this data set; empty when it can.
    std::string navigation_obstacle() const;
    // The rest of the temperature calibration's line for a set it leaves out (its error rate e,
    // the kind of triad it holds fewer of than model, or null): why.
    static std::string left_out_because(const CalibrationData& set, double e, const char* short_of,
                                        const CalibrationData* model);
};
