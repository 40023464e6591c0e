#pragma once

#include "QPayloadAccelTriad.h"

// Sample block of types 3 and 4: three int16 LE accel words x, y, z.
class QPayload_TVA64xD : public QPayloadAccelTriad<int16_t>
{
    Q_OBJECT

public:
    QPayload_TVA64xD(const std::vector<uint8_t>& payload, int type);
};
