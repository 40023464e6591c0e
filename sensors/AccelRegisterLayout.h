#pragma once

#include "QSensors.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>

// The register layout that the TVA6xxD, TVA720, TVA69x and TVA64xD accelerometers share:
// power register 45 (bit 3: standby or measurement), format register 49 (bits 0-1: range,
// bit 7: self test) and rate register 44 (bits 0-3: output rate). The four family classes
// build their settings and emit their register writes through these functions, so one
// implementation serves every family that writes the same bits.
//
// Every write takes an option index of the family's setting; an index outside that setting's
// option list writes nothing, so no value the user could not choose reaches the sensor.
class AccelRegisterLayout
{
public:
    static constexpr uint8_t power_register = 45;
    static constexpr uint8_t measure_bit = 3;
    static constexpr uint8_t format_register = 49;
    static constexpr uint8_t self_test_bit = 7;
    static constexpr uint8_t rate_register = 44;

    // The accelerometer rates, highest first: 16 with the slowest, 10 without.
    static QStringList rate_texts(bool with_slow_rates);

    // Everything the four families set alike: channels, flags, default rate, the four active
    // settings in display order, and the options of mode, self test and rate. `rates` are the
    // rate texts, highest first; rate option i is rates[i] with value 15 - i, or, when
    // `ascending`, the list runs lowest first and option i has value i. The range setting
    // gets its register; its options come with the range records (set_ranges).
    static void setup(QSensors& sensor, const QStringList& interrupt_names, const QStringList& rates,
                      bool ascending, const QString& self_test_off, const QString& self_test_on);

    // Appends one option to a setting slot, with its value and mask.
    static void add_option(QSensors::Setting_t& setting, const QString& text, uint16_t value, uint16_t mask);

    // One range option: +-g_limit, g_in_ms2 / lsb_per_g m/s2 per LSB.
    struct Range
    {
        double g_limit;
        double lsb_per_g;
    };

    // Replaces the range records and the options of the range setting by `ranges`, in order,
    // and copies the first record into the accel scale triple. Selectable options get mask 3
    // and their index as value (register 49, bits 0-1); the others get neither, so the
    // register sync never changes them, and leave the setting's register as it is. An empty
    // list leaves the setting without options and the scale triple unchanged. An option index
    // past the new list falls back to 0.
    static void set_ranges(QSensors& sensor, std::initializer_list<Range> ranges, bool selectable);

    // Option text of a range of +-g_limit, e.g. "±1.5g".
    static QString range_text(double g_limit);

    // Mode option index -> bit 3 of register 45.
    static void write_mode(QSensors& sensor, uint8_t index);
    // Self-test option index -> bit 7 of register 49.
    static void write_self_test(QSensors& sensor, int code);
    // Range option index 0-3 -> bits 0..last_bit of register 49.
    static void write_range(QSensors& sensor, uint8_t index, uint8_t last_bit);
    // Rate option index -> 15 - index into bits 0-3 of register 44.
    static void write_rate_descending(QSensors& sensor, uint8_t index);
    // Rate option index -> index into bits 0-3 of register 44.
    static void write_rate_ascending(QSensors& sensor, uint8_t index);
    // Rate option index -> 15 - index as the whole register 44.
    static void write_rate_register(QSensors& sensor, uint8_t index);

    // True when `index` names an option of the setting in `slot`.
    static bool is_option(const QSensors& sensor, int slot, int index);
};
