#include "QFFT.h"

#include <QMutexLocker>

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

// One plan per power-of-two size, made on first use and kept for the run of the program. All
// workers execute it at once, each on arrays of its own: FFTW's execute functions are the part
// of FFTW that may run in parallel, also for one plan. Guarded by QFFT::planner_mutex, which,
// being defined earlier in this file, outlives it.
struct PlanCache
{
    fftw_plan plans[32] = {};  // by log2 of the size; sizes stay below 2^31

    ~PlanCache()
    {
        QMutexLocker lock(&QFFT::planner_mutex);
        for (fftw_plan& plan : plans) {
            if (plan)
                fftw_destroy_plan(plan);
            plan = nullptr;
        }
    }

    // The plan for n complex values, forward, out of place; made on `in` and `out` if new.
    fftw_plan plan_for(qsizetype n, fftw_complex* in, fftw_complex* out)
    {
        int log2 = 0;
        while ((qsizetype(1) << log2) < n)
            ++log2;
        fftw_plan& plan = plans[log2];
        // The estimate planner neither measures nor touches the arrays: it only notes their
        // alignment, which every fftw_alloc_complex block shares.
        if (!plan)
            plan = fftw_plan_dft_1d(int(n), in, out, FFTW_FORWARD, FFTW_ESTIMATE);
        return plan;
    }
};

PlanCache plan_cache;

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
    QMutexLocker lock(&planner_mutex);
    release_buffers();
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

        const QString why = transform();
        data = QList<double>();
        if (!why.isEmpty()) {
            frequencies.clear();
            magnitudes.clear();
        }

        QMutexLocker lock(&request_mutex);
        // A newer request arrived meanwhile: these results are not its results.
        if (request_pending)
            continue;
        error = why;
        done.store(true, std::memory_order_release);
    }
}

QString QFFT::transform()
{
    const qsizetype count = data.size();
    if (count == 0)
        return QStringLiteral("No samples for a spectrum.");
    if (!(sample_rate > 0) || !std::isfinite(sample_rate))
        return QStringLiteral("No spectrum: the sample rate (%1 Hz) is not above 0.").arg(sample_rate);
    qsizetype n = size;
    if (n <= 0 || n > count)
        n = count;
    n = power_of_two_floor(n);
    const qsizetype bins = n / 2;
    if (bins == 0)
        return QStringLiteral("Too few samples for a spectrum: %1.").arg(count);
    if (n > qsizetype(INT32_MAX))
        return QStringLiteral("Too many samples for one spectrum: %1.").arg(count);

    fftw_plan plan = nullptr;
    {
        QMutexLocker lock(&planner_mutex);
        plan = prepare(n);
    }
    if (!plan)
        return QStringLiteral("Not enough memory for a spectrum of %1 points.").arg(n);

    // The newest n samples; the oldest are dropped.
    const double* newest = data.constData() + (count - n);
    for (qsizetype i = 0; i < n; ++i) {
        in[i][0] = newest[i];
        in[i][1] = 0.0;
    }
    fftw_execute_dft(plan, in, out);

    // Same size as the last spectrum: no allocation and no zeros written first. (A list the
    // requesting thread still shares is copied once here.)
    frequencies.resize(bins);
    magnitudes.resize(bins);
    double* const freq = frequencies.data();
    double* const mag = magnitudes.data();
    // The step is taken in single precision, as the charts have always shown it.
    const double step = double(float(sample_rate) / float(n));
    for (qsizetype i = 0; i < bins; ++i)
        freq[i] = double(i) * step;
    // One loop per mode, so that each is a straight loop the compiler can vectorise; bin 0 is
    // neither doubled nor multiplied by the square root of 2.
    const double dn = double(n);
    const fftw_complex* const x = out;
    auto power = [x](qsizetype i) { return x[i][0] * x[i][0] + x[i][1] * x[i][1]; };
    if (mode == 0) {
        mag[0] = std::sqrt(power(0)) / dn;
        for (qsizetype i = 1; i < bins; ++i)
            mag[i] = std::sqrt(power(i)) / dn * 2.0;
    } else {
        const double scale = dn * sample_rate;
        mag[0] = std::sqrt(power(0) / scale);
        for (qsizetype i = 1; i < bins; ++i)
            mag[i] = std::sqrt(power(i) / scale) * 1.4142135623730951;
    }
    return QString();
}

fftw_plan QFFT::prepare(qsizetype n)
{
    if (buffer_size != n) {
        release_buffers();
        in = fftw_alloc_complex(size_t(n));
        out = fftw_alloc_complex(size_t(n));
        if (!in || !out) {
            release_buffers();
            return nullptr;
        }
        buffer_size = n;
    }
    return plan_cache.plan_for(n, in, out);
}

void QFFT::release_buffers()
{
    if (in)
        fftw_free(in);
    if (out)
        fftw_free(out);
    in = nullptr;
    out = nullptr;
    buffer_size = 0;
}
