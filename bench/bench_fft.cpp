// Spectra of the data-analysis charts: nine channels (three accelerometer, three angular
// accelerometer and three gyroscope axes) of 2^18 samples each, handed to the board object's
// workers by QTXB::compute_fft and waited for with QTXB::fft_done, in amplitude and in
// density mode. Prints the wall time from the hand-over until every spectrum is done and the
// CPU time of the process meanwhile, best and median of the rounds.
//
// Usage: bench_fft [rounds]   (default 20)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "BenchClock.h"
#include "QSensors.h"
#include "QTXB.h"

namespace {

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    constexpr int n = 1 << 18;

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

    std::printf("Nine spectra of %d points through the board object's workers, %u hardware threads\n", n,
                QThread::idealThreadCount());
    for (bool amplitude : {true, false}) {
        txb.fft_amplitude = amplitude;
        std::vector<double> wall;
        std::vector<double> cpu;
        for (int r = 0; r < rounds; ++r) {
            for (int a = 0; a < 3; ++a) {
                txb.fft_accel[a] = channels[size_t(a)];
                txb.fft_angular_accel[a] = channels[size_t(3 + a)];
                txb.fft_gyro[a] = channels[size_t(6 + a)];
            }
            const double cpu0 = cpu_seconds();
            QElapsedTimer timer;
            timer.start();
            txb.compute_fft();
            while (!txb.fft_done())
                QThread::usleep(50);
            wall.push_back(double(timer.nsecsElapsed()) * 1e-6);
            cpu.push_back((cpu_seconds() - cpu0) * 1e3);
            if (txb.fft[3].magnitudes.size() != n / 2 || !std::isfinite(txb.fft[8].magnitudes[1])) {
                std::fprintf(stderr, "wrong result\n");
                return 1;
            }
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("  %-9s: %.1f ms best, %.1f ms median wall; %.1f ms median CPU (waiting thread included)\n",
                    amplitude ? "amplitude" : "density", wall.front(), wall[wall.size() / 2], cpu[cpu.size() / 2]);
    }
    return 0;
}
