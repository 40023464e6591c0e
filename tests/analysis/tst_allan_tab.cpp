// The Allan-variance tab: the summary line and curves of a result table, the tab's busy and idle
// states, and the real worker on recorded CSV files.

#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextStream>

#include <QRegularExpression>

#include <cmath>
#include <random>

#include <fcntl.h>
#include <unistd.h>

#include "AnalysisWindow.h"
#include "CsvLayout.h"
#include "QChartViewWithScrollBar.h"
#include "QAllanVariance.h"
#include "QHadamard.h"
#include "QSensors.h"
#include "SensorCatalogue.h"

using namespace analysis_test;

namespace {

// A finished analysis filled in place (a copy of an analysis takes its input, not its results).
void fill(QHadamard& h, double random_walk, double bias_instability, int points = 5)
{
    for (int j = 0; j < points; ++j) {
        h.tau.append(0.1 * std::pow(2.0, j));
        h.sigma.append(1.0 / (j + 1));
    }
    h.random_walk = random_walk;
    h.bias_instability = bias_instability;
}

using Results = QHash<QString, QHadamard>;

struct AllanWindow : AnalysisWindow
{
    AllanWindow() { child<QTabWidget>("tabWidget_charts")->setCurrentIndex(3); }
    QChartViewWithScrollBar* view(const char* name) const { return child<QChartViewWithScrollBar>(name); }
    qsizetype points(const char* name, int line) const { return view(name)->point_count(uint8_t(line)); }
    bool idle() const
    {
        QPushButton* load = button("pushButton_av_load");
        return load->isEnabled() && load->text() == QLatin1String("Load CSV to analysis") &&
               !child<QProgressBar>("progressBar_av")->isVisible() && !window->busy_movie;
    }
    // Writes the file `name`, loads it through the button and waits until the tab is idle again.
    bool analyse(const QString& name, const QByteArray& content, int timeout_ms)
    {
        const QString file_path = path(name);
        QFile file(file_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
        file.close();
        user.answers << file_path;
        return click("pushButton_av_load") && QTest::qWaitFor([this] { return idle(); }, timeout_ms);
    }
};

} // namespace

class TestAllanTab : public QObject
{
    Q_OBJECT

private slots:
    void summary_data();
    void summary();
    void refused_files_give_the_reason_data();
    void refused_files_give_the_reason();
    void unreadable_paths_give_the_reason_data();
    void unreadable_paths_give_the_reason();
    void wide_header_is_analysed();
    void white_noise_through_the_worker();
    void recorded_headers_are_analysed_data();
    void recorded_headers_are_analysed();
};

void TestAllanTab::summary_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("text");
    const double v = 0.01, b = 0.00098;
    const QString vs = QString::number(v * 60, 'g', 6), bs = QString::number(b * 1000 / 9.8, 'g', 6);
    // The figures of the held columns only: a column the file lacks leaves no empty entry.
    QTest::newRow("x acceleration alone")
        << QStringList{QStringLiteral("Ax(m/s2)")}
        << QStringLiteral("VRW = [") + vs + QStringLiteral("] (m/s/rtHr) - Accl BI = [") + bs +
               QStringLiteral("] (mg)");
    QTest::newRow("x and y acceleration")
        << QStringList{QStringLiteral("Ax(m/s2)"), QStringLiteral("Ay(m/s2)")}
        << QStringLiteral("VRW = [%1, %1] (m/s/rtHr) - Accl BI = [%2, %2] (mg)").arg(vs, bs);
    QTest::newRow("x and z acceleration")
        << QStringList{QStringLiteral("Ax(m/s2)"), QStringLiteral("Az(m/s2)")}
        << QStringLiteral("VRW = [%1, %1] (m/s/rtHr) - Accl BI = [%2, %2] (mg)").arg(vs, bs);
    QTest::newRow("acceleration and angular rate")
        << QStringList{QStringLiteral("Ay(m/s2)"), QStringLiteral("Gx(deg/s)"), QStringLiteral("Gz(deg/s)")}
        << QStringLiteral("VRW = [%1] (m/s/rtHr) - ARW = [%1, %1] (deg/rtHr) - Accl BI = [%2] (mg) - "
                          "Gyro BI = [%3, %3] (deg/Hr)")
               .arg(vs, bs, QStringLiteral("3.6"));
    QTest::newRow("all three groups")
        << QStringList{QStringLiteral("Ax(m/s2)"), QStringLiteral("AAy(rad/s2)"), QStringLiteral("Gz(deg/s)")}
        << QStringLiteral("VRW = [%1] (m/s/rtHr) - ARRW = [%1] (rad/s/rtHr) - ARW = [%1] (deg/rtHr) - "
                          "Accl BI = [%2] (mg) - Angular Accl BI = [%3] (rad/s2) - Gyro BI = [%4] (deg/Hr)")
               .arg(vs, bs, QString::number(b, 'g', 6), QStringLiteral("3.6"));
    QTest::newRow("unrecognised columns only")
        << QStringList{QStringLiteral("Ax(g)"), QStringLiteral("Temp(dec C)")} << QAllanVariance::no_data_column_text();
}

// The figures of every held column in one line; each held column's curve on its chart's line.
void TestAllanTab::summary()
{
    QFETCH(QStringList, columns);
    QFETCH(QString, text);
    AllanWindow w;
    Results results;
    // 0.00098 m/s2 is 0.1 mg; 0.001 deg/s is 3.6 deg/Hr.
    for (const QString& column : columns)
        fill(results[column], 0.01, column.startsWith(QLatin1Char('G')) ? 0.001 : 0.00098);
    w.window->AllanVarianceResultsReady(results);
    QCOMPARE(w.label("label_av_info"), text);
    QVERIFY(w.idle());

    const char* const views[] = {"chartView_av_accel", "chartView_av_angular_accel", "chartView_av_gyro"};
    const char* const names[3][3] = {{"Ax(m/s2)", "Ay(m/s2)", "Az(m/s2)"},
                                     {"AAx(rad/s2)", "AAy(rad/s2)", "AAz(rad/s2)"},
                                     {"Gx(deg/s)", "Gy(deg/s)", "Gz(deg/s)"}};
    for (int g = 0; g < 3; ++g) {
        for (int i = 0; i < 3; ++i) {
            const bool held = columns.contains(QLatin1String(names[g][i]));
            QCOMPARE(w.points(views[g], i), qsizetype(held ? 5 : 0));
        }
    }
    if (columns.contains(QStringLiteral("Ax(m/s2)"))) {
        const QList<QPointF> curve = w.view("chartView_av_accel")->all_points(0);
        QCOMPARE(curve[2], QPointF(0.4, 1.0 / 3));
    }
}

namespace {

// A recording of the time and the x acceleration, `rows` rows at 100 Hz; row `bad` (1-based
// among the rows, 0 none) holds `cell` as its acceleration.
QByteArray time_and_x(int rows, int bad = 0, const QByteArray& cell = QByteArray())
{
    QByteArray text("Time(s),Ax(m/s2)\n");
    for (int i = 1; i <= rows; ++i) {
        const QByteArray x = i == bad ? cell : QByteArray::number(0.01 * (i % 5));
        text += QByteArray::number(i * 0.01, 'f', 2) + ',' + x + '\n';
    }
    return text;
}

// Nothing drawn and nothing summed up: no chart line holds a point.
bool no_curves(const AllanWindow& w)
{
    for (const char* view : {"chartView_av_accel", "chartView_av_angular_accel", "chartView_av_gyro"}) {
        for (int line = 0; line < 3; ++line) {
            if (w.points(view, line) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

void TestAllanTab::refused_files_give_the_reason_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");  // %1: the file's path
    QByteArray times("Time(s)\n");
    for (int i = 0; i < 50; ++i)
        times += QByteArray::number(i * 0.01) + '\n';
    QTest::newRow("only a time column") << times << QAllanVariance::no_data_column_text();
    QTest::newRow("no column the analysis knows")
        << QByteArray("Time(s),Mx,Temp(dec C)\n0,1,20\n0.01,1,20\n0.02,1,20\n0.03,1,20\n0.04,1,20\n0.05,1,20\n"
                      "0.06,1,20\n0.07,1,20\n")
        << QAllanVariance::no_data_column_text();
    QTest::newRow("no column of the analysis at all")
        << QByteArray("a,b\n1,2\n3,4\n")
        << QStringLiteral("The file has none of the columns Time(s), ") +
               QAllanVariance::read_columns().join(QLatin1String(", ")) + QLatin1Char('.');
    // Without the time column there is no sample period; the column is named, not asked to rise.
    const QString no_time = QStringLiteral("No sample period: the file has no \"Time(s)\" column.");
    QByteArray no_time_column("Ax(m/s2),Gz(deg/s)\n");
    QByteArray time_under_another_name("Time,Ax(m/s2)\n");
    for (int i = 0; i < 50; ++i) {
        no_time_column += "0.01,0.02\n";
        time_under_another_name += QByteArray::number(i * 0.01) + ",0.01\n";
    }
    QTest::newRow("no time column") << no_time_column << no_time;
    QTest::newRow("time column under another header") << time_under_another_name << no_time;
    // Every other row lacks its last cell (or its last two): read as 0, they would make the
    // z figure tens of times too large.
    QByteArray short_rows("Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)\n");
    QByteArray two_short = short_rows;
    for (int i = 0; i < 400; ++i) {
        const QByteArray t = QByteArray::number(i * 0.01, 'f', 2);
        short_rows += t + ",0.01,0.02" + (i % 2 ? QByteArray("\n") : QByteArray(",0.03\n"));
        two_short += t + ",0.01" + (i % 2 ? QByteArray("\n") : QByteArray(",0.02,0.03\n"));
    }
    const QString no_cell = QStringLiteral("Line %1 has no cell in the column \"%2\": the file is not loaded.");
    QTest::newRow("rows without their last cell") << short_rows << no_cell.arg(3).arg("Az(m/s2)");
    QTest::newRow("rows without their last two cells") << two_short << no_cell.arg(3).arg("Ay(m/s2)");
    const QString no_number =
        QStringLiteral("Line %1 holds no number in the column \"Ax(m/s2)\": the file is not loaded.");
    QTest::newRow("a NaN cell") << time_and_x(400, 5, "nan") << no_number.arg(6);
    QTest::newRow("an infinite cell") << time_and_x(400, 300, "-inf") << no_number.arg(301);
    QTest::newRow("a text cell") << time_and_x(400, 400, "n/a") << no_number.arg(401);
    QTest::newRow("a line over the length limit")
        << time_and_x(20) + QByteArray(8 * 1024 * 1024 + 1, '1') + '\n' + time_and_x(20).mid(17)
        << QStringLiteral("Line 22 of %1 is longer than 8 MiB: the file is not loaded.");
}

// A file with nothing to analyse, or one that is refused, ends like any other load: the tab is
// idle again, no curve and no figures are shown, and the reason stands in the summary's place.
void TestAllanTab::refused_files_give_the_reason()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    AllanWindow w;
    const QString path = w.path(QStringLiteral("refused.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    if (reason.contains(QLatin1String("%1"))) {
        reason = reason.arg(path);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(reason));
    }
    w.user.answers << path;
    QVERIFY(w.click("pushButton_av_load"));
    QCOMPARE(w.user.open_dialogs.size(), 1);
    QCOMPARE(w.user.open_dialogs[0].caption, QStringLiteral("Load CSV file"));
    QCOMPARE(w.user.open_dialogs[0].proposal, QDir::currentPath());
    QCOMPARE(w.user.open_dialogs[0].filter, QStringLiteral("CSV file (*.csv)"));
    QTRY_VERIFY_WITH_TIMEOUT(w.idle(), 60000);
    QCOMPARE(w.label("label_av_info"), reason);
    QVERIFY(w.window->txb->allan_variance.results.isEmpty());
    QVERIFY(no_curves(w));

    // A cancelled dialog changes nothing.
    QVERIFY(w.click("pushButton_av_load"));
    QVERIFY(w.idle());
    QCOMPARE(w.label("label_av_info"), reason);
}

void TestAllanTab::unreadable_paths_give_the_reason_data()
{
    QTest::addColumn<QByteArray>("name");  // under the test's folder, as the system's bytes
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("reason");
    // A file listed with bytes that are no UTF-8 reaches the program with them replaced.
    QTest::newRow("name not valid UTF-8")
        << QByteArray("noise\xff\xfe.csv") << true
        << QStringLiteral("the name is not valid UTF-8");
    QTest::newRow("name longer than the system allows")
        << QByteArray(300, 'n') + ".csv" << false
        << QStringLiteral("a part of the name is longer than the system allows (255 bytes)");
    QByteArray deep;
    for (int i = 0; i < 2100; ++i)
        deep += "d/";
    QTest::newRow("path longer than the system allows")
        << deep + "noise.csv" << false << QStringLiteral("the name is longer than the system allows (4095 bytes)");
}

// A path that cannot be opened is refused with the system's reason, not as a file without data.
void TestAllanTab::unreadable_paths_give_the_reason()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, exists);
    QFETCH(QString, reason);
    AllanWindow w;
    const QByteArray bytes = QFile::encodeName(w.folder.path()) + '/' + name;
    // Removed by its bytes: the folder's own clean-up goes by the replaced name and cannot.
    struct Unlink
    {
        QByteArray path;
        ~Unlink()
        {
            if (!path.isEmpty())
                ::unlink(path.constData());
        }
    } created{exists ? bytes : QByteArray()};
    if (exists) {
        const QByteArray content = time_and_x(400);
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
        ::close(fd);
    }
    const QString path = QFile::decodeName(bytes);
    // A path of thousands of characters is shown cut in the middle.
    const QString shown = path.size() > 200 ? path.left(80) + QStringLiteral("...") + path.right(80) : path;
    w.user.answers << path;
    QVERIFY(w.click("pushButton_av_load"));
    QTRY_VERIFY_WITH_TIMEOUT(w.idle(), 60000);
    QCOMPARE(w.label("label_av_info"), QStringLiteral("Cannot open %1: %2.").arg(shown, reason));
    QVERIFY(w.window->txb->allan_variance.results.isEmpty());
    QVERIFY(no_curves(w));
}

// A header of a million further names over 2,000 rows is read by the analysis's columns only
// (not one list of 2,000 numbers per name, 16 GB), and its x acceleration is analysed.
void TestAllanTab::wide_header_is_analysed()
{
    AllanWindow w;
    QByteArray content = time_and_x(2000);
    content.insert(content.indexOf('\n'), QByteArray(1000000, ','));
    QVERIFY(w.analyse(QStringLiteral("wide.csv"), content, 60000));
    QVERIFY2(w.label("label_av_info").startsWith(QStringLiteral("VRW = [")), qPrintable(w.label("label_av_info")));
    QCOMPARE(w.window->txb->allan_variance.results.keys(), QStringList{QStringLiteral("Ax(m/s2)")});
    QVERIFY(w.points("chartView_av_accel", 0) > 3);
    QCOMPARE(w.points("chartView_av_accel", 1), qsizetype(0));
}

// White noise of a known density: the worker's curves reach the charts, the summary carries
// random walks near the density, and a second load starts from empty charts.
void TestAllanTab::white_noise_through_the_worker()
{
    AllanWindow w;
    const QString path = w.path(QStringLiteral("noise.csv"));
    const double rate = 100, sigma = 0.1;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&file);
        out << "Time(s),Ax(m/s2),Gx(deg/s)\n";
        std::mt19937 generator(7);
        std::normal_distribution<double> noise(0, sigma);
        for (int i = 0; i < 20000; ++i)
            out << QString::number(i / rate, 'f', 4) << ',' << noise(generator) << ',' << noise(generator) << '\n';
    }
    w.user.answers << path << path;
    QVERIFY(w.click("pushButton_av_load"));
    QCOMPARE(w.button("pushButton_av_load")->text(), QStringLiteral("Loading..."));
    QVERIFY(!w.button("pushButton_av_load")->isEnabled());
    QVERIFY(w.window->busy_movie && w.window->busy_movie->state() == QMovie::Running);
    QVERIFY(!w.window->start_allan_load(path, QStringLiteral("again"), QStringLiteral("again")));
    QCOMPARE(w.button("pushButton_av_load")->text(), QStringLiteral("Loading..."));
    QTRY_VERIFY_WITH_TIMEOUT(w.idle(), 120000);

    const QString text = w.label("label_av_info");
    QVERIFY2(text.startsWith(QStringLiteral("VRW = [")) && text.contains(QStringLiteral(" - ARW = [")) &&
                 text.contains(QStringLiteral(" - Accl BI = [")) && text.contains(QStringLiteral(" - Gyro BI = [")),
             qPrintable(text));
    // At 1 s the deviation of white noise is sigma / sqrt(rate); per root hour x 60.
    const double expected = sigma / std::sqrt(rate) * 60;
    const QString vrw =
        text.section(QLatin1Char('['), 1, 1).section(QLatin1Char(']'), 0, 0).section(QLatin1Char(','), 0, 0);
    QVERIFY2(vrw.toDouble() > expected / 2 && vrw.toDouble() < expected * 2, qPrintable(vrw));
    const qsizetype curve = w.points("chartView_av_accel", 0);
    QVERIFY(curve > 3);
    QVERIFY(w.points("chartView_av_gyro", 0) > 3);
    QCOMPARE(w.points("chartView_av_accel", 1), qsizetype(0));
    QVERIFY(w.view("chartView_av_accel")->frame->isVisible());

    QVERIFY(w.click("pushButton_av_load"));
    QCOMPARE(w.points("chartView_av_accel", 0), qsizetype(0));
    QCOMPARE(w.label("label_av_info").left(7), QStringLiteral("Loading"));
    QTRY_VERIFY_WITH_TIMEOUT(w.idle(), 120000);
    QCOMPARE(w.points("chartView_av_accel", 0), curve);
}

namespace {

// A recording of known white noise: per result column (Ax, Ay, Az, AAx, ..., Gz) its standard
// deviation in the unit the tab states (m/s2, rad/s2, deg/s), 20,000 samples at 100 Hz.
constexpr int noise_rows = 20000;
constexpr double noise_rate = 100;

struct KnownNoise
{
    static const KnownNoise& get()
    {
        static const KnownNoise noise;
        return noise;
    }

    QList<double> times;
    QList<double> values[9];
    double sigma[9];
    // What the tab must show for each column: its random walk per root hour and its bias
    // instability, in the tab's units, from the deviation of the values themselves.
    double walk[9];
    double bias[9];

private:
    KnownNoise()
    {
        for (int i = 0; i < noise_rows; ++i)
            times << QByteArray::number(i / noise_rate, 'f', 2).toDouble();
        const double rate = 1 / QAllanVariance::estimate_period(times);
        const double base[3] = {0.05, 0.2, 0.1};
        const double bias_factor[3] = {1000 / 9.8, 1, 3600};
        for (int c = 0; c < 9; ++c) {
            sigma[c] = base[c / 3] * (1 << (c % 3));  // x, y and z differ: a swap shows
            std::mt19937 generator(uint32_t(c + 1));
            std::normal_distribution<double> noise(0, sigma[c]);
            for (int i = 0; i < noise_rows; ++i)
                values[c] << noise(generator);
            QHadamard h(values[c], rate);
            h.start();
            h.wait();
            walk[c] = h.random_walk * 60;
            bias[c] = h.bias_instability * bias_factor[c / 3];
        }
    }
};

// The figures of one part of the summary line ("VRW = [" up to "]"); empty without the part.
QList<double> figures(const QString& text, const QString& open)
{
    const QRegularExpression part(QStringLiteral("(?:^|- )") + QRegularExpression::escape(open) +
                                  QStringLiteral("([^\\]]*)\\]"));
    const QRegularExpressionMatch match = part.match(text);
    QList<double> values;
    if (!match.hasMatch())
        return values;
    for (const QString& value : match.captured(1).split(QStringLiteral(", ")))
        values << value.toDouble();
    return values;
}

}  // namespace

// Every data header PC recording writes, for every family and unit choice, from the code that
// writes them; and a recording of only two axes.
void TestAllanTab::recorded_headers_are_analysed_data()
{
    QTest::addColumn<QString>("header");
    QStringList headers;
    for (const SensorCatalogue::Entry& entry : SensorCatalogue::entries()) {
        QSensors sensor;
        sensor.accel_axes = entry.accel_axes;
        sensor.angular_accel_axes = entry.angular_accel_axes;
        sensor.gyro_axes = entry.gyro_axes;
        sensor.has_temperature = entry.temperature;
        if (!sensor.accel_axes && !sensor.angular_accel_axes && !sensor.gyro_axes)
            continue;
        for (uint8_t delta : {0, 1}) {
            for (bool ms2 : {true, false}) {
                sensor.delta_output = delta;
                const QString header = CsvLayout::data_header(sensor, ms2).trimmed();
                if (!headers.contains(header))
                    headers << header;
            }
        }
    }
    headers << QStringLiteral("Time(s),Ax(m/s2),Ay(m/s2)");
    for (const QString& header : std::as_const(headers))
        QTest::newRow(qPrintable(header)) << header;
}

// A recording of known noise in the header's units: the tab shows, for each of its columns in
// its own place, the random walk and bias instability the noise has in the tab's units (g
// taken as 9.78 m/s2; a delta output's increments over one sample period).
void TestAllanTab::recorded_headers_are_analysed()
{
    QFETCH(QString, header);
    const KnownNoise& noise = KnownNoise::get();
    const QStringList axes{"Ax", "Ay", "Az", "AAx", "AAy", "AAz", "Gx", "Gy", "Gz"};
    const QStringList names = header.split(QLatin1Char(','));
    QCOMPARE(names.first(), QStringLiteral("Time(s)"));

    // Per column of the file: the result column it holds (-1: temperature) and the factor from
    // the tab's unit to its own.
    QList<int> column_of;
    QList<double> factor_of;
    bool held[9] = {};
    for (const QString& name : names.mid(1)) {
        if (name == QLatin1String("Temp(dec C)")) {
            column_of << -1;
            factor_of << 1;
            continue;
        }
        const qsizetype open = name.indexOf(QLatin1Char('('));
        const int c = int(axes.indexOf(name.left(open)));
        QVERIFY2(c >= 0 && name.endsWith(QLatin1Char(')')), qPrintable(name));
        const QString unit = name.mid(open + 1).chopped(1);
        double factor = 0;
        if (unit == QLatin1String("m/s2") || unit == QLatin1String("rad/s2") || unit == QLatin1String("deg/s"))
            factor = 1;
        else if (unit == QLatin1String("g"))
            factor = 1 / 9.78;
        else if (unit == QLatin1String("m/s") || unit == QLatin1String("deg"))
            factor = 1 / noise_rate;
        QVERIFY2(factor > 0, qPrintable(QStringLiteral("a unit the analysis is not checked for: ") + name));
        column_of << c;
        factor_of << factor;
        held[c] = true;
    }

    AllanWindow w;
    QByteArray content = header.toLatin1() + '\n';
    for (int i = 0; i < noise_rows; ++i) {
        content += QByteArray::number(noise.times[i], 'f', 2);
        for (qsizetype k = 0; k < column_of.size(); ++k) {
            const int c = column_of[k];
            content += ',' + (c < 0 ? QByteArray("25.5") : QByteArray::number(noise.values[c][i] * factor_of[k], 'g', 12));
        }
        content += '\n';
    }
    QVERIFY(w.analyse(QStringLiteral("recorded.csv"), content, 120000));

    const QString text = w.label("label_av_info");
    const char* const walk_parts[3] = {"VRW = [", "ARRW = [", "ARW = ["};
    const char* const bias_parts[3] = {"Accl BI = [", "Angular Accl BI = [", "Gyro BI = ["};
    const char* const views[3] = {"chartView_av_accel", "chartView_av_angular_accel", "chartView_av_gyro"};
    for (int g = 0; g < 3; ++g) {
        QList<double> walk_expected, bias_expected;
        for (int c = 3 * g; c < 3 * g + 3; ++c) {
            if (held[c]) {
                walk_expected << noise.walk[c];
                bias_expected << noise.bias[c];
                // White noise: the deviation at 1 s is the density over the root of the rate.
                const double density = noise.sigma[c] / std::sqrt(noise_rate) * 60;
                QVERIFY2(std::fabs(noise.walk[c] / density - 1) < 0.25, qPrintable(QString::number(noise.walk[c])));
            }
            QCOMPARE(w.points(views[g], c % 3) > 0, held[c]);
        }
        const QList<double> walks = figures(text, QLatin1String(walk_parts[g]));
        const QList<double> biases = figures(text, QLatin1String(bias_parts[g]));
        QVERIFY2(walks.size() == walk_expected.size() && biases.size() == bias_expected.size(), qPrintable(text));
        for (qsizetype k = 0; k < walks.size(); ++k) {
            QVERIFY2(std::fabs(walks[k] / walk_expected[k] - 1) < 1e-4,
                     qPrintable(text + QStringLiteral(" | expected walk ") + QString::number(walk_expected[k])));
            QVERIFY2(std::fabs(biases[k] / bias_expected[k] - 1) < 1e-4,
                     qPrintable(text + QStringLiteral(" | expected bias ") + QString::number(bias_expected[k])));
        }
    }
}

QTEST_MAIN(TestAllanTab)
#include "tst_allan_tab.moc"
