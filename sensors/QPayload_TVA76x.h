#pragma once

#include "QPayload.h"

// Sample block of type 8: accel x, y, z and temperature, int16 LE words.
class QPayload_TVA76x : public QPayload
{
    Q_OBJECT

public:
    QPayload_TVA76x(const std::vector<uint8_t>& payload, int type);

    void scale_accel(double scale);
    void scale_temperature(double scale, double offset);

    QString to_csv(QChar separator, QChar row_end) const override;
    QString to_calibration_csv(QChar separator, QChar row_end) const override;
    bool has_calibration_row() const override;

    double temperature = 0;
    int16_t raw_accel[3] = {};
    double accel[3] = {};
};
