#pragma once

#include <QString>

#include <functional>
#include <optional>

enum class Sensor_Detect_Status : int;

// What the window shows of the board's sensor reports, and when. The sensor object and the log
// follow every report as it comes; the screen follows them at most once a tick, so that a board
// repeating reports at block rate costs the window little.
//
// A report after a quiet spell (no report for quiet_ticks ticks) is shown at once; one that
// follows others closer waits for the next tick, which shows the last report waiting: a
// detected sensor at that tick, a lost one only once a quiet spell has followed it (a contact
// that flaps keeps its blocks coming). Without the tick (no link) every report is shown at once.
//
// Beside that it keeps what the screen was last built for (so that a sensor found again whose
// loss was never shown is not built anew) and what a recording the sensor's loss ended kept:
// the loss may be shown a few ticks after the recording ended, and its status must not hide
// that. That notice ends with the next detection shown or the next recording, so that a later
// loss never shows an old recording's end.
class SensorReportPace
{
public:
    static constexpr int quiet_ticks = 5;

    // Shows a report on screen; it may call forget() (the sensor's configuration goes).
    using Show = std::function<void(Sensor_Detect_Status)>;
    explicit SensorReportPace(Show show);

    // A report has come; `ticking`: the window's tick runs.
    void report(Sensor_Detect_Status state, bool ticking);
    // The window's tick, first thing: shows the report waiting, if it is due.
    void tick();
    // The sensor's configuration goes: the waiting report (of the sensor that goes) and the
    // sensor shown are forgotten, and the next report is shown at once.
    void forget();

    // The catalogue and model of the detected sensor the screen was last built for, as the
    // window keys them; empty: none (a loss shown clears it).
    const QString& shown_sensor() const { return shown; }
    void set_shown_sensor(const QString& key) { shown = key; }

    // A recording ended at the sensor's loss, keeping what `notice` says.
    void recording_ended(const QString& notice) { end_notice = notice; }
    void recording_started() { end_notice.clear(); }
    // What a loss shown now says beside its status; empty: nothing.
    const QString& recording_end_notice() const { return end_notice; }

    // Status 0 and 2: a sensor the board identified; every other: none.
    static bool is_detected(Sensor_Detect_Status state);

private:
    void show_now(Sensor_Detect_Status state);

    Show show;
    std::optional<Sensor_Detect_Status> waiting;
    int ticks_since_report = quiet_ticks + 1;
    bool shown_this_tick = false;
    QString shown;
    QString end_notice;
};
