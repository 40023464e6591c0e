/*
 * Turns one accel triad into scaled values, CSV rows and a sample view. Derived constructors fill
 * raw_accel, and scale_accel() must run before the rows or the view show anything but zeros.
 * Optional channels come through the virtual row_temperature() and row_gyro(), whose null results
 * here mean the block has none.
 */
#include "QPayloadAccelTriad.h"

template <typename Raw>
QPayloadAccelTriad<Raw>::QPayloadAccelTriad(const std::vector<uint8_t>& payload, int type)
    : QPayload(payload, type)
{
}

template <typename Raw>
void QPayloadAccelTriad<Raw>::scale_accel(double scale)
{
    scale_values(raw_accel, scale, accel);
}

template <typename Raw>
void QPayloadAccelTriad<Raw>::append_csv(QByteArray& out, char separator, char row_end) const
{
    const double* gyro = row_gyro();
    // Without a gyro the axis count is 0, so the row gets no gyro fields.
    this->append_data_row(out, separator, row_end, this->time, {accel, 3}, {}, {gyro, gyro ? 3 : 0},
                          row_temperature());
}

template <typename Raw>
void QPayloadAccelTriad<Raw>::append_calibration_csv(QByteArray& out, char separator, char row_end) const
{
    this->append_calibration_row(out, separator, row_end, this->time, accel, row_gyro(), row_temperature());
}

template <typename Raw>
void QPayloadAccelTriad<Raw>::apply_scales(const Scales& scales)
{
    scale_accel(scales.accel);
}

template <typename Raw>
QPayload::Samples QPayloadAccelTriad<Raw>::sample_view() const
{
    Samples view = this->one_sample();
    this->point_at(view.accel, accel);
    view.temperature = row_temperature();
    // Each channel holds one sample, so axis k starts at gyro + k.
    if (const double* gyro = row_gyro())
        for (int k = 0; k < 3; ++k)
            view.gyro[k] = gyro + k;
    return view;
}

template <typename Raw>
bool QPayloadAccelTriad<Raw>::has_calibration_row() const
{
    return true;
}

template <typename Raw>
const double* QPayloadAccelTriad<Raw>::row_temperature() const
{
    return nullptr;
}

template <typename Raw>
const double* QPayloadAccelTriad<Raw>::row_gyro() const
{
    return nullptr;
}

// The header declares these instantiations extern, so another Raw type needs a line both here and
// there.
template class QPayloadAccelTriad<int16_t>;
template class QPayloadAccelTriad<int32_t>;
