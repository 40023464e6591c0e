#pragma once

#include <cstdint>

#include "Triad.h"

class Sensor;

// A trimmed run of static epochs. Its users read the bounds differently: the static flags
// cover first .. last - 1, the mean and the accelerometer fit first .. last inclusive, and a
// packet treats last as one past its end.
struct StaticInterval
{
    Sensor* sensor = nullptr;
    uint64_t first = 0;
    uint64_t last = 0;

    // Mean corrected triad of the sensor (which must be set) over first .. last inclusive.
    Triad mean() const;
};
