// Noise analysis of a recorded data CSV file: Time(s) and three acceleration columns at
// 3 kHz, 1,000,000 rows and 10,800,000 rows (an hour). For each size: the wall time from
// QAllanVariance::load to ResultsReady (reading the file and the full deviation curve of every
// column), the CPU time spent meanwhile, the peak resident memory of the run, and the largest
// relative difference of any deviation from the curve's definition evaluated directly, one
// pass over the data per cluster size.
//
// Usage: bench_allan [rows...]   (default: 1000000 10800000)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "BenchClock.h"
#include "Gravity.h"
#include "QAllanVariance.h"
#include "QHadamard.h"

namespace {

constexpr double rate = 3000.0;

// The recorder's layout: fixed notation with 10 decimals.
bool write_csv(const QString& path, qint64 rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937_64 random(42);
    std::normal_distribution<double> noise(0.0, 0.004);
    std::normal_distribution<double> walk(0.0, 2e-6);
    double bias[3] = {0.01, -0.02, g_in_ms2};
    QByteArray out = "Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)\n";
    out.reserve(1 << 22);
    char number[64];
    for (qint64 r = 0; r < rows; ++r) {
        for (int c = 0; c < 4; ++c) {
            double v = 0;
            if (c == 0) {
                v = double(r) / rate;
            } else {
                bias[c - 1] += walk(random);
                v = bias[c - 1] + noise(random);
            }
            const auto end = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 10).ptr;
            if (c)
                out += ',';
            out.append(number, end - number);
        }
        out += '\n';
        if (out.size() > (1 << 22) - 256) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    return file.write(out) == out.size();
}

// The curve straight from its definition, for comparison.
std::vector<double> direct_sigma(const QList<double>& x, double f, const QList<qint64>& sizes)
{
    const qint64 n = x.size();
    std::vector<double> c(static_cast<size_t>(n));
    c[0] = x[0] / f;
    for (qint64 i = 1; i < n; ++i)
        c[size_t(i)] = x[i] / f + c[size_t(i - 1)];
    std::vector<double> sigma;
    for (qint64 m : sizes) {
        if (3 * m >= n)
            break;
        double s = 0;
        for (qint64 k = 0; k <= n - 3 * m - 1; ++k) {
            const double t = c[size_t(k + 3 * m)] - 3 * c[size_t(k + 2 * m)] + 3 * c[size_t(k + m)] - c[size_t(k)];
            s += t * t;
        }
        const double tau = double(m) / f;
        sigma.push_back(std::sqrt(s / (6 * tau * tau * double(n - 3 * m))));
    }
    return sigma;
}

int run_size(const QTemporaryDir& dir, qint64 rows)
{
    const QString path = dir.filePath(QStringLiteral("bench_%1.csv").arg(rows));
    if (!write_csv(path, rows)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double file_mib = double(QFile(path).size()) / (1024.0 * 1024.0);

    QAllanVariance av;
    bool ready = false;
    // A real wait, not a loop of processEvents: with a time limit that call does not block, and
    // a spinning main thread would take a core from the analysis it measures.
    QEventLoop wait;
    QObject::connect(&av, &QAllanVariance::ResultsReady, &av, [&ready, &wait](QHash<QString, QHadamard>&) {
        ready = true;
        wait.quit();
    });
    double read_seconds = 0;
    QElapsedTimer wall;
    QObject::connect(&av, &QAllanVariance::report, &av, [&](const QString& text) {
        if (text == QLatin1String("File loaded."))
            read_seconds = double(wall.nsecsElapsed()) * 1e-9;
    });
    reset_peak();
    const double cpu0 = cpu_seconds();
    wall.start();
    av.load(path);
    if (!ready)
        wait.exec();
    const double seconds = double(wall.nsecsElapsed()) * 1e-9;
    const double cpu = cpu_seconds() - cpu0;
    const double peak = peak_mib();
    QFile::remove(path);

    // The reference, one column per thread.
    const QList<qint64> sizes = QHadamard::cluster_sizes(rows, 1000);
    const QStringList keys = av.results.keys();
    std::vector<const QHadamard*> curves;
    for (const QString& key : keys)
        curves.push_back(&std::as_const(av.results).find(key).value());
    std::vector<double> worst(size_t(keys.size()), 0.0);
    std::vector<int> points(size_t(keys.size()), 0);
    std::vector<bool> length_ok(size_t(keys.size()), false);
    QElapsedTimer reference_wall;
    reference_wall.start();
    {
        std::vector<std::thread> threads;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            threads.emplace_back([&, i] {
                const QHadamard& h = *curves[size_t(i)];
                const std::vector<double> expected = direct_sigma(h.data, h.sample_rate, sizes);
                length_ok[size_t(i)] = qsizetype(expected.size()) == h.sigma.size();
                points[size_t(i)] = int(h.sigma.size());
                for (size_t j = 0; j < expected.size() && qsizetype(j) < h.sigma.size(); ++j)
                    worst[size_t(i)] = std::max(worst[size_t(i)], std::fabs(h.sigma[qsizetype(j)] - expected[j]) / expected[j]);
            });
        }
        for (std::thread& t : threads)
            t.join();
    }
    const double reference_seconds = double(reference_wall.nsecsElapsed()) * 1e-9;

    double worst_all = 0;
    bool lengths = keys.size() == 3;
    for (size_t i = 0; i < worst.size(); ++i) {
        worst_all = std::max(worst_all, worst[i]);
        lengths = lengths && length_ok[i];
    }
    std::printf("%10lld rows x 3 columns (%.0f MiB file, %d cluster sizes with a point)\n", (long long)rows, file_mib,
                points.empty() ? 0 : points[0]);
    std::printf("    load + curves: %.2f s wall (file read in %.2f s), %.2f s CPU, peak resident %.0f MiB\n", seconds,
                read_seconds, cpu, peak);
    std::printf("    largest relative difference from the definition: %.2e (%s; direct evaluation %.1f s)\n",
                worst_all, lengths && worst_all <= 1e-9 ? "within 1e-9" : "NOT within 1e-9", reference_seconds);
    return lengths && worst_all <= 1e-9 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toLongLong());
    if (sizes.empty())
        sizes = {1000000, 10800000};
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("Hadamard deviation of recorded CSV files at %.0f Hz, %u hardware threads\n", rate,
                std::thread::hardware_concurrency());
    int failures = 0;
    for (qint64 rows : sizes)
        failures += run_size(dir, rows);
    return failures ? 1 : 0;
}
