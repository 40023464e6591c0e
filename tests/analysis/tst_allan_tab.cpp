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
    void empty_table_gives_the_reason();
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
        << QStringList{QStringLiteral("Ax(g)"), QStringLiteral("Temp(dec C)")} << QStringLiteral(" - ");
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

// A file with nothing to analyse ends like any other load: the tab is idle again and the reason
// stands in the summary's place.
void TestAllanTab::empty_table_gives_the_reason()
{
    AllanWindow w;
    const QString path = w.path(QStringLiteral("times.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&file);
        out << "Time(s)\n";
        for (int i = 0; i < 50; ++i)
            out << i * 0.01 << "\n";
    }
    w.user.answers << path;
    QVERIFY(w.click("pushButton_av_load"));
    QCOMPARE(w.user.open_dialogs.size(), 1);
    QCOMPARE(w.user.open_dialogs[0].caption, QStringLiteral("Load CSV file"));
    QCOMPARE(w.user.open_dialogs[0].filter, QStringLiteral("CSV file (*.csv)"));
    QTRY_VERIFY_WITH_TIMEOUT(w.idle(), 60000);
    QCOMPARE(w.label("label_av_info"), QStringLiteral("The file has no data column to analyse."));

    // A cancelled dialog changes nothing.
    QVERIFY(w.click("pushButton_av_load"));
    QVERIFY(w.idle());
    QCOMPARE(w.label("label_av_info"), QStringLiteral("The file has no data column to analyse."));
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
