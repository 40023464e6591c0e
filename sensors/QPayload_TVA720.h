#pragma once

#include "QPayloadAccelTriad.h"

// Sample block of type 6: three int16 LE accel words x, y, z.
class QPayload_TVA720 : public QPayloadAccelTriad<int16_t>
{
    Q_OBJECT

public:
    QPayload_TVA720(const std::vector<uint8_t>& payload, int type);
};
