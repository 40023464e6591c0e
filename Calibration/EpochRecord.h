#pragma once

#include <cstdint>

#include "Triad.h"

// One epoch of a data set: whether it lies in a static interval, and the attitude (roll,
// pitch, yaw, rad) the whole-recording navigation test found there.
struct EpochRecord
{
    uint8_t is_static = 0;
    Triad attitude;
};
