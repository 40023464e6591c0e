#pragma once

#include "QPayload.h"

// Sample block of type 7: accel x, y, z as 24-bit LE words of 20 significant bits, then an
// int16 LE temperature.
class QPayload_TVA73xD : public QPayload
{
    Q_OBJECT

public:
    QPayload_TVA73xD(const std::vector<uint8_t>& payload, int type);

    void scale_accel(double scale);
    void scale_temperature(double scale);

    QString to_csv(QChar separator, QChar row_end) const override;
    QString to_calibration_csv(QChar separator, QChar row_end) const override;
    bool has_calibration_row() const override;

    double temperature = 0;
    int32_t raw_accel[3] = {};
    double accel[3] = {};
};
