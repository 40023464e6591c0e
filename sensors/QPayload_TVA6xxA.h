#pragma once

#include "AnalogTriadBlock.h"
#include "QPayloadAdcBlock.h"

// Sample block of type 31: accel x, y, z, 64 ADC words each.
class QPayload_TVA6xxA : public QPayloadAdcBlock<AnalogTriadBlock>
{
    Q_OBJECT

public:
    QPayload_TVA6xxA(const std::vector<uint8_t>& payload, int type);
};
