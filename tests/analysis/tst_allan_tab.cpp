// The Allan-variance tab: the summary line and curves of a result table, the tab's busy and idle
// states, and the real worker on recorded CSV files.

#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextStream>

#include <cmath>
#include <random>

#include "AnalysisWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QAllanVariance.h"
#include "QHadamard.h"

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
    void wide_header_is_analysed();
    void white_noise_through_the_worker();
};

void TestAllanTab::summary_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("text");
    const double v = 0.01, b = 0.00098;
    const QString vs = QString::number(v * 60, 'g', 6), bs = QString::number(b * 1000 / 9.8, 'g', 6);
    QTest::newRow("x acceleration alone")
        << QStringList{QStringLiteral("Ax(m/s2)")}
        << QStringLiteral("VRW = [") + vs + QStringLiteral(", ] (m/s/rtHr) - Accl BI = [") + bs +
               QStringLiteral(", ] (mg)");
    QTest::newRow("x and z acceleration")
        << QStringList{QStringLiteral("Ax(m/s2)"), QStringLiteral("Az(m/s2)")}
        << QStringLiteral("VRW = [%1, %1] (m/s/rtHr) - Accl BI = [%2, %2] (mg)").arg(vs, bs);
    QTest::newRow("acceleration and angular rate")
        << QStringList{QStringLiteral("Ay(m/s2)"), QStringLiteral("Gx(deg/s)"), QStringLiteral("Gz(deg/s)")}
        << QStringLiteral("VRW = [%1, ] (m/s/rtHr) - ARW = [%1, %1] (deg/rtHr) - Accl BI = [%2, ] (mg) - "
                          "Gyro BI = [%3, %3] (deg/Hr)")
               .arg(vs, bs, QStringLiteral("3.6"));
    QTest::newRow("all three groups")
        << QStringList{QStringLiteral("Ax(m/s2)"), QStringLiteral("AAy(rad/s2)"), QStringLiteral("Gz(deg/s)")}
        << QStringLiteral("VRW = [%1, ] (m/s/rtHr) - ARRW = [%1, ] (rad/s/rtHr) - ARW = [%1] (deg/rtHr) - "
                          "Accl BI = [%2, ] (mg) - Angular Accl BI = [%3, ] (rad/s2) - Gyro BI = [%4] (deg/Hr)")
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
        << QByteArray("Time(s),Ax(g),Temp(dec C)\n0,1,20\n0.01,1,20\n0.02,1,20\n0.03,1,20\n0.04,1,20\n0.05,1,20\n"
                      "0.06,1,20\n0.07,1,20\n")
        << QAllanVariance::no_data_column_text();
    QTest::newRow("no column of the analysis at all")
        << QByteArray("a,b\n1,2\n3,4\n")
        << QStringLiteral("The file has none of the columns Time(s), ") +
               QAllanVariance::data_columns().join(QLatin1String(", ")) + QLatin1Char('.');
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

// A header of a million further names over 2,000 rows is read by the analysis's columns only
// (not one list of 2,000 numbers per name, 16 GB), and its x acceleration is analysed.
void TestAllanTab::wide_header_is_analysed()
{
    AllanWindow w;
    const QString path = w.path(QStringLiteral("wide.csv"));
    {
        QByteArray content = time_and_x(2000);
        content.insert(content.indexOf('\n'), QByteArray(1000000, ','));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    w.user.answers << path;
    QVERIFY(w.click("pushButton_av_load"));
    QTRY_VERIFY_WITH_TIMEOUT(w.idle(), 60000);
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
    const QString vrw = text.section(QLatin1Char('['), 1, 1).section(QLatin1Char(','), 0, 0);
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

QTEST_MAIN(TestAllanTab)
#include "tst_allan_tab.moc"
