/*
 * Reads one sensor triad from a CSV recording, fills its gaps, decimates it, converts units and
 * derives the thresholds of a still epoch, then applies and packs the calibration. load appends to
 * time, raw, corrected and temperature in step, so one index names the same sample in all four.
 * is_static depends on the statistics that load computes last. The two apply_calibration methods
 * rebuild corrected from raw, so bias and matrices must be set before them. Reads through the
 * accessors give the own series or a group's mean, while the methods that change samples work on
 * the own series.
 */
#include "Sensor.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "Attitude.h"
#include "LowPassFilter.h"
#include "SensorSeries.h"
#include "TemperatureModel.h"
#include "csv/ColumnReader.h"

namespace {

constexpr double rad_per_degree = 0.017453292519943295;
constexpr double initial_bias_limit = 0.0017453292519943296;  // 0.1 deg/s

// Lost-frame filling stands for frames a recording lost; a longer gap, or more lost frames
// than frames read, is a corrupt time column rather than lost frames.
constexpr double longest_gap_seconds = 10.0;

bool finite(const Triad& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Triad componentwise(const Triad& a, const Triad& b, double (*f)(double, double))
{
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z)};
}

// std::max is a template that takes references, so it does not fit the by-value function pointer
// of componentwise without this wrapper.
double larger(double a, double b)
{
    return std::max(a, b);
}

double smaller(double a, double b)
{
    return std::min(a, b);
}

// A stream prints six significant digits by default, so 12.3456789 reads 12.3457 in the failure
// texts.
std::string number(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

}  // namespace

// A namespace-scope const has internal linkage by default; the extern declaration in the header is
// what lets other sources link to this one.
const Triad mounting_orientation{0, 0, 0};

Matrix3 mounting_dcm()
{
    return euler_to_dcm(mounting_orientation);
}

Sensor::Sensor(std::string name) : name(std::move(name))
{
    reset_parameters();
}

// Leaves the series, thresholds, accessors and coefficient set alone. The lost-frame counters are
// zeroed here and not in load, so they add up over loads until this runs.
void Sensor::reset_parameters()
{
    bias = Triad();
    scale = Triad();
    calibration_matrix = Matrix3::identity();
    nonorthogonality = Matrix3::identity();
    g_sensitivity = Matrix3();
    lost_frames = 0;
    max_lost_run = 0;
}

// The first matching letter decides, wherever it stands and in lower case: "mag" counts as "Acc"
// because of its a. As load sets name to the column prefix, the prefix chooses the units and the
// calibration path.
std::string Sensor::kind_text() const
{
    if (name.find('a') != std::string::npos)
        return "Acc";
    if (name.find('g') != std::string::npos)
        return "Gyr";
    if (name.find('m') != std::string::npos)
        return "Mgn";
    return "NA";
}

int Sensor::kind() const
{
    const std::string k = kind_text();
    if (k.find("Acc") != std::string::npos)
        return 1;
    if (k.find("Gyr") != std::string::npos)
        return 2;
    if (k.find("Mgn") != std::string::npos)
        return 3;
    return 0;
}

std::size_t Sensor::sample_count() const
{
    // Only the first member is asked, so the members must be equally long: the group accessors
    // index all of them with the same i.
    if (group)
        return group->at(0).raw.size();
    return raw.size();
}

// Runs before the new sample is appended, so back() is still the previous one. Missing samples are
// interpolated linearly: with dt = 0.01, a step from 1.00 s to 1.04 s makes steps 4 and adds three
// samples, at 1.01, 1.02 and 1.03 s.
bool Sensor::fill_lost_frames(double t, const Triad& v, const Triad& w, double dt, std::size_t rows_read)
{
    if (time.empty())
        return true;
    const double t_prev = time.back();
    const double steps = std::round((t - t_prev) / dt);
    // Rounding absorbs jitter: 1.4 periods still count as one step. Repeated or backward times
    // give steps below 2 and pass unfilled, and the negated test sends NaN the same way.
    if (!(steps >= 2))
        return true;
    // The limit counts missing frames: 1000 at dt = 0.01. The floor of 1 still lets a single lost
    // frame through when the period itself exceeds the longest gap.
    const double limit = std::max(1.0, std::floor(longest_gap_seconds / dt));
    if (steps - 1 > limit) {
        load_failure = "a gap of " + number(t - t_prev) + " s after " + number(t_prev) + " s is longer than "
            + number(longest_gap_seconds) + " s";
        return false;
    }
    // Converted after the limit check, so that a huge step count from a corrupt time is refused
    // while it is still a double.
    const auto n = static_cast<long long>(steps);
    // rows_read includes the current row, so the allowance grows with the file: three missing
    // frames between the first two rows are refused (3 > 2), but pass once three rows have been
    // read.
    if (double(lost_frames) + double(n - 1) > double(rows_read)) {
        load_failure = "more frames are missing than were recorded";
        return false;
    }
    // Copies, not references: the push_back calls below may reallocate the vectors.
    const Triad v_prev = raw.back();
    const Triad w_prev = temperature.back();
    max_lost_run = std::max(max_lost_run, static_cast<int>(n - 1));
    for (long long i = 1; i < n; ++i) {
        // The nearer neighbour weighs more: for n = 4 and i = 1 the previous sample has weight 3/4
        // and the new one 1/4.
        const double a = double(n - i), b = double(i), d = double(n);
        time.push_back((a * t_prev + b * t) / d);
        const Triad r = divided(v_prev * a + v * b, d);
        raw.push_back(r);
        corrected.push_back(r);
        temperature.push_back(divided(w_prev * a + w * b, d));
        ++lost_frames;
    }
    return true;
}

// On false the series may hold the rows read up to the failure, so check the result before using
// them. An empty load_failure then means that the columns are absent, a filled one that the triad
// was found but refused.
bool Sensor::load(const std::string& prefix, const std::string& path, double dt, int decimation)
{
    name = prefix;
    load_failure.clear();
    time.clear();
    raw.clear();
    corrected.clear();
    temperature.clear();
    // With these empty, is_static answers false for any index if the load stops before
    // compute_statistics.
    moving_sd.clear();
    moving_range.clear();
    resolution = Triad();
    try {
        io::ColumnReader<7> reader(path.c_str());
        reader.bind_columns(io::ExtraColumnsAllowed, "time", prefix + "x", prefix + "y", prefix + "z",
                            "t" + prefix + "x", "t" + prefix + "y", "t" + prefix + "z");
        const Matrix3 mounting = mounting_dcm();
        double t = 0, x = 0, y = 0, z = 0, tx = 0, ty = 0, tz = 0;
        std::size_t rows = 0;
        while (reader.next_row(t, x, y, z, tx, ty, tz)) {
            ++rows;
            const Triad v = mounting * Triad(x, y, z);
            const Triad w(tx, ty, tz);
            // Must come before the gap filling, which would spread a non-finite value into the
            // interpolated samples.
            if (!std::isfinite(t) || !finite(v) || !finite(w)) {
                load_failure = "line " + std::to_string(reader.get_file_line()) + " holds a number out of range";
                return false;
            }
            if (!fill_lost_frames(t, v, w, dt, rows))
                return false;
            time.push_back(t);
            raw.push_back(v);
            corrected.push_back(v);
            temperature.push_back(w);
        }
        // Block means of codes fall between codes: the step is the one the sensor read in.
        resolution = smallest_steps(raw);
        // Time is averaged too, so a block's time is the mean of its samples' times. With a factor
        // of 4, ten samples become three, the last the mean of two.
        if (decimation > 1) {
            const auto d = static_cast<std::size_t>(decimation);
            time = block_average(time, d);
            raw = block_average(raw, d);
            corrected = block_average(corrected, d);
            temperature = block_average(temperature, d);
        }
        // resolution was measured in the file's unit, so it has to be scaled together with the
        // series; compute_statistics compares the two directly.
        if (kind() == 2) {
            resolution = resolution * rad_per_degree;
            for (Triad& v : raw)
                v = v * rad_per_degree;
            for (Triad& v : corrected)
                v = v * rad_per_degree;
        }
        // Tested after decimation: a factor of 10 needs at least 6991 samples, as ceil(6991 / 10)
        // = 700.
        if (raw.size() < minimum_samples) {
            load_failure = std::to_string(raw.size()) + " samples, at least " + std::to_string(minimum_samples)
                + " are needed";
            return false;
        }
        compute_statistics(statistics_window);
        return true;
    } catch (const io::error::missing_column_in_header&) {
        // No such triad in the file: the search for triads ends here.
        return false;
    } catch (const std::exception& e) {
        // A bad number, an unreadable file: the data set's log says which and where.
        load_failure = e.what();
        return false;
    }
}

void Sensor::compute_statistics(std::size_t window)
{
    moving_sd = moving_sd_series(raw, window);
    moving_range = moving_range_series(raw, window);
    for (double& t : static_thresholds)
        t = 0;
    if (moving_sd.empty())
        return;
    Triad sd = moving_sd[0], range = moving_range[0];
    // The start of the recording sets the scale for the rest: movement within these entries raises
    // the maxima, and similar movement later then passes as static.
    const std::size_t n = std::min<std::size_t>(minimum_samples, moving_sd.size());
    for (std::size_t i = 0; i < n; ++i) {
        sd = componentwise(sd, moving_sd[i], larger);
        range = componentwise(range, moving_range[i], larger);
    }
    // Where the noise is below the code step, a rest holds one code, or flips between two where
    // its value lies near a boundary: its scatter tells where the value falls between codes,
    // not how still the sensor is. Scaled from a first rest that held its code, the thresholds
    // would refuse later rests as still as it that happen to lie at a boundary.
    sd = componentwise(sd, resolution * 0.5, larger);
    // A window split evenly between codes 0 and 1 has range 1 and variance 0.5 - 0.25 = 0.25,
    // hence SD 0.5: one code and half a code. A resolution of 0 leaves the measured maxima as they
    // are.
    range = componentwise(range, resolution, larger);
    // is_static relies on this order: entries 0 to 2 limit the SD, 3 to 5 the range.
    const double values[6] = {sd.x, sd.y, sd.z, range.x, range.y, range.z};
    for (int k = 0; k < 6; ++k)
        static_thresholds[k] = 3 * values[k];
}

// All six limits must hold. Equality passes, so a constant signal with thresholds of 0 still
// counts as static.
bool Sensor::is_static(std::size_t i) const
{
    if (i >= moving_sd.size() || i >= moving_range.size())
        return false;
    const Triad& s = moving_sd[i];
    const Triad& r = moving_range[i];
    return s.x <= static_thresholds[0] && s.y <= static_thresholds[1] && s.z <= static_thresholds[2]
        && r.x <= static_thresholds[3] && r.y <= static_thresholds[4] && r.z <= static_thresholds[5];
}

// Keeps the pointer without owning the vector, which must not be null and must outlive this
// sensor. The means are formed anew at each read, so later changes to the members show through.
void Sensor::average_group(std::vector<Sensor>* members)
{
    group = members;
    raw_at = &Sensor::group_raw;
    corrected_at = &Sensor::group_corrected;
}

Triad Sensor::group_raw(std::size_t i) const
{
    Triad sum;
    for (const Sensor& s : *group)
        sum += s.raw[i];
    return divided(sum, double(group->size()));
}

Triad Sensor::group_corrected(std::size_t i) const
{
    Triad sum;
    for (const Sensor& s : *group)
        sum += s.corrected[i];
    return divided(sum, double(group->size()));
}

// True only when a bias was taken out. The limit applies to the length of the mean vector, not to
// single axes: 0.001 rad/s on all three gives 0.00173 and stays in. raw is not changed; the
// removed mean replaces bias.
bool Sensor::remove_initial_bias(std::size_t n)
{
    if (kind() != 2 || group)
        return false;
    n = std::min(n, corrected.size());
    if (n == 0)
        return false;
    Triad sum;
    for (std::size_t i = 0; i < n; ++i)
        sum += corrected[i];
    const Triad m = divided(sum, double(n));
    if (!(norm(m) > initial_bias_limit))
        return false;
    bias = m;
    for (Triad& v : corrected)
        v = v - m;
    return true;
}

// Gyroscopes are left alone because their correction needs an accelerometer, see
// apply_calibration_g. Starting from raw makes repeated calls with new parameters replace the
// result instead of compounding it.
void Sensor::apply_calibration()
{
    const int k = kind();
    if (k != 1 && k != 3)
        return;
    corrected.resize(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        corrected[i] = calibration_matrix * (raw[i] - bias);
}

// The root mean square of |corrected| - reference: lengths 1.1 and 0.9 against 1 give 0.1. Reading
// through the accessor makes it work for a merged sensor too.
double Sensor::norm_rms(double reference) const
{
    if (kind() != 3)
        return 0;
    const std::size_t n = sample_count();
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double e = norm(read_corrected(i)) - reference;
        sum += e * e;
    }
    const double mean = sum / double(n);
    // Without samples the mean is 0 / 0, a NaN that fails this test, so the result is 0.
    return mean > 0 ? std::sqrt(mean) : 0;
}

// An empty series gives NaN, whereas the maximum and minimum return a default triad.
Triad Sensor::mean_temperature() const
{
    Triad sum;
    for (const Triad& t : temperature)
        sum += t;
    return divided(sum, double(temperature.size()));
}

Triad Sensor::max_temperature() const
{
    if (temperature.empty())
        return {};
    Triad m = temperature[0];
    for (const Triad& t : temperature)
        m = componentwise(m, t, larger);
    return m;
}

Triad Sensor::min_temperature() const
{
    if (temperature.empty())
        return {};
    Triad m = temperature[0];
    for (const Triad& t : temperature)
        m = componentwise(m, t, smaller);
    return m;
}

// The extremes are found per axis and may stem from different samples.
Triad Sensor::temperature_range() const
{
    return max_temperature() - min_temperature();
}

// Covers first up to but not including end; end must be greater than first, since the unsigned
// difference is the divisor.
Triad Sensor::mean_raw(std::size_t first, std::size_t end) const
{
    Triad sum;
    for (std::size_t i = first; i < end; ++i)
        sum += read_raw(i);
    return divided(sum, double(end - first));
}

// corrected is not turned along and has to be recomputed afterwards.
void Sensor::rotate_raw(const Matrix3& M)
{
    for (Triad& v : raw)
        v = transpose_times(M, v);
}

void Sensor::project_axes(const Triad& a, const Triad& b, const Triad& c)
{
    // The braces form the whole new triad before the assignment, so all three products see the old
    // v.
    for (Triad& v : raw)
        v = {dot(a, v), dot(b, v), dot(c, v)};
    for (Triad& v : corrected)
        v = {dot(a, v), dot(b, v), dot(c, v)};
}

void Sensor::smooth_raw()
{
    raw = smooth_triads(raw);
    corrected = raw;
}

// The accelerometer must be calibrated first and hold at least as many samples, since sample i of
// one is paired with sample i of the other. A merged accelerometer works as well.
void Sensor::apply_calibration_g(const Sensor& accelerometer)
{
    corrected.resize(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        corrected[i] = calibration_matrix * (raw[i] - bias) - g_sensitivity * accelerometer.read_corrected(i);
}

namespace {

void store_triad(float* out, const Triad& v)
{
    out[0] = float(v.x);
    out[1] = float(v.y);
    out[2] = float(v.z);
}

// Row-major: element (1, 2) lands in out[5].
void store_matrix(float* out, const Matrix3& M)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = float(M(i, j));
}

}  // namespace

// One file yields no slope, so the slope slots at 6 and 12 are zero. report must have derived
// scale and nonorthogonality before.
void Sensor::store_coefficients()
{
    store_triad(coefficient_set + 0, mean_temperature());
    store_triad(coefficient_set + 3, bias);
    store_triad(coefficient_set + 6, Triad());
    store_triad(coefficient_set + 9, scale);
    store_triad(coefficient_set + 12, Triad());
    store_matrix(coefficient_set + 15, nonorthogonality);
    store_matrix(coefficient_set + 24, g_sensitivity);
}

void Sensor::store_slope_coefficients(const Sensor& cold, const Sensor& hot)
{
    const Triad t_cold = cold.mean_temperature(), t_hot = hot.mean_temperature();
    // The line through the two files, per axis; 0 where they lie too close in temperature to
    // carry a slope.
    auto slope = [&t_cold, &t_hot](const Triad& a, const Triad& b) {
        Triad out;
        for (int k = 0; k < 3; ++k)
            component(out, k) = double(temperature_line_fit({component(a, k), component(b, k)},
                                                            {component(t_cold, k), component(t_hot, k)}, {1, 1})
                                           .slope);
        return out;
    };
    // The set has no slope slots for the matrices, so the mean of both files stands for all
    // temperatures.
    Matrix3 nonorthogonality_mean, g_sensitivity_mean;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            nonorthogonality_mean(i, j) = (cold.nonorthogonality(i, j) + hot.nonorthogonality(i, j)) / 2;
            g_sensitivity_mean(i, j) = (cold.g_sensitivity(i, j) + hot.g_sensitivity(i, j)) / 2;
        }
    // Reference temperature, bias and scale all come from the cold file, so they describe one
    // point of the line. A bias of 0.1 at 10 degC and 0.3 at 30 degC has slope 0.01 per degC.
    store_triad(coefficient_set + 0, t_cold);
    store_triad(coefficient_set + 3, cold.bias);
    store_triad(coefficient_set + 6, slope(cold.bias, hot.bias));
    store_triad(coefficient_set + 9, cold.scale);
    store_triad(coefficient_set + 12, slope(cold.scale, hot.scale));
    store_matrix(coefficient_set + 15, nonorthogonality_mean);
    store_matrix(coefficient_set + 24, g_sensitivity_mean);
}

void Sensor::low_pass_raw(double cut_off, double dt)
{
    const std::size_t start = std::min<std::size_t>(100, raw.size());
    if (start == 0)
        return;
    Triad sum;
    for (std::size_t i = 0; i < start; ++i)
        sum += raw[i];
    const Triad mean = divided(sum, double(start));
    // One filter per axis, as a filter carries state from sample to sample; seeding it with the
    // mean of the first samples starts it near the signal's level. Values pass through float, and
    // corrected is not updated.
    LowPassFilter filters[3] = {LowPassFilter(cut_off, dt), LowPassFilter(cut_off, dt), LowPassFilter(cut_off, dt)};
    filters[0].reset(float(mean.x));
    filters[1].reset(float(mean.y));
    filters[2].reset(float(mean.z));
    for (Triad& v : raw)
        v = {filters[0].update(float(v.x)), filters[1].update(float(v.y)), filters[2].update(float(v.z))};
}
