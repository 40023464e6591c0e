#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>
#include <QThread>

#include <vector>

#include "QCsvReader.h"
#include "QHadamard.h"

// Noise analysis of a recorded data CSV file, owned by the board object: the reader thread
// loads the file's "Time(s)" column and those of read_columns() it holds, the sample period is
// estimated from the time column, and one QHadamard thread per data column computes its
// deviation curve, in the unit of its entry of data_columns(). This object's own thread only starts those workers. Every load ends with
// ResultsReady, with an empty table when there was nothing to analyse (and a report saying
// why), so a caller never waits forever.
class QAllanVariance : public QThread
{
    Q_OBJECT

public:
    QAllanVariance();
    // Stops the reader and every column worker cooperatively and waits for them.
    ~QAllanVariance() override;

    // Starts loading and analysing `path`. Refused (false, a report says so) while an earlier
    // load has not yet delivered its results: its table is still being filled or read.
    bool load(const QString& path);
    // A load has been started and its results are not delivered yet.
    bool busy() const { return analysing; }

    // The columns of the results, in the order acceleration, angular acceleration and angular
    // rate, each x, y, z: the keys of `results`, in the units the results are stated in.
    static const QStringList& data_columns();
    // The headers the analysis reads: every unit a recording writes for those columns (g, and
    // the increments per sample of delta output, are converted); the file's other columns are
    // not read. Where a file holds one column in two units, the earlier here is analysed.
    static const QStringList& read_columns();
    // The report of a file that holds none of them.
    static QString no_data_column_text();

    // Mean of the central third of the sorted time differences; 0 with fewer than seven
    // time stamps.
    static double estimate_period(const QList<double>& times);

    QHash<QString, QHadamard> results;
    QCsvReader reader;
    int pending = 0;  // column workers not yet finished (main thread)

signals:
    void ResultsReady(QHash<QString, QHadamard>& _av_hash);
    void progress(int value);
    void report(QString text);

protected:
    void run() override;

private slots:
    void dataLoaded();
    void on_hadamard_finished();

private:
    // Ends a load that gives no curve: empty results, then the reason.
    void finish_without_results(const QString& reason);

    bool analysing = false;
    // The entries of `results` for run() to start; their addresses hold until the next load.
    std::vector<QHadamard*> workers;
};
