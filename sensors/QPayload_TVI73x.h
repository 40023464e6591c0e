#pragma once

#include "QPayload.h"

// Sample block of type 20 (IMU): gyro x, y, z, accel x, y, z, uint16 LE temperature; the word
// coding follows the model.
class QPayload_TVI73x : public QPayload
{
    Q_OBJECT

public:
    QPayload_TVI73x(const std::vector<uint8_t>& payload, uint8_t data_bits, int type, int model_code);

    void scale_accel(double scale);
    void scale_gyro(double scale);
    void scale_temperature(double scale);

    QString to_csv(QChar separator, QChar row_end) const override;
    QString to_calibration_csv(QChar separator, QChar row_end) const override;
    bool has_calibration_row() const override;

    double temperature = 0;
    double accel[3] = {};
    double gyro[3] = {};
    int32_t raw_accel[3] = {};
    int32_t raw_gyro[3] = {};
    int32_t raw_temperature = 0;
};
