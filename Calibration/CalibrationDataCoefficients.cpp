// The coefficient set applied back to the recording, and the table calibration of one file
// that builds on it.

#include <algorithm>
#include <sstream>

#include "CalibrationData.h"

namespace {

// The coefficient set's nine numbers from offset as a row-major matrix, plus add on the
// diagonal: the set keeps the non-orthogonality as its departure from the identity.
Matrix3 stored_matrix(const float* set, int offset, double add)
{
    Matrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = double(set[offset + 3 * r + c]) + (r == c ? add : 0.0);
    return m;
}

// One triad's samples from the numbers the settings file carries. Per axis the bias and the
// scale error at the sample's temperature, then the non-orthogonality, then for gyroscopes the
// g-sensitivity times the accelerometer's corrected triad of the same epoch.
void apply_set(Sensor& s, bool use_tables, const Sensor* accelerometer)
{
    const float* set = s.coefficient_set;
    const Matrix3 axes = stored_matrix(set, 15, 1.0);
    const Matrix3 g = stored_matrix(set, 24, 0.0);
    const std::size_t n = std::min(s.raw.size(), s.temperature.size());
    s.corrected.resize(s.raw.size());
    for (std::size_t i = 0; i < n; ++i) {
        // apply_work: bias and scale error; table_work: the same from the tables.
        Triad u;
        for (int a = 0; a < 3; ++a) {
            const double T = component(s.temperature[i], a);
            const double offset = T - double(set[a]);
            double& bias = component(use_tables ? s.table_work[0] : s.apply_work[0], a);
            double& scale = component(use_tables ? s.table_work[1] : s.apply_work[1], a);
            if (use_tables) {
                bias = double(s.bias_tables[a].interpolate(T));
                scale = double(s.scale_tables[a].interpolate(T));
            } else {
                bias = double(set[3 + a]) + double(set[6 + a]) * offset;
                scale = double(set[9 + a]) + double(set[12 + a]) * offset;
            }
            component(u, a) = (1.0 + scale) * (component(s.raw[i], a) - bias);
            if (!use_tables)
                component(u, a) -= double(s.offset_tables[a].interpolate(offset));
        }
        Triad v = axes * u;
        if (accelerometer)
            v = v - g * accelerometer->read_corrected(i);
        s.corrected[i] = v;
    }
}

}  // namespace

void CalibrationData::apply_coefficient_set(bool use_tables)
{
    bind_merged_sensors();
    // The gyroscopes read the accelerometers' new samples, so those go first.
    for (Sensor& s : accelerometers)
        apply_set(s, use_tables, nullptr);
    const bool with_accelerometer = !accelerometers.empty();
    for (Sensor& s : gyroscopes)
        apply_set(s, use_tables, with_accelerometer ? &accelerometer : nullptr);
}

bool CalibrationData::calibrate_temperature_alone()
{
    // The data set is its own result: moved into the list for the step and back after it,
    // so no series is copied.
    std::vector<CalibrationData> own;
    own.push_back(std::move(*this));
    const bool fitted = calibrate_temperature(own.front(), own);
    *this = std::move(own.front());
    bind_merged_sensors();
    if (!fitted)
        return false;
    apply_coefficient_set(false);
    std::ostringstream text;
    for (std::vector<Sensor>* list : {&accelerometers, &gyroscopes, &magnetometers})
        for (Sensor& s : *list)
            s.pwl_temperature_calibration(text, log_temperature_tables != 0);
    log.push_back(text.str());
    return save_calibrated_data_file();
}
