#include <QtTest>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "QAllanVariance.h"
#include "QHadamard.h"

namespace {

struct Curve
{
    QList<double> tau;
    QList<double> sigma;
};

// The deviation curve evaluated straight from its definition: log-spaced cluster sizes up to
// the largest power of two not above N / 2, the integrated series from x[0] / f on, and one
// pass over it per cluster size.
Curve direct_curve(const QList<double>& x, double f)
{
    Curve curve;
    const qsizetype n = x.size();
    const double h = std::log(double(n / 2));
    const int e = int(std::floor(h / 0.6931471805599453));
    const double top = std::pow(10.0, std::log(std::pow(2.0, e)) / 2.302585092994046);
    QList<qsizetype> sizes;
    for (int i = 0; i < 1000; ++i) {
        const double v = std::exp(std::log(1.0) + i * (std::log(top) - std::log(1.0)) / (1000 - 1));
        const qsizetype m = qsizetype(std::ceil(v));
        if (sizes.isEmpty() || sizes.last() != m)
            sizes.append(m);
    }
    std::vector<double> series(static_cast<size_t>(n));
    double* c = series.data();
    c[0] = x[0] / f;
    for (qsizetype i = 1; i < n; ++i)
        c[i] = x[i] / f + c[i - 1];
    for (qsizetype m : sizes) {
        if (3 * m >= n)
            continue;
        double s = 0;
        for (qsizetype k = 0; k <= n - 3 * m - 1; ++k) {
            const double t = c[k + 3 * m] - 3 * c[k + 2 * m] + 3 * c[k + m] - c[k];
            s += t * t;
        }
        const double tau = m / f;
        curve.tau.append(tau);
        curve.sigma.append(std::sqrt(s / (6 * tau * tau * (n - 3 * m))));
    }
    return curve;
}

// Gaussian noise around `offset` with a slow drift, reproducible from the seed.
QList<double> noisy(qsizetype n, double sd, double offset, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(0.0, sd);
    QList<double> x(n);
    for (qsizetype i = 0; i < n; ++i)
        x[i] = offset + 1e-6 * double(i) + noise(random);
    return x;
}

QString curve_mismatch(const QList<double>& tau, const QList<double>& sigma, const Curve& expected, double tolerance)
{
    if (tau.size() != expected.tau.size() || sigma.size() != expected.sigma.size())
        return QStringLiteral("%1 points, expected %2").arg(sigma.size()).arg(expected.sigma.size());
    for (qsizetype j = 0; j < tau.size(); ++j) {
        if (tau[j] != expected.tau[j])
            return QStringLiteral("tau[%1] = %2, expected %3").arg(j).arg(tau[j], 0, 'g', 17).arg(expected.tau[j], 0, 'g', 17);
        if (!(std::fabs(sigma[j] - expected.sigma[j]) <= tolerance * expected.sigma[j]))
            return QStringLiteral("sigma[%1] = %2, expected %3").arg(j).arg(sigma[j], 0, 'g', 17).arg(expected.sigma[j], 0, 'g', 17);
    }
    return QString();
}

// Counts ResultsReady, whose reference argument a signal spy cannot hold.
struct ReadyCount
{
    explicit ReadyCount(QAllanVariance& av)
    {
        QObject::connect(&av, &QAllanVariance::ResultsReady, &av,
                         [this, &av](QHash<QString, QHadamard>& table) {
                             ++count;
                             same_table = &table == &av.results;
                         });
    }
    bool wait(int expected, int timeout_ms = 60000)
    {
        QDeadlineTimer deadline(timeout_ms);
        while (count < expected && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return count == expected;
    }
    int count = 0;
    bool same_table = false;
};

}  // namespace

class TestAllanVariance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    int files = 0;

    // A data CSV: "Time(s)" at `rate`, then the named columns of noise.
    QString write_csv(const QStringList& names, qsizetype rows, double rate)
    {
        QByteArray content = names.join(QLatin1Char(',')).toUtf8() + '\n';
        QList<QList<double>> values;
        for (int c = 0; c < names.size(); ++c)
            values.append(noisy(rows, 0.01 * (c + 1), 9.78 * (c == 3), 100 + c));
        for (qsizetype r = 0; r < rows; ++r) {
            for (int c = 0; c < names.size(); ++c) {
                if (c)
                    content += ',';
                const double v = names[c] == QLatin1String("Time(s)") ? r / rate : values[c][r];
                content += QByteArray::number(v, 'f', 10);
            }
            content += '\n';
        }
        return write_file(content);
    }

    QString write_file(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("av%1.csv").arg(++files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
    }

    // The sweep equals the definition evaluated directly, over short series and over ones
    // long enough to be summed in many blocks and several groups of cluster sizes.
    void sweep_matches_definition_data()
    {
        QTest::addColumn<qsizetype>("n");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("offset");
        QTest::newRow("300 samples at 3.906 Hz") << qsizetype(300) << 3.906 << 0.0;
        QTest::newRow("4 samples, one point") << qsizetype(4) << 100.0 << 1.0;
        QTest::newRow("37 samples at 0.2 Hz") << qsizetype(37) << 0.2 << -2.0;
        QTest::newRow("70001 samples at 1 kHz with gravity") << qsizetype(70001) << 1000.0 << 9.78;
    }

    void sweep_matches_definition()
    {
        QFETCH(qsizetype, n);
        QFETCH(double, rate);
        QFETCH(double, offset);
        const QList<double> x = noisy(n, 0.02, offset, 3);
        QHadamard h;
        QSignalSpy progress(&h, &QHadamard::progress);
        h.compute(x, rate, 1000);
        const QString mismatch = curve_mismatch(h.tau, h.sigma, direct_curve(x, rate), 1e-10);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(!h.sigma.isEmpty());
        QVERIFY(!progress.isEmpty());
        for (const QList<QVariant>& p : progress)
            QVERIFY(p.at(0).toInt() >= 0 && p.at(0).toInt() < 100);
    }

    // White noise: the deviation falls as tau^-1/2 from the noise's own level at one sample.
    void white_noise_slope()
    {
        constexpr double rate = 100;
        constexpr double sd = 0.5;
        std::mt19937_64 random(11);
        std::normal_distribution<double> noise(0.0, sd);
        QList<double> x(40000);
        for (double& v : x)
            v = noise(random);
        QHadamard h;
        h.compute(x, rate, 1000);
        QVERIFY(!h.sigma.isEmpty());
        QVERIFY2(std::fabs(h.sigma[0] / sd - 1) < 0.05, qPrintable(QString::number(h.sigma[0])));
        // Least-squares slope of log sigma over log tau, for clusters of up to 1/100 of the data.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        int points = 0;
        for (qsizetype j = 0; j < h.tau.size() && h.tau[j] * rate <= x.size() / 100; ++j) {
            const double lx = std::log(h.tau[j]);
            const double ly = std::log(h.sigma[j]);
            sx += lx;
            sy += ly;
            sxx += lx * lx;
            sxy += lx * ly;
            ++points;
        }
        const double slope = (points * sxy - sx * sy) / (points * sxx - sx * sx);
        QVERIFY2(std::fabs(slope + 0.5) < 0.025, qPrintable(QString::number(slope)));
    }

    // The cluster sizes: every integer at first, then log-spaced gaps, up to the largest power
    // of two not above N / 2; sizes with 3m >= N give no point.
    void cluster_sizes()
    {
        const QList<double> x = noisy(1000, 1, 0, 5);
        QHadamard full;
        full.compute(x, 1.0, 1000);
        QCOMPARE(full.tau.size(), 244);
        for (int m = 1; m <= 60; ++m)
            QCOMPARE(full.tau[m - 1], double(m));
        QCOMPARE(full.tau.last(), 256.0);

        QHadamard part;
        part.compute(x.first(700), 1.0, 1000);
        QCOMPARE(part.tau.size(), 227);
        QCOMPARE(part.tau, full.tau.first(227));
        QVERIFY(part.tau.last() <= 233);
        QVERIFY(full.tau[227] > 233);
    }

    // Inputs that give no curve give an empty one, never infinite or undefined values.
    void no_curve_data()
    {
        QTest::addColumn<qsizetype>("n");
        QTest::addColumn<double>("rate");
        QTest::newRow("no samples") << qsizetype(0) << 10.0;
        QTest::newRow("one sample") << qsizetype(1) << 10.0;
        QTest::newRow("three samples") << qsizetype(3) << 10.0;
        QTest::newRow("rate 0") << qsizetype(100) << 0.0;
        QTest::newRow("negative rate") << qsizetype(100) << -5.0;
        QTest::newRow("undefined rate") << qsizetype(100) << std::nan("");
        QTest::newRow("infinite rate") << qsizetype(100) << std::numeric_limits<double>::infinity();
    }

    void no_curve()
    {
        QFETCH(qsizetype, n);
        QFETCH(double, rate);
        QHadamard h(noisy(n, 1, 0, 1), rate);
        h.start();
        QVERIFY(h.wait(30000));
        QVERIFY(h.sigma.isEmpty());
        QVERIFY(h.tau.isEmpty());
        QCOMPARE(h.random_walk, 0.0);
        QCOMPARE(h.bias_instability, 0.0);
    }

    // The thread's summary values: random walk at the first tau above 1 s (0 when none),
    // bias instability the smallest sigma over the first 90 % of the curve.
    void summary_values()
    {
        QHadamard one(noisy(5, 1, 0, 2), 10.0);
        one.start();
        QVERIFY(one.wait(30000));
        QCOMPARE(one.sigma.size(), 1);
        QCOMPARE(one.bias_instability, one.sigma[0]);
        QCOMPARE(one.random_walk, 0.0);

        QHadamard curve(noisy(1000, 1, 0, 2), 10.0);
        int processed = 0;
        connect(&curve, &QHadamard::Processed, &curve,
                [&processed](QList<double>&, QList<double>&, double, double) { ++processed; },
                Qt::DirectConnection);
        curve.start();
        QVERIFY(curve.wait(30000));
        QCOMPARE(processed, 1);
        const qsizetype first_above = curve.tau.indexOf(1.1);  // m = 10 gives exactly 1 s
        QVERIFY(first_above > 0);
        QCOMPARE(curve.tau[first_above - 1], 1.0);
        QCOMPARE(curve.random_walk, curve.sigma[first_above]);
        const qsizetype k = qsizetype(0.9 * curve.sigma.size());
        QCOMPARE(curve.bias_instability, *std::min_element(curve.sigma.cbegin(), curve.sigma.cbegin() + k));
    }

    void estimate_period_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<double>("period");
        QTest::newRow("six stamps are too few") << QList<double>{0, 1, 2, 3, 4, 5} << 0.0;
        QTest::newRow("seven stamps") << QList<double>{0, 1, 2, 3, 4, 5, 6} << 1.0;
        // 12 differences, the central third (indexes 4 to 7 of the sorted list) averaged:
        // the gaps and the duplicate stamp fall outside it.
        QTest::newRow("gaps and a repeated stamp")
            << QList<double>{0, 0, 1, 2, 3, 13, 14, 15, 16, 17, 47, 48, 49} << 1.0;
        QTest::newRow("no stamps") << QList<double>{} << 0.0;
    }

    void estimate_period()
    {
        QFETCH(QList<double>, times);
        QFETCH(double, period);
        QCOMPARE(QAllanVariance::estimate_period(times), period);
    }

    // A recorded file: one curve per data column, keyed by its header, at the rate estimated
    // from the time column, kept exact (3.906 Hz is not cut to 3).
    void analyses_every_data_column_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("1 kHz") << 1000.0;
        QTest::newRow("3.906 Hz") << 3.906;
    }

    void analyses_every_data_column()
    {
        QFETCH(double, rate);
        const QStringList names{"Time(s)", "Ax(m/s2)", "Ay(m/s2)", "Az(m/s2)", "Temp(dec C)"};
        const QString path = write_csv(names, 3000, rate);
        QAllanVariance av;
        ReadyCount ready(av);
        QSignalSpy reports(&av, &QAllanVariance::report);
        QSignalSpy progress(&av, &QAllanVariance::progress);
        QVERIFY(av.load(path));
        QVERIFY(ready.wait(1));
        QVERIFY(ready.same_table);
        QVERIFY(!av.busy());
        QCOMPARE(reports.count(), 2);
        QCOMPARE(reports.at(0).at(0).toString(), QStringLiteral("File loaded."));
        QCOMPARE(reports.at(1).at(0).toString(), QStringLiteral("Calculating allan variance..."));
        QVERIFY(!progress.isEmpty());

        QStringList keys = av.results.keys();
        keys.sort();
        QCOMPARE(keys, QStringList({"Ax(m/s2)", "Ay(m/s2)", "Az(m/s2)"}));
        const QHash<QString, QList<double>>& columns = av.reader.columns;
        for (const QString& key : keys) {
            const QHadamard& h = av.results[key];
            QVERIFY2(std::fabs(h.sample_rate / rate - 1) < 1e-9, qPrintable(QString::number(h.sample_rate, 'g', 17)));
            const QString mismatch = curve_mismatch(h.tau, h.sigma, direct_curve(columns.value(key), h.sample_rate), 1e-10);
            QVERIFY2(mismatch.isEmpty(), qPrintable(key + ": " + mismatch));
            QVERIFY(h.bias_instability > 0);
            QCOMPARE(h.random_walk > 0, h.tau.last() > 1.0);
        }
    }

    // Files that give no curve end with ResultsReady and an empty table, then the reason.
    void no_results_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QByteArray seven("Time(s),Ax(m/s2)\n");
        for (int i = 0; i < 7; ++i)
            seven += QByteArray::number(i) + ",1\n";
        QTest::newRow("only time and temperature")
            << QByteArray("Time(s),Temp(dec C)\n0,20\n1,20\n2,20\n3,20\n4,20\n5,20\n6,20\n7,20\n")
            << QStringLiteral("no data column");
        QTest::newRow("no time column") << QByteArray("Ax(m/s2)\n1\n2\n3\n4\n5\n6\n7\n8\n") << QStringLiteral("No sample period");
        QTest::newRow("six rows") << seven.left(seven.lastIndexOf("6,1\n")) << QStringLiteral("No sample period");
        QTest::newRow("one time stamp") << QByteArray("Time(s),Ax(m/s2)\n0,1\n0,2\n0,3\n0,4\n0,5\n0,6\n0,7\n0,8\n")
                                        << QStringLiteral("No sample period");
        QTest::newRow("header only") << QByteArray("Time(s),Ax(m/s2)\n") << QStringLiteral("No data");
        QTest::newRow("missing file") << QByteArray() << QStringLiteral(": No such file or directory.");
    }

    void no_results()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = content.isEmpty() ? dir.filePath(QStringLiteral("missing.csv")) : write_file(content);
        QAllanVariance av;
        ReadyCount ready(av);
        QSignalSpy reports(&av, &QAllanVariance::report);
        QVERIFY(av.load(path));
        QVERIFY(ready.wait(1));
        QVERIFY(av.results.isEmpty());
        QVERIFY(!av.busy());
        QVERIFY(!reports.isEmpty());
        QVERIFY2(reports.last().at(0).toString().contains(reason, Qt::CaseInsensitive),
                 qPrintable(reports.last().at(0).toString()));
        QTest::qWait(50);
        QCOMPARE(ready.count, 1);
    }

    // A load while the previous one is still being analysed is refused and leaves that
    // analysis alone; once its results are delivered, the next load is taken.
    void second_load_refused_while_running()
    {
        const QString first = write_csv({"Time(s)", "Ax(m/s2)", "Ay(m/s2)"}, 20000, 100.0);
        const QString second = write_csv({"Time(s)", "Gx(deg/s)"}, 2000, 100.0);
        QAllanVariance av;
        ReadyCount ready(av);
        QVERIFY(av.load(first));
        QVERIFY(!av.load(second));  // the reader runs
        int refused_while_calculating = 0;
        connect(&av, &QAllanVariance::report, &av, [&](const QString& text) {
            if (text == QLatin1String("Calculating allan variance...") && !av.load(second))
                ++refused_while_calculating;
        });
        QVERIFY(ready.wait(1));
        QCOMPARE(refused_while_calculating, 1);
        QStringList keys = av.results.keys();
        keys.sort();
        QCOMPARE(keys, QStringList({"Ax(m/s2)", "Ay(m/s2)"}));
        for (const QHadamard& h : av.results)
            QVERIFY(!h.sigma.isEmpty());

        QVERIFY(av.load(second));
        QVERIFY(ready.wait(2));
        QCOMPARE(av.results.keys(), QStringList({"Gx(deg/s)"}));
    }

    // Destroying the analysis while its column workers run stops them and returns.
    void destroyed_while_analysing()
    {
        const QString path = write_csv({"Time(s)", "Ax(m/s2)", "Ay(m/s2)"}, 300000, 1000.0);
        auto av = std::make_unique<QAllanVariance>();
        QSignalSpy reports(av.get(), &QAllanVariance::report);
        QVERIFY(av->load(path));
        QTRY_VERIFY_WITH_TIMEOUT(reports.count() == 2, 60000);
        av.reset();
    }
};

QTEST_GUILESS_MAIN(TestAllanVariance)
#include "tst_allan_variance.moc"
