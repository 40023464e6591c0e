#pragma once

#include "QPayload.h"

// Sample block of type 2: three int16 LE accel words x, y, z.
class QPayload_TVA6xxD : public QPayload
{
    Q_OBJECT

public:
    QPayload_TVA6xxD(const std::vector<uint8_t>& payload, int type);

    void scale_accel(double scale);

    QString to_csv(QChar separator, QChar row_end) const override;
    QString to_calibration_csv(QChar separator, QChar row_end) const override;
    bool has_calibration_row() const override;

    int16_t raw_accel[3] = {};
    double accel[3] = {};
};
