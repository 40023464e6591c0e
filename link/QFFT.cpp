#include "QFFT.h"

#include <QMutexLocker>

#include <fftw3.h>

#include <cmath>
#include <utility>

#include "QueueDrain.h"

QMutex QFFT::planner_mutex;

namespace {

// Largest power of two not above n (n >= 1).
qsizetype power_of_two_floor(qsizetype n)
{
    qsizetype p = 1;
    while (p <= n / 2)
        p *= 2;
    return p;
}

}  // namespace

QFFT::QFFT()
    : QThread(nullptr)
{
}

QFFT::~QFFT()
{
    {
        QMutexLocker lock(&request_mutex);
        request_pending = false;
        requested_data.clear();
    }
    wait();
}

void QFFT::compute(const QList<double>& samples, double rate, int wished_size, uint8_t wished_mode)
{
    bool start_needed = false;
    {
        QMutexLocker lock(&request_mutex);
        requested_data = samples;
        requested_sample_rate = rate;
        requested_size = wished_size;
        requested_mode = wished_mode;
        request_pending = true;
        done.store(false, std::memory_order_release);
        start_needed = !active;
        active = true;
    }
    if (start_needed)
        QueueDrain::restart(this);
}

void QFFT::run()
{
    for (;;) {
        {
            QMutexLocker lock(&request_mutex);
            if (!request_pending) {
                active = false;
                return;
            }
            request_pending = false;
            data = std::move(requested_data);
            requested_data = QList<double>();
            sample_rate = requested_sample_rate;
            size = requested_size;
            mode = requested_mode;
        }

        QList<double> freq;
        QList<double> mag;
        QString why;
        transform(freq, mag, why);
        data = QList<double>();

        QMutexLocker lock(&request_mutex);
        // A newer request arrived meanwhile: these results are not its results.
        if (request_pending)
            continue;
        frequencies = std::move(freq);
        magnitudes = std::move(mag);
        error = why;
        done.store(true, std::memory_order_release);
    }
}

void QFFT::transform(QList<double>& freq, QList<double>& mag, QString& why) const
{
    const qsizetype count = data.size();
    if (count == 0) {
        why = QStringLiteral("No samples for a spectrum.");
        return;
    }
    if (!(sample_rate > 0) || !std::isfinite(sample_rate)) {
        why = QStringLiteral("No spectrum: the sample rate (%1 Hz) is not above 0.").arg(sample_rate);
        return;
    }
    qsizetype n = size;
    if (n <= 0 || n > count)
        n = count;
    n = power_of_two_floor(n);
    const qsizetype bins = n / 2;
    if (bins == 0) {
        why = QStringLiteral("Too few samples for a spectrum: %1.").arg(count);
        return;
    }
    if (n > qsizetype(INT32_MAX)) {
        why = QStringLiteral("Too many samples for one spectrum: %1.").arg(count);
        return;
    }

    fftw_complex* in = nullptr;
    fftw_complex* out = nullptr;
    fftw_plan plan = nullptr;
    {
        QMutexLocker lock(&planner_mutex);
        in = fftw_alloc_complex(size_t(n));
        out = fftw_alloc_complex(size_t(n));
        if (in && out)
            plan = fftw_plan_dft_1d(int(n), in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    if (plan) {
        // The newest n samples; the oldest are dropped.
        const double* newest = data.constData() + (count - n);
        for (qsizetype i = 0; i < n; ++i) {
            in[i][0] = newest[i];
            in[i][1] = 0.0;
        }
        fftw_execute(plan);

        freq.resize(bins);
        mag.resize(bins);
        // The step is taken in single precision, as the charts have always shown it.
        const double step = double(float(sample_rate) / float(n));
        const double dn = double(n);
        const bool density = mode != 0;
        for (qsizetype i = 0; i < bins; ++i) {
            const double p = out[i][0] * out[i][0] + out[i][1] * out[i][1];
            freq[i] = double(i) * step;
            double v = density ? std::sqrt(p / (dn * sample_rate)) : std::sqrt(p) / dn;
            if (i > 0)
                v *= density ? 1.4142135623730951 : 2.0;
            mag[i] = v;
        }
    } else {
        why = QStringLiteral("Not enough memory for a spectrum of %1 points.").arg(n);
    }
    QMutexLocker lock(&planner_mutex);
    if (plan)
        fftw_destroy_plan(plan);
    if (in)
        fftw_free(in);
    if (out)
        fftw_free(out);
}
