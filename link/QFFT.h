#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <fftw3.h>

#include <atomic>
#include <cstdint>

// One spectrum worker of the board object: the one-sided amplitude spectrum (mode 0) or
// amplitude spectral density (mode 1) of the newest power-of-two samples of one channel,
// computed through FFTW in this worker's thread. compute() hands over a request and starts
// the thread when it is idle; the thread serves requests until none waits, then ends.
//
// The results are read in the requesting thread once `done` is seen true; they always belong
// to the newest request, so a request made while an older one is transformed is served after
// it and `done` stays false until its own results are in. While `done` is false the worker
// writes the result lists in place (a copy the reader kept is left alone), so a request of the
// same size costs no allocation.
// A worker keeps its transform buffers (32 bytes a point) until a request of another size or
// its destruction; all workers share one plan per size.
class QFFT : public QThread
{
    Q_OBJECT

public:
    QFFT();
    // Drops a waiting request and waits for the transform under way; never terminates it.
    ~QFFT() override;

    // Stores a copy of the request and clears `done`. size 0 (or more than there are samples)
    // means every sample; mode 0 amplitude, any other value density.
    void compute(const QList<double>& data, double sample_rate, int size, uint8_t mode);

    // Published with release ordering after the results are complete.
    std::atomic<bool> done{false};
    QList<double> frequencies;  // Hz of each output bin
    QList<double> magnitudes;   // amplitude or density of each bin, same length
    // Why the newest request gave no spectrum (no samples, a rate that is not above 0, no
    // memory); empty when it gave one.
    QString error;

    // Every FFTW allocation, plan creation, plan destruction and release of every worker
    // happens under this one lock: FFTW's planner is not thread-safe. The transforms run
    // outside it, in parallel.
    static QMutex planner_mutex;

protected:
    void run() override;

private:
    // Transforms `data` into `frequencies` and `magnitudes`; returns why there is no spectrum
    // (the lists are then left as they are), or an empty text.
    QString transform();
    // With planner_mutex held: buffers of n complex values and the plan for n; null when FFTW
    // has no memory for them.
    fftw_plan prepare(qsizetype n);
    // With planner_mutex held.
    void release_buffers();

    bool request_pending = false;
    QMutex request_mutex;  // guards the requested fields, request_pending and active
    // A pass of run() is under way or about to start, so a new request needs no start.
    bool active = false;

    // The transform under way (worker thread only).
    QList<double> data;
    double sample_rate = 0;
    int size = 0;
    uint8_t mode = 0;

    // The newest request.
    QList<double> requested_data;
    double requested_sample_rate = 0;
    int requested_size = 0;
    uint8_t requested_mode = 0;

    // The transform buffers of the last spectrum, of buffer_size complex values each (worker
    // thread only, and the destructor).
    fftw_complex* in = nullptr;
    fftw_complex* out = nullptr;
    qsizetype buffer_size = 0;
};
