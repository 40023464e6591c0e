#pragma once

#include "QPayloadAccelTriad.h"

// Sample block of type 5: three int16 LE accel words x, y, z.
class QPayload_TVA69x : public QPayloadAccelTriad<int16_t>
{
    Q_OBJECT

public:
    QPayload_TVA69x(const std::vector<uint8_t>& payload, int type);
};
