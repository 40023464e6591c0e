#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "QRegistry.h"
#include "QSensors.h"

// Keeps a sensor object's settings, sample rate, decimation and delta flag at what the
// sensor really runs: digital sensors from the board's register values and the rate code of
// the sample blocks, analog sensors from the pin states and rate of each sample block. Used
// by the board object's handlers.
//
// An option is only ever chosen from the setting's own option list: a rule that points past
// the list (a rate code the family does not offer, a setting without options) leaves the
// setting as it was.
class SettingSync
{
public:
    // After a values message has left the register map complete. last_rate_code is the rate
    // code of the newest sample block; drdy_rate_in_use picks the data-rate setting over the
    // sample-rate setting as the source of the rate where a family has both.
    static void from_registers(QSensors& sensor, QRegistry& registry, uint16_t last_rate_code,
                               bool drdy_rate_in_use);

    // After the host wrote a register of a complete map (the map already holds the written
    // value): the settings held in that register, and the rate, decimation and delta flag it
    // gives, follow at once as the board's next values message would make them (which may never
    // come: the board is told to stop sending them once the map is built). What the rules read
    // from other registers or from the rate code of the sample blocks stays as it is.
    // True when the derivation ran.
    static bool after_write(QSensors& sensor, QRegistry& registry, uint16_t address, uint16_t value,
                            bool drdy_rate_in_use);

    // After a sample block whose rate code differs from the block's before, with the map
    // complete: the rate and the rate options that the code gives follow at once, as the board's
    // next values message would make them (which may never come, as above). The settings held in
    // registers stay as they are. True when the derivation ran.
    static bool after_rate_code(QSensors& sensor, QRegistry& registry, uint16_t rate_code, bool drdy_rate_in_use);

    // After every sample block of an analog family: the settings from the block's status
    // byte, the rate setting from the block's rate in Hz.
    static void from_sample_block(QSensors& sensor, uint8_t status, int block_rate);

    // An option text such as "800", "12.5" or "3.906" as a rate in Hz: a decimal number in
    // the C locale, blanks around it allowed. Null when the text is not such a number or lies
    // outside the signed 32-bit range.
    static std::optional<double> rate_of_text(const QString& text);

    // Number of options that have a text, a value and a mask.
    static int option_count(const QSensors::Setting_t& setting);

    // The last option whose masked register bits equal its value; false (index unchanged)
    // when none does.
    static bool select_last_match(QSensors::Setting_t& setting, uint16_t register_value);
    // The same with the first matching option.
    static bool select_first_match(QSensors::Setting_t& setting, uint16_t bits);

private:
    // A register's value by address; null when it has none to give.
    using RegisterSource = std::function<std::optional<uint16_t>(uint16_t)>;
    // from_registers() over any source of register values; a rule whose register the source
    // has no value for, or that needs the block rate code without one, changes nothing.
    static void derive(QSensors& sensor, const RegisterSource& register_value,
                       std::optional<uint16_t> block_rate_code, bool drdy_rate_in_use);
    // The first (or last) option whose text is the rate `hz`; false when none is.
    static bool select_rate_option(QSensors::Setting_t& setting, double hz, bool last);
    // The rate of the current option; unchanged (false) when the index names no option.
    static bool take_rate_of_current(QSensors& sensor, const QSensors::Setting_t& setting);
    // Value of a register of the map; null when the map does not hold it.
    static std::optional<uint16_t> register_value(QRegistry& registry, uint16_t address);
};
