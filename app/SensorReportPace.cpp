#include "SensorReportPace.h"

#include <utility>

SensorReportPace::SensorReportPace(Show show)
    : show(std::move(show))
{
}

bool SensorReportPace::is_detected(Sensor_Detect_Status state)
{
    return !(int(state) & 0xFD);
}

void SensorReportPace::show_now(Sensor_Detect_Status state)
{
    // A detection shown ends what the last recording's end kept; a loss shown leaves the
    // screen built for no sensor.
    if (is_detected(state))
        end_notice.clear();
    else
        shown.clear();
    show(state);
}

void SensorReportPace::report(Sensor_Detect_Status state, bool ticking)
{
    const bool quiet = ticks_since_report > quiet_ticks && !shown_this_tick;
    if (!ticking || quiet) {
        waiting.reset();
        show_now(state);
        shown_this_tick = ticking;
    } else {
        waiting = state;
    }
    // After the show: a report whose show forgets the sensor starts no quiet spell.
    ticks_since_report = 0;
}

void SensorReportPace::tick()
{
    if (ticks_since_report <= quiet_ticks)
        ++ticks_since_report;
    shown_this_tick = false;
    if (!waiting || (!is_detected(*waiting) && ticks_since_report <= quiet_ticks))
        return;
    const Sensor_Detect_Status state = *waiting;
    waiting.reset();
    show_now(state);
    shown_this_tick = true;
}

void SensorReportPace::forget()
{
    waiting.reset();
    shown.clear();
    ticks_since_report = quiet_ticks + 1;
    shown_this_tick = false;
}
