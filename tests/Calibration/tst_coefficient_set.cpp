#include <QtTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "CalibrationRecordingGenerator.h"
#include "ScratchDirectory.h"

namespace {

// A board warming from 15 to 35 degC, its errors following the temperature from 25 degC.
RecordingTruth warming_recording(double noise_a, double noise_g)
{
    RecordingTruth truth = fixtures::temperature_dependent_imu(8, 4, noise_a, noise_g);
    truth.temperature.start = 15;
    truth.temperature.end = 35;
    truth.temperature.time_constant = 15;
    truth.accelerometer.misalignment(0, 2) = -2e-3;
    truth.gyroscope.g_sensitivity(0, 0) = 1e-3;
    truth.gyroscope.g_sensitivity(2, 1) = -2e-3;
    return truth;
}

// The correction of the scale error s(T): 1 / (1 + s) - 1, the form the report stores.
double scale_correction(const TriadTruth& t, int a, double temperature)
{
    return 1.0 / (1.0 + component(t.scale + t.scale_slope * (temperature - 25), a)) - 1.0;
}

enum class Route { lines, tables, lines_and_offsets };

// The triad's coefficient set (and tables) from its truth, as the temperature calibration
// would fill it. Each route spoils what it must not read, so only the right numbers can give
// the truth back.
void set_from_truth(Sensor& s, const TriadTruth& t, Route route)
{
    float* set = s.coefficient_set;
    for (int k = 0; k < 33; ++k)
        set[k] = 0;
    const double shift = 0.004;  // taken out of the lines, given back by the offset tables
    for (int a = 0; a < 3; ++a) {
        const double slope = (scale_correction(t, a, 35) - scale_correction(t, a, 15)) / 20;
        set[3 + a] = float(component(t.bias_at(-25), a) - (route == Route::lines_and_offsets ? shift : 0));
        set[6 + a] = float(component(t.bias_slope, a));
        set[9 + a] = float(scale_correction(t, a, 15) - 15 * slope);
        set[12 + a] = float(slope);
        s.offset_tables[a].count = 0;
        s.bias_tables[a].count = 0;
        s.scale_tables[a].count = 0;
        if (route == Route::lines_and_offsets) {
            // Away from the temperatures seen, so the end segments must be extended.
            s.offset_tables[a].insert(20, float(shift * (1 + scale_correction(t, a, 20))));
            s.offset_tables[a].insert(30, float(shift * (1 + scale_correction(t, a, 30))));
        }
        if (route == Route::tables) {
            for (int k = 0; k < 10; ++k) {
                const double T = 15 + k * 20.0 / 9;
                s.bias_tables[a].insert(T, float(component(t.bias_at(T - 25), a)));
                s.scale_tables[a].insert(T, float(scale_correction(t, a, T)));
            }
            for (int j : {3, 6, 9, 12})
                set[j + a] = 0;
        }
    }
    // calibration_matrix = (I + N) diag(1 / (1 + s)), so I + N = calibration_matrix diag(1 + s).
    Matrix3 scale_back;
    for (int a = 0; a < 3; ++a)
        scale_back(a, a) = 1 + component(t.scale, a);
    const Matrix3 axes = t.calibration_matrix(0) * scale_back;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            set[15 + 3 * r + c] = float(axes(r, c) - (r == c ? 1 : 0));
            set[24 + 3 * r + c] = float(t.g_sensitivity(r, c));
        }
}

std::size_t line_count(const std::string& path)
{
    std::ifstream in(path);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

}  // namespace

class tst_coefficient_set : public QObject
{
    Q_OBJECT

private slots:
    void gives_the_truth_back_data()
    {
        QTest::addColumn<int>("route");
        QTest::newRow("lines") << int(Route::lines);
        QTest::newRow("tables") << int(Route::tables);
        QTest::newRow("lines and offset tables") << int(Route::lines_and_offsets);
    }

    void gives_the_truth_back()
    {
        QFETCH(int, route);
        ScratchDirectory dir;
        const CalibrationRecordingGenerator generator(warming_recording(0, 0));
        const std::string path = dir.path("warming.csv");
        generator.write(path);
        CalibrationData set(path);
        QCOMPARE(set.accelerometers.size(), std::size_t(1));
        QCOMPARE(set.gyroscopes.size(), std::size_t(1));
        set_from_truth(set.accelerometers[0], generator.truth().accelerometer, Route(route));
        set_from_truth(set.gyroscopes[0], generator.truth().gyroscope, Route(route));
        set.apply_coefficient_set(Route(route) == Route::tables);

        const std::vector<Triad>& a = set.accelerometers[0].corrected;
        const std::vector<Triad>& g = set.gyroscopes[0].corrected;
        QCOMPARE(a.size(), generator.sample_count());
        QCOMPARE(g.size(), generator.sample_count());
        double worst_a = 0, worst_g = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const double t = generator.time(i);
            worst_a = std::max(worst_a, norm(a[i] - generator.specific_force(t)));
            worst_g = std::max(worst_g, norm(g[i] - generator.angular_rate(t)));
        }
        // Single-precision coefficients and the straight line through the scale correction
        // leave a few 1e-6; any term left out costs 1e-3 or more.
        QVERIFY2(worst_a < 2e-5, std::to_string(worst_a).c_str());
        QVERIFY2(worst_g < 2e-6, std::to_string(worst_g).c_str());
        // The raw samples stay as read.
        const std::size_t k = a.size() / 2;
        QVERIFY(norm(set.accelerometers[0].raw[k] - generator.accelerometer_reading(k)) < 1e-9);
    }

    void calibrates_one_file_alone()
    {
        ScratchDirectory dir;
        dir.enter();  // the report's angles.csv
        RecordingTruth truth = warming_recording(2e-3, 2e-4);
        truth.temperature.start = truth.temperature.end = 25;
        truth.schedule = fixtures::calibration_schedule(24, 6, 2, 20);
        const CalibrationRecordingGenerator generator(truth);
        const std::string path = dir.path("alone.csv");
        generator.write(path);
        CalibrationData set(path);
        set.latitude = truth.place.x;
        set.longitude = truth.place.y;
        set.height = truth.place.z;
        set.calibrate();
        set.report();
        QVERIFY2(set.ok, set.log_text().c_str());
        const std::size_t entries = set.log.size();
        const std::vector<Triad> before_a = set.accelerometers[0].corrected;
        const std::vector<Triad> before_g = set.gyroscopes[0].corrected;
        const bool done = set.calibrate_temperature_alone();
        dir.leave();
        QVERIFY(done);
        // The file's own model: flat lines through its own values.
        const Sensor& a = set.accelerometers[0];
        for (int k : {0, 1, 2, 6, 7, 8, 12, 13, 14})
            QCOMPARE(a.coefficient_set[k], 0.0f);
        QCOMPARE(a.coefficient_set[3], float(a.bias.x));
        // The model's entry, then the table calibration's: one bin per axis at 25 degC.
        QCOMPARE(set.log.size(), entries + 2);
        QVERIFY2(set.log.back().rfind("25,25,", 0) == 0, set.log.back().c_str());

        const std::string t_file = dir.path("T_alone.csv");
        std::ifstream in(t_file);
        std::string header;
        std::getline(in, header);
        QCOMPARE(header, std::string("ta1x, ta1y, ta1z, a1x, a1y, a1z, a1x_cal, a1y_cal, a1z_cal, "
                                     "tg1x, tg1y, tg1z, g1x, g1y, g1z, g1x_cal, g1y_cal, g1z_cal, "));
        const std::size_t n = generator.sample_count();
        QCOMPARE(line_count(t_file), 1 + (n + 49) / 50);
        // Each row's calibrated columns against the file's own calibration of that sample: the
        // fitted set (single precision) and a flat table give it back, up to the 5 decimals.
        double worst_a = 0, worst_g = 0;
        std::size_t rows = 0;
        for (std::string line; std::getline(in, line); ++rows) {
            std::istringstream fields(line);
            std::vector<double> v;
            for (std::string f; std::getline(fields, f, ',');)
                if (f.find_first_not_of(' ') != std::string::npos)
                    v.push_back(std::stod(f));
            QCOMPARE(v.size(), std::size_t(18));
            QCOMPARE(v[0], 25.0);
            worst_a = std::max(worst_a, norm(Triad{v[6], v[7], v[8]} - before_a[rows * 50]));
            worst_g = std::max(worst_g, norm(Triad{v[15], v[16], v[17]} * (M_PI / 180) - before_g[rows * 50]));
        }
        QCOMPARE(rows, (n + 49) / 50);
        QVERIFY2(worst_a < 2e-5, std::to_string(worst_a).c_str());
        QVERIFY2(worst_g < 5e-7, std::to_string(worst_g).c_str());
    }

    void file_that_cannot_take_part()
    {
        ScratchDirectory dir;
        const std::string path = dir.path("failed.csv");
        CalibrationRecordingGenerator(warming_recording(0, 0)).write(path);
        CalibrationData set(path);
        set.ok = false;
        set.position_errors.push_back(1);
        QVERIFY(!set.calibrate_temperature_alone());
        QVERIFY(!std::filesystem::exists(dir.path("T_failed.csv")));
        QVERIFY(set.log.back().find("File failed.csv eliminated from the calibration process") != std::string::npos);
    }

    // The two-file set of a cold and a hot triad: a slope only on the axes whose files lie at
    // least 2 degC apart (x 1.99, y 2, z 10), 0 on the others; the cold file's bias and
    // temperature stay its reference.
    void two_file_slopes_need_a_spread()
    {
        Sensor cold("a1"), hot("a1");
        cold.temperature.assign(10, Triad(25, 25, 25));
        hot.temperature.assign(10, Triad(26.99, 27, 35));
        cold.bias = {0.10, 0.10, 0.10};
        hot.bias = {0.30, 0.30, 0.30};
        cold.scale = {1e-3, 1e-3, 1e-3};
        hot.scale = {2e-3, 2e-3, 2e-3};
        Sensor set("a1");
        set.store_slope_coefficients(cold, hot);
        const float* c = set.coefficient_set;
        QCOMPARE(c[6], 0.0f);
        QCOMPARE(c[12], 0.0f);
        QVERIFY2(std::fabs(c[7] - 0.1f) < 1e-6f && std::fabs(c[8] - 0.02f) < 1e-6f, std::to_string(c[8]).c_str());
        QVERIFY(std::fabs(c[13] - 5e-4f) < 1e-9f && std::fabs(c[14] - 1e-4f) < 1e-9f);
        QCOMPARE(c[0], 25.0f);
        QCOMPARE(c[3], 0.10f);
    }
};

QTEST_APPLESS_MAIN(tst_coefficient_set)
#include "tst_coefficient_set.moc"
