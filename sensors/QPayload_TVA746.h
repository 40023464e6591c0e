#pragma once

#include "AnalogTriadTemperatureBlock.h"
#include "QPayloadAdcBlock.h"

// Sample block of type 33: accel x, y, z and temperature, 64 ADC words each.
class QPayload_TVA746 : public QPayloadAdcBlock<AnalogTriadTemperatureBlock>
{
    Q_OBJECT

public:
    QPayload_TVA746(const std::vector<uint8_t>& payload, int type);
};
