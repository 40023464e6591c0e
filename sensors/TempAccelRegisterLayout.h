#pragma once

#include "QSensors.h"

#include <QStringList>

#include <cstdint>

// The register layout of the TVA76x and TVA770 accelerometers, whose self-test field the
// TVA73x(D) shares: register 44 holds the range (bits 6-7) and the output rate (bits 0-2),
// register 45 the power mode (bits 0-1), register 46 the self-test bits (0-1). One function
// per write serves every family that writes the same bits.
class TempAccelRegisterLayout
{
public:
    static constexpr uint8_t control_register = 44;
    static constexpr uint8_t power_register = 45;
    static constexpr uint8_t self_test_register = 46;

    // The TVA76x and TVA770 rates, highest first; option i has the rate code 5 - i.
    static QStringList rate_texts();

    // Channels, flags, rates and the rate options the TVA76x and TVA770 share.
    static void setup(QSensors& sensor, const QStringList& interrupt_names);
    // The +-2, +-4 and +-8 g ranges with their LSB counts per g, replacing the range records
    // and options; the records carry the sensor's temperature (and external-ADC) values as
    // they stand, and the first sets the accel scale triple.
    static void set_ranges(QSensors& sensor, const double (&lsb_per_g)[3]);

    // Range option index -> bits 6-7 of register 44.
    static void write_range(QSensors& sensor, uint8_t index);
    // Rate option index -> rate code 5 - index in bits 0-2 of register 44.
    static void write_rate(QSensors& sensor, uint8_t index);
    // Self-test option index -> bits 0-1 of register 46.
    static void write_self_test(QSensors& sensor, int code);
};
