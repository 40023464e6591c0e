/*
 * Loads a recording into sensor triads and holds the state that a calibration run shares. load
 * finds the sampling rate, picks a decimation factor, reads the a, g and m triads in turn and
 * writes what happened to the log; an unusable recording ends in fail, which clears ok. dt is the
 * recorded step until the triads are read and the decimated one afterwards. The remaining methods
 * derive roll, pitch and heading from single readings, and error rates from the stored navigation
 * errors.
 */
#include "CalibrationData.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Attitude.h"
#include "Geodesy.h"
#include "SquareMatrix.h"
#include "csv/ColumnReader.h"

namespace {

// The highest rate a recording keeps: faster ones are block-averaged down.
constexpr long long highest_kept_rate = 400;

const char* const separator = "----------------------------------------";

// The decimation factor of a recording at c Hz: the first divisor of c from ceil(c / 400) on,
// looked for up to twice that; ceil(c / 400) when none divides (a prime rate would otherwise
// be taken down to 1 Hz).
long long decimation_for(long long c)
{
    if (c <= highest_kept_rate)
        return 1;
    // Rounds up in integers. 1000 Hz starts at 3, which does not divide it, and settles on 4,
    // giving 250 Hz; the prime 401 finds nothing among 2, 3 and 4 and is taken down by 2.
    const long long first = (c + highest_kept_rate - 1) / highest_kept_rate;
    for (long long d = first; d <= 2 * first; ++d)
        if (c % d == 0)
            return d;
    return first;
}

double round_to_grid(double v)
{
    // Time stamps carry rounding noise, and the rate is truncated later: a step of 0.0100000000002
    // would give 99 Hz, but on this grid of 1e-8 it is 0.01 and gives 100.
    return std::round(v * 1e8) / 1e8;
}

// The header line of the recording at path; empty when it cannot be read.
std::string header_line(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string header;
    std::getline(in, header);
    return header;
}

}  // namespace

CalibrationData::CalibrationData()
{
    reset();
}

CalibrationData::CalibrationData(const std::string& path) : CalibrationData()
{
    load(path);
}

void CalibrationData::reset()
{
    packets.clear();
    min_static_epochs = 50;
    static_trim = 0.05;
    // Taken at the latitude and height held now; setting either afterwards does not change
    // accel_norm by itself.
    accel_norm = normal_gravity(latitude, height);
    ins_summaries.clear();
    position_errors.clear();
    velocity_errors.clear();
}

// Takes the rate from the median step of the time column. When none is found dt is left as it was,
// so the default named in the log holds only if dt still has its initial value.
void CalibrationData::detect_frequency(const std::string& path)
{
    std::ostringstream entry;
    bool found = false;
    try {
        io::ColumnReader<1> reader(path.c_str());
        reader.bind_columns(io::ExtraColumnsAllowed, "time");
        std::vector<double> times;
        double t = 0;
        while (reader.next_row(t))
            times.push_back(t);
        if (times.size() >= 2) {
            std::vector<double> steps(times.size() - 1);
            for (std::size_t i = 1; i < times.size(); ++i)
                steps[i - 1] = std::fabs(times[i] - times[i - 1]);
            // The median ignores a few gaps from lost frames: steps of 0.01, 0.05 and 0.01 give
            // index 1 and so 0.01, where a mean would give 0.023. nth_element orders no more than
            // this needs.
            const std::size_t middle = (times.size() - 1) / 2;
            std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(middle), steps.end());
            const double m = round_to_grid(steps[middle]);
            // A step of 0, inf or NaN, or one longer than a second, is no sampling rate.
            const double f = std::trunc(1 / m);
            if (std::isfinite(m) && m > 0 && std::isfinite(f) && f >= 1) {
                dt = 1 / f;
                found = true;
            }
        }
    } catch (const std::exception&) {
        // A file that cannot be read, or has no time column, is no error yet: load carries on, and
        // the triads report their own failures.
        found = false;
    }
    if (found)
        entry << "Data frequency = " << 1 / dt << "Hz" << '\n';
    else
        entry << "Unable to identify data frequency. Assuming default frequency of 100Hz." << '\n';
    log.push_back(entry.str());
}

void CalibrationData::set_path(const std::string& path)
{
    source_path = path;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory = path + "/";
        file_name = path;
    } else {
        // "/data/run.csv" becomes directory "/data/" and file name "run.csv"; the slash is put
        // back because the directory is kept with it.
        directory = path.substr(0, slash) + "/";
        file_name = path.substr(slash + 1);
    }
}

void CalibrationData::load(const std::string& path)
{
    set_path(path);
    detect_frequency(path);

    std::ostringstream entry;
    const long long c = std::llround(1 / dt);
    const long long d = decimation_for(c);
    if (d > 1)
        entry << "File " << path << " with frequency " << c << "(Hz) will be downsampled with rate " << d << '\n';
    // The triads are read at the recorded step, and lost frames are turned into seconds with it,
    // so it is saved before dt takes the decimated value.
    const double recorded_dt = dt;

    accelerometers.clear();
    gyroscopes.clear();
    magnetometers.clear();
    no_accelerometer_columns = false;
    // Refusals are collected here so that they can follow the counts of loaded triads in the log
    // entry.
    std::vector<std::string> rejected;
    std::string accelerometer_refused;  // why a1 was not used, when it was not
    Sensor sensor;
    const std::pair<const char*, std::vector<Sensor>*> kinds[3] = {
        {"a", &accelerometers}, {"g", &gyroscopes}, {"m", &magnetometers}};
    for (const auto& [letter, list] : kinds) {
        // Numbering has to run without a gap: the first triad that does not load ends its kind, so
        // with a1, a2 and a4 in the file a4 is never tried. An empty load_failure is the ordinary
        // end of the list and is not logged.
        for (int i = 1;; ++i) {
            const std::string prefix = letter + std::to_string(i);
            if (!sensor.load(prefix, path, recorded_dt, int(d))) {
                if (!sensor.load_failure.empty()) {
                    rejected.push_back("Triad " + prefix + " not used: " + sensor.load_failure);
                    if (prefix == "a1")
                        accelerometer_refused = rejected.back();
                }
                break;
            }
            // The loaded triad moves into its list: its series are the size of the recording.
            list->push_back(std::move(sensor));
            // A moved-from object holds no defined contents, so the next triad starts from a fresh
            // one.
            sensor = Sensor();
        }
    }
    // Averaging d samples into one lengthens the step: 1000 Hz taken down by 4 gives 0.004 s.
    dt = double(d) * recorded_dt;
    // One record per kept sample of the first accelerometer, so this has to wait until the triads
    // are loaded.
    epochs.assign(accelerometers.empty() ? 0 : accelerometers.front().sample_count(), EpochRecord());

    entry << separator << '\n';
    entry << "File " << path << " loaded" << '\n';
    entry << "Identified " << accelerometers.size() << " sets of accelerometer data triads" << '\n';
    entry << "Identified " << gyroscopes.size() << " sets of gyroscope data triads" << '\n';
    entry << "Identified " << magnetometers.size() << " sets of magnetometer data triads" << '\n';
    for (const std::string& reason : rejected)
        entry << reason << '\n';
    if (accelerometers.empty()) {
        // A triad short of a column is one the recording was meant to hold.
        no_accelerometer_columns = accelerometer_refused.empty() && triad_columns_missing(header_line(path), "a1").size() == 6;
        const std::string none = "No accelerometer triad: " + file_name + " cannot be calibrated";
        entry << none << '\n';
        // The triad's own refusal (a bad number, a gap in time) is what to mend in the file.
        fail(accelerometer_refused.empty() ? none : none + " (" + accelerometer_refused + ")");
    } else if (accelerometers.front().lost_frames > 0) {
        // Loss is reported from the first accelerometer alone, for the whole recording.
        const Sensor& first = accelerometers.front();
        entry << separator << '\n';
        entry << "Data Loss Detected and Linearly Compensated" << '\n';
        entry << "Total Data Loss = " << first.lost_frames << " frames ~ " << first.lost_frames * recorded_dt << "s"
              << '\n';
        entry << "Maximum Local Data Loss = " << first.max_lost_run << " frames ~ "
              << first.max_lost_run * recorded_dt << "s" << '\n';
    }
    log.push_back(entry.str());
}

std::vector<std::string> CalibrationData::triad_columns_missing(const std::string& header, const std::string& prefix)
{
    std::string line = header;
    // A header from a file with CR LF line ends keeps its '\r', which would make the last column's
    // name match nothing.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    const std::string names[6] = {prefix + "x",       prefix + "y",       prefix + "z",
                                  "t" + prefix + "x", "t" + prefix + "y", "t" + prefix + "z"};
    bool named[6] = {};
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) {
        // A blank field gives npos, for which substr would throw, so it becomes an empty name
        // instead. Only spaces are trimmed, not tabs.
        const std::size_t begin = field.find_first_not_of(' ');
        const std::string name = begin == std::string::npos ? std::string()
                                                            : field.substr(begin, field.find_last_not_of(' ') + 1 - begin);
        for (int k = 0; k < 6; ++k)
            named[k] = named[k] || name == names[k];
    }
    // For prefix "a1", the header "time, a1x,a1y" leaves a1z, ta1x, ta1y and ta1z, in the order of
    // names.
    std::vector<std::string> missing;
    for (int k = 0; k < 6; ++k)
        if (!named[k])
            missing.push_back(names[k]);
    return missing;
}

void CalibrationData::fail(const std::string& why)
{
    // The first reason is the cause; what fails after it follows from it.
    if (ok || failure.empty())
        failure = why;
    // Cleared after the test above, which reads it: while ok still holds, any old text in failure
    // is replaced.
    ok = false;
}

std::string CalibrationData::log_text() const
{
    std::string text;
    for (const std::string& entry : log)
        text += entry;
    return text;
}

double CalibrationData::duration() const
{
    // The first kind present decides, accelerometers before gyroscopes before magnetometers.
    // Sample counts are those after decimation, which is what dt belongs to.
    if (!accelerometers.empty())
        return dt * double(accelerometers.front().sample_count());
    if (!gyroscopes.empty())
        return dt * double(gyroscopes.front().sample_count());
    if (!magnetometers.empty())
        return dt * double(magnetometers.front().sample_count());
    return 0;
}

void CalibrationData::bind_merged_sensors()
{
    accelerometer.average_group(&accelerometers);
    gyroscope.average_group(&gyroscopes);
    magnetometer.average_group(&magnetometers);
}

Triad CalibrationData::attitude_from_gravity(const Triad& f) const
{
    return {std::atan2(-f.y, -f.z), std::asin(f.x / norm(f)), 0};
}

Triad CalibrationData::attitude_from_gravity_and_field(const Triad& f, const Triad& m) const
{
    Triad a = attitude_from_gravity(f);
    const double sr = std::sin(a.x), cr = std::cos(a.x), sp = std::sin(a.y), cp = std::cos(a.y);
    // Levels the field with the roll and pitch just found, then takes the heading from its
    // horizontal parts. Lying level with m = (20, -10, 40), this is atan2(10, 20), about 26.6
    // degrees from the direction of the horizontal field.
    a.z = std::atan2(sr * m.z - cr * m.y, cp * m.x + sp * sr * m.y + sp * cr * m.z);
    return a;
}

namespace {

double quantised(double v, double k)
{
    // k is the number of steps per unit: 1.234 with k = 100 gives 1.23.
    return std::round(v * k) / k;
}

Triad quantised(const Triad& v, double k)
{
    return {quantised(v.x, k), quantised(v.y, k), quantised(v.z, k)};
}

}  // namespace

Triad CalibrationData::rounded_attitude_from_gravity(const Triad& f, double k) const
{
    // The readings are rounded, not the angles, so inputs that round to the same steps give
    // exactly the same attitude.
    return attitude_from_gravity(quantised(f, k));
}

Triad CalibrationData::rounded_attitude_from_gravity_and_field(const Triad& f, const Triad& m, double k) const
{
    return attitude_from_gravity_and_field(quantised(f, k), quantised(m, k));
}

Triad CalibrationData::attitude_from_gravity_and_declination(const Triad& f, const Triad& m,
                                                             const Triad& declination) const
{
    Triad a = attitude_from_gravity(f);
    const double sr = std::sin(a.x), cr = std::cos(a.x), sp = std::sin(a.y), cp = std::cos(a.y);
    const double E = sr * m.z - cr * m.y;
    const double N = cp * m.x + sp * sr * m.y + sp * cr * m.z;
    // declination holds a cosine in x and a sine in y. A common positive factor cancels in the
    // atan2 below, but both zero leave no inverse. A heading of 30 degrees with a declination of
    // 10 comes out as 20.
    SquareMatrix<2> turn;
    turn(0, 0) = declination.x;
    turn(0, 1) = -declination.y;
    turn(1, 0) = declination.y;
    turn(1, 1) = declination.x;
    // The inverse of [[c, -s], [s, c]] turns the heading back by the declination.
    const SquareMatrix<2> back = turn.inverse();
    const double n = back(0, 0) * N + back(0, 1) * E;
    const double e = back(1, 0) * N + back(1, 1) * E;
    a.z = std::atan2(e, n);
    return a;
}

void CalibrationData::reload()
{
    const std::string path = source_path;
    log.clear();
    // load neither restores the default step nor sets ok again, and it appends to the log, so all
    // of these have to be put back before it runs.
    dt = 0.01;
    ok = true;
    failure.clear();
    load(path);
}

void CalibrationData::reset_all()
{
    // reset leaves the epochs alone, so they are dropped here. The loaded triads, the log and ok
    // survive both.
    epochs.clear();
    reset();
}

void CalibrationData::fill_values(std::vector<double>& list, double value)
{
    std::fill(list.begin(), list.end(), value);
}

void CalibrationData::fill_triads(std::vector<Triad>& list, const Triad& value)
{
    std::fill(list.begin(), list.end(), value);
}

double CalibrationData::last_position_error() const
{
    return position_errors.empty() ? 0 : position_errors.back();
}

double CalibrationData::last_velocity_error() const
{
    return velocity_errors.empty() ? 0 : velocity_errors.back();
}

double CalibrationData::position_error_rate() const
{
    const double t = duration();
    // A constant acceleration error moves the position with the square of time, so dividing by it
    // makes recordings of different length comparable: 50 after 100 s gives 0.005. The duration
    // must not be zero.
    return last_position_error() / (t * t);
}

double CalibrationData::velocity_error_rate() const
{
    return last_velocity_error() / duration();
}

namespace {

double improvement(const std::vector<double>& errors)
{
    if (errors.size() < 2)
        return 0;
    // Compares the last two runs only, as a fraction of the earlier error, which must not be zero:
    // 10 then 4 gives 0.6, and 4 then 10 gives -1.5, a worsening.
    const double before = errors[errors.size() - 2];
    return (before - errors.back()) / before;
}

}  // namespace

double CalibrationData::position_error_improvement() const
{
    return improvement(position_errors);
}

double CalibrationData::velocity_error_improvement() const
{
    return improvement(velocity_errors);
}
