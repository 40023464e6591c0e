#pragma once

#include <QList>
#include <QThread>

#include <cstdint>

// The overlapping Hadamard deviation of one data column over about a thousand logarithmically
// spaced cluster sizes, with the random-walk coefficient (the deviation at the first cluster
// time above 1 s) and the bias instability (the smallest deviation over the first 90 % of the
// curve), computed in this object's thread.
//
// A value type for the owner's result table: a copy is a new, idle thread object that takes
// the source's data and sample rate but never its results, which its thread may still be
// writing.
class QHadamard : public QThread
{
    Q_OBJECT

public:
    QHadamard();
    // `scale` takes the column's values to the unit the results are stated in.
    QHadamard(const QList<double>& data, double sample_rate, double scale = 1);
    QHadamard(const QHadamard& other);
    // Waits for this object's own thread before taking the inputs of `other`.
    QHadamard& operator=(const QHadamard& other);
    // Asks a running sweep to stop and waits for it; never terminates it.
    ~QHadamard() override;

    // Empties sigma and tau and zeroes both summary values.
    void clear_results();

    // Replaces sigma and tau with the curve of `x` sampled at `rate` Hz, over `points`
    // log-spaced cluster sizes, and reports progress from 0 up to just below 100. A rate that
    // is not above 0, or fewer than four samples, give an empty curve.
    void compute(const QList<double>& x, double rate, int points);

    // count values from first to last, evenly spaced in logarithm.
    static QList<double> logspace(double first, double last, int count);
    // The distinct cluster sizes, in increasing order, of a sweep over n samples with
    // `points` log-spaced values up to the largest power of two not above n / 2. Empty below
    // two samples.
    static QList<qint64> cluster_sizes(qint64 n, int points);

    QList<double> sigma;  // deviation per cluster size, in the column's unit times `scale`
    QList<double> tau;    // cluster time in seconds of each sigma entry
    double random_walk = 0;
    double bias_instability = 0;
    QList<double> data;   // shared with the reader's column, never modified
    double sample_rate = 0;
    double scale = 1;

signals:
    void Processed(QList<double>& _sigma, QList<double>& _T, double _random_walk, double _bias_instability);
    void progress(int value);

protected:
    void run() override;
};
