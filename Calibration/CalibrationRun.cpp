/*
 * Takes a list of recordings through loading, calibration and the writing of settings, and carries
 * on when a single recording fails. run() loads the files one after another into sets, passes
 * calibrate_file() to run_in_order() for the worker threads, and writes the settings only once the
 * workers are joined. sets and files share one index, which the workers and the progress lines
 * rely on. Progress from the run's thread and the workers goes through one mutex.
 */
#include "CalibrationRun.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iostream>
#include <system_error>
#include <thread>

#include "ReportFiles.h"
#include "SettingsFile.h"

namespace {

constexpr double radians_per_degree = 0.017453292519943295;

std::string quoted(const std::string& path)
{
    return "file \"" + path + "\"";
}

// UTF-8 to Latin-1: characters beyond Latin-1, and bytes that are no UTF-8, become '?'.
std::string latin1(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length is tested first, so a sequence cut off by the end of the text is not read
        // past it.
        bool valid = length != 0 && i + length <= utf8.size();
        unsigned long code = length == 1 ? c : length == 2 ? (c & 0x1Fu) : length == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto d = static_cast<unsigned char>(utf8[i + k]);
            valid = (d >> 6) == 2;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 =
            // 233, which fits in one Latin-1 byte.
            code = (code << 6) | (d & 0x3Fu);
        }
        if (!valid) {
            out.push_back('?');
            // Only one byte is skipped, so decoding can pick up at the next lead byte; a broken
            // sequence may give several '?'.
            ++i;
            continue;
        }
        out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
        i += length;
    }
    return out;
}

}  // namespace

// Longitude comes before latitude and both are plain doubles, so a swapped call still compiles.
// hardware_concurrency() may return 0, which gives a worker limit of 0 and files calibrated one at
// a time.
CalibrationRun::CalibrationRun(double longitude, double latitude, double height, double heading,
                               std::u16string sensor_model, double accel_coeff, double gyro_coeff, double temp_coeff,
                               double temp_offset)
    : latitude(latitude),
      longitude(longitude),
      height(height),
      heading(heading),
      sensor_model(std::move(sensor_model)),
      accel_coeff(accel_coeff),
      gyro_coeff(gyro_coeff),
      temp_coeff(temp_coeff),
      temp_offset(temp_offset),
      concurrency(std::thread::hardware_concurrency())
{
}

void CalibrationRun::add_file(const std::string& path)
{
    files.push_back(path);
}

void CalibrationRun::set_progress(Progress p)
{
    progress = std::move(p);
}

void CalibrationRun::report_progress(const std::string& text, int value)
{
    // The lock is held during the callback, so a callback that leads back into report_progress()
    // would deadlock.
    std::lock_guard<std::mutex> guard(progress_lock);
    if (progress)
        progress(text, value);
}

int CalibrationRun::percent(std::size_t done) const
{
    return files.empty() ? 0 : static_cast<int>(done * 100 / files.size());
}

void CalibrationRun::run_in_order(std::size_t n, unsigned limit, const std::function<void(std::size_t)>& job)
{
    std::deque<std::thread> alive;
    for (std::size_t i = 0; i < n; ++i) {
        // The oldest thread is waited for even when a younger one has finished: with a limit of 2,
        // the fourth job starts only after the first is joined.
        while (alive.size() > limit) {
            alive.front().join();
            alive.pop_front();
        }
        try {
            alive.emplace_back(job, i);
        } catch (const std::system_error&) {
            // No thread to be had: the file is calibrated here, after the ones before it.
            job(i);
        }
    }
    while (!alive.empty()) {
        alive.front().join();
        alive.pop_front();
    }
}

void CalibrationRun::calibrate_file(std::size_t i)
{
    CalibrationData& data = sets[i];
    // An exception that left a thread's function would end the program, so it is turned into a
    // failed data set with a log line.
    try {
        data.latitude = latitude * radians_per_degree;
        data.longitude = longitude * radians_per_degree;
        data.height = height;
        data.set_heading(heading * radians_per_degree);
        data.calibrate();
        data.report();
    } catch (const std::exception& e) {
        const std::string why = "Calibration of " + data.file_name + " failed: " + e.what() + "; the file is not used";
        data.fail(why);
        data.log.push_back(why + "\n");
    } catch (...) {
        const std::string why = "Calibration of " + data.file_name + " failed; the file is not used";
        data.fail(why);
        data.log.push_back(why + "\n");
    }
    // The percentage comes from the file's position, not from how many are done: the third of four
    // reports 75 even when it finishes first.
    report_progress(quoted(files[i]) + " calibrated.", percent(i + 1));
}

bool CalibrationRun::run()
{
    failure.clear();
    note.clear();
    logs.clear();
    sets.clear();
    sets.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            sets.emplace_back(files[i]);
        } catch (const std::exception& e) {
            // A blank data set takes the unreadable file's place, so sets[i] still belongs to
            // files[i].
            CalibrationData unread;
            unread.set_path(files[i]);
            unread.fail("File " + files[i] + " could not be loaded: " + e.what());
            unread.log.push_back(unread.failure + "\n");
            sets.push_back(std::move(unread));
        }
        report_progress(quoted(files[i]) + " loaded.", percent(i + 1));
    }

    // The workers hold references into sets: it is not resized until they are joined.
    if (!sets.empty())
        run_in_order(sets.size(), worker_limit(concurrency), [this](std::size_t i) { calibrate_file(i); });

    for (const CalibrationData& data : sets)
        std::cout << data.log_text() << std::endl;

    report_progress("Generating setting...", 0);
    bool success = false;
    try {
        success = write_settings(sets, nullptr, accel_coeff, gyro_coeff, temp_coeff, temp_offset, sensor_model,
                                 &failure, &note);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    const auto without_accelerometer = [](const CalibrationData& set) { return set.no_accelerometer_columns; };
    // all_of is true for an empty list, hence the separate test for a run without files.
    no_calibration_possible = !success && !sets.empty() && std::all_of(sets.begin(), sets.end(), without_accelerometer);
    if (!success)
        report_progress("Settings file not written: " + failure, 0);

    for (std::size_t j = 0; j < sets.size(); ++j) {
        report_progress(quoted(files[j]) + " output report generated.", percent(j + 1));
        logs.push_back(sets[j].log_text());
    }
    return success;
}

std::string CalibrationRun::result_file_name(const std::string& folder, const std::tm& local_time)
{
    // With a four-digit year the stamp takes 20 characters and a terminating null, which fits.
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "_%Y-%m-%d_%H-%M-%S", &local_time);
    return folder + "/calibration_result_" + stamp + ".txt";
}

bool CalibrationRun::write_result_file(const std::string& path, const std::string& header,
                                       const std::vector<std::string>& outputs, std::string* failure)
{
    std::string text = latin1(header) + "\n";
    for (const std::string& output : outputs)
        text += latin1(output);
    return report_files::replace(path, text, failure);
}
