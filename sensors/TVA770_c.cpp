/*
 * Sets up a single-part accelerometer with a temperature channel and an external ADC input, and
 * turns option choices into register writes. Range, self test and sample rate are delegated to the
 * shared register layout, while the operating mode and the two enable registers for temperature
 * and external ADC are written here. Each apply method takes an index into the option list of its
 * setting, so the order in which the constructor adds options matters.
 */
#include "TVA770_c.h"

#include "FamilySettings.h"
#include "TempAccelRegisterLayout.h"

namespace {

using Layout = TempAccelRegisterLayout;

constexpr uint8_t external_adc_register = 60;
constexpr uint8_t temperature_register = 61;

}  // namespace

TVA770_c::TVA770_c(const QString& model_name)
{
    model = model_name;
    type = 11;
    has_external_adc = 1;
    Layout::setup(*this, {QStringLiteral("INT1"), QStringLiteral("INT2")});
    FamilySettings::activate(*this, {slot_operating_mode, slot_accel_range, slot_self_test, slot_sample_rate,
                                     slot_temperature, slot_external_adc});
    temperature_scale = 1.0 / 54;
    temperature_min = -40;
    temperature_max = 85;
    temperature_offset = 0;
    // 16384 counts make 1.0, the upper limit set below, so a count of 8192 stands for 0.5.
    external_adc_scale = 1.0 / 16384;
    external_adc_min = 0;
    external_adc_max = 1.0;
    Layout::set_ranges(*this, {4000, 2000, 1000});
    detection_message = QStringLiteral("TVA770 sensor detected. Please put sensor in Measurement mode. Temp & "
                                       "External ADC connot work simultaneously.");
    detection_is_warning = 0;

    FamilySettings::add_option(settings[slot_operating_mode], QStringLiteral("Standby"), 0, 3);
    FamilySettings::add_option(settings[slot_operating_mode], QStringLiteral("Measurement"), 2, 3);
    Setting_t& self_test = settings[slot_self_test];
    // Bit 0 of the value is ST and bit 1 is Force ST, so the four options run through both bits: 2
    // is force alone, 3 is both.
    FamilySettings::add_option(self_test, QStringLiteral("ST Disabled & Force ST Disabled"), 0, 3);
    FamilySettings::add_option(self_test, QStringLiteral("ST Enabled & Force ST Disabled"), 1, 3);
    FamilySettings::add_option(self_test, QStringLiteral("ST Disabled & Force ST Enabled"), 2, 3);
    FamilySettings::add_option(self_test, QStringLiteral("ST Enabled & Force ST Enabled"), 3, 3);
    Setting_t& temperature = settings[slot_temperature];
    temperature.address = temperature_register;
    FamilySettings::add_option(temperature, QStringLiteral("Temp Disabled"), 0, 1);
    FamilySettings::add_option(temperature, QStringLiteral("Temp Enabled"), 1, 1);
    Setting_t& adc = settings[slot_external_adc];
    adc.address = external_adc_register;
    FamilySettings::add_option(adc, QStringLiteral("External ADC Disabled"), 0, 1);
    FamilySettings::add_option(adc, QStringLiteral("External ADC Enabled"), 1, 1);
}

void TVA770_c::apply_operating_mode(uint8_t index, uint8_t)
{
    // Standby is option 0 here, so index 1 writes the 2 that means Measurement. The TVA76x lists
    // the two modes the other way round, so its index test does not fit this class.
    if (index == 0)
        emit write_reg_bits(Layout::power_register, 0, 0, 1);
    else if (index == 1)
        emit write_reg_bits(Layout::power_register, 2, 0, 1);
}

void TVA770_c::apply_accel_range(uint8_t index, uint8_t)
{
    Layout::write_range(*this, index);
}

void TVA770_c::apply_self_test(int code, uint8_t)
{
    Layout::write_self_test(*this, code);
}

void TVA770_c::apply_sample_rate(uint8_t index)
{
    Layout::write_rate(*this, index);
}

// Nothing keeps temperature and external ADC from being enabled together; the detection
// message warns about it.
void TVA770_c::apply_temperature(uint8_t index)
{
    // The option values are 0 and 1 in list order, so an index that passes the check can go
    // straight into bit 0.
    if (FamilySettings::is_option(*this, slot_temperature, index))
        emit write_reg_bits(temperature_register, index, 0, 0);
}

void TVA770_c::apply_external_adc(uint8_t index)
{
    if (FamilySettings::is_option(*this, slot_external_adc, index))
        emit write_reg_bits(external_adc_register, index, 0, 0);
}
