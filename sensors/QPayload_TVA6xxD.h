#pragma once

#include "QPayloadAccelTriad.h"

// Sample block of type 2: three int16 LE accel words x, y, z.
class QPayload_TVA6xxD : public QPayloadAccelTriad<int16_t>
{
    Q_OBJECT

public:
    QPayload_TVA6xxD(const std::vector<uint8_t>& payload, int type);
};
