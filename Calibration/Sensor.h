#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "Matrix3.h"
#include "Table.h"
#include "Triad.h"

// One sensor triad of a calibration recording (three axes of an accelerometer, gyroscope or
// magnetometer) and everything the calibration learns about it. The calibration model is
//   corrected = calibration_matrix (raw - bias)
// and for gyroscopes minus g_sensitivity times the merged accelerometer's corrected triad.
//
// A merged sensor has no series of its own: it reads the mean of a group of sensors through
// the same accessors, so packets and tests treat both alike without copying series.
class Sensor
{
public:
    using Accessor = Triad (Sensor::*)(std::size_t) const;

    // The moving statistics need this many samples: the static thresholds are taken over the
    // first 700 entries.
    static constexpr std::size_t minimum_samples = 700;
    static constexpr std::size_t statistics_window = 30;

    explicit Sensor(std::string name = std::string());

    void reset_parameters();

    // "Acc", "Gyr", "Mgn" or "NA" from the letters of the name (a, g, m tested in that order),
    // and 1, 2, 3 or 0.
    std::string kind_text() const;
    int kind() const;
    // Own raw triads; a merged sensor's is its first member's (an empty group throws
    // std::out_of_range).
    std::size_t sample_count() const;

    // Reads the triad with column prefix p from a calibration CSV file with sample period dt,
    // filling lost frames, block-averaging by the decimation factor and taking gyroscopes to
    // rad/s. False when the file lacks the columns or cannot be read, and also when the triad
    // is unusable (non-finite values, a gap or a loss beyond the limits, too few samples):
    // load_failure then says why, for the data set's log.
    bool load(const std::string& prefix, const std::string& path, double dt, int decimation);
    // The moving SD and range over the window, and the thresholds of a still epoch: three times
    // the largest of each over the first 700 samples, that largest taken no smaller than a rest
    // whose value lies at a code boundary shows (half a code of SD, a code of range).
    void compute_statistics(std::size_t window);
    bool is_static(std::size_t i) const;

    void average_group(std::vector<Sensor>* members);

    Triad read_raw(std::size_t i) const { return (this->*raw_at)(i); }
    Triad read_corrected(std::size_t i) const { return (this->*corrected_at)(i); }

    bool remove_initial_bias(std::size_t n);
    void apply_calibration();
    double norm_rms(double reference) const;
    Triad mean_temperature() const;
    Triad max_temperature() const;
    Triad min_temperature() const;
    Triad temperature_range() const;
    Triad mean_raw(std::size_t first, std::size_t end) const;

    // The per-triad block of a file's report: derives scale (s - 1) and nonorthogonality
    // (Q N^-1 - I) from the calibration matrix M = Q N^-1 diag(s) and stores them, then with
    // print writes the block to out and a line to "angles.csv" in the working directory. The
    // alternative decomposition is not built: it only says so on the standard output. Throws
    // singulat_mat_exception when M is singular.
    void report(std::ostream& out, bool print, bool alternative);

    // Kept for tools around the temperature model; no calibration flow calls them.
    // One file's table calibration: per axis the calibrated samples binned over temperature
    // (0.5 degC), shrunk to 10 points, shifted to reference_bias at the coefficient set's
    // reference temperature; the points fill offset_tables and every calibrated sample loses
    // the table's value (raw keeps the value before). Bin lines, and with print the heading and
    // the offsets, go to log.
    void pwl_temperature_calibration(std::ostream& log, bool print);
    // The coefficient set as text lines: bias, scale, the three non-orthogonality rows,
    // reference temperature and the two slopes.
    void print_coefficients(std::ostream& out) const;

    // Kept for the coefficient-set tools; no calibration flow calls them.
    void rotate_raw(const Matrix3& M);
    void project_axes(const Triad& a, const Triad& b, const Triad& c);
    void smooth_raw();
    void apply_calibration_g(const Sensor& accelerometer);
    void store_coefficients();
    void store_slope_coefficients(const Sensor& cold, const Sensor& hot);
    void low_pass_raw(double cut_off, double dt);

    std::vector<double> time;
    std::vector<Triad> raw;
    std::vector<Triad> corrected;
    std::vector<Triad> temperature;
    std::vector<Triad> moving_sd;
    std::vector<Triad> moving_range;
    double static_thresholds[6] = {};
    // Per axis, the code step the recording's values show (smallest_steps of the samples as
    // read, before decimation; in the raw unit); 0 when unknown. The static thresholds are never
    // finer than it allows.
    Triad resolution;
    std::vector<Sensor>* group = nullptr;
    // Reference temperature[3], bias[3], bias slope[3], scale[3], scale slope[3],
    // non-orthogonality[9] and g-sensitivity[9], both row-major.
    float coefficient_set[33] = {};
    // Per axis x, y, z: the temperature calibration had no spread of temperature to fit the
    // set's two slopes from (the files taken in lie closer in temperature there than a slope
    // needs, least_slope_spread): they are 0.
    bool unfitted_temperature_slopes[3] = {};
    // Per axis: how far apart the mean temperatures of the files taken in lie, degC.
    double temperature_spreads[3] = {};
    // The files taken in hold temperature readings: a sensor without a temperature sensor
    // records 0 throughout, and its slopes are 0 for want of any temperature.
    bool temperature_recorded = true;
    Table<float, 10ull> offset_tables[3];
    Triad apply_work[2];
    float nonorthogonality_at_zero[9] = {};
    float g_sensitivity_at_zero[9] = {};
    Table<float, 10ull> bias_tables[3];
    Table<float, 10ull> scale_tables[3];
    Triad table_work[2];
    Triad reference_temperature;
    Triad reference_bias;
    Triad bias;
    Triad scale;
    Matrix3 calibration_matrix;
    Matrix3 g_sensitivity;
    Matrix3 nonorthogonality;
    std::string name;
    Accessor raw_at = &Sensor::own_raw;
    Accessor corrected_at = &Sensor::own_corrected;
    int lost_frames = 0;
    int max_lost_run = 0;
    std::string load_failure;

private:
    Triad own_raw(std::size_t i) const { return raw[i]; }
    Triad own_corrected(std::size_t i) const { return corrected[i]; }
    Triad group_raw(std::size_t i) const;
    Triad group_corrected(std::size_t i) const;

    // Appends the samples a gap before the new sample (t, v, w) stands for. False (with
    // load_failure set) when the gap is beyond what a recording can have lost.
    bool fill_lost_frames(double t, const Triad& v, const Triad& w, double dt, std::size_t rows_read);
};

// Roll, pitch, yaw of the sensor's mounting in the board; nothing changes it.
extern const Triad mounting_orientation;
Matrix3 mounting_dcm();
