#pragma once

#include "QPayload.h"

// Sample block of type 11: accel x, y, z, temperature and external ADC, int16 LE words whose
// lowest 2 bits carry no data.
class QPayload_TVA770 : public QPayload
{
    Q_OBJECT

public:
    QPayload_TVA770(const std::vector<uint8_t>& payload, int type);

    void scale_accel(double scale);
    void scale_temperature(double scale);
    void scale_external_adc(double scale);

    QString to_csv(QChar separator, QChar row_end) const override;
    QString to_calibration_csv(QChar separator, QChar row_end) const override;
    bool has_calibration_row() const override;

    double temperature = 0;
    int16_t raw_accel[3] = {};
    double accel[3] = {};
    double external_adc = 0;
};
