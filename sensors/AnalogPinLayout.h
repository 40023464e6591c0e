#pragma once

#include "QSensors.h"

#include <QString>

#include <cstdint>
#include <initializer_list>

// What the analog families share. They have no registers: the board samples their outputs with
// its 24-bit ADC, 64 samples per channel and block, and their settings act on the board
// instead: the sensor-control pins, the ADC sample rate and the ADC filter type. The family
// classes build their settings and emit their requests through these functions, so one
// implementation serves every family that drives the same pins or offers the same rates.
//
// Option values and masks of the pin-driven settings describe the pin bits, which the board
// echoes in the status byte of every sample block; the board object selects the options from
// there.
class AnalogPinLayout
{
public:
    // The ADC rates: the long list (up to 256 kHz) or the short one (up to 64 kHz).
    enum class Rates { long_list, short_list };

    // One accel range: +-g_limit with its scale in m/s2 per ADC count (the stored double).
    struct Range
    {
        double g_limit = 0;
        double scale = 0;
    };

    // One part of a family. A part has one range, or two that a pin selects (second.g_limit
    // not 0). temperature_offset is used where the family has a temperature channel.
    struct Part
    {
        const char* model;
        int model_code;
        Range first;
        Range second;
        double temperature_offset;
    };

    static constexpr double temperature_scale = 300.0 / 4194304.0;
    // The pin that switches between the two ranges of a part.
    static constexpr uint8_t range_pin = 0x04;

    // Everything the analog families set alike: no register map, 64 samples per block, no gyro
    // or angular-accel channel, no external ADC, the rate list with its sample-rate options
    // (texts only) and default, and the filter-type setting. The family adds its own
    // channels, settings and display order.
    static void setup(QSensors& sensor, Rates rates);

    // The part's identity, ranges and scales: model code, accel scale triple from the first
    // range, one range record per range (with the temperature part where the family has a
    // temperature channel) and its option. Earlier range records and options go first.
    static void apply_part(QSensors& sensor, const Part& part);

    // A part picked by name: stores the names, empties the ranges and range options, and on a
    // name of `parts` (compared case-sensitively) applies that part; any other name leaves
    // no range, no range option, and model code and scales as they were.
    static void select_part(QSensors& sensor, const QString& family, const QString& model,
                            std::initializer_list<Part> parts);

    // Emits the pin byte `pins` with the bits under `mask` replaced by `bits`.
    static void emit_pins(QSensors& sensor, uint8_t pins, uint8_t mask, uint8_t bits);

    // Option `index` of the sample-rate setting as the board's rate code; an index that names
    // no option emits nothing.
    static void write_sample_rate(QSensors& sensor, uint8_t index);
};
