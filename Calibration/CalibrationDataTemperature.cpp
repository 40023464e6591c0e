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

// A navigation test needs a gyroscope: a recording without one (an accelerometer's) can have no
// test result to rate it by. Such a file is not rated, and takes part.
bool rated(const CalibrationData& set)
{
    return !set.gyroscopes.empty();
}

std::size_t triad_count(const CalibrationData& set)
{
    return set.accelerometers.size() + set.gyroscopes.size() + set.magnetometers.size();
}

// An error counts as high only when it exceeds mean + SD by more than this share of it. In
// doubles, mean + SD of two files, which equals the larger error, can land a rounding step
// (with the spread formed from the sums of squares, up to some 1e-8 of it) below that error.
constexpr double elimination_margin = 1e-6;

// The kind of triad the set has fewer of than the template set; null when none.
const char* missing_triads(const CalibrationData& set, const CalibrationData& model)
{
    for (const TriadKind& kind : triad_kinds)
        if ((set.*kind.list).size() < (model.*kind.list).size())
            return kind.words;
    return nullptr;
}

}  // namespace

// How the line that names a file left out goes on: each file its own reason, in the words of its
// log where it has one; "due to high error" only for a file whose error was high.
std::string CalibrationData::left_out_because(const CalibrationData& set, double e, const char* short_of,
                                              const CalibrationData* model)
{
    if (!set.ok) {
        const std::string why = set.failure.empty() ? "it could not be calibrated" : set.failure;
        return ": " + why + (why.back() == '.' ? "" : ".");
    }
    if (rated(set)) {
        if (set.position_errors.empty()) {
            const std::string obstacle = set.navigation_obstacle();
            return ": it has no navigation test result" + (obstacle.empty() ? "" : " (" + obstacle + ")") + ".";
        }
        if (!(set.duration() > 0))
            return ": it holds no samples.";
        if (!std::isfinite(e))
            return ": its navigation test gave no error to judge it by.";
    }
    if (short_of)
        return std::string(": it holds fewer ") + short_of + " triads than " + model->file_name + ".";
    return " due to high error.";
}

bool CalibrationData::calibrate_temperature(CalibrationData& result, const std::vector<CalibrationData>& sets)
{
    std::ostringstream text;
    const std::size_t n = sets.size();

    // A file takes part when it was calibrated and, where it can be rated, its navigation test
    // gave an error. The triads of the model are those of the first file that takes part with
    // the most triads: a file that lost one (a gyroscope column missing) is then the one left
    // out, not the triad.
    std::vector<double> e(n);
    std::vector<bool> usable(n);
    for (std::size_t i = 0; i < n; ++i) {
        e[i] = error_rate(sets[i]);
        usable[i] = sets[i].ok && (!rated(sets[i]) || std::isfinite(e[i]));
    }
    const CalibrationData* model = nullptr;
    for (std::size_t i = 0; i < n; ++i)
        if (usable[i] && (!model || triad_count(sets[i]) > triad_count(*model)))
            model = &sets[i];
    std::vector<const char*> short_of(n, nullptr);
    for (std::size_t i = 0; i < n && model; ++i) {
        short_of[i] = missing_triads(sets[i], *model);
        if (short_of[i])
            usable[i] = false;
    }

    // Mean and spread of the usable files' errors only: a file that was not calibrated, or
    // cannot be rated, says nothing about the others.
    double sum = 0, squares = 0, count = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (usable[i] && rated(sets[i])) {
            sum += e[i];
            squares += e[i] * e[i];
            count += 1;
        }
    const double mean = count > 0 ? sum / count : 0;
    const double variance = count > 0 ? squares / count - mean * mean : 0;
    const double sd = variance > 0 ? std::sqrt(variance) : 0;

    const double limit = mean + sd;
    std::vector<double> weights(n, 0.0);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        const bool high = rated(sets[i]) && e[i] - limit > elimination_margin * std::fabs(limit);
        weights[i] = usable[i] && !high ? 1.0 : 0.0;
        any = any || weights[i] != 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (weights[i] == 0)
            text << "File " << sets[i].file_name << " eliminated from the calibration process"
                 << left_out_because(sets[i], e[i], short_of[i], model) << '\n';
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
