#pragma once

#include "AnalogTriadBlock.h"
#include "QPayloadAdcBlock.h"

// Sample block of type 32: accel x, y, z, 64 ADC words each.
class QPayload_TVA652 : public QPayloadAdcBlock<AnalogTriadBlock>
{
    Q_OBJECT

public:
    QPayload_TVA652(const std::vector<uint8_t>& payload, int type);
};
