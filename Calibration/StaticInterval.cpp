/*
 * Averages a sensor's corrected samples with both bounds counted: first 10, last 14 divides by 5.
 */
#include "StaticInterval.h"

#include "Sensor.h"

Triad StaticInterval::mean() const
{
    Triad sum;
    for (uint64_t i = first; i <= last; ++i)
        sum += sensor->read_corrected(i);
    const double n = double(last - first + 1);
    return {sum.x / n, sum.y / n, sum.z / n};
}
