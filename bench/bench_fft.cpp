// Spectra of the data-analysis charts: nine channels (three accelerometer, three angular
// accelerometer and three gyroscope axes) of 2^18 samples each, handed to the board object's
// workers by QTXB::compute_fft and waited for with QTXB::fft_done, in amplitude and in
// density mode. Prints the wall time from the hand-over until every spectrum is done and the
// CPU time of the process meanwhile, best and median of the rounds. The waiting thread polls
// every millisecond (the window polls on its 20-ms tick), so that the polling itself costs
// next to nothing; its CPU time, hand-over included, is printed apart too.
//
// The baseline ("bare") runs the same nine complex 2^18-point forward transforms by FFTW
// directly: one estimate plan and one pair of FFTW arrays per channel, made before the rounds;
// each round starts nine threads, each copies its channel into its input (real parts, zero
// imaginary parts) and executes its plan, and joins them. The rounds of ours and of the baseline
// alternate, so that both see the same load of the machine; the ratios are ours over the
// baseline, of the medians.
//
// Usage: bench_fft [rounds] [both|ours|bare]   (default 20 both)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "QSensors.h"
#include "QTXB.h"

namespace {

constexpr int n = 1 << 18;

struct Figures
{
    std::vector<double> wall;  // ms
    std::vector<double> cpu;   // ms, the whole process
    std::vector<double> main;  // ms, the thread that hands over and waits
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double best(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// The same transforms by FFTW directly.
class Bare
{
public:
    explicit Bare(const std::vector<QList<double>>& samples)
        : channels(samples)
    {
        for (size_t c = 0; c < channels.size(); ++c) {
            in.push_back(fftw_alloc_complex(n));
            out.push_back(fftw_alloc_complex(n));
            plans.push_back(fftw_plan_dft_1d(n, in[c], out[c], FFTW_FORWARD, FFTW_ESTIMATE));
        }
    }

    ~Bare()
    {
        for (size_t c = 0; c < channels.size(); ++c) {
            fftw_destroy_plan(plans[c]);
            fftw_free(in[c]);
            fftw_free(out[c]);
        }
    }

    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    void run()
    {
        std::vector<std::thread> threads;
        for (size_t c = 0; c < channels.size(); ++c) {
            threads.emplace_back([this, c] {
                const double* x = channels[c].constData();
                fftw_complex* input = in[c];
                for (int i = 0; i < n; ++i) {
                    input[i][0] = x[i];
                    input[i][1] = 0.0;
                }
                fftw_execute(plans[c]);
            });
        }
        for (std::thread& t : threads)
            t.join();
    }

    // Bin 1 of channel c, as ours gives it in amplitude mode.
    double amplitude_bin1(size_t c) const { return 2 * std::hypot(out[c][1][0], out[c][1][1]) / n; }

private:
    const std::vector<QList<double>>& channels;
    std::vector<fftw_complex*> in;
    std::vector<fftw_complex*> out;
    std::vector<fftw_plan> plans;
};

template <typename Round>
void measure(Figures& figures, Round round)
{
    const double cpu0 = cpu_seconds();
    const double main0 = thread_cpu_seconds();
    QElapsedTimer timer;
    timer.start();
    round();
    figures.wall.push_back(double(timer.nsecsElapsed()) * 1e-6);
    figures.cpu.push_back((cpu_seconds() - cpu0) * 1e3);
    figures.main.push_back((thread_cpu_seconds() - main0) * 1e3);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const char* which = argc > 2 ? argv[2] : "both";
    const bool run_ours = std::strcmp(which, "bare") != 0;
    const bool run_bare = std::strcmp(which, "ours") != 0;

    QTXB txb(1);
    txb.sensor = new QSensors;
    txb.sensor->accel_axes = txb.sensor->angular_accel_axes = txb.sensor->gyro_axes = 7;
    txb.sensor->accel_axis_count = txb.sensor->angular_accel_axis_count = txb.sensor->gyro_axis_count = 3;
    txb.sensor->sample_rate = 6400;

    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<QList<double>> channels(9, QList<double>(n));
    for (QList<double>& channel : channels) {
        for (double& v : channel)
            v = noise(random);
    }
    Bare bare(channels);

    std::printf("Nine spectra of %d points, %u hardware threads, %d rounds\n", n, QThread::idealThreadCount(), rounds);
    Figures ours[2];  // amplitude, density
    Figures baseline;
    for (int r = 0; r < rounds; ++r) {
        if (run_ours) {
            for (int m = 0; m < 2; ++m) {
                const bool amplitude = m == 0;
                txb.fft_amplitude = amplitude;
                for (int a = 0; a < 3; ++a) {
                    txb.fft_accel[a] = channels[size_t(a)];
                    txb.fft_angular_accel[a] = channels[size_t(3 + a)];
                    txb.fft_gyro[a] = channels[size_t(6 + a)];
                }
                measure(ours[m], [&txb] {
                    txb.compute_fft();
                    while (!txb.fft_done())
                        QThread::usleep(1000);
                });
                if (txb.fft[3].magnitudes.size() != n / 2 || !std::isfinite(txb.fft[8].magnitudes[1])) {
                    std::fprintf(stderr, "wrong result\n");
                    return 1;
                }
            }
        }
        if (run_bare) {
            measure(baseline, [&bare] { bare.run(); });
            if (!std::isfinite(bare.amplitude_bin1(8))) {
                std::fprintf(stderr, "wrong baseline result\n");
                return 1;
            }
        }
    }
    // Both give the same spectrum (worker 3 transforms channel 0).
    if (run_ours && run_bare) {
        txb.fft_amplitude = true;
        txb.fft_accel[0] = channels[0];
        txb.compute_fft();
        while (!txb.fft_done())
            QThread::usleep(50);
        bare.run();
        if (std::fabs(txb.fft[3].magnitudes[1] - bare.amplitude_bin1(0)) > 1e-12) {
            std::fprintf(stderr, "ours and the baseline differ\n");
            return 1;
        }
    }

    const double bare_wall = median(baseline.wall);
    const double bare_cpu = median(baseline.cpu);
    if (run_bare) {
        std::printf("  bare FFTW : %.1f ms best, %.1f ms median wall; %.1f ms median CPU\n",
                    best(baseline.wall), bare_wall, bare_cpu);
    }
    if (run_ours) {
        for (int m = 0; m < 2; ++m) {
            const Figures& f = ours[m];
            const double wall = median(f.wall);
            const double cpu = median(f.cpu);
            std::printf("  %-9s : %.1f ms best, %.1f ms median wall; %.1f ms median CPU (%.1f ms of it the waiting "
                        "thread)",
                        m == 0 ? "amplitude" : "density", best(f.wall), wall, cpu,
                        median(f.main));
            if (run_bare)
                std::printf("; ratio %.2fx wall, %.2fx CPU", wall / bare_wall, cpu / bare_cpu);
            std::printf("\n");
        }
    }
    return 0;
}
