#include <QtTest>

#include <fftw3.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "QFFT.h"
#include "QSensors.h"
#include "QTXB.h"

namespace {

constexpr double pi = 3.14159265358979323846;

enum class Signal { Ramp, StaleThenConstant, Constant, Sine, Noise };

// `count` samples of the named signal; `level` is the constant, the sine's amplitude or the
// noise's standard deviation, `bin` the sine's bin within the newest `n` samples.
QList<double> make_signal(Signal kind, int count, double level, int bin, int n)
{
    QList<double> x(count);
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, level);
    for (int i = 0; i < count; ++i) {
        switch (kind) {
        case Signal::Ramp:
            x[i] = i;
            break;
        case Signal::StaleThenConstant:  // only the newest n samples are constant
            x[i] = i < count - n ? 1000.0 + i : level;
            break;
        case Signal::Constant:
            x[i] = level;
            break;
        case Signal::Sine:
            x[i] = level * std::sin(2 * pi * bin * (i - (count - n)) / n + 0.3);
            break;
        case Signal::Noise:
            x[i] = noise(random);
            break;
        }
    }
    return x;
}

bool wait_done(const QFFT& worker)
{
    QDeadlineTimer deadline(60000);
    while (!worker.done.load(std::memory_order_acquire)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

// The spectrum of the newest n of `x` through a plan and arrays made for this call alone.
void fresh_spectrum(const QList<double>& x, int n, double rate, int mode, QList<double>& freq, QList<double>& mag)
{
    fftw_complex* in = nullptr;
    fftw_complex* out = nullptr;
    fftw_plan plan = nullptr;
    {
        QMutexLocker lock(&QFFT::planner_mutex);
        in = fftw_alloc_complex(size_t(n));
        out = fftw_alloc_complex(size_t(n));
        plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    for (int i = 0; i < n; ++i) {
        in[i][0] = x[x.size() - n + i];
        in[i][1] = 0;
    }
    fftw_execute(plan);
    freq.clear();
    mag.clear();
    for (int i = 0; i < n / 2; ++i) {
        const double p = out[i][0] * out[i][0] + out[i][1] * out[i][1];
        freq.append(double(i) * double(float(rate) / float(n)));
        const double v = mode == 0 ? std::sqrt(p) / n : std::sqrt(p / (n * rate));
        mag.append(i == 0 ? v : v * (mode == 0 ? 2.0 : 1.4142135623730951));
    }
    QMutexLocker lock(&QFFT::planner_mutex);
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

}  // namespace

Q_DECLARE_METATYPE(Signal)

class TestFft : public QObject
{
    Q_OBJECT

private slots:
    // One worker, one request: the size rule, the frequency axis and the magnitudes of both
    // modes against signals whose spectrum is known.
    void spectrum_data()
    {
        QTest::addColumn<Signal>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("bin");
        QTest::addColumn<int>("n");        // expected transform size; bins = n / 2
        QTest::addColumn<double>("step");  // expected frequency of bin 1

        // Only the newest 512 of 1000 samples enter: the stale ones would show in every bin.
        QTest::newRow("1000 at 100 Hz use the last 512")
            << Signal::StaleThenConstant << 1000 << 100.0 << 1000 << 0 << 2.0 << 0 << 512 << 0.1953125;
        QTest::newRow("1024 used whole") << Signal::Ramp << 1024 << 100.0 << 0 << 0 << 0.0 << 0 << 1024 << 100.0 / 1024;
        QTest::newRow("1023 give 512") << Signal::Ramp << 1023 << 100.0 << 1023 << 0 << 0.0 << 0 << 512 << 100.0 / 512;
        QTest::newRow("size above the count means all") << Signal::Ramp << 300 << 64.0 << 5000 << 0 << 0.0 << 0 << 256 << 0.25;
        QTest::newRow("wished size 8 of 300") << Signal::Ramp << 300 << 64.0 << 8 << 1 << 0.0 << 0 << 8 << 8.0;
        QTest::newRow("two samples give bin 0") << Signal::Constant << 2 << 10.0 << 2 << 0 << 1.5 << 0 << 2 << 0.0;
        QTest::newRow("constant, amplitude") << Signal::Constant << 64 << 50.0 << 64 << 0 << -3.0 << 0 << 64 << 50.0 / 64;
        QTest::newRow("constant, density") << Signal::Constant << 64 << 50.0 << 64 << 1 << -3.0 << 0 << 64 << 50.0 / 64;
        QTest::newRow("sine on bin 37, amplitude") << Signal::Sine << 5000 << 1000.0 << 5000 << 0 << 0.8 << 37 << 4096 << 1000.0 / 4096;
        QTest::newRow("sine on bin 37, density") << Signal::Sine << 4096 << 1000.0 << 4096 << 1 << 0.8 << 37 << 4096 << 1000.0 / 4096;
        QTest::newRow("white noise density") << Signal::Noise << 16384 << 200.0 << 0 << 1 << 0.05 << 0 << 16384 << 200.0 / 16384;
        // The step is the single-precision quotient, and a fractional rate stays fractional.
        QTest::newRow("3.3 Hz, single-precision step") << Signal::Ramp << 4 << 3.3 << 4 << 0 << 0.0 << 0 << 4 << 0.824999988079071;
        QTest::newRow("12.5 Hz stays 12.5") << Signal::Ramp << 8 << 12.5 << 8 << 0 << 0.0 << 0 << 8 << 1.5625;
        QTest::newRow("0.5 Hz rate") << Signal::Noise << 64 << 0.5 << 64 << 1 << 1.0 << 0 << 64 << 0.5 / 64;
    }

    void spectrum()
    {
        QFETCH(Signal, kind);
        QFETCH(int, count);
        QFETCH(double, rate);
        QFETCH(int, size);
        QFETCH(int, mode);
        QFETCH(double, level);
        QFETCH(int, bin);
        QFETCH(int, n);
        QFETCH(double, step);

        QFFT worker;
        worker.compute(make_signal(kind, count, level, bin, n), rate, size, uint8_t(mode));
        QVERIFY(wait_done(worker));
        QVERIFY(worker.error.isEmpty());
        const int bins = n / 2;
        QCOMPARE(worker.frequencies.size(), bins);
        QCOMPARE(worker.magnitudes.size(), bins);
        QCOMPARE(worker.frequencies[0], 0.0);
        if (bins > 1)
            QCOMPARE(worker.frequencies[1], step);
        QCOMPARE(worker.frequencies[bins - 1], double(bins - 1) * double(float(rate) / float(n)));
        for (double v : worker.magnitudes)
            QVERIFY(std::isfinite(v));

        const QList<double>& mag = worker.magnitudes;
        const double tolerance = 1e-9;
        switch (kind) {
        case Signal::StaleThenConstant:
        case Signal::Constant: {
            const double bin0 = mode == 0 ? std::fabs(level) : std::fabs(level) * std::sqrt(n / rate);
            QVERIFY2(std::fabs(mag[0] - bin0) < tolerance, qPrintable(QString::number(mag[0])));
            for (int i = 1; i < bins; ++i)
                QVERIFY2(mag[i] < tolerance, qPrintable(QString::number(i)));
            break;
        }
        case Signal::Sine: {
            const double peak = mode == 0 ? level : level * std::sqrt(n / (2 * rate));
            QVERIFY2(std::fabs(mag[bin] - peak) < tolerance, qPrintable(QString::number(mag[bin])));
            for (int i = 0; i < bins; ++i) {
                if (i != bin)
                    QVERIFY2(mag[i] < tolerance, qPrintable(QString::number(i)));
            }
            break;
        }
        case Signal::Noise: {
            // The one-sided density of white noise is level * sqrt(2 / rate) in every bin.
            double mean_square = 0;
            for (int i = 1; i < bins; ++i)
                mean_square += mag[i] * mag[i];
            mean_square /= bins - 1;
            const double expected = 2 * level * level / rate;
            if (n >= 4096)
                QVERIFY2(std::fabs(mean_square / expected - 1) < 0.05, qPrintable(QString::number(mean_square / expected)));
            break;
        }
        case Signal::Ramp:
            break;
        }
    }

    // Requests that give no spectrum end done, with empty results and a reason, never with
    // infinite or undefined values.
    void no_spectrum_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("rate");
        QTest::newRow("no samples") << 0 << 100.0;
        QTest::newRow("one sample") << 1 << 100.0;
        QTest::newRow("rate 0") << 64 << 0.0;
        QTest::newRow("negative rate") << 64 << -10.0;
        QTest::newRow("undefined rate") << 64 << std::nan("");
        QTest::newRow("infinite rate") << 64 << std::numeric_limits<double>::infinity();
    }

    void no_spectrum()
    {
        QFETCH(int, count);
        QFETCH(double, rate);
        QFFT worker;
        // A spectrum first, so that stale results would show.
        worker.compute(make_signal(Signal::Ramp, 64, 0, 0, 64), 10.0, 0, 0);
        QVERIFY(wait_done(worker));
        QCOMPARE(worker.magnitudes.size(), 32);
        worker.compute(make_signal(Signal::Ramp, count, 0, 0, 0), rate, 0, 1);
        QVERIFY(wait_done(worker));
        QVERIFY(worker.frequencies.isEmpty());
        QVERIFY(worker.magnitudes.isEmpty());
        QVERIFY(!worker.error.isEmpty());
    }

    // Nine workers transform at once, each its own channel.
    void nine_workers_at_once()
    {
        constexpr int n = 1 << 16;
        std::unique_ptr<QFFT[]> workers(new QFFT[9]);
        for (int w = 0; w < 9; ++w)
            workers[w].compute(make_signal(Signal::Sine, n, 1.0 + w, 100 + 50 * w, n), 1000.0, n, 0);
        for (int w = 0; w < 9; ++w) {
            QVERIFY(wait_done(workers[w]));
            const QList<double>& mag = workers[w].magnitudes;
            QCOMPARE(mag.size(), n / 2);
            const qsizetype peak = std::max_element(mag.cbegin(), mag.cend()) - mag.cbegin();
            QCOMPARE(peak, qsizetype(100 + 50 * w));
            QVERIFY(std::fabs(mag[peak] - (1.0 + w)) < 1e-9);
        }
    }

    // A request made while a transform runs is served after it; the results published belong
    // to the newest request, never to the one it replaced.
    void request_during_transform_is_served()
    {
        QFFT worker;
        const QList<double> large = make_signal(Signal::Constant, 1 << 20, 1.0, 0, 0);
        const QList<double> small = make_signal(Signal::Sine, 64, 2.0, 5, 64);
        for (int round = 0; round < 20; ++round) {
            worker.compute(large, 1000.0, 0, 0);
            if (round % 2)
                QThread::msleep(1);
            worker.compute(small, 64.0, 32, 1);
            QVERIFY(wait_done(worker));
            // 32 of the sine's samples, density mode: 16 bins of 2 Hz.
            QCOMPARE(worker.magnitudes.size(), 16);
            QCOMPARE(worker.frequencies[1], 2.0);
        }
        // The last request is the large one: the worker ends with its results.
        worker.compute(small, 64.0, 0, 0);
        worker.compute(large, 1000.0, 0, 0);
        QVERIFY(wait_done(worker));
        QCOMPARE(worker.magnitudes.size(), 1 << 19);
        QVERIFY(std::fabs(worker.magnitudes[0] - 1.0) < 1e-12);
    }

    // Workers keep their buffers and share one plan per size: whatever sizes, modes and rates
    // came before, and whichever worker made the plan, every spectrum is bit for bit the one a
    // plan and arrays of its own give.
    void reused_plans_match_fresh_ones()
    {
        struct Request
        {
            int worker;
            int count;
            int size;
            double rate;
            int mode;
            int n;
        };
        // Shrinking after a larger size, growing again, a size the other worker planned.
        const Request requests[] = {
            {0, 5000, 0, 1000.0, 0, 4096}, {0, 700, 0, 100.0, 1, 512},   {0, 5000, 4096, 250.0, 1, 4096},
            {1, 4500, 0, 3.3, 0, 4096},    {1, 600, 0, 64.0, 0, 512},     {0, 20000, 0, 800.0, 0, 16384},
            {1, 512, 512, 100.0, 1, 512},  {0, 5000, 64, 1000.0, 0, 64}, {1, 20000, 0, 800.0, 1, 16384},
        };
        QFFT workers[2];
        int seed = 0;
        for (const Request& r : requests) {
            const QList<double> x = make_signal(Signal::Noise, r.count, 1.0 + seed++, 0, 0);
            QFFT& worker = workers[r.worker];
            worker.compute(x, r.rate, r.size, uint8_t(r.mode));
            QVERIFY(wait_done(worker));
            QList<double> freq;
            QList<double> mag;
            fresh_spectrum(x, r.n, r.rate, r.mode, freq, mag);
            QCOMPARE(worker.frequencies, freq);
            QCOMPARE(worker.magnitudes, mag);
        }
    }

    // Results the requesting thread keeps a copy of are not changed by the next request.
    void kept_results_stay()
    {
        QFFT worker;
        worker.compute(make_signal(Signal::Constant, 64, 3.0, 0, 64), 64.0, 0, 0);
        QVERIFY(wait_done(worker));
        const QList<double> kept = worker.magnitudes;
        worker.compute(make_signal(Signal::Constant, 64, 5.0, 0, 64), 64.0, 0, 0);
        QVERIFY(wait_done(worker));
        QVERIFY(std::fabs(kept[0] - 3.0) < 1e-12);
        QVERIFY(std::fabs(worker.magnitudes[0] - 5.0) < 1e-12);
    }

    // The board object's drivers: which axes get a request, on which worker, at which rate and
    // mode, and when the spectra count as done.
    void board_drivers_data()
    {
        QTest::addColumn<bool>("with_sensor");
        QTest::addColumn<int>("accel");  // mask | count << 8
        QTest::addColumn<int>("angular");
        QTest::addColumn<int>("gyro");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("amplitude");
        QTest::addColumn<QList<int>>("workers");

        QTest::newRow("accelerometer at 12.5 Hz") << true << (7 | 3 << 8) << 0 << 0 << 12.5 << true << QList<int>{3, 4, 5};
        // The middle axis is masked out: no request, and nothing to wait for.
        QTest::newRow("masked middle axis") << true << (5 | 3 << 8) << 0 << 0 << 100.0 << true << QList<int>{3, 5};
        QTest::newRow("masked gyro axes") << true << 0 << 0 << (4 | 3 << 8) << 100.0 << true << QList<int>{8};
        QTest::newRow("IMU density at 3.906 Hz")
            << true << (7 | 3 << 8) << 0 << (7 | 3 << 8) << 3.906 << false << QList<int>{3, 4, 5, 6, 7, 8};
        QTest::newRow("one angular axis") << true << 0 << (1 | 1 << 8) << 0 << 0.5 << true << QList<int>{0};
        QTest::newRow("mask bits beyond the count") << true << (15 | 2 << 8) << 0 << 0 << 100.0 << true << QList<int>{3, 4};
        QTest::newRow("no sensor") << false << 0 << 0 << 0 << 100.0 << true << QList<int>{};
    }

    void board_drivers()
    {
        QFETCH(bool, with_sensor);
        QFETCH(int, accel);
        QFETCH(int, angular);
        QFETCH(int, gyro);
        QFETCH(double, rate);
        QFETCH(bool, amplitude);
        QFETCH(QList<int>, workers);

        QTXB txb(1);
        if (with_sensor) {
            txb.sensor = new QSensors;
            txb.sensor->accel_axes = uint8_t(accel);
            txb.sensor->accel_axis_count = uint8_t(accel >> 8);
            txb.sensor->angular_accel_axes = uint8_t(angular);
            txb.sensor->angular_accel_axis_count = uint8_t(angular >> 8);
            txb.sensor->gyro_axes = uint8_t(gyro);
            txb.sensor->gyro_axis_count = uint8_t(gyro >> 8);
            txb.sensor->sample_rate = rate;
        }
        txb.fft_amplitude = amplitude;
        QList<double>* inputs[9];
        for (int a = 0; a < 3; ++a) {
            inputs[a] = &txb.fft_angular_accel[a];
            inputs[3 + a] = &txb.fft_accel[a];
            inputs[6 + a] = &txb.fft_gyro[a];
        }
        // Worker w's buffer holds 20 samples of the constant w + 1: its own result shows it.
        for (int w = 0; w < 9; ++w)
            *inputs[w] = QList<double>(20, w + 1.0);

        QVERIFY(txb.fft_done());
        txb.compute_fft();
        QTRY_VERIFY_WITH_TIMEOUT(txb.fft_done(), 30000);
        for (int w = 0; w < 12; ++w) {
            const QFFT& worker = txb.fft[w];
            if (!workers.contains(w)) {
                QVERIFY2(!worker.done.load(), qPrintable(QString::number(w)));
                if (w < 9)
                    QCOMPARE(inputs[w]->size(), 20);
                continue;
            }
            QVERIFY(worker.done.load());
            QVERIFY(inputs[w]->isEmpty());
            // 20 samples give 16; the frequency step is the exact rate over 16.
            QCOMPARE(worker.magnitudes.size(), 8);
            QCOMPARE(worker.frequencies[1], double(float(rate) / 16.0f));
            const double bin0 = amplitude ? w + 1.0 : (w + 1.0) * std::sqrt(16 / rate);
            QVERIFY2(std::fabs(worker.magnitudes[0] - bin0) < 1e-9, qPrintable(QString::number(w)));
        }
    }

    // A worker destroyed with a transform running and another waiting ends cleanly.
    void destroyed_while_busy()
    {
        const QList<double> large = make_signal(Signal::Noise, 1 << 20, 1.0, 0, 0);
        for (int i = 0; i < 3; ++i) {
            QFFT worker;
            worker.compute(large, 1000.0, 0, 0);
            worker.compute(large, 1000.0, 0, 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestFft)
#include "tst_fft.moc"
