#pragma once

#include "AnalogAxisBlock.h"
#include "QPayloadAdcBlock.h"

// Sample block of type 28: one accel axis, 64 ADC words.
class QPayload_TVA21x : public QPayloadAdcBlock<AnalogAxisBlock>
{
    Q_OBJECT

public:
    QPayload_TVA21x(const std::vector<uint8_t>& payload, int type);
};
