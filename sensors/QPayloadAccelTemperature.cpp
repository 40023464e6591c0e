/*
 * Gives the base's rows and sample view a temperature by returning the address of the member that
 * the derived families fill and scale.
 */
#include "QPayloadAccelTemperature.h"

template <typename Raw>
QPayloadAccelTemperature<Raw>::QPayloadAccelTemperature(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTriad<Raw>(payload, type)
{
}

template <typename Raw>
const double* QPayloadAccelTemperature<Raw>::row_temperature() const
{
    return &temperature;
}

template class QPayloadAccelTemperature<int16_t>;
template class QPayloadAccelTemperature<int32_t>;
