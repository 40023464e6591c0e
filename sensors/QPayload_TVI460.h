#pragma once

#include "QPayload.h"

// Sample block of type 22 (IMU): accel x, y, z, gyro x, y, z, int16 LE temperature.
class QPayload_TVI460 : public QPayload
{
    Q_OBJECT

public:
    QPayload_TVI460(const std::vector<uint8_t>& payload, uint8_t data_bits, int type);

    void scale_accel(double scale);
    void scale_gyro(double scale);
    void scale_temperature(double scale, double offset);

    QString to_csv(QChar separator, QChar row_end) const override;
    QString to_calibration_csv(QChar separator, QChar row_end) const override;
    bool has_calibration_row() const override;

    double temperature = 0;
    double accel[3] = {};
    double gyro[3] = {};
    int32_t raw_accel[3] = {};
    int32_t raw_gyro[3] = {};
    int16_t raw_temperature = 0;
};
