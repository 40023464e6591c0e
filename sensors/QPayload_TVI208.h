#pragma once

#include "AnalogAxisBlock.h"
#include "QPayloadAdcBlock.h"

// Sample block of type 29: one accel axis, 64 ADC words.
class QPayload_TVI208 : public QPayloadAdcBlock<AnalogAxisBlock>
{
    Q_OBJECT

public:
    QPayload_TVI208(const std::vector<uint8_t>& payload, int type);
};
