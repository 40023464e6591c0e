#pragma once

#include "QPayloadAccelTriad.h"

// An accel triad block that also carries a temperature, written after the axes in both rows.
// The families differ in how they code and scale it, so the setters stay theirs. No Q_OBJECT,
// like its base.
template <typename Raw>
class QPayloadAccelTemperature : public QPayloadAccelTriad<Raw>
{
public:
    double temperature = 0;

protected:
    QPayloadAccelTemperature(const std::vector<uint8_t>& payload, int type);

    const double* row_temperature() const override;
};

extern template class QPayloadAccelTemperature<int16_t>;
extern template class QPayloadAccelTemperature<int32_t>;
