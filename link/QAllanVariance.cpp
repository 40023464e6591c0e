#include "QAllanVariance.h"

#include <algorithm>
#include <cmath>

#include "Gravity.h"

namespace {

const QString time_column = QStringLiteral("Time(s)");

// How a column's values become the unit of its result.
enum class Unit {
    same,        // already in it
    g,           // acceleration in the program's g
    per_sample,  // delta output: the increment over one sample period
};

// One header a recording writes: the index of its result column in data_columns(), and its unit.
struct Source
{
    const char* header;
    int column;
    Unit unit;
};

const Source sources[] = {
    {"Ax(m/s2)", 0, Unit::same},        {"Ay(m/s2)", 1, Unit::same},        {"Az(m/s2)", 2, Unit::same},
    {"Ax(g)", 0, Unit::g},              {"Ay(g)", 1, Unit::g},              {"Az(g)", 2, Unit::g},
    {"Ax(m/s)", 0, Unit::per_sample},   {"Ay(m/s)", 1, Unit::per_sample},   {"Az(m/s)", 2, Unit::per_sample},
    {"AAx(rad/s2)", 3, Unit::same},     {"AAy(rad/s2)", 4, Unit::same},     {"AAz(rad/s2)", 5, Unit::same},
    {"Gx(deg/s)", 6, Unit::same},       {"Gy(deg/s)", 7, Unit::same},       {"Gz(deg/s)", 8, Unit::same},
    {"Gx(deg)", 6, Unit::per_sample},   {"Gy(deg)", 7, Unit::per_sample},   {"Gz(deg)", 8, Unit::per_sample},
};

double unit_scale(Unit unit, double rate)
{
    switch (unit) {
    case Unit::g:
        return g_in_ms2;
    case Unit::per_sample:
        return rate;
    case Unit::same:
        break;
    }
    return 1;
}

}  // namespace

QAllanVariance::QAllanVariance()
    : QThread(nullptr)
{
    reader.wanted_columns = QStringList{time_column} + read_columns();
    connect(&reader, &QCsvReader::DataLoaded, this, &QAllanVariance::dataLoaded);
}

const QStringList& QAllanVariance::data_columns()
{
    static const QStringList columns{"Ax(m/s2)",    "Ay(m/s2)",  "Az(m/s2)",  "AAx(rad/s2)", "AAy(rad/s2)",
                                     "AAz(rad/s2)", "Gx(deg/s)", "Gy(deg/s)", "Gz(deg/s)"};
    return columns;
}

const QStringList& QAllanVariance::read_columns()
{
    static const QStringList columns = [] {
        QStringList list;
        for (const Source& source : sources)
            list << QLatin1String(source.header);
        return list;
    }();
    return columns;
}

QString QAllanVariance::no_data_column_text()
{
    // Per chart its axes, then its units: "Ax, Ay, Az in m/s2, g or m/s".
    QStringList groups;
    for (int first = 0; first < data_columns().size(); first += 3) {
        QStringList axes;
        QStringList units;
        for (const Source& source : sources) {
            if (source.column < first || source.column >= first + 3)
                continue;
            const QString header = QLatin1String(source.header);
            const qsizetype open = header.indexOf(QLatin1Char('('));
            const QString axis = header.left(open);
            const QString unit = header.mid(open + 1).chopped(1);
            if (!axes.contains(axis))
                axes << axis;
            if (!units.contains(unit))
                units << unit;
        }
        QString text = axes.join(QLatin1String(", ")) + QLatin1String(" in ") + units.first();
        for (qsizetype u = 1; u < units.size(); ++u)
            text += QLatin1String(u + 1 == units.size() ? " or " : ", ") + units[u];
        groups << text;
    }
    return QStringLiteral("The file has no data column to analyse: the analysis reads %1.")
        .arg(groups.join(QLatin1String("; ")));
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

    // Per result column, the first of its headers the file holds.
    std::vector<const Source*> found(size_t(data_columns().size()), nullptr);
    for (const Source& source : sources) {
        if (!found[size_t(source.column)] && columns.contains(QLatin1String(source.header)))
            found[size_t(source.column)] = &source;
    }
    if (std::none_of(found.cbegin(), found.cend(), [](const Source* source) { return source != nullptr; })) {
        finish_without_results(no_data_column_text());
        return;
    }
    // The sample period comes from the time column alone: without it the analysis cannot
    // start, whatever the rest holds.
    if (!columns.contains(time_column)) {
        finish_without_results(QStringLiteral("No sample period: the file has no \"%1\" column.").arg(time_column));
        return;
    }
    const double period = estimate_period(columns.value(time_column));
    const double rate = period > 0 ? 1.0 / period : 0.0;
    if (!(rate > 0) || !std::isfinite(rate)) {
        finish_without_results(
            QStringLiteral("No sample period: the \"Time(s)\" column needs at least seven rising time stamps."));
        return;
    }
    for (std::size_t c = 0; c < found.size(); ++c) {
        if (const Source* source = found[c])
            results.emplace(data_columns()[qsizetype(c)], columns.value(QLatin1String(source->header)), rate,
                            unit_scale(source->unit, rate));
    }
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
