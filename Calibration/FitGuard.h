#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Matrix3.h"
#include "Sensor.h"
#include "Triad.h"

// One triad's fit, run on a thread of its own or at once. An exception (a singular matrix, an
// allocation failure) stays inside: it is kept as the fit's failure, so it never reaches
// std::terminate, and the data set decides what the failure means for the file.
class FitGuard
{
public:
    FitGuard(Sensor& sensor, std::function<void(Sensor&)> fit);

    // Runs the fit; never throws.
    void run() noexcept;
    // True when the fit ended without an exception and with finite parameters. Otherwise the
    // triad's bias and matrices are put back as they were before the fit and recompute (its
    // calibration model) rebuilds its corrected samples from them.
    bool succeeded(const std::function<void(Sensor&)>& recompute);

    Sensor& sensor() { return *target; }
    const std::string& failure() const { return failure_text; }

private:
    Sensor* target;
    std::function<void(Sensor&)> fit;
    Triad saved_bias;
    Matrix3 saved_matrix;
    Matrix3 saved_g_sensitivity;
    std::string failure_text;
    bool threw = false;
};

// Runs every fit, each on its own thread when threads is set (joined in start order; a thread
// that cannot be started runs its fit at once), else one after another.
void run_fits(std::vector<FitGuard>& fits, bool threads);
