/*
 * Runs calibration fits on several threads or in turn, keeping each one's failure beside a copy of
 * the triad's earlier parameters. Threads are started and joined inside run_fits; succeeded() is
 * asked afterwards for each guard and either accepts the result or rolls it back.
 */
#include "FitGuard.h"

#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

namespace {

bool finite(const Triad& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const Matrix3& M)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(M(i, j)))
                return false;
    return true;
}

}  // namespace

FitGuard::FitGuard(Sensor& sensor, std::function<void(Sensor&)> fit)
    : target(&sensor), fit(std::move(fit)), saved_bias(sensor.bias), saved_matrix(sensor.calibration_matrix),
      saved_g_sensitivity(sensor.g_sensitivity)
{
}

void FitGuard::run() noexcept
{
    try {
        fit(*target);
    } catch (const std::exception& e) {
        threw = true;
        failure_text = e.what();
    } catch (...) {
        threw = true;
        failure_text = "unknown error";
    }
}

bool FitGuard::succeeded(const std::function<void(Sensor&)>& recompute)
{
    if (!threw && finite(target->bias) && finite(target->calibration_matrix) && finite(target->g_sensitivity))
        return true;
    // A caught exception has already left its own text, which must not be overwritten.
    if (!threw)
        failure_text = "the result is not a finite number";
    target->bias = saved_bias;
    target->calibration_matrix = saved_matrix;
    target->g_sensitivity = saved_g_sensitivity;
    // Comes after the restore, since the corrected samples must be rebuilt from the old
    // parameters.
    recompute(*target);
    return false;
}

void run_fits(std::vector<FitGuard>& fits, bool threads)
{
    std::vector<std::thread> started;
    std::vector<FitGuard*> at_once;
    for (FitGuard& f : fits) {
        if (!threads) {
            f.run();
            continue;
        }
        try {
            started.emplace_back([&f] { f.run(); });
        } catch (const std::system_error&) {
            at_once.push_back(&f);
        }
    }
    // These run on the calling thread once every start has been tried, so they do not delay the
    // threaded fits.
    for (FitGuard* f : at_once)
        f->run();
    for (std::thread& t : started)
        t.join();
}
