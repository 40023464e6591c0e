#include "QAllanVariance.h"

#include <algorithm>
#include <cmath>

namespace {

const QString time_column = QStringLiteral("Time(s)");

}  // namespace

QAllanVariance::QAllanVariance()
    : QThread(nullptr)
{
    reader.wanted_columns = QStringList{time_column} + data_columns();
    connect(&reader, &QCsvReader::DataLoaded, this, &QAllanVariance::dataLoaded);
}

const QStringList& QAllanVariance::data_columns()
{
    static const QStringList columns{"Ax(m/s2)",    "Ay(m/s2)",  "Az(m/s2)",  "AAx(rad/s2)", "AAy(rad/s2)",
                                     "AAz(rad/s2)", "Gx(deg/s)", "Gy(deg/s)", "Gz(deg/s)"};
    return columns;
}

QString QAllanVariance::no_data_column_text()
{
    return QStringLiteral("The file has no data column to analyse: the analysis reads %1.")
        .arg(data_columns().join(QLatin1String(", ")));
}

QAllanVariance::~QAllanVariance()
{
    reader.requestInterruption();
    reader.wait();
    wait();
    // Let every column stop at once; each entry then waits for its own thread.
    for (QHadamard* worker : workers)
        worker->requestInterruption();
}

bool QAllanVariance::load(const QString& path)
{
    if (analysing) {
        emit report(QStringLiteral("An analysis is still running; the file was not loaded."));
        return false;
    }
    analysing = true;
    reader.file_name = path;
    reader.start(QThread::InheritPriority);
    return true;
}

double QAllanVariance::estimate_period(const QList<double>& times)
{
    const qsizetype n = times.size();
    if (n < 2)
        return 0;
    std::vector<double> d(size_t(n - 1));
    for (qsizetype i = 0; i + 1 < n; ++i)
        d[size_t(i)] = times[i + 1] - times[i];
    std::sort(d.begin(), d.end());
    const qsizetype m = n - 1;
    const qsizetype a = m / 6;
    if (a == 0)
        return 0;
    double sum = 0;
    for (qsizetype i = m / 2 - a; i < m / 2 + a; ++i)
        sum += d[size_t(i)];
    return sum / double(2 * a);
}

void QAllanVariance::dataLoaded()
{
    // The previous load's workers have all finished (a load is refused until then).
    workers.clear();
    results.clear();
    const QHash<QString, QList<double>>& columns = reader.columns;
    if (!reader.error.isEmpty()) {
        finish_without_results(reader.error);
        return;
    }
    if (columns.isEmpty()) {
        finish_without_results(QStringLiteral("No data could be read from the file."));
        return;
    }
    emit report(QStringLiteral("File loaded."));

    QList<QString> names;
    for (const QString& name : data_columns()) {
        if (columns.contains(name))
            names.append(name);
    }
    if (names.isEmpty()) {
        finish_without_results(no_data_column_text());
        return;
    }
    const double period = estimate_period(columns.value(time_column));
    const double rate = period > 0 ? 1.0 / period : 0.0;
    if (!(rate > 0) || !std::isfinite(rate)) {
        finish_without_results(
            QStringLiteral("No sample period: the \"Time(s)\" column needs at least seven rising time stamps."));
        return;
    }
    for (const QString& name : names)
        results.emplace(name, columns.value(name), rate);
    for (auto it = results.begin(); it != results.end(); ++it)
        workers.push_back(&it.value());
    pending = int(workers.size());

    emit report(QStringLiteral("Calculating allan variance..."));
    wait();  // the previous load's starter may still be returning
    start(QThread::InheritPriority);
}

void QAllanVariance::run()
{
    for (QHadamard* worker : workers) {
        // Both are delivered in this object's thread, the main thread.
        connect(worker, &QThread::finished, this, &QAllanVariance::on_hadamard_finished);
        connect(worker, &QHadamard::progress, this, &QAllanVariance::progress);
        worker->start(QThread::InheritPriority);
    }
}

void QAllanVariance::on_hadamard_finished()
{
    if (--pending > 0)
        return;
    analysing = false;
    emit ResultsReady(results);
}

void QAllanVariance::finish_without_results(const QString& reason)
{
    analysing = false;
    emit ResultsReady(results);
    emit report(reason);
}
