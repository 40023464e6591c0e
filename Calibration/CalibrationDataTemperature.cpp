// The temperature calibration over all files of a run.

#include <cmath>
#include <sstream>

#include "CalibrationData.h"
#include "TemperatureModel.h"

namespace {

struct TriadKind
{
    std::vector<Sensor> CalibrationData::*list;
    const char* letter;
    const char* words;
};

const TriadKind triad_kinds[3] = {{&CalibrationData::accelerometers, "a", "accelerometer"},
                                  {&CalibrationData::gyroscopes, "g", "gyroscope"},
                                  {&CalibrationData::magnetometers, "m", "magnetometer"}};

// The file's error rate: the last navigation test's position error over its duration squared,
// m/s^2. Not finite when the file has no test result or no samples.
double error_rate(const CalibrationData& set)
{
    if (set.position_errors.empty())
        return NAN;
    const double t = set.duration();
    if (!(t > 0))
        return NAN;
    return set.position_errors.back() / (t * t);
}

// The kind of triad the set has fewer of than the template set; null when none.
const char* missing_triads(const CalibrationData& set, const CalibrationData& model)
{
    for (const TriadKind& kind : triad_kinds)
        if ((set.*kind.list).size() < (model.*kind.list).size())
            return kind.words;
    return nullptr;
}

}  // namespace

bool CalibrationData::calibrate_temperature(CalibrationData& result, const std::vector<CalibrationData>& sets)
{
    std::ostringstream text;
    const std::size_t n = sets.size();

    // The triads of the model are those of the first file; when the first file cannot take
    // part (not calibrated, no test result) the first that can stands for it.
    std::vector<double> e(n);
    std::vector<bool> usable(n);
    for (std::size_t i = 0; i < n; ++i) {
        e[i] = error_rate(sets[i]);
        usable[i] = sets[i].ok && std::isfinite(e[i]);
    }
    const CalibrationData* model = nullptr;
    for (std::size_t i = 0; i < n && !model; ++i)
        if (usable[i])
            model = &sets[i];
    std::vector<const char*> short_of(n, nullptr);
    for (std::size_t i = 0; i < n && model; ++i) {
        short_of[i] = missing_triads(sets[i], *model);
        if (short_of[i])
            usable[i] = false;
    }

    // Mean and spread of the usable files' errors only: a file that was not calibrated says
    // nothing about the others.
    double sum = 0, squares = 0, count = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (usable[i]) {
            sum += e[i];
            squares += e[i] * e[i];
            count += 1;
        }
    const double mean = count > 0 ? sum / count : 0;
    const double variance = count > 0 ? squares / count - mean * mean : 0;
    const double sd = variance > 0 ? std::sqrt(variance) : 0;

    // With two files mean + SD is the larger error itself, which rounding can put a few units
    // of the last place below it: only an error clearly above the limit leaves a file out.
    const double limit = mean + sd;
    const double slack = 1e-9 * std::fabs(limit);
    std::vector<double> weights(n, 0.0);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        weights[i] = usable[i] && !(e[i] > limit + slack) ? 1.0 : 0.0;
        any = any || weights[i] != 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (weights[i] != 0)
            continue;
        if (short_of[i])
            text << "File " << sets[i].file_name << " eliminated from the calibration process: it holds fewer "
                 << short_of[i] << " triads than " << model->file_name << "." << '\n';
        else
            text << "File " << sets[i].file_name << " eliminated from the calibration process due to high error."
                 << '\n';
    }
    if (!any) {
        result.log.push_back(text.str());
        return false;
    }

    for (const TriadKind& kind : triad_kinds) {
        std::vector<Sensor>& triads = result.*kind.list;
        const std::vector<Sensor>& wanted = (*model).*kind.list;
        if (triads.size() != wanted.size()) {
            triads.clear();
            for (std::size_t j = 0; j < wanted.size(); ++j)
                triads.emplace_back(kind.letter + std::to_string(j + 1));
        }
        for (std::size_t j = 0; j < triads.size(); ++j) {
            // Every file that has the triad, eliminated ones included (their weight is 0).
            std::vector<TriadSummary> files;
            std::vector<double> w;
            for (std::size_t i = 0; i < n; ++i) {
                const std::vector<Sensor>& list = sets[i].*kind.list;
                if (j < list.size()) {
                    files.emplace_back(list[j]);
                    w.push_back(weights[i]);
                }
            }
            fit_linear_temperature_model(triads[j], files, w);
            build_temperature_tables(triads[j], files, w);
        }
    }
    result.log.push_back(text.str());
    return true;
}
