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
QString QPayloadAccelTriad<Raw>::to_csv(QChar separator, QChar row_end) const
{
    const double* temperature = row_temperature();
    const double* gyro = row_gyro();
    QString row;
    row.reserve(gyro ? 128 : temperature ? 80 : 64);
    append_data_row(row, separator, row_end, time, {accel, 3}, {}, {gyro, gyro ? 3 : 0}, temperature);
    return row;
}

template <typename Raw>
QString QPayloadAccelTriad<Raw>::to_calibration_csv(QChar separator, QChar row_end) const
{
    const double* gyro = row_gyro();
    QString row;
    row.reserve(gyro ? 208 : 112);
    append_calibration_row(row, separator, row_end, time, accel, gyro, row_temperature());
    return row;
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

template class QPayloadAccelTriad<int16_t>;
template class QPayloadAccelTriad<int32_t>;
