#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "Sensor.h"
#include "SettingsBlob.h"

// The calibration settings file that the board takes: "Settings_Ref_" ... ".bin" in the folder
// of the first file of a run, the sensor's model name, the coefficient set of every calibrated
// triad in single precision and four conversion constants of the sensor model.

// Writes the settings file of a run. Without a reference, one is made for the call and the
// temperature calibration over sets fills it. The model name is taken as UTF-16 code units.
// True when the whole file was written; otherwise false with the reason in failure (when
// given), and no file is left behind: the file takes its name only once written whole. A
// name that anything holds (a file, a link, a FIFO) is not taken. note (when given)
// gets what the run's user must hear of: one line per file the temperature calibration left
// out, with its reason, and after a write which temperature slopes the file holds as 0 because
// the files gave no spread of temperature to fit them from; it is empty when there is neither.
bool write_settings(const std::vector<CalibrationData>& sets, CalibrationData* reference, double accel_coeff,
                    double gyro_coeff, double temp_coeff, double temp_offset, const std::u16string& sensor_model,
                    std::string* failure = nullptr, std::string* note = nullptr);

// The records of one triad, named "Acc1", "Gyr2", ... by kind and index ("Mgnt" for every
// magnetometer).
void add_sensor_records(const Sensor& triad, SettingsBlob& image, uint8_t index);

// The model name's bytes as the file holds them: each code unit one byte (units above 0xFF
// become NUL), padded with blanks to 20, up to the first NUL, at most an item's 250 bytes.
std::string settings_model_text(const std::u16string& sensor_model);

// Folder and name of the file without ".bin": "Settings_Ref_" + the first file's base, then
// "_Slope_" + the second file's name, then "_Profile_" + the reference's, each without ".csv".
std::string settings_file_stem(const std::vector<CalibrationData>& sets, const CalibrationData& reference);

// stem + ".bin", or the first of stem + "_1.bin" ... "_255.bin" that does not exist; empty
// when all of them do.
std::string free_settings_name(const std::string& stem);

// The second layout, which no flow writes: per triad the six bias and scale tables over
// temperature (always ten pairs), the at-zero non-orthogonality and, for gyroscopes, the
// at-zero g-sensitivity; then the recording's date from the time stamp that ends the base
// name ("_yyyy-MM-dd_hh-mm-ss"; 0 when the name has none) and a zero serial number. The name is
// the first file's directory, a backslash and "SettingsV2_Ref_" + the stem's rest; an existing
// file of that name is replaced.
bool write_settings_v2(const std::vector<CalibrationData>& sets, CalibrationData* reference, double accel_coeff,
                       double gyro_coeff, double temp_coeff, double temp_offset, const std::u16string& sensor_model,
                       std::string* failure = nullptr);
void add_sensor_records_v2(const Sensor& triad, SettingsBlob& image, uint8_t index);
