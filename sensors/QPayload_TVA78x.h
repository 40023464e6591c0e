#pragma once

#include "QPayloadAccelTriad.h"

// Sample block of type 9: accel x, y, z as int16 BE words of 12 significant bits.
class QPayload_TVA78x : public QPayloadAccelTriad<int16_t>
{
    Q_OBJECT

public:
    QPayload_TVA78x(const std::vector<uint8_t>& payload, int type);
};
