#pragma once

#include <QString>

#include <cstdint>

// The one-byte rate code with which the board takes a rate in steps of 1 kHz: the rate in Hz
// divided by 1000, minus 1. The board gives the rate back as (code + 1) x 1000 Hz.
class BoardRateCode
{
public:
    // A rate text such as "32000": read as a decimal integer (0 when it is none or does not
    // fit 32 bits), divided by 1000 toward zero, minus 1, as the low byte. "1000" gives 0.
    static uint8_t of_text(const QString& text);
};
