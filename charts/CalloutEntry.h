#pragma once

#include "Callout.h"

// One callout of a chart: its graphics item, owned, and the x value of the point it is
// anchored to (the callout leaves once that point has left the chart's data).
struct CalloutEntry
{
    CalloutEntry(Callout* item, double x)
        : item(item)
        , x(x)
    {
    }
    ~CalloutEntry() { delete item; }
    CalloutEntry(const CalloutEntry&) = delete;
    CalloutEntry& operator=(const CalloutEntry&) = delete;

    Callout* item;
    double x;
};
