/*
 * Builds small calibration data sets in memory, has the settings writers turn them into binary
 * files in a scratch folder, and compares the bytes, the decoded records, the file names and the
 * messages with what is expected. The helpers at the top make sensors whose coefficients and
 * temperatures follow from one given temperature, so expected values such as slopes can be worked
 * out by hand. Tests that look inside a file read it back as raw bytes and pass them to the record
 * walker, then address records by position, which makes record order part of what is checked. Each
 * test that writes files takes its own subfolder, because the writer picks another name when one
 * is already taken.
 */
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "ScratchDirectory.h"
#include "SettingsBlob.h"
#include "SettingsFile.h"
#include "SettingsFileWalker.h"

namespace {

// A file that can't be opened gives an empty string, not an error, so a wrong path shows up later
// as a failed comparison of size or records.
std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every coefficient is a fixed factor times k, and the temperature stays constant over the 100
// samples with the axes one degree apart. With temperature 20 and k = 2 the bias is (0.02, -0.04,
// 0.06) and the axes read 20, 21 and 22.
Sensor triad(const std::string& name, double temperature, double k)
{
    Sensor s(name);
    s.raw.assign(100, Triad());
    s.temperature.assign(100, Triad(temperature, temperature + 1, temperature + 2));
    s.bias = {0.01 * k, -0.02 * k, 0.03 * k};
    s.scale = {1e-3 * k, 2e-3 * k, -1e-3 * k};
    s.nonorthogonality = Matrix3();
    s.nonorthogonality(1, 0) = 1e-3 * k;
    s.nonorthogonality(2, 1) = -2e-3 * k;
    s.g_sensitivity = Matrix3();
    // Only a sensor of kind 2 gets a g-sensitivity term; the others keep the matrix as constructed
    // above.
    if (s.kind() == 2)
        s.g_sensitivity(0, 2) = 5e-4 * k;
    return s;
}

// A calibrated IMU file (one accelerometer, one gyroscope) in folder, at a temperature.
CalibrationData imu_file(const std::string& folder, const std::string& name, double temperature)
{
    // Because k is proportional to the temperature, coefficients are linear in it across files.
    // The accelerometer gets k = 2 at 20 degrees and k = 4 at 40, so its x bias goes from 0.02 to
    // 0.04, and a fit over both files has a known slope.
    CalibrationData d;
    d.set_path(folder + "/" + name);
    d.dt = 0.01;
    d.position_errors = {10, 2};
    d.accelerometers.push_back(triad("a1", temperature, temperature / 10));
    d.gyroscopes.push_back(triad("g1", temperature, temperature / 5));
    return d;
}

// Keeps order and duplicates, so comparing the result with a list also checks where each record
// stands and how often a name occurs.
std::vector<std::string> names(const std::vector<settings_walker::Record>& records)
{
    std::vector<std::string> out;
    for (const auto& r : records)
        out.push_back(r.name);
    return out;
}

// The caller must make sure that n values can be read from v on; nothing here checks it.
std::vector<float> floats(const float* v, int n)
{
    return std::vector<float>(v, v + n);
}

// A calibrated IMU file whose accelerometer and gyroscope axes sit at the given temperatures.
struct TemperatureSpec
{
    std::string name;
    Triad accelerometer;
    Triad gyroscope;
    bool ok = true;
};
using TemperatureSpecs = std::vector<TemperatureSpec>;

// The coefficients are built for 25 degrees whatever the spec says, and only the temperatures are
// replaced. Files made here therefore differ in temperature alone, which is what the notes about
// the spread depend on.
CalibrationData file_at(const std::string& folder, const TemperatureSpec& spec)
{
    CalibrationData d = imu_file(folder, spec.name, 25);
    d.ok = spec.ok;
    d.accelerometers[0].temperature.assign(100, spec.accelerometer);
    d.gyroscopes[0].temperature.assign(100, spec.gyroscope);
    return d;
}

}  // namespace

// The macro has to stand at global scope, outside the unnamed namespace, and before the test
// class, because the data table stores this type in a QVariant and fetches it again.
Q_DECLARE_METATYPE(TemperatureSpecs)

class tst_settings_file : public QObject
{
    Q_OBJECT

    ScratchDirectory dir;

    // An existing folder is accepted, so the same name leads back to the same files. Tests that
    // must not meet each other's output need different names.
    std::string folder(const std::string& name) const
    {
        const std::string f = dir.path(name);
        std::filesystem::create_directories(f);
        return f;
    }

private slots:
    // The default run's file: 18 records, 974 bytes, and every item decodes to the value of
    // the temperature model the run computes.
    void default_file_decodes_to_its_values()
    {
        const std::string f = folder("default");
        const std::vector<CalibrationData> sets = {imu_file(f, "TVA6xxD_CRD_2024-05-01_14-03-59.csv", 20),
                                                   imu_file(f, "TVA6xxD_CRD_2024-05-01_15-00-00.csv", 40)};
        // The four numbers end up, in this order, in the last four records: accel_coeff,
        // gyro_coeff, temp_coeff and temp_offset.
        QVERIFY(write_settings(sets, nullptr, 0.00478, 0.061, 0.0625, 25, u"TVA6xxD"));
        const std::string path = f + "/Settings_Ref_TVA6xxD_CRD_2024-05-01_14-03-59_Slope_TVA6xxD_CRD_2024-05-01_15-00-00.bin";
        const std::string bytes = read_bytes(path);
        // The prefix compared below covers the first 44 bytes, which are the record count and the
        // whole first record. The other 17 records take the remaining 930, so a change to any
        // name, item count or unit text is likely to move this total.
        QCOMPARE(bytes.size(), std::size_t(974));
        // The length 23 must be given, since the literal holds zero bytes and would otherwise end
        // after its first character. It reads as 18 records (0x12, low byte first), 2 items in the
        // first record, then the tag snr with length 11 and its text, closed by a zero that the
        // length leaves out. The tag svm follows with length 20 (0x14), the model name padded to
        // 20 characters and its closing zero.
        const std::string prefix = std::string("\x12\x00\x02snr\x0bsensor_name\x00svm\x14", 23) + "TVA6xxD             "
            + std::string(1, '\0');
        QCOMPARE(bytes.substr(0, prefix.size()), prefix);

        const auto records = settings_walker::walk(bytes);
        const std::vector<std::string> expected_names = {"sensor_name",
                                                         "Acc1 Bias",
                                                         "Acc1 Scale",
                                                         "Acc1 Nonorthogonality",
                                                         "Acc1 Reference Temperature",
                                                         "Acc1 Bias Temperature Slope",
                                                         "Acc1 Scale Temperature Slope",
                                                         "Gyr1 Bias",
                                                         "Gyr1 Scale",
                                                         "Gyr1 Nonorthogonality",
                                                         "Gyr1 G-Sensitivity",
                                                         "Gyr1 Reference Temperature",
                                                         "Gyr1 Bias Temperature Slope",
                                                         "Gyr1 Scale Temperature Slope",
                                                         "accel_coeff",
                                                         "gyro_coeff",
                                                         "temp_coeff",
                                                         "temp_offset"};
        // The indices used from here on rely on this order, so it is checked before any record is
        // looked up by number.
        QCOMPARE(names(records), expected_names);

        CalibrationData model;
        // The expected numbers come from running the same temperature fit on the same sets, so the
        // loop below proves that the file carries the model's values, not that the fit is right.
        // The slope check after the loop compares with a value worked out by hand.
        QVERIFY(CalibrationData::calibrate_temperature(model, sets));
        for (int k = 0; k < 2; ++k) {
            const Sensor& s = k == 0 ? model.accelerometers[0] : model.gyroscopes[0];
            // The offsets used below show how this array is laid out: reference temperature at 0,
            // bias at 3, bias slope at 6, scale at 9, scale slope at 12, nonorthogonality at 15
            // and g-sensitivity at 24. The file writes these groups in a different order, so the
            // offsets don't rise with the record index.
            const float* c = s.coefficient_set;
            // Record 0 is sensor_name and the accelerometer fills records 1 to 6, so the gyroscope
            // starts at 7.
            const std::size_t first = k == 0 ? 1 : 7;
            QCOMPARE(records[first].numbers(), floats(c + 3, 3));
            QCOMPARE(records[first + 1].numbers(), floats(c + 9, 3));
            QCOMPARE(records[first + 2].numbers(), floats(c + 15, 9));
            // The gyroscope has its g-sensitivity record between nonorthogonality and reference
            // temperature, which moves the temperature records one further: 4 for the
            // accelerometer, 11 for the gyroscope.
            const std::size_t t = k == 0 ? first + 3 : first + 4;
            if (k == 1)
                QCOMPARE(records[first + 3].numbers(), floats(c + 24, 9));
            QCOMPARE(records[t].numbers(), floats(c + 0, 3));
            // The unit text is the last item of the record, after the three axis values, and
            // numbers() doesn't include it.
            QCOMPARE(records[t].items.back().tag, std::string("sdr"));
            QCOMPARE(records[t].items.back().data, std::string("degree Celsius"));
            QCOMPARE(records[t + 1].numbers(), floats(c + 6, 3));
            QCOMPARE(records[t + 2].numbers(), floats(c + 12, 3));
        }
        // The slope between the files is in the file: (0.04 - 0.02) / 20 degC on x.
        QVERIFY(std::fabs(records[5].numbers()[0] - 1e-3f) < 1e-8f);
        QCOMPARE(records[14].numbers(), std::vector<float>{0.00478f});
        QCOMPARE(records[15].numbers(), std::vector<float>{0.061f});
        QCOMPARE(records[16].numbers(), std::vector<float>{0.0625f});
        QCOMPARE(records[17].numbers(), std::vector<float>{25.0f});
        for (const auto& r : records)
            for (const auto& item : r.items)
                QVERIFY(item.tag != "fvm" || item.data.size() == 4);
    }

    // Qt Test pairs this function with the test of the same name without _data and runs that test
    // once per row. The column names must match the QFETCH names there.
    void unfitted_slopes_are_told_data()
    {
        QTest::addColumn<TemperatureSpecs>("files");
        QTest::addColumn<std::string>("note");
        const Triad t25(25, 25, 25), t10(10, 10, 10), t40(40, 40, 40);
        // The note of the spread found, the triads or axes named (all when empty) and the file.
        const auto note = [](const std::string& named, const std::string& file, const std::string& span) {
            return "The mean temperatures of the recordings taken in span " + span
                   + " deg C, less than the 2 deg C a temperature slope needs: the temperature slopes"
                   + (named.empty() ? "" : " of " + named) + " are written as 0 in " + file + ".";
        };
        // Only the first two files enter the settings file name; the third takes part in the fit
        // but isn't named.
        QTest::newRow("three files at one temperature")
            << TemperatureSpecs{{"a.csv", t25, t25}, {"b.csv", t25, t25}, {"c.csv", t25, t25}}
            << note("", "Settings_Ref_a_Slope_b.bin", "0");
        QTest::newRow("one file") << TemperatureSpecs{{"a.csv", t25, t25}} << note("", "Settings_Ref_a.bin", "0");
        // The eliminated file would have given a spread of 30 degrees, but it doesn't count, so
        // the span is 0. It still appears in the file name, and its own line comes before the
        // note.
        QTest::newRow("the other file eliminated")
            << TemperatureSpecs{{"a.csv", t10, t10}, {"b.csv", t40, t40, false}}
            << "File b.csv eliminated from the calibration process: it could not be calibrated.\n"
                   + note("", "Settings_Ref_a_Slope_b.bin", "0");
        QTest::newRow("gyroscope at one temperature")
            << TemperatureSpecs{{"a.csv", t10, t25}, {"b.csv", t40, t25}} << note("g1", "Settings_Ref_a_Slope_b.bin", "0");
        // On a1 only y changes (10 to 40), so x and z are named. On g1, x and y go from 10 to 40
        // while z stays at 10, so only z is named.
        QTest::newRow("axes at one temperature")
            << TemperatureSpecs{{"a.csv", {25, 10, 25}, t10}, {"b.csv", {25, 40, 25}, {40, 40, 10}}}
            << note("a1 x, a1 z, g1 z", "Settings_Ref_a_Slope_b.bin", "0");
        QTest::newRow("three temperatures")
            << TemperatureSpecs{{"a.csv", t10, t10}, {"b.csv", t25, t25}, {"c.csv", t40, t40}} << std::string();
        // Two recordings one after the other on a bench at 25 degC: their means a few thousandths
        // apart.
        QTest::newRow("two bench recordings at 25 degC")
            << TemperatureSpecs{{"a.csv", {24.9997, 24.9997, 24.9997}, {24.9997, 24.9997, 24.9997}},
                                {"b.csv", {25.0021, 25.0021, 25.0021}, {25.0021, 25.0021, 25.0021}}}
            << note("", "Settings_Ref_a_Slope_b.bin", "0.0024");
        // Beside the least spread of 2 degC: x just short of it, y at it, z just past it.
        QTest::newRow("1.99, 2 and 2.01 degC apart")
            << TemperatureSpecs{{"a.csv", t25, t25}, {"b.csv", {26.99, 27, 27.01}, {26.99, 27, 27.01}}}
            << note("a1 x, g1 x", "Settings_Ref_a_Slope_b.bin", "1.99");
        // A spread that three digits would give as the 2 degC it falls short of.
        QTest::newRow("1.999 degC apart")
            << TemperatureSpecs{{"a.csv", t25, t25}, {"b.csv", {26.999, 30, 30}, {30, 30, 30}}}
            << note("a1 x", "Settings_Ref_a_Slope_b.bin", "1.999");
        // The spread is the largest minus the smallest mean over all files, not the step between
        // neighbours. On a1, x runs from -10 to -8.01, which is 1.99 and too little; y reaches
        // 2.01; z reaches exactly 2 through the middle file, and that is enough. The gyroscope
        // spans 30.
        QTest::newRow("three files, the outer two 1.99 degC apart")
            << TemperatureSpecs{{"a.csv", {-10, -10, -10}, t10}, {"b.csv", {-9, -9, -8}, t10},
                                {"c.csv", {-8.01, -7.99, -9}, t40}}
            << note("a1 x", "Settings_Ref_a_Slope_b.bin", "1.99");
        // When the unfitted axes have different spreads, the note gives the smallest and the
        // largest: 0.5 from g1 x and 1.99 from a1 x. The other axes span 5 degrees and stay out of
        // it.
        QTest::newRow("spreads that differ")
            << TemperatureSpecs{{"a.csv", t25, {25, 25, 30}}, {"b.csv", {26.99, 30, 30}, {25.5, 30, 35}}}
            << note("a1 x, g1 x", "Settings_Ref_a_Slope_b.bin", "0.5 to 1.99");
    }

    // A settings file whose temperature slopes are 0 because the files gave no spread of
    // temperature to fit them from says so, naming the triads or axes when not all are.
    void unfitted_slopes_are_told()
    {
        QFETCH(TemperatureSpecs, files);
        QFETCH(std::string, note);
        // A folder per row is needed because several rows produce the same file name. In a shared
        // folder the later ones would get a numbered name and the expected note would no longer
        // match.
        const std::string f = folder(std::string("note ") + QTest::currentDataTag());
        std::vector<CalibrationData> sets;
        for (const TemperatureSpec& spec : files)
            sets.push_back(file_at(f, spec));
        // The start value tells a note that was set to empty from one that was never touched,
        // which matters for the row that expects no note at all.
        std::string told = "<not written>";
        QVERIFY(write_settings(sets, nullptr, 1, 1, 1, 0, u"m", nullptr, &told));
        QVERIFY2(told == note, ("told: \"" + told + "\"").c_str());
    }

    // The name: the base of the first file, the second file's name, a free number when the
    // name is taken, and no name at all once _255 is taken.
    void file_names()
    {
        const std::string f = folder("names");
        // The stem comes back with its folder, so the folder and the slash after it are cut off
        // before comparing.
        auto stem = [&](const std::vector<std::string>& files) {
            std::vector<CalibrationData> sets;
            for (const std::string& n : files)
                sets.push_back(imu_file(f, n, 25));
            return settings_file_stem(sets, CalibrationData()).substr(f.size() + 1);
        };
        // On the first file the ending _COM3 is dropped but _COM12 is kept. The second file keeps
        // even _COM3, as the longer case below shows, and a third file adds nothing to the name.
        QCOMPARE(stem({"run_COM3.csv"}), std::string("Settings_Ref_run"));
        QCOMPARE(stem({"run_COM12.csv"}), std::string("Settings_Ref_run_COM12"));
        QCOMPARE(stem({"x.csv"}), std::string("Settings_Ref_x"));
        QCOMPARE(stem({"m_CRD_2024-05-01_14-03-59.csv", "second_COM3.csv", "third.csv"}),
                 std::string("Settings_Ref_m_CRD_2024-05-01_14-03-59_Slope_second_COM3"));

        const std::vector<CalibrationData> sets = {imu_file(f, "x.csv", 25)};
        // Each pass writes the same sets again, so the plain name is used first and then _1 and
        // _2, with the earlier files left in place.
        for (const char* expected : {"Settings_Ref_x.bin", "Settings_Ref_x_1.bin", "Settings_Ref_x_2.bin"}) {
            QVERIFY(write_settings(sets, nullptr, 1, 1, 1, 0, u"m"));
            QVERIFY2(std::filesystem::exists(f + "/" + expected), expected);
        }
        // Placeholder files use up the numbers 3 to 255, so the next write finds no name left.
        for (int k = 3; k <= 255; ++k)
            std::ofstream(f + "/Settings_Ref_x_" + std::to_string(k) + ".bin") << "taken";
        std::string failure;
        QVERIFY(!write_settings(sets, nullptr, 1, 1, 1, 0, u"m", &failure));
        QVERIFY2(failure.find("no free settings file name") != std::string::npos, failure.c_str());
        QVERIFY(!std::filesystem::exists(f + "/Settings_Ref_x_256.bin"));
        // The plain name plus the numbers 1 to 255 makes 256 files, which also shows that the
        // refused write left nothing under another name. The L suffix is there because QCOMPARE
        // wants both sides to have the same type.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(f), std::filesystem::directory_iterator()), 256L);
    }

    void model_name_data()
    {
        QTest::addColumn<std::u16string>("model");
        QTest::addColumn<std::string>("stored");
        // The text is filled with blanks up to 20 characters, here 7 letters and 13 blanks. 20 is
        // a minimum and not a limit, as the 25-letter row shows.
        QTest::newRow("short, padded") << std::u16string(u"TVA6xxD") << std::string("TVA6xxD             ");
        QTest::newRow("20, no blanks") << std::u16string(u"ABCDEFGHIJKLMNOPQRST") << std::string("ABCDEFGHIJKLMNOPQRST");
        QTest::newRow("longer, whole") << std::u16string(u"ABCDEFGHIJKLMNOPQRSTUVWXY")
                                       << std::string("ABCDEFGHIJKLMNOPQRSTUVWXY");
        // Units up to 0xFF become one byte of the same value, not UTF-8, so three units give three
        // bytes and 17 blanks fill the rest.
        QTest::newRow("Latin-1 units, one byte each")
            << std::u16string(u"\u00e9t\u00e9") << std::string("\xe9t\xe9") + std::string(17, ' ');
        // The first unit that doesn't fit in a byte ends the text, and a text cut this way gets no
        // padding: two characters come out, not 20.
        QTest::newRow("cut at a unit above 0xFF") << std::u16string(u"ab\u0100cd") << std::string("ab");
        // 250 is also the longest text that SettingsBlob::add_text accepts, so a name cut to this
        // length still fits into one item.
        QTest::newRow("cut to an item") << std::u16string(300, u'M') << std::string(250, 'M');
    }

    void model_name()
    {
        QFETCH(std::u16string, model);
        QFETCH(std::string, stored);
        QCOMPARE(settings_model_text(model), stored);
    }

    // A given reference names the profile and its triads are written as they are: the offset
    // tables as PWL records, and magnetometers under "Mgnt" after the gyroscopes when the
    // first file asks for them.
    void reference_tables_and_magnetometers()
    {
        const std::string f = folder("reference");
        std::vector<CalibrationData> sets = {imu_file(f, "first.csv", 25)};
        sets[0].use_magnetometers = 1;
        CalibrationData reference;
        reference.file_name = "prof.csv";
        reference.accelerometers.emplace_back("a1");
        reference.gyroscopes.emplace_back("g1");
        reference.magnetometers.emplace_back("m1");
        reference.magnetometers.emplace_back("m2");
        // Table 0 belongs to the X axis. It is the only offset table filled, and it gives the only
        // PWL record in this file.
        reference.accelerometers[0].offset_tables[0].insert(20.0, 0.5f);
        reference.accelerometers[0].offset_tables[0].insert(30.0, 0.75f);
        // Index 3 is the x bias, so the 7 must turn up as the first number of the second
        // magnetometer's bias record.
        reference.magnetometers[1].coefficient_set[3] = 7;
        QVERIFY(write_settings(sets, &reference, 1, 2, 3, 4, u"m"));
        const auto records = settings_walker::walk(read_bytes(f + "/Settings_Ref_first_Profile_prof.bin"));
        const std::vector<std::string> got = names(records);
        // One sensor_name, six accelerometer records plus one table, seven for the gyroscope, six
        // for each of the two magnetometers and the four closing ones make 31.
        QCOMPARE(got.size(), std::size_t(1 + 7 + 7 + 6 + 6 + 4));
        QCOMPARE(got[7], std::string("Acc1 X Bias Temperature PWL"));
        // A table record has a fixed size of ten temperature and value pairs, 20 numbers, with
        // unused pairs left at zero.
        std::vector<float> pwl(20, 0.0f);
        pwl[0] = 20;
        pwl[1] = 0.5f;
        pwl[2] = 30;
        pwl[3] = 0.75f;
        QCOMPARE(records[7].numbers(), pwl);
        QCOMPARE(got[8], std::string("Gyr1 Bias"));
        QCOMPARE(got[15], std::string("Mgnt Bias"));
        // Both magnetometers write the same record names, so position alone tells them apart: the
        // first starts at 15, the second at 21.
        QCOMPARE(got[21], std::string("Mgnt Bias"));
        QCOMPARE(records[21].numbers()[0], 7.0f);
        QCOMPARE(got[16], std::string("Mgnt Scale"));
    }

    // Nothing is written, and false comes back, when the temperature step has no file, the
    // folder cannot take the file, a coefficient is not a number, or the write fails after
    // the file was created (the partial file is removed).
    void failures_write_nothing()
    {
        QVERIFY(!write_settings({}, nullptr, 1, 1, 1, 0, u"m"));
        const std::string f = folder("failures");
        std::vector<CalibrationData> unusable = {imu_file(f, "bad.csv", 25)};
        unusable[0].ok = false;
        std::string failure;
        QVERIFY(!write_settings(unusable, nullptr, 1, 1, 1, 0, u"m", &failure));
        QVERIFY(failure.find("File bad.csv eliminated") != std::string::npos);

        // A folder that refuses new files: read-only for an ordinary user; root writes
        // everywhere but in /proc.
        const std::string locked = folder("locked");
        std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        // Root isn't held back by permission bits, so the locked folder would accept the file and
        // the test would prove nothing.
        const std::string refusing = geteuid() == 0 ? std::string("/proc/self") : locked;
        const std::vector<CalibrationData> there = {imu_file(refusing, "x.csv", 25)};
        QVERIFY(!write_settings(there, nullptr, 1, 1, 1, 0, u"m", &failure));
        // The reason is the one the system gives for making that file.
        const std::string refused = refusing + "/Settings_Ref_x.bin";
        std::FILE* made = std::fopen(refused.c_str(), "wb");
        // errno is copied at once, because later library calls may overwrite it.
        const int refusal = errno;
        if (made)
            std::fclose(made);
        // Confirms that the folder really refuses the file; without this the comparison of
        // messages below would rest on a stale errno.
        QVERIFY(!made);
        QCOMPARE(failure, "settings file " + refused + " could not be written: " + std::strerror(refusal));
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all);

        CalibrationData reference;
        reference.accelerometers.emplace_back("a1");
        // Index 4 is the y bias. One value that isn't finite is enough to refuse the whole file.
        reference.accelerometers[0].coefficient_set[4] = NAN;
        const std::vector<CalibrationData> sets = {imu_file(f, "x.csv", 25)};
        QVERIFY(!write_settings(sets, &reference, 1, 1, 1, 0, u"m", &failure));
        QVERIFY(failure.find("not a finite number") != std::string::npos);
        QVERIFY(!std::filesystem::exists(f + "/Settings_Ref_x.bin"));

        // Files may grow to 100 bytes only: the write of the 974 bytes fails at the close.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Going over the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write fails with EFBIG instead and the writer can report it.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, which is what lets an
        // ordinary user put the old value back afterwards.
        small.rlim_cur = 100;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked only after the limit and the signal handler are restored,
        // because a failing QVERIFY returns at once and would leave both changed for the tests
        // that follow.
        const bool written = write_settings(sets, nullptr, 1, 1, 1, 0, u"m", &failure);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!written);
        QCOMPARE(failure, "settings file " + f + "/Settings_Ref_x.bin could not be written: " + std::strerror(EFBIG));
        QVERIFY(!std::filesystem::exists(f + "/Settings_Ref_x.bin"));
    }

    // The format's limits: 255 items in a record, 250 bytes of text, 251 of other data, items
    // only inside a record.
    void image_limits()
    {
        SettingsBlob image;
        QVERIFY(!image.add_number(1));
        QVERIFY(image.add_record("r"));
        // The record's name counts as its first item, so 254 numbers fill it to 255.
        for (int k = 1; k < 255; ++k)
            QVERIFY(image.add_number(k));
        const std::size_t full = image.bytes().size();
        // A refused item must leave the image as it was, with no half-written bytes, so the size
        // is compared as well.
        QVERIFY(!image.add_number(255));
        QCOMPARE(image.bytes().size(), full);
        QVERIFY(image.add_record("s"));
        QVERIFY(!image.add_text(std::string(251, 't')));
        QVERIFY(image.add_text(std::string(250, 't')));
        QVERIFY(!image.add_item("fvr", std::string(252, '\0')));
        QVERIFY(image.add_item("fvr", std::string(251, '\0')));
        // The record name has the same 250-character limit as other text, and a refused record
        // isn't counted.
        QVERIFY(!image.add_record(std::string(251, 'n').c_str()));
        QCOMPARE(image.record_count(), uint16_t(2));
        const auto records =
            settings_walker::walk(std::string(reinterpret_cast<const char*>(image.bytes().data()), image.bytes().size()));
        // The walker keeps the name apart from the items, hence 254 here and not 255.
        QCOMPARE(records[0].items.size(), std::size_t(254));
        QCOMPARE(records[1].items[0].data.size(), std::size_t(250));
        QCOMPARE(records[1].items[1].tag, std::string("fvr"));
    }

    // The second layout: tables of ten pairs, the at-zero matrices, the recording's date and a
    // zero serial number, under the backslashed name; a second write replaces the file.
    void second_layout()
    {
        const std::string f = folder("second");
        const std::vector<CalibrationData> sets = {imu_file(f, "m_CRD_2024-05-01_14-03-59.csv", 25)};
        CalibrationData reference;
        reference.accelerometers.emplace_back("a1");
        reference.gyroscopes.emplace_back("g1");
        // Table 1 belongs to the Y axis, so its values are expected in record 2. Unlike the first
        // layout, this one writes a table record for all three axes even when nothing was
        // inserted.
        reference.accelerometers[0].bias_tables[1].insert(20.0, 0.25f);
        reference.accelerometers[0].nonorthogonality_at_zero[3] = 0.5f;
        reference.gyroscopes[0].g_sensitivity_at_zero[8] = 2.0f;
        for (int k = 0; k < 2; ++k)
            QVERIFY(write_settings_v2(sets, &reference, 1, 2, 3, 4, u"m"));
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(f))
            files.push_back(e.path().filename().string());
        // On Linux a backslash is an ordinary character in a file name, so it is part of the name
        // and not a separator. A single entry after two writes shows that no numbered copy was
        // made.
        QCOMPARE(files, std::vector<std::string>{"\\SettingsV2_Ref_m_CRD_2024-05-01_14-03-59.bin"});
        const auto records = settings_walker::walk(read_bytes(f + "/" + files[0]));
        const std::vector<std::string> expected = {"sensor_name",
                                                   "Acc1 X Bias Temperature PWL",
                                                   "Acc1 Y Bias Temperature PWL",
                                                   "Acc1 Z Bias Temperature PWL",
                                                   "Acc1 X Scale Temperature PWL",
                                                   "Acc1 Y Scale Temperature PWL",
                                                   "Acc1 Z Scale Temperature PWL",
                                                   "Acc1 Nonorthogonality",
                                                   "Gyr1 X Bias Temperature PWL",
                                                   "Gyr1 Y Bias Temperature PWL",
                                                   "Gyr1 Z Bias Temperature PWL",
                                                   "Gyr1 X Scale Temperature PWL",
                                                   "Gyr1 Y Scale Temperature PWL",
                                                   "Gyr1 Z Scale Temperature PWL",
                                                   "Gyr1 Nonorthogonality",
                                                   "Gyr1 G-Sensitivity",
                                                   "accel_coeff",
                                                   "gyro_coeff",
                                                   "temp_coeff",
                                                   "temp_offset",
                                                   "IMU FIRM Day",
                                                   "IMU FIRM Month",
                                                   "IMU FIRM Year",
                                                   "IMU Serial Number"};
        QCOMPARE(names(records), expected);
        std::vector<float> table(20, 0.0f);
        table[0] = 20;
        table[1] = 0.25f;
        QCOMPARE(records[2].numbers(), table);
        QCOMPARE(records[7].numbers()[3], 0.5f);
        QCOMPARE(records[15].numbers()[8], 2.0f);
        // Day, month and year come from the date in the recording's file name, 2024-05-01, and
        // each is stored as a float.
        QCOMPARE(records[20].numbers(), std::vector<float>{1});
        QCOMPARE(records[21].numbers(), std::vector<float>{5});
        QCOMPARE(records[22].numbers(), std::vector<float>{2024});
        QCOMPARE(records[23].items.size(), std::size_t(1));
        QCOMPARE(records[23].items[0].tag, std::string("fvr"));
        QCOMPARE(records[23].items[0].data, std::string(4, '\0'));
    }
};

// No application object is created, as nothing here needs an event loop. The .moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(tst_settings_file)
#include "tst_settings_file.moc"
