#pragma once

#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CalibrationData.h"

// A calibration run without its window: loads every file in order, calibrates and reports the
// files on a first-in first-out pool of worker threads, writes the settings file and collects
// every file's log text. A thread of the window drives it and turns its progress lines into
// signals. Paths are UTF-8.
class CalibrationRun
{
public:
    // One progress line and a percentage 0..100. Called from the run's thread and from the
    // workers, never two at once.
    using Progress = std::function<void(const std::string& text, int percent)>;

    // Location in degrees and metres as typed; the sensor's model name (UTF-16 code units) and
    // its four conversion constants.
    CalibrationRun(double longitude, double latitude, double height, double heading, std::u16string sensor_model,
                   double accel_coeff, double gyro_coeff, double temp_coeff, double temp_offset);

    void add_file(const std::string& path);
    void set_progress(Progress progress);
    // The hardware thread count the worker limit is taken from (by default the machine's).
    void set_concurrency(unsigned hardware_threads) { concurrency = hardware_threads; }

    // The whole run; true when the settings file was written. Never throws: a file whose
    // loading or calibration fails says so in its log and the others go on.
    bool run();

    const std::vector<std::string>& outputs() const { return logs; }
    const std::vector<CalibrationData>& data_sets() const { return sets; }
    // Why the settings file was not written; empty after a success.
    const std::string& settings_failure() const { return failure; }
    // What the run's user must hear of at its end: the files left out of the settings, each
    // with its reason (also when no file was written), and the temperature slopes written as 0
    // that could not be fitted; one line each, empty when there is nothing to tell.
    const std::string& settings_note() const { return note; }
    // No settings file was written, and recording again cannot give one: no file of the run
    // has accelerometer columns, which the calibration needs.
    bool sensor_cannot_be_calibrated() const { return no_calibration_possible; }

    // Half the hardware threads (0 for 0 or 1): the workers kept alive before the next starts.
    static unsigned worker_limit(unsigned hardware_threads) { return hardware_threads / 2; }
    // Runs job(0) .. job(n - 1), each on a thread of its own, started in order; before each
    // start the oldest threads are joined while more than limit are alive, so at most
    // limit + 1 run at once. Every thread is joined before it returns. job must not throw.
    static void run_in_order(std::size_t n, unsigned limit, const std::function<void(std::size_t)>& job);

    // The result file of a run: "calibration_result_" + "_yyyy-MM-dd_hh-mm-ss" + ".txt" in
    // folder, and its contents (the header, a line end, then every log text), in Latin-1.
    // False when the file cannot be written, with the reason in failure (when given, as
    // report_files gives it); no file is left cut short.
    static std::string result_file_name(const std::string& folder, const std::tm& local_time);
    static bool write_result_file(const std::string& path, const std::string& header,
                                  const std::vector<std::string>& outputs, std::string* failure = nullptr);

private:
    void calibrate_file(std::size_t i);
    void report_progress(const std::string& text, int percent);
    int percent(std::size_t done) const;

    std::vector<CalibrationData> sets;
    std::vector<std::string> files;
    std::vector<std::string> logs;
    double latitude;
    double longitude;
    double height;
    double heading;
    std::u16string sensor_model;
    double accel_coeff;
    double gyro_coeff;
    double temp_coeff;
    double temp_offset;
    unsigned concurrency;
    Progress progress;
    std::mutex progress_lock;
    std::string failure;
    std::string note;
    bool no_calibration_possible = false;
};
