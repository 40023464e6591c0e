// The magnetometer fit of a calibration data set.

#include <sstream>

#include "CalibrationData.h"
#include "EllipsoidFitter.h"

// Fits each magnetometer triad on its own from raw samples, taking the bias from the fitted
// centre. The new matrix replaces the old one instead of multiplying it, and the log gets the
// corrected norm's RMS departure from 1.
void CalibrationData::calibrate_magnetometers()
{
    bind_merged_sensors();
    std::ostringstream entry;
    for (Sensor& m : magnetometers) {
        EllipsoidFitter fitter(accel_model_variant != 0);
        fitter.reset();
        const std::size_t n = m.sample_count();
        for (std::size_t j = 0; j < n; ++j)
            fitter.add_sample(Triad(), m.read_raw(j));
        m.bias = fitter.published_centre;
        m.calibration_matrix = fitter.alignment * fitter.published_matrix;
        m.apply_calibration();
        entry << "Magnetometer RMS(norm(m_b) - 1.0) = " << m.norm_rms(1.0) << '\n';
    }
    log.push_back(entry.str());
}
