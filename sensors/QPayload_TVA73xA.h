#pragma once

#include "AnalogTriadTemperatureBlock.h"
#include "QPayload.h"

// Sample block of type 30: accel x, y, z and temperature, 64 ADC words each.
class QPayload_TVA73xA : public QPayload, public AnalogTriadTemperatureBlock
{
    Q_OBJECT

public:
    QPayload_TVA73xA(const std::vector<uint8_t>& payload, int type);

    QString to_csv(QChar separator, QChar row_end) const override { return rows(separator, row_end); }
    QString to_calibration_csv(QChar separator, QChar row_end) const override
    {
        return calibration_rows(separator, row_end);
    }
    bool has_calibration_row() const override { return true; }
};
