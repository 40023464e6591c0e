#pragma once

#include "QSensors.h"

#include <QStringList>

#include <cstdint>

// The register layout of the TVA78x accelerometers and the TVR410 angular accelerometer, both
// with one fixed range: register 61 holds the output rate (bits 5-7), register 63 the power
// mode (bits 0-1), register 64 the self-test bits. Both classes build their settings and
// write their rate through these functions.
class FixedRangeRegisterLayout
{
public:
    static constexpr uint8_t rate_register = 61;
    static constexpr uint8_t power_register = 63;
    static constexpr uint8_t self_test_register = 64;

    // Channels, flags, rates, and the mode, self-test and rate options; `range_slot` is the
    // setting of the one range, shown second.
    static void setup(QSensors& sensor, const QStringList& interrupt_names, int range_slot);

    // Mode option index -> bits 0-1 of register 63.
    static void write_mode(QSensors& sensor, uint8_t index);
    // Self-test option index: bit 3 of `clear_address` cleared first, then bits 0-1 of 64.
    static void write_self_test(QSensors& sensor, int code, uint8_t clear_address);
    // Rate option index -> bits 5-7 of register 61.
    static void write_rate(QSensors& sensor, uint8_t index);
};
