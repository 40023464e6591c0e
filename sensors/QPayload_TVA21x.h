#pragma once

#include "AnalogAxisBlock.h"
#include "QPayload.h"

// Sample block of type 28: one accel axis, 64 ADC words.
class QPayload_TVA21x : public QPayload, public AnalogAxisBlock
{
    Q_OBJECT

public:
    QPayload_TVA21x(const std::vector<uint8_t>& payload, int type);

    QString to_csv(QChar separator, QChar row_end) const override { return rows(separator, row_end); }
};
