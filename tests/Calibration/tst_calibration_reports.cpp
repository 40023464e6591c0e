#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "../app/DiskFault.h"
#include "../app/FifoGuard.h"
#include "../app/GermanLocale.h"
#include "CalibrationData.h"
#include "CalibrationFixtures.h"
#include "GramSchmidt.h"
#include "InsSummary.h"
#include "ScratchDirectory.h"

namespace {

std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The side files are written alike under a locale of decimal commas, which the window's process
// runs in wherever the user's language has them.
void add_locale_rows()
{
    QTest::addColumn<bool>("german");
    QTest::newRow("the test's locale") << false;
    QTest::newRow(GermanLocale::name) << true;
}

std::string block_after(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label + "\n");
    if (at == std::string::npos)
        return std::string();
    const std::size_t start = at + label.size() + 1;
    return text.substr(start, text.find('\n', start) - start);
}

Sensor triad(const std::string& name, double temperature = 25)
{
    Sensor s(name);
    s.time.assign(800, 0);
    s.raw.assign(800, Triad());
    s.corrected.assign(800, Triad());
    s.temperature.assign(800, Triad(temperature, temperature, temperature));
    s.moving_sd.assign(800, Triad(NAN, 1, 2));
    s.moving_range.assign(800, Triad());
    return s;
}

// An ok data set of one accelerometer and one gyroscope in folder, with two navigation tests.
CalibrationData data_set(const std::string& folder, const std::string& name)
{
    CalibrationData d;
    d.set_path(folder + "/" + name);
    d.accelerometers.push_back(triad("a1"));
    d.gyroscopes.push_back(triad("g1"));
    d.epochs.assign(800, EpochRecord());
    d.static_intervals.assign(12, StaticInterval());
    d.position_errors = {10, 2};
    d.ins_summaries = {"INS Test - first\n", "INS Test - second\n"};
    d.accel_norm = 9.8;
    d.accel_deviation_mean = 1;
    return d;
}

bool write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    return bool(out << text) && bool(out.flush());
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the files in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

class tst_calibration_reports : public QObject
{
    Q_OBJECT

    ScratchDirectory dir;

private slots:
    // "angles.csv" goes to the working directory.
    void initTestCase() { dir.enter(); }
    void cleanupTestCase() { dir.leave(); }

    // Scale and non-orthogonality come from M = Q N^-1 diag(s): a diagonal matrix gives its
    // scale errors and no non-orthogonality, and any matrix is rebuilt from what is stored.
    void triad_scale_and_nonorthogonality()
    {
        Sensor s = triad("a1");
        s.calibration_matrix = Matrix3::identity();
        s.calibration_matrix(0, 0) = 1.01;
        s.calibration_matrix(1, 1) = 0.99;
        std::ostringstream out;
        s.report(out, true, false);
        QCOMPARE(block_after(out.str(), "Scale (--)"), std::string("[0.0100000000, -0.0100000000, 0.0000000000]"));
        QVERIFY(fixtures::largest_difference(s.nonorthogonality, Matrix3()) < 1e-15);
        for (const char* label : {"Misalignment (deg)", "Nonorthogonality (deg)"}) {
            const std::string angles = block_after(out.str(), label);
            QVERIFY2(std::regex_match(angles, std::regex(R"(\[-?0\.0000000000, -?0\.0000000000, -?0\.0000000000\])")),
                     angles.c_str());
        }

        Sensor fitted = triad("g1");
        const double M[3][3] = {{1.02, 0.003, -0.002}, {-0.004, 0.985, 0.006}, {0.001, -0.005, 1.01}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                fitted.calibration_matrix(i, j) = M[i][j];
        std::ostringstream ignored;
        fitted.report(ignored, false, false);
        const Sensor twice = [&] {
            Sensor t = fitted;
            t.report(ignored, false, false);
            return t;
        }();
        Matrix3 rebuilt = fitted.nonorthogonality;
        for (int i = 0; i < 3; ++i)
            rebuilt(i, i) += 1;
        const double s_[3] = {fitted.scale.x + 1, fitted.scale.y + 1, fitted.scale.z + 1};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rebuilt(i, j) *= s_[j];
        QVERIFY(fixtures::largest_difference(rebuilt, fitted.calibration_matrix) < 1e-12);
        QVERIFY(fixtures::largest_difference(twice.nonorthogonality, fitted.nonorthogonality) == 0);
        QCOMPARE(ignored.str(), std::string());
    }

    // The offsets in the report's units, the gyroscope's kappa block, and one "angles.csv"
    // line per reported triad.
    void triad_offsets_and_angles()
    {
        const std::size_t angle_lines = lines_of("angles.csv").size();
        struct Case
        {
            const char* name;
            Triad bias;
            const char* label;
            const char* text;
        };
        const Case cases[] = {
            {"a1", {0.097942, 0.097942, 0.097942}, "Offset (mg)", "[10.0000000000, 10.0000000000, 10.0000000000]"},
            {"g1", {1e-4, 0, -1e-4}, "Offset (deg/hr)", "[20.6264806247, 0.0000000000, -20.6264806247]"},
            {"x1", {1, 2, 3}, "Offset (--)", "[1.0000000000, 2.0000000000, 3.0000000000]"},
        };
        for (const Case& c : cases) {
            Sensor s = triad(c.name);
            s.bias = c.bias;
            s.g_sensitivity(0, 0) = 1e-3;
            std::ostringstream out;
            s.report(out, true, false);
            QCOMPARE(block_after(out.str(), c.label), std::string(c.text));
            QCOMPARE(block_after(out.str(), "Temperature Mean (deg C)"),
                     std::string("[25.0000000000, 25.0000000000, 25.0000000000]"));
            QCOMPARE(out.str().find("Kappa (deg/s/g)\n[0.5611663237, 0.0000000000, 0.0000000000; ...")
                         != std::string::npos,
                     std::string(c.name) == "g1");
        }
        const std::vector<std::string> angles = lines_of("angles.csv");
        QCOMPARE(angles.size(), angle_lines + 3);
        QVERIFY2(std::regex_match(angles.back(), std::regex(R"((-?0,){5}-?0)")), angles.back().c_str());
    }

    void setup_lines()
    {
        CalibrationData d;
        d.latitude = 0.81192716803;
        d.longitude = 0.11554079648;
        d.height = 526;
        d.set_heading(1.5707963267948966);
        d.log_setup();
        QCOMPARE(d.log.back(), std::string("----------------------------------------\n"
                                           "Initial Static Time = 12\n"
                                           "Calibration Location = [46.52 N (deg), 6.62 E (deg), 526 (m)] \n"
                                           "Initial Heading = 90 (deg)\n"));
    }

    void file_report_data() { add_locale_rows(); }

    // The file's report: its summary, a block per triad, the side files when asked for and
    // the navigation summaries; a file that is not ok gets one line and touches no file.
    void file_report()
    {
        QFETCH(bool, german);
        const GermanLocale locale(german);
        QVERIFY2(locale.ready, GermanLocale::missing());
        const std::string folder = dir.path(german ? "report-de" : "report");
        std::filesystem::create_directories(folder);
        CalibrationData bad = data_set(folder, "bad.csv");
        bad.ok = false;
        bad.write_parameter_file = bad.write_statistics_file = 1;
        bad.report();
        QCOMPARE(bad.log.back(), std::string("----------------------------------------\n"
                                             "Not enough static packets found in bad.csv\n"));
        QVERIFY(std::filesystem::is_empty(folder));

        // An empty "Overall.csv", as a write that failed could leave one, gets its header.
        std::ofstream(folder + "/Overall.csv").close();
        CalibrationData d = data_set(folder, "imu.csv");
        d.write_parameter_file = d.write_statistics_file = 1;
        d.gyroscopes[0].bias = {0.001, 0, 0};
        d.report();
        const std::string text = d.log.back();
        QVERIFY2(text.find("Desired Accl norm = 9.8 (m/s^2)\nAccl deviation Mean = 0.098 (m/s^2)\n") != std::string::npos,
                 text.c_str());
        QVERIFY(text.find("----------------------------------------\nAccl #1\nTemperature Mean (deg C)\n")
                != std::string::npos);
        QVERIFY(text.find("Gyro #1\n") != std::string::npos);
        QVERIFY(text.find("Mgnt") == std::string::npos);
        QVERIFY(text.find("Dynamic packet") == std::string::npos);
        const std::string ending = "----------------------------------------\nINS Test - first\n\nINS Test - second\n\n";
        QCOMPARE(text.substr(text.size() - ending.size()), ending);

        const std::vector<std::string> parameters = lines_of(folder + "/P_imu.csv");
        QCOMPARE(parameters.size(), std::size_t(1 + 9 + 6));
        QCOMPARE(parameters[0], std::string("Name, Sensor#, X, Y, Z, Unit"));
        QCOMPARE(parameters[1], std::string("Gyro Temperature, 0, 25.000000000, 25.000000000, 25.000000000, degC"));
        QCOMPARE(parameters[2], std::string("Gyro Bias, 0, 0.057295780, 0.000000000, 0.000000000, deg / s"));
        QCOMPARE(parameters[8], std::string("Gyro Y Axis g - sensitivity, 0, 0.000000000, 0.000000000, 0.000000000, "
                                            "(deg / s) / (m / s2)"));
        QCOMPARE(parameters[10], std::string("Accl Temperature, 0, 25.000000000, 25.000000000, 25.000000000, degC"));

        const std::vector<std::string> statistics = lines_of(folder + "/S_imu.csv");
        QCOMPARE(statistics.size(), std::size_t(801));
        QVERIFY(statistics[0].rfind("time, is_static, a_x,", 0) == 0);
        // 23 values per row, a value that is not a number written as 0.
        QCOMPARE(statistics[1], std::string("0.000000, 0, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, "
                                            "0.000000, 0.000000, 0.000000, 0.000000, 1.000000, 2.000000, 0.000000, "
                                            "57.295780, 114.591559, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, "
                                            "0.000000"));
        QCOMPARE(lines_of(folder + "/Overall.csv"),
                 std::vector<std::string>({"name, states, temp_mean, temp_range, improvement", "imu.csv, 12, 25, 0, 80"}));

        // A folder that is gone: each side file says it was not written, and why.
        CalibrationData lost = data_set(dir.path("gone"), "imu.csv");
        lost.write_parameter_file = lost.write_statistics_file = 1;
        lost.report();
        for (const char* file : {"P_imu.csv", "S_imu.csv", "Overall.csv"}) {
            const std::string line = "Report file " + dir.path("gone") + "/" + file
                                     + " could not be written: " + std::strerror(ENOENT) + "\n";
            QVERIFY2(lost.log.back().find(line) != std::string::npos, lost.log.back().c_str());
        }
    }

    void side_files_on_a_full_disk_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("earlier");  // the files are there from earlier runs
        for (const bool earlier : {true, false}) {
            const std::string files = earlier ? ", files of earlier runs" : ", no files yet";
            QTest::newRow(("full disk" + files).c_str()) << int(DiskFault::FullDisk) << ENOSPC << earlier;
            QTest::newRow(("file-size limit" + files).c_str()) << int(DiskFault::SizeLimit) << EFBIG << earlier;
        }
    }

    // A disk that takes no more: every side file of the report, appended or replaced, is named
    // in the log with the system's reason and holds every byte it held before; none is left
    // cut short, empty or beside a half-written copy.
    void side_files_on_a_full_disk()
    {
        QFETCH(int, fault);
        QFETCH(int, error);
        QFETCH(bool, earlier);
        const std::string folder = dir.path(std::string(QTest::currentDataTag()));
        // Each earlier file ten bytes short of a page, which the full disk has no more of, or
        // of the size limit's 512 bytes (10 when there are none).
        const std::size_t room = 10;
        const std::size_t full = fault == DiskFault::FullDisk ? std::size_t(sysconf(_SC_PAGESIZE)) : 512;
        DiskFault disk(fault, QString::fromStdString(folder),
                       fault == DiskFault::FullDisk ? 1 << 20 : qint64(earlier ? full : room));
        if (!disk.available)
            QSKIP("a tmpfs cannot be mounted here");
        const std::vector<std::string> files = {"Overall.csv", "angles.csv", "P_imu.csv", "S_imu.csv"};
        std::vector<std::string> before;
        for (const std::string& file : files) {
            const std::string text =
                earlier ? fixtures::earlier_lines("earlier " + file + "\n", ", 1, 2, 3", full - room) : std::string();
            if (earlier)
                QVERIFY(write_text(folder + "/" + file, text));
            before.push_back(text);
        }
        if (fault == DiskFault::FullDisk)
            QVERIFY(fixtures::fill_disk(folder + "/filler"));
        const std::vector<std::string> listing = names_in(folder);

        CalibrationData d = data_set(folder, "imu.csv");
        d.write_parameter_file = d.write_statistics_file = 1;
        // "angles.csv" goes to the working directory: the full disk's folder here.
        std::filesystem::current_path(folder);
        QVERIFY(disk.arm());
        d.report();
        disk.disarm();
        dir.enter();

        const std::string& log = d.log.back();
        const std::string reason = std::strerror(error);
        for (std::size_t k = 0; k < files.size(); ++k) {
            const std::string path = files[k] == "angles.csv" ? files[k] : folder + "/" + files[k];
            const std::string line = "Report file " + path + " could not be written: " + reason + "\n";
            QVERIFY2(log.find(line) != std::string::npos, (line + " in:\n" + log).c_str());
            if (earlier)
                QCOMPARE(read_text(folder + "/" + files[k]), before[k]);
        }
        QCOMPARE(names_in(folder), listing);
    }

    void side_files_where_something_else_stands_data()
    {
        QTest::addColumn<QString>("file");    // where it stands
        QTest::addColumn<QString>("what");    // "FIFO", "link" (to a file elsewhere) or "folder"
        QTest::addColumn<QString>("reason");  // of the side file's log line
        for (const char* file : {"Overall.csv", "angles.csv", "P_imu.csv", "S_imu.csv"})
            QTest::newRow((std::string("a FIFO at ") + file).c_str())
                << file << "FIFO" << "it is a FIFO, not a regular file";
        QTest::newRow("a link at Overall.csv") << "Overall.csv" << "link" << "it is a symbolic link, not a regular file";
        QTest::newRow("a link at P_imu.csv") << "P_imu.csv" << "link" << "it is a symbolic link, not a regular file";
        QTest::newRow("a folder at S_imu.csv") << "S_imu.csv" << "folder" << "it is a folder, not a regular file";
        // The name a side file was once written under before it took its own: no longer used.
        QTest::newRow("a link at P_imu.csv.part") << "P_imu.csv.part" << "link" << QString();
    }

    // What stands at a side file's name in place of a regular file is named in the log and left
    // as it is: a FIFO is never opened (its open would wait for a reader, for ever), a link is
    // not written through, and the report goes on to its other files.
    void side_files_where_something_else_stands()
    {
        QFETCH(QString, file);
        QFETCH(QString, what);
        QFETCH(QString, reason);
        const std::string folder = dir.path("in the way " + std::string(QTest::currentDataTag()));
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + file.toStdString();
        const std::string elsewhere = dir.path("elsewhere " + std::string(QTest::currentDataTag()));
        const std::string kept = "a file of the user's\n";
        std::unique_ptr<FifoGuard> fifo;
        if (what == QLatin1String("FIFO")) {
            fifo = std::make_unique<FifoGuard>(QString::fromStdString(path), FifoGuard::Waits::Writer);
            QVERIFY(fifo->made);
        } else if (what == QLatin1String("link")) {
            QVERIFY(write_text(elsewhere, kept));
            std::filesystem::create_symlink(elsewhere, path);
        } else {
            std::filesystem::create_directory(path);
        }

        CalibrationData d = data_set(folder, "imu.csv");
        d.write_parameter_file = d.write_statistics_file = 1;
        // "angles.csv" goes to the working directory.
        std::filesystem::current_path(folder);
        d.report();
        dir.enter();

        const std::string& log = d.log.back();
        const std::string shown = file == QLatin1String("angles.csv") ? "angles.csv" : path;
        const std::string line = "Report file " + shown + " could not be written: " + reason.toStdString() + "\n";
        QVERIFY2(reason.isEmpty() == (log.find("could not be written") == std::string::npos), log.c_str());
        if (!reason.isEmpty())
            QVERIFY2(log.find(line) != std::string::npos, (line + " in:\n" + log).c_str());
        if (fifo)
            QVERIFY2(!fifo->released(), "the FIFO was opened");
        // Left as it was.
        const std::filesystem::file_type type = std::filesystem::symlink_status(path).type();
        QCOMPARE(int(type), int(what == QLatin1String("FIFO")   ? std::filesystem::file_type::fifo
                                : what == QLatin1String("link") ? std::filesystem::file_type::symlink
                                                                : std::filesystem::file_type::directory));
        if (what == QLatin1String("link"))
            QCOMPARE(read_text(elsewhere), kept);
        // Every other side file written, a regular file under its own name.
        for (const char* other : {"Overall.csv", "angles.csv", "P_imu.csv", "S_imu.csv"}) {
            if (file == QLatin1String(other))
                continue;
            const std::string at = folder + "/" + other;
            QVERIFY2(std::filesystem::symlink_status(at).type() == std::filesystem::file_type::regular, other);
            QVERIFY2(!read_text(at).empty(), other);
        }
        // And nothing else: no file beside them from a write that was given up.
        std::vector<std::string> expected = {"Overall.csv", "P_imu.csv", "S_imu.csv", "angles.csv"};
        if (file == QLatin1String("P_imu.csv.part"))
            expected.push_back("P_imu.csv.part");
        std::sort(expected.begin(), expected.end());
        QCOMPARE(names_in(folder), expected);
    }

    // Eight workers appending at once: one header and every line whole.
    void overall_from_many_threads()
    {
        const std::string folder = dir.path("overall");
        std::filesystem::create_directories(folder);
        std::vector<std::thread> workers;
        for (int k = 0; k < 8; ++k)
            workers.emplace_back([&, k] {
                const CalibrationData d = data_set(folder, "file" + std::to_string(k) + ".csv");
                for (int i = 0; i < 100; ++i)
                    d.append_overall();
            });
        for (std::thread& w : workers)
            w.join();
        const std::vector<std::string> lines = lines_of(folder + "/Overall.csv");
        QCOMPARE(lines.size(), std::size_t(801));
        QCOMPARE(lines[0], std::string("name, states, temp_mean, temp_range, improvement"));
        int per_file[8] = {};
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::smatch m;
            QVERIFY2(std::regex_match(lines[i], m, std::regex(R"(file([0-7])\.csv, 12, 25, 0, 80)")), lines[i].c_str());
            ++per_file[std::stoi(m[1])];
        }
        for (int n : per_file)
            QCOMPARE(n, 100);
    }

    // Dynamic packets of more than 5 degrees are listed, numbered without gaps; the small turn
    // of 3 degrees is not.
    void dynamic_packet_lines()
    {
        RecordingTruth truth;
        truth.initial_attitude = {0.01, -0.02, 0.5};
        truth.schedule = fixtures::calibration_schedule(12, 6, 2, 20);
        truth.schedule.insert(truth.schedule.begin() + 3, {MotionSegment::turn({0, 0, 1}, 0.05235987755982988, 2),
                                                            MotionSegment::rest(6)});
        truth.accelerometer.noise = 2e-3;
        truth.gyroscope.noise = 2e-4;
        CalibrationData d;
        fixtures::load_generated(d, dir.path("packets.csv"), truth);
        d.detect_static_intervals();
        d.build_packets();
        d.log_dynamic_packets();
        std::istringstream text(d.log.back());
        std::string line;
        std::getline(text, line);
        QCOMPARE(line, std::string("----------------------------------------"));
        int expected = 0;
        while (std::getline(text, line)) {
            std::smatch m;
            QVERIFY2(std::regex_match(line, m,
                                      std::regex(R"(Dynamic packet (\d+) - body rotation = ([0-9.e+-]+),  )"
                                                 R"(acos\(dot\(gi, gf\)\) = [0-9.e+-]+,  acos\(dot\(gf_est, gf\)\) = )"
                                                 R"([0-9.e+-]+ \(deg\))")),
                     line.c_str());
            QCOMPARE(std::stoi(m[1]), ++expected);
            QVERIFY(std::stod(m[2]) > 5);
        }
        int dynamic = 0;
        for (const EpochPacket& p : d.packets)
            dynamic += p.dynamic;
        QVERIFY2(expected >= 12 && expected < dynamic, (std::to_string(expected) + " of " + std::to_string(dynamic)).c_str());
    }

    void offered_files_data() { add_locale_rows(); }

    // The files no flow writes: every 50th sample of the calibrated data, and the navigation
    // statistics.
    void offered_files()
    {
        QFETCH(bool, german);
        const GermanLocale locale(german);
        QVERIFY2(locale.ready, GermanLocale::missing());
        const std::string folder = dir.path(german ? "offered-de" : "offered");
        std::filesystem::create_directories(folder);
        CalibrationData d = data_set(folder, "imu.csv");
        d.gyroscopes[0].corrected[50] = {0.01, 0, 0};
        QVERIFY(d.save_calibrated_data_file());
        const std::vector<std::string> t = lines_of(folder + "/T_imu.csv");
        QCOMPARE(t.size(), std::size_t(1 + 16));
        QCOMPARE(t[0], std::string("ta1x, ta1y, ta1z, a1x, a1y, a1z, a1x_cal, a1y_cal, a1z_cal, "
                                   "tg1x, tg1y, tg1z, g1x, g1y, g1z, g1x_cal, g1y_cal, g1z_cal, "));
        QCOMPARE(t[2], std::string("25.00000, 25.00000, 25.00000, 0.00000, 0.00000, 0.00000, 0.00000, 0.00000, "
                                   "0.00000, 25.00000, 25.00000, 25.00000, 0.00000, 0.00000, 0.00000, 0.57296, "
                                   "0.00000, 0.00000, "));

        InsSummary r;
        r.type = "raw";
        r.values[0] = 3;  // position mean x
        r.values[1] = 4;  // position mean y
        r.values[5] = 0.25;  // position SD z
        r.values[12] = 0.01;  // attitude mean x, rad
        QVERIFY(write_statistical_results({r}, folder + "/statistical_res.csv"));
        const std::vector<std::string> s = lines_of(folder + "/statistical_res.csv");
        QCOMPARE(s.size(), std::size_t(2));
        QVERIFY(s[0].rfind("settings, pos_x, pos_x_sd,", 0) == 0);
        QCOMPARE(s[1], std::string("raw, 3.000, 0.000, 4.000, 0.000, 0.000, 0.250, 5.000, 0.250"
                                   ", 0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000"
                                   ", 0.573, 0.000, 0.000, 0.000, 0.000, 0.000, 0.573, 0.000"));
        QVERIFY(!write_statistical_results({r}, dir.path("gone/statistical_res.csv")));
    }
};

QTEST_APPLESS_MAIN(tst_calibration_reports)
#include "tst_calibration_reports.moc"
