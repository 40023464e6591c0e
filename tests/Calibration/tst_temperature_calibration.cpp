#include <QtTest>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "TemperatureModel.h"

namespace {

// A calibrated file as the temperature step sees it: its name, whether it is ok, its last
// navigation error e (position error over duration squared), and one accelerometer and one
// gyroscope at a temperature with a bias and scale. An accelerometer's file (no gyroscope) has
// no navigation test result.
struct FileSpec
{
    std::string name;
    double e = 1;
    double temperature = 25;
    double bias = 0;
    double scale = 0;
    bool ok = true;
    bool gyroscope = true;
};
using FileSpecs = std::vector<FileSpec>;

Sensor triad(const std::string& name, const FileSpec& f, std::size_t samples)
{
    Sensor s(name);
    s.raw.assign(samples, Triad());
    s.temperature.assign(samples, Triad(f.temperature, f.temperature, f.temperature));
    s.bias = {f.bias, 2 * f.bias, -f.bias};
    s.scale = {f.scale, f.scale, f.scale};
    s.nonorthogonality = Matrix3();
    s.nonorthogonality(1, 0) = f.temperature * 1e-4;
    s.g_sensitivity = Matrix3();
    s.g_sensitivity(2, 2) = 1e-3;
    return s;
}

CalibrationData file(const FileSpec& f)
{
    CalibrationData d;
    d.file_name = f.name;
    // A file that is not ok failed as a run's file does for too few rests.
    if (!f.ok)
        d.fail("Not enough static packets found in " + f.name);
    d.dt = 0.01;
    const std::size_t samples = 100;  // a duration of 1 s
    d.accelerometers.push_back(triad("a1", f, samples));
    if (f.gyroscope) {
        d.gyroscopes.push_back(triad("g1", f, samples));
        d.position_errors = {5.0, f.e};
    }
    return d;
}

std::vector<CalibrationData> files(const std::vector<FileSpec>& specs)
{
    std::vector<CalibrationData> out;
    for (const FileSpec& f : specs)
        out.push_back(file(f));
    return out;
}

// The coefficient set of a result triad: reference temperature, bias, bias slope, scale,
// scale slope of axis a.
struct Line
{
    float reference, bias, bias_slope, scale, scale_slope;
};

Line line(const Sensor& s, int a)
{
    const float* c = s.coefficient_set;
    return {c[a], c[3 + a], c[6 + a], c[9 + a], c[12 + a]};
}

bool all_finite(const Sensor& s)
{
    for (float v : s.coefficient_set)
        if (!std::isfinite(v))
            return false;
    return true;
}

// A file whose accelerometer axes sit at their own temperatures T, with biases, scale errors and
// non-orthogonality that follow T: bias 0.10 + 0.01 (T - 20), scale 1e-3 + 1e-4 (T - 20) and
// entry [a][0] 1e-4 T.
CalibrationData file_at_axes(const std::string& name, const Triad& T, double e)
{
    CalibrationData d = file({name, e});
    Sensor& a = d.accelerometers[0];
    a.temperature.assign(a.raw.size(), T);
    for (int k = 0; k < 3; ++k) {
        component(a.bias, k) = 0.10 + 0.01 * (component(T, k) - 20);
        component(a.scale, k) = 1e-3 + 1e-4 * (component(T, k) - 20);
        a.nonorthogonality(k, 0) = 1e-4 * component(T, k);
    }
    return d;
}

struct AxesSpec
{
    Triad temperature;
    double e;
};
using AxesSpecs = std::vector<AxesSpec>;
using Fitted = std::vector<bool>;

}  // namespace

Q_DECLARE_METATYPE(AxesSpecs)
Q_DECLARE_METATYPE(FileSpecs)
Q_DECLARE_METATYPE(Fitted)

class tst_temperature_calibration : public QObject
{
    Q_OBJECT

private slots:
    void line_fit_data()
    {
        QTest::addColumn<std::vector<double>>("y");
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<std::vector<double>>("w");
        QTest::addColumn<float>("slope");
        QTest::addColumn<float>("intercept");
        QTest::newRow("one point") << std::vector<double>{0.3} << std::vector<double>{40} << std::vector<double>{0}
                                   << 0.0f << 0.3f;
        QTest::newRow("two points") << std::vector<double>{0.10, 0.30} << std::vector<double>{20, 40}
                                    << std::vector<double>{1, 1} << 0.01f << -0.10f;
        QTest::newRow("weight 0 leaves a point out")
            << std::vector<double>{1, 3, 100} << std::vector<double>{0, 1, 2} << std::vector<double>{1, 1, 0} << 2.0f
            << 1.0f;
        // Singular normal equations: a flat line through the weighted mean.
        QTest::newRow("one temperature") << std::vector<double>{1, 2, 6} << std::vector<double>{25, 25, 25}
                                         << std::vector<double>{1, 1, 2} << 0.0f << 3.75f;
        QTest::newRow("one weighted point")
            << std::vector<double>{1, 2, 6} << std::vector<double>{10, 25, 40} << std::vector<double>{0, 1, 0} << 0.0f
            << 2.0f;
    }

    void line_fit()
    {
        QFETCH(std::vector<double>, y);
        QFETCH(std::vector<double>, x);
        QFETCH(std::vector<double>, w);
        QFETCH(float, slope);
        QFETCH(float, intercept);
        const LineFit fit = weighted_line_fit(y, x, w);
        QVERIFY2(std::fabs(fit.slope - slope) < 1e-6f, std::to_string(fit.slope).c_str());
        QVERIFY2(std::fabs(fit.intercept - intercept) < 1e-5f, std::to_string(fit.intercept).c_str());
    }

    // The reference is the mean of the four warmest kept files, and their mean bias.
    void reference_temperature()
    {
        std::vector<TriadSummary> summaries;
        std::vector<double> w;
        for (double t : {10.0, 35.0, 15.0, 20.0, 25.0, 30.0, 50.0}) {
            FileSpec f;
            f.temperature = t;
            f.bias = t / 100;
            summaries.emplace_back(triad("a1", f, 10));
            w.push_back(t == 50 ? 0 : 1);
        }
        Sensor result("a1");
        temperature_reference(result, summaries, w);
        QCOMPARE(result.reference_temperature.x, 27.5);
        QCOMPARE(result.reference_temperature.z, 27.5);
        QCOMPARE(result.reference_bias.x, 0.275);
    }

    // e = 1, 1, 4: mean 2, SD 1.414, so the third is eliminated and named; the line fits the
    // first two (20 degC with bias 0.10 and 40 degC with 0.30): slope 0.01, -0.10 at 0 degC.
    void elimination_and_lines()
    {
        const std::vector<CalibrationData> sets =
            files({{"cold.csv", 1, 20, 0.10, 0.001}, {"hot.csv", 1, 40, 0.30, 0.003}, {"bad.csv", 4, 30, 5, 1}});
        CalibrationData result;
        QVERIFY(CalibrationData::calibrate_temperature(result, sets));
        QCOMPARE(result.log.back(), std::string("File bad.csv eliminated from the calibration process due to high error.\n"));
        QCOMPARE(result.accelerometers.size(), std::size_t(1));
        QCOMPARE(result.gyroscopes.size(), std::size_t(1));
        QCOMPARE(result.accelerometers[0].name, std::string("a1"));
        QCOMPARE(result.gyroscopes[0].name, std::string("g1"));
        const Sensor& a = result.accelerometers[0];
        const Line x = line(a, 0), y = line(a, 1);
        QCOMPARE(x.reference, 0.0f);
        QVERIFY(std::fabs(x.bias_slope - 0.01f) < 1e-6f);
        QVERIFY(std::fabs(x.bias + 0.10f) < 1e-5f);
        QVERIFY(std::fabs(y.bias_slope - 0.02f) < 1e-6f);
        QVERIFY(std::fabs(x.scale_slope - 1e-4f) < 1e-8f);
        QVERIFY(std::fabs(x.scale + 1e-3f) < 1e-7f);
        QCOMPARE(a.reference_temperature.x, 0.0);
        // The reference files' mean bias (0.2 at 30 degC) less the fitted bias there.
        QVERIFY(std::fabs(a.reference_bias.x) < 1e-6);
        // Non-orthogonality: the kept files' mean (2e-3 and 4e-3); g-sensitivity only for
        // the gyroscope.
        QVERIFY(std::fabs(a.coefficient_set[15 + 3] - 3e-3f) < 1e-9f);
        QCOMPARE(a.coefficient_set[24 + 8], 0.0f);
        QVERIFY(std::fabs(result.gyroscopes[0].coefficient_set[24 + 8] - 1e-3f) < 1e-9f);
        // Its line over the absolute temperatures meets 0 degC at 0.
        QVERIFY(std::fabs(a.nonorthogonality_at_zero[3]) < 1e-7f);
        QCOMPARE(result.gyroscopes[0].g_sensitivity_at_zero[8], 1e-3f);
    }

    // Two files: the larger error is the mean plus the SD, which in doubles lands a rounding
    // step below it for these two (0.1 and 1.7). Both enter the model: the bias line runs
    // through 10 degC with 0.10 and 40 degC with 0.40.
    void two_files_both_enter()
    {
        CalibrationData result;
        QVERIFY(CalibrationData::calibrate_temperature(
            result, files({{"cold.csv", 0.1, 10, 0.10, 0.001}, {"hot.csv", 1.7, 40, 0.40, 0.004}})));
        QCOMPARE(result.log.back(), std::string());
        const Line x = line(result.accelerometers[0], 0);
        QVERIFY2(std::fabs(x.bias_slope - 0.01f) < 1e-6f, std::to_string(x.bias_slope).c_str());
        QVERIFY(std::fabs(x.bias) < 1e-5f);
        QVERIFY(std::fabs(x.scale_slope - 1e-4f) < 1e-8f);
    }

    // A file that cannot take part stays out of the mean and spread: here a file that was not
    // calibrated would otherwise hide the outlier 4 among 1, 1, 1.
    void statistics_of_usable_files_only()
    {
        const std::vector<CalibrationData> sets = files({{"a.csv", 1, 20, 0, 0},
                                                         {"b.csv", 1, 25, 0, 0},
                                                         {"c.csv", 1, 30, 0, 0},
                                                         {"d.csv", 4, 35, 0, 0},
                                                         {"e.csv", 1000, 40, 0, 0, false}});
        CalibrationData result;
        QVERIFY(CalibrationData::calibrate_temperature(result, sets));
        QCOMPARE(result.log.back(),
                 std::string("File d.csv eliminated from the calibration process due to high error.\n"
                             "File e.csv eliminated from the calibration process: Not enough static packets "
                             "found in e.csv.\n"));
    }

    // Files without a result: no samples (duration 0), no navigation test, a non-finite
    // error, fewer triads than the first file, none at all (the file could not be read). Each
    // is eliminated with a line of its own reason, nothing divides by zero, and the model comes
    // from the rest.
    void files_without_a_result_are_eliminated()
    {
        std::vector<CalibrationData> sets = files({{"first.csv", 1, 20, 0.1, 0},
                                                   {"empty.csv", 1, 30, 0, 0},
                                                   {"untested.csv", 1, 30, 0, 0},
                                                   {"nan.csv", NAN, 30, 0, 0},
                                                   {"short.csv", 1, 30, 0, 0},
                                                   {"second.csv", 1, 40, 0.3, 0},
                                                   {"unread.csv", 1, 30, 0, 0, false}});
        sets[1].accelerometers[0].raw.clear();
        sets[1].gyroscopes[0].raw.clear();
        sets[2].position_errors.clear();
        sets[4].gyroscopes.clear();
        sets[6].accelerometers.clear();
        sets[6].gyroscopes.clear();
        sets[6].position_errors.clear();
        sets[6].failure = "File /x/unread.csv could not be loaded: cannot open file";
        CalibrationData result;
        QVERIFY(CalibrationData::calibrate_temperature(result, sets));
        QCOMPARE(result.log.back(),
                 std::string("File empty.csv eliminated from the calibration process: it holds no samples.\n"
                             "File untested.csv eliminated from the calibration process: it has no navigation "
                             "test result (the recording is shorter than the initial static time).\n"
                             "File nan.csv eliminated from the calibration process: its navigation test gave no "
                             "error to judge it by.\n"
                             "File short.csv eliminated from the calibration process: it holds fewer gyroscope "
                             "triads than first.csv.\n"
                             "File unread.csv eliminated from the calibration process: File /x/unread.csv could "
                             "not be loaded: cannot open file.\n"));
        QVERIFY(all_finite(result.accelerometers[0]) && all_finite(result.gyroscopes[0]));
        QVERIFY(std::fabs(line(result.accelerometers[0], 0).bias_slope - 0.01f) < 1e-6f);
        QVERIFY(std::fabs(line(result.gyroscopes[0], 0).bias_slope - 0.01f) < 1e-6f);
    }

    void files_without_a_gyroscope_take_part_data()
    {
        QTest::addColumn<FileSpecs>("specs");
        QTest::addColumn<std::string>("left_out");
        QTest::addColumn<int>("gyroscopes");  // of the result
        // Accelerometer files at 20 and 40 degC, biases 0.10 and 0.30: the line has slope 0.01.
        const FileSpec cold{"cold.csv", NAN, 20, 0.10, 0.001, true, false};
        const FileSpec hot{"hot.csv", NAN, 40, 0.30, 0.003, true, false};
        QTest::newRow("an accelerometer's files") << FileSpecs{cold, hot} << std::string() << 0;
        QTest::newRow("an accelerometer's files, one not calibrated")
            << FileSpecs{cold, {"still.csv", NAN, 30, 5, 1, false, false}, hot}
            << std::string("File still.csv eliminated from the calibration process: Not enough static packets found "
                           "in still.csv.\n")
            << 0;
        // Among an IMU's files an accelerometer's is left out for the triad it lacks, also when
        // it comes first: the model is not cut to its triads.
        QTest::newRow("an accelerometer's file before an IMU's")
            << FileSpecs{{"accel.csv", NAN, 30, 5, 1, true, false},
                         {"cold_imu.csv", 1, 20, 0.10, 0.001},
                         {"hot_imu.csv", 1, 40, 0.30, 0.003}}
            << std::string("File accel.csv eliminated from the calibration process: it holds fewer gyroscope triads "
                           "than cold_imu.csv.\n")
            << 1;
    }

    // A file is rated by its navigation error only to leave out a bad one: a file without a
    // gyroscope cannot have a navigation test, so it is not rated and takes part.
    void files_without_a_gyroscope_take_part()
    {
        QFETCH(FileSpecs, specs);
        QFETCH(std::string, left_out);
        QFETCH(int, gyroscopes);
        CalibrationData result;
        QVERIFY(CalibrationData::calibrate_temperature(result, files(specs)));
        QCOMPARE(result.log.back(), left_out);
        QCOMPARE(result.accelerometers.size(), std::size_t(1));
        QCOMPARE(result.gyroscopes.size(), std::size_t(gyroscopes));
        const Line x = line(result.accelerometers[0], 0);
        QVERIFY2(std::fabs(x.bias_slope - 0.01f) < 1e-6f, std::to_string(x.bias_slope).c_str());
        QVERIFY(std::fabs(x.bias + 0.10f) < 1e-5f);
        QVERIFY(all_finite(result.accelerometers[0]));
    }

    void nothing_to_calibrate()
    {
        CalibrationData result;
        QVERIFY(!CalibrationData::calibrate_temperature(result, {}));
        QCOMPARE(result.log.size(), std::size_t(1));
        CalibrationData none;
        QVERIFY(!CalibrationData::calibrate_temperature(none, files({{"x.csv", 1, 20, 0, 0, false}})));
        QCOMPARE(none.log.back(), std::string("File x.csv eliminated from the calibration process: Not enough static "
                                              "packets found in x.csv.\n"));
        QVERIFY(none.accelerometers.empty());
        // A file that was not calibrated says so, not that its error was high, also when no
        // reason was given.
        CalibrationData unread;
        unread.file_name = "missing.csv";
        unread.ok = false;
        QVERIFY(!CalibrationData::calibrate_temperature(none, {unread}));
        QCOMPARE(none.log.back(),
                 std::string("File missing.csv eliminated from the calibration process: it could not be calibrated.\n"));
    }

    void slopes_need_a_spread_data()
    {
        QTest::addColumn<AxesSpecs>("files");
        QTest::addColumn<Fitted>("fitted");  // per axis x, y, z
        const Triad t25(25, 25, 25);
        QTest::newRow("1.99, 2 and 2.01 degC apart")
            << AxesSpecs{{t25, 1}, {{26.99, 27, 27.01}, 1}} << Fitted{false, true, true};
        QTest::newRow("two bench recordings at 25 degC")
            << AxesSpecs{{{24.9997, 24.9997, 24.9997}, 1}, {{25.0021, 25.0021, 25.0021}, 1}}
            << Fitted{false, false, false};
        // The third file's error is high (1, 1, 4): only the two kept files' spread counts.
        QTest::newRow("1.99 degC apart beside an eliminated file")
            << AxesSpecs{{t25, 1}, {{26.99, 26.99, 27.01}, 1}, {{40, 40, 40}, 4}} << Fitted{false, false, true};
    }

    // A slope over temperature is fitted only from kept files whose mean temperatures span at
    // least 2 degC: beside that, the axis gets slope 0 through the files' mean and is marked,
    // and its non-orthogonality at 0 degC is their mean as well; past it, the true slopes.
    void slopes_need_a_spread()
    {
        QFETCH(AxesSpecs, files);
        QFETCH(Fitted, fitted);
        std::vector<CalibrationData> sets;
        for (std::size_t k = 0; k < files.size(); ++k)
            sets.push_back(file_at_axes("f" + std::to_string(k) + ".csv", files[k].temperature, files[k].e));
        CalibrationData result;
        QVERIFY(CalibrationData::calibrate_temperature(result, sets));
        const Sensor& a = result.accelerometers[0];
        for (int k = 0; k < 3; ++k) {
            const std::string axis = std::string(1, char('x' + k));
            const Line l = line(a, k);
            double T = 0, kept = 0;
            for (const AxesSpec& f : files)
                if (f.e < 4) {
                    T += component(f.temperature, k);
                    kept += 1;
                }
            T /= kept;
            QVERIFY2(a.unfitted_temperature_slopes[k] == !fitted[std::size_t(k)], axis.c_str());
            if (fitted[std::size_t(k)]) {
                QVERIFY2(std::fabs(l.bias_slope - 0.01f) < 1e-5f, (axis + " " + std::to_string(l.bias_slope)).c_str());
                QVERIFY2(std::fabs(l.bias + 0.10f) < 1e-4f, (axis + " " + std::to_string(l.bias)).c_str());
                QVERIFY2(std::fabs(l.scale_slope - 1e-4f) < 1e-7f, axis.c_str());
                QVERIFY2(std::fabs(a.nonorthogonality_at_zero[3 * k]) < 1e-6f, axis.c_str());
            } else {
                QVERIFY2(l.bias_slope == 0.0f && l.scale_slope == 0.0f,
                         (axis + " " + std::to_string(l.bias_slope) + " " + std::to_string(l.scale_slope)).c_str());
                QVERIFY2(std::fabs(l.bias - float(0.10 + 0.01 * (T - 20))) < 1e-6f,
                         (axis + " " + std::to_string(l.bias)).c_str());
                QVERIFY2(std::fabs(l.scale - float(1e-3 + 1e-4 * (T - 20))) < 1e-8f, axis.c_str());
                QVERIFY2(std::fabs(a.nonorthogonality_at_zero[3 * k] - float(1e-4 * T)) < 1e-8f,
                         (axis + " " + std::to_string(a.nonorthogonality_at_zero[3 * k])).c_str());
            }
        }
    }

    // One file, or files at one temperature: flat lines through the (weighted) mean, all
    // finite, and empty tables.
    void one_temperature_gives_flat_lines()
    {
        for (const auto& specs : {std::vector<FileSpec>{{"one.csv", 1, 25, 0.2, 0.002}},
                                  std::vector<FileSpec>{{"a.csv", 1, 25, 0.1, 0.001}, {"b.csv", 1, 25, 0.3, 0.003}}}) {
            CalibrationData result;
            QVERIFY(CalibrationData::calibrate_temperature(result, files(specs)));
            const Sensor& a = result.accelerometers[0];
            QVERIFY(all_finite(a));
            const Line x = line(a, 0);
            QCOMPARE(x.bias_slope, 0.0f);
            QVERIFY(std::fabs(x.bias - 0.2f) < 1e-6f);
            QVERIFY(std::fabs(x.scale - 0.002f) < 1e-8f);
            for (int k = 0; k < 3; ++k) {
                QCOMPARE(a.bias_tables[k].count, uint64_t(0));
                QCOMPARE(a.scale_tables[k].count, uint64_t(0));
            }
            for (float v : a.nonorthogonality_at_zero)
                QVERIFY(std::isfinite(v));
        }
    }

    // Files at every whole degree from 10 to 35 degC: 25 smoothed points, shrunk to 10, in key
    // order, following the bias line.
    void temperature_tables()
    {
        std::vector<FileSpec> specs;
        for (int t = 10; t <= 35; ++t)
            specs.push_back({"t" + std::to_string(t) + ".csv", 1, double(t), 0.01 * t, 0});
        CalibrationData result;
        QVERIFY(CalibrationData::calibrate_temperature(result, files(specs)));
        const Table<float, 10ull>& table = result.accelerometers[0].bias_tables[0];
        QCOMPARE(table.count, uint64_t(10));
        for (uint64_t i = 1; i < table.count; ++i)
            QVERIFY(table.keys[i - 1] < table.keys[i]);
        QVERIFY(std::fabs(table.interpolate(22.0) - 0.22f) < 2e-3f);
        QCOMPARE(result.accelerometers[0].scale_tables[0].count, uint64_t(10));
    }

    // The one-file table calibration: the calibrated samples' curve over temperature becomes
    // the offset table, shifted to the reference bias, and is taken out of the samples.
    void table_calibration_of_one_triad()
    {
        Sensor s("a1");
        for (int i = 0; i < 2001; ++i) {
            const double T = 20 + i * 0.005;
            s.temperature.emplace_back(T, T, 25);
            s.corrected.emplace_back(0.5 + 0.01 * T, 0, 1);
            s.raw.emplace_back();
        }
        s.reference_bias = {0.7, 0, 1};
        std::ostringstream log;
        s.pwl_temperature_calibration(log, true);
        const std::string text = log.str();
        QVERIFY(text.rfind("\nAcc (a1) PWL temperature calibration\n", 0) == 0);
        QVERIFY2(text.find("Acc Offset = [0.2000") != std::string::npos, text.c_str());
        QVERIFY(text.find("norm(Acc Offset) = ") != std::string::npos);
        // 21 bins of 0.5 degC from 20 to 30 on x: "mean,centre,value,weight".
        QVERIFY(text.find("\n20,20,") == std::string::npos);
        QVERIFY(text.find(",20.5,") != std::string::npos);
        const Table<float, 10ull>& x = s.offset_tables[0];
        QVERIFY(x.count >= 2 && x.count <= 10);
        QVERIFY(std::fabs(x.interpolate(25) - 0.95f) < 2e-3f);
        // z has one temperature: one point, shifted onto the reference bias.
        QCOMPARE(s.offset_tables[2].count, uint64_t(1));
        for (std::size_t i = 0; i < s.corrected.size(); i += 100) {
            QVERIFY(std::fabs(s.corrected[i].x + 0.2) < 3e-3);
            QCOMPARE(s.raw[i].x, 0.5 + 0.01 * s.temperature[i].x);
            QVERIFY(std::fabs(s.corrected[i].z) < 1e-6);
        }
    }

    void coefficient_lines()
    {
        Sensor g("g1");
        for (int k = 0; k < 33; ++k)
            g.coefficient_set[k] = float(k);
        std::ostringstream out;
        g.print_coefficients(out);
        QCOMPARE(out.str(), std::string("Gyro Bias, 3, 4, 5, rad/s\n"
                                        "Gyro Scale, 9, 10, 11, --\n"
                                        "Gyro X Axis Non - Orthogonality, 15, 16, 17, --\n"
                                        "Gyro Y Axis Non - Orthogonality, 18, 19, 20, --\n"
                                        "Gyro Z Axis Non - Orthogonality, 21, 22, 23, --\n"
                                        "Gyro Reference Temperature, 0, 1, 2, degC\n"
                                        "Gyro Bias Temperature Change Slope, 6, 7, 8, rad/s / degC\n"
                                        "Gyro Scale Temperature Change Slope, 12, 13, 14, 1 / degC\n"));
    }
};

QTEST_APPLESS_MAIN(tst_temperature_calibration)
#include "tst_temperature_calibration.moc"
