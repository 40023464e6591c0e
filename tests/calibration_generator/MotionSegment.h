#pragma once

#include "Triad.h"

// One entry of a recording's schedule: a rest in the current attitude, or a turn about a
// fixed body axis by an angle. A turn's rate rises from and falls back to zero
// (angle / duration (1 - cos(2 pi tau / duration))), so rests begin and end smoothly.
struct MotionSegment
{
    enum Kind
    {
        Rest,
        Turn
    };

    Kind kind = Rest;
    double duration = 0;  // s
    Triad axis;           // body frame; normalised when the turn is made
    double angle = 0;     // rad

    static MotionSegment rest(double seconds)
    {
        MotionSegment s;
        s.duration = seconds;
        return s;
    }

    static MotionSegment turn(const Triad& axis, double angle, double seconds)
    {
        MotionSegment s;
        s.kind = Turn;
        s.duration = seconds;
        s.axis = axis * (1 / norm(axis));
        s.angle = angle;
        return s;
    }
};
