#include "SettingsFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>

#include "ReportFiles.h"
#include "TemperatureModel.h"

namespace {

// The name search counts an 8-bit number up from 1.
constexpr unsigned last_name_number = 255;
constexpr std::size_t padded_model_length = 20;

std::string without_extension(const std::string& name)
{
    return name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
}

// Whether anything holds the name: a file, and also a link, a FIFO or a folder, none of which
// is opened to find out (the open of a FIFO waits for a writer).
bool exists(const std::string& path)
{
    std::error_code ignored;
    const std::filesystem::file_type type = std::filesystem::symlink_status(path, ignored).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

void add_numbers(SettingsBlob& image, const float* values, int count)
{
    for (int k = 0; k < count; ++k)
        image.add_number(double(values[k]));
}

void set_failure(std::string* failure, const std::string& text)
{
    if (failure)
        *failure = text;
}

}  // namespace

namespace {

std::string record_prefix(const Sensor& triad, uint8_t index)
{
    return triad.kind() == 3 ? std::string("Mgnt") : triad.kind_text() + std::to_string(unsigned(index));
}

void add_table(SettingsBlob& image, const Table<float, 10ull>& table)
{
    for (uint64_t i = 0; i < 10; ++i) {
        const bool held = i < table.count;
        image.add_number(held ? double(static_cast<float>(table.keys[i])) : 0.0);
        image.add_number(held ? double(table.values[i]) : 0.0);
    }
}

std::string first_base(const std::vector<CalibrationData>& sets)
{
    const std::string& name = sets.front().file_name;
    // A recording named after its port (run_COM3.csv) loses the port too.
    const bool port = name.size() >= 9 && name.compare(name.size() - 9, 4, "_COM") == 0;
    return port ? name.substr(0, name.size() - 9) : without_extension(name);
}

// The reference: the given one, or one the temperature calibration fills (kept in made); null
// when there is no file or no file can take part. left_out (when given) gets the temperature
// calibration's lines naming the files it left out, without the last line end.
CalibrationData* reference_for(const std::vector<CalibrationData>& sets, CalibrationData* reference,
                               std::unique_ptr<CalibrationData>& made, std::string* failure,
                               std::string* left_out = nullptr)
{
    if (sets.empty()) {
        set_failure(failure, "no calibration file");
        return nullptr;
    }
    if (reference)
        return reference;
    made = std::make_unique<CalibrationData>();
    const bool calibrated = CalibrationData::calibrate_temperature(*made, sets);
    if (left_out) {
        *left_out = made->log_text();
        if (!left_out->empty() && left_out->back() == '\n')
            left_out->pop_back();
    }
    if (!calibrated) {
        set_failure(failure, "no calibration file can take part in the temperature calibration\n" + made->log_text());
        return nullptr;
    }
    return made.get();
}

template <typename AddRecords>
void add_triads(SettingsBlob& image, const CalibrationData& options, const CalibrationData& reference, AddRecords add)
{
    const std::pair<uint8_t, const std::vector<Sensor>*> groups[3] = {
        {options.use_accelerometers, &reference.accelerometers},
        {options.use_gyroscopes, &reference.gyroscopes},
        {options.use_magnetometers, &reference.magnetometers}};
    for (const auto& [used, triads] : groups) {
        if (!used)
            continue;
        uint8_t index = 0;
        for (const Sensor& triad : *triads)
            add(triad, image, ++index);
    }
}

// The four conversion constants of the sensor model, each a record of one number.
void add_constants(SettingsBlob& image, double accel_coeff, double gyro_coeff, double temp_coeff, double temp_offset)
{
    const std::pair<const char*, double> constants[4] = {
        {"accel_coeff", accel_coeff}, {"gyro_coeff", gyro_coeff}, {"temp_coeff", temp_coeff}, {"temp_offset", temp_offset}};
    for (const auto& [record, value] : constants) {
        image.add_record(record);
        image.add_number(value);
    }
}

// Writes the image whole; a file whose write fails is removed.
bool write_image(const SettingsBlob& image, const std::string& name, std::string* failure)
{
    // The board applies what it is given: a coefficient that is not a number must not reach it.
    if (!image.all_finite()) {
        set_failure(failure, "a calibration coefficient is not a finite number");
        return false;
    }
    std::cout << name << std::endl;
    const std::vector<uint8_t>& bytes = image.bytes();
    // A file cut short is removed: it must not be taken for a settings file and uploaded.
    std::string why;
    if (!report_files::replace(name, std::string(bytes.begin(), bytes.end()), &why)) {
        set_failure(failure, "settings file " + name + " could not be written: " + why);
        return false;
    }
    return true;
}

// The number of the digits at position at of text; 0 when they are not all digits.
double digits_at(const std::string& text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return 0;
    double v = 0;
    for (std::size_t k = at; k < at + count; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return 0;
        v = v * 10 + (text[k] - '0');
    }
    return v;
}

}  // namespace

std::string settings_model_text(const std::u16string& sensor_model)
{
    std::string bytes;
    for (char16_t unit : sensor_model)
        bytes.push_back(unit > 0xFF ? '\0' : static_cast<char>(static_cast<unsigned char>(unit)));
    if (bytes.size() < padded_model_length)
        bytes.append(padded_model_length - bytes.size(), ' ');
    bytes = bytes.substr(0, bytes.find('\0'));
    // A model name longer than an item can hold is cut; sensor model names are short.
    if (bytes.size() > SettingsBlob::longest_text)
        bytes.resize(SettingsBlob::longest_text);
    return bytes;
}

std::string settings_file_stem(const std::vector<CalibrationData>& sets, const CalibrationData& reference)
{
    const CalibrationData& first = sets.front();
    const std::string base = first_base(sets);
    const std::string slope = sets.size() >= 2 ? without_extension(sets[1].file_name) : std::string();
    const std::string profile = without_extension(reference.file_name);
    std::string stem = first.directory + "Settings_Ref_" + base;
    if (!slope.empty())
        stem += "_Slope_" + slope;
    if (!profile.empty())
        stem += "_Profile_" + profile;
    return stem;
}

std::string free_settings_name(const std::string& stem)
{
    std::string name = stem + ".bin";
    for (unsigned k = 1; exists(name); ++k) {
        if (k > last_name_number)
            return std::string();
        name = stem + "_" + std::to_string(k) + ".bin";
    }
    return name;
}


void add_sensor_records(const Sensor& triad, SettingsBlob& image, uint8_t index)
{
    const int kind = triad.kind();
    const std::string P = record_prefix(triad, index);
    const float* set = triad.coefficient_set;
    image.add_record((P + " Bias").c_str());
    add_numbers(image, set + 3, 3);
    image.add_record((P + " Scale").c_str());
    add_numbers(image, set + 9, 3);
    image.add_record((P + " Nonorthogonality").c_str());
    add_numbers(image, set + 15, 9);
    if (kind == 2) {
        image.add_record((P + " G-Sensitivity").c_str());
        add_numbers(image, set + 24, 9);
    }
    image.add_record((P + " Reference Temperature").c_str());
    add_numbers(image, set + 0, 3);
    image.add_unit();
    image.add_record((P + " Bias Temperature Slope").c_str());
    add_numbers(image, set + 6, 3);
    image.add_record((P + " Scale Temperature Slope").c_str());
    add_numbers(image, set + 12, 3);
    const char* axes[3] = {" X", " Y", " Z"};
    for (int a = 0; a < 3; ++a) {
        const Table<float, 10ull>& table = triad.offset_tables[a];
        if (table.count < 1)
            continue;
        image.add_record((P + axes[a] + " Bias Temperature PWL").c_str());
        add_table(image, table);
    }
}

void add_sensor_records_v2(const Sensor& triad, SettingsBlob& image, uint8_t index)
{
    const std::string P = record_prefix(triad, index);
    const char* axes[3] = {" X", " Y", " Z"};
    for (int a = 0; a < 3; ++a) {
        image.add_record((P + axes[a] + " Bias Temperature PWL").c_str());
        add_table(image, triad.bias_tables[a]);
    }
    for (int a = 0; a < 3; ++a) {
        image.add_record((P + axes[a] + " Scale Temperature PWL").c_str());
        add_table(image, triad.scale_tables[a]);
    }
    image.add_record((P + " Nonorthogonality").c_str());
    add_numbers(image, triad.nonorthogonality_at_zero, 9);
    if (triad.kind() == 2) {
        image.add_record((P + " G-Sensitivity").c_str());
        add_numbers(image, triad.g_sensitivity_at_zero, 9);
    }
}

namespace {

// Three significant digits, more where three would read as the least spread it falls short of.
std::string spread_text(double spread)
{
    const auto text = [spread](int digits) {
        std::ostringstream out;
        out << std::setprecision(digits) << spread;
        return out.str();
    };
    std::ostringstream least;
    least << least_slope_spread;
    return spread < least_slope_spread && text(3) == least.str() ? text(6) : text(3);
}

// The note of the triads whose recordings hold temperature but whose slopes could not be
// fitted; others_unfitted: other written triads have slopes of 0 for want of temperature, so
// "every" triad is not said.
std::string spread_note(const std::vector<const Sensor*>& triads, const std::string& file_name, bool others_unfitted)
{
    static const char* const axes[3] = {" x", " y", " z"};
    std::string named;
    bool every = !others_unfitted;
    double least = 0, most = 0;
    bool any = false;
    for (const Sensor* triad : triads) {
        const bool* unfitted = triad->unfitted_temperature_slopes;
        const int count = int(unfitted[0]) + int(unfitted[1]) + int(unfitted[2]);
        every = every && count == 3;
        for (int a = 0; a < 3; ++a) {
            if (!unfitted[a])
                continue;
            const double spread = triad->temperature_spreads[a];
            least = any ? std::min(least, spread) : spread;
            most = any ? std::max(most, spread) : spread;
            any = true;
            if (count == 3 && a > 0)
                continue;
            named += (named.empty() ? "" : ", ") + triad->name + (count == 3 ? "" : axes[a]);
        }
    }
    if (named.empty())
        return std::string();
    const std::string span = spread_text(least) == spread_text(most)
                                 ? spread_text(most)
                                 : spread_text(least) + " to " + spread_text(most);
    // What was found first: the end of a status line may not be seen.
    return "The mean temperatures of the recordings taken in span " + span + " deg C, less than the "
           + spread_text(least_slope_spread) + " deg C a temperature slope needs: the temperature slopes"
           + (every ? "" : " of " + named) + " are written as 0 in " + file_name + ".";
}

// Which written triads hold temperature slopes of 0 that could not be fitted: all of them, or
// the triads (all three axes) and axes ("a1 x") concerned, and the spread of temperature they
// were found with; empty when every slope was fitted. Triads whose recordings hold no
// temperature at all are told apart: no spread of temperature would have given them slopes.
std::string unfitted_slopes_note(const std::vector<const Sensor*>& triads, const std::string& file_name)
{
    std::string without_temperature;
    std::vector<const Sensor*> with_temperature;
    for (const Sensor* triad : triads) {
        if (triad->temperature_recorded)
            with_temperature.push_back(triad);
        else
            without_temperature += (without_temperature.empty() ? "" : ", ") + triad->name;
    }
    std::string note;
    if (with_temperature.empty())
        note = "The sensor records no temperature (the temperature columns of its recordings hold 0): " + file_name
               + " holds no temperature slopes; they are written as 0.";
    else if (!without_temperature.empty())
        note = "The temperature columns of " + without_temperature + " hold 0 in every recording taken in: "
               + file_name + " holds no temperature slopes of " + without_temperature + "; they are written as 0.";
    const std::string spread = spread_note(with_temperature, file_name, !without_temperature.empty());
    return note + (note.empty() || spread.empty() ? "" : "\n") + spread;
}

}  // namespace

bool write_settings(const std::vector<CalibrationData>& sets, CalibrationData* reference, double accel_coeff,
                    double gyro_coeff, double temp_coeff, double temp_offset, const std::u16string& sensor_model,
                    std::string* failure, std::string* note)
{
    if (note)
        note->clear();
    std::unique_ptr<CalibrationData> made;
    std::string left_out;
    reference = reference_for(sets, reference, made, failure, &left_out);
    if (note)
        *note = left_out;
    if (!reference)
        return false;

    const std::string stem = settings_file_stem(sets, *reference);
    const std::string name = free_settings_name(stem);
    if (name.empty()) {
        set_failure(failure, "no free settings file name: " + stem + ".bin and " + stem + "_1.bin to " + stem
                                 + "_255.bin exist");
        return false;
    }

    SettingsBlob image;
    image.add_record("sensor_name");
    image.add_text(settings_model_text(sensor_model));
    std::vector<const Sensor*> written;
    add_triads(image, sets.front(), *reference, [&written](const Sensor& triad, SettingsBlob& to, uint8_t index) {
        add_sensor_records(triad, to, index);
        written.push_back(&triad);
    });
    add_constants(image, accel_coeff, gyro_coeff, temp_coeff, temp_offset);
    if (!write_image(image, name, failure))
        return false;
    const std::string slopes = unfitted_slopes_note(written, name.substr(name.rfind('/') + 1));
    if (note && !slopes.empty())
        *note += (note->empty() ? "" : "\n") + slopes;
    return true;
}

bool write_settings_v2(const std::vector<CalibrationData>& sets, CalibrationData* reference, double accel_coeff,
                       double gyro_coeff, double temp_coeff, double temp_offset, const std::u16string& sensor_model,
                       std::string* failure)
{
    std::unique_ptr<CalibrationData> made;
    reference = reference_for(sets, reference, made, failure);
    if (!reference)
        return false;
    const std::string stem = settings_file_stem(sets, *reference);
    const std::string& directory = sets.front().directory;
    const std::string name = directory + "\\SettingsV2_Ref_" + stem.substr(directory.size() + 13) + ".bin";

    SettingsBlob image;
    image.add_record("sensor_name");
    image.add_text(settings_model_text(sensor_model));
    add_triads(image, sets.front(), *reference, add_sensor_records_v2);
    add_constants(image, accel_coeff, gyro_coeff, temp_coeff, temp_offset);
    // The recording's time stamp "_yyyy-MM-dd_hh-mm-ss" ends the base name.
    const std::string base = first_base(sets);
    const std::size_t stamp = base.size() >= 19 ? base.size() - 19 : base.size();
    const std::pair<const char*, double> date[3] = {{"IMU FIRM Day", digits_at(base, stamp + 8, 2)},
                                                    {"IMU FIRM Month", digits_at(base, stamp + 5, 2)},
                                                    {"IMU FIRM Year", digits_at(base, stamp, 4)}};
    for (const auto& [record, value] : date) {
        image.add_record(record);
        image.add_number(value);
    }
    image.add_record("IMU Serial Number");
    image.add_item("fvr", std::string(4, '\0'));
    return write_image(image, name, failure);
}

