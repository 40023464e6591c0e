/*
 * Describes a two-part accelerometer family and turns option choices into register writes. The
 * constructor fills the settings with TVA764 values and fixes the order of the mode and self-test
 * options; select_model later swaps in the values of the named part. The apply methods receive the
 * index of an option, not its register value, so the option lists and the index tests must change
 * together.
 */
#include "TVA76x_c.h"

#include "FamilySettings.h"
#include "TempAccelRegisterLayout.h"

namespace {

using Layout = TempAccelRegisterLayout;

// The two parts differ only in the third figure, 235 against 250.
constexpr double tva764_ranges[3] = {1000, 500, 235};
constexpr double tva767_ranges[3] = {1000, 500, 250};

void set_temperature(QSensors& sensor, double offset)
{
    sensor.temperature_scale = 0.065;
    sensor.temperature_min = -40;
    sensor.temperature_max = 85;
    sensor.temperature_offset = offset;
}

}  // namespace

TVA76x_c::TVA76x_c(const QString& model_name)
{
    model = model_name;
    type = 8;
    Layout::setup(*this, {QStringLiteral("INT0"), QStringLiteral("INT1")});
    FamilySettings::activate(*this, {slot_operating_mode, slot_accel_range, slot_self_test, slot_sample_rate});
    // Until the user picks the part, the object is the TVA764.
    model_code = 12;
    set_temperature(*this, 2.25);
    Layout::set_ranges(*this, tva764_ranges);
    detection_message = QStringLiteral("TVA76x family detected. Please put sensor in Measurement mode.");
    detection_is_warning = 1;

    FamilySettings::add_option(settings[slot_operating_mode], QStringLiteral("Measurement"), 2, 3);
    FamilySettings::add_option(settings[slot_operating_mode], QStringLiteral("Standby"), 0, 3);
    FamilySettings::add_option(settings[slot_self_test], QStringLiteral("ST enable"), 1, 1);
    FamilySettings::add_option(settings[slot_self_test], QStringLiteral("ST disable"), 0, 1);
}

// A part the class does not list keeps its model code and gets the TVA764 ranges.
void TVA76x_c::select_model(const QString& family_name, const QString& model_name)
{
    model = model_name;
    family = family_name;
    set_temperature(*this, 0);
    if (model_name == QLatin1String("TVA767")) {
        model_code = 13;
        Layout::set_ranges(*this, tva767_ranges);
        // Leaving here keeps the TVA764 ranges below from replacing the ones just set.
        return;
    }
    if (model_name == QLatin1String("TVA764"))
        model_code = 12;
    Layout::set_ranges(*this, tva764_ranges);
}

void TVA76x_c::apply_operating_mode(uint8_t index, uint8_t)
{
    // Measurement is option 0 but value 2 in bits 0-1, so the index cannot be written as it
    // stands: index 0 writes 2, index 1 writes 0, and a higher index writes nothing.
    if (index == 0)
        emit write_reg_bits(Layout::power_register, 2, 0, 1);
    else if (index == 1)
        emit write_reg_bits(Layout::power_register, 0, 0, 1);
}

void TVA76x_c::apply_accel_range(uint8_t index, uint8_t)
{
    Layout::write_range(*this, index);
}

void TVA76x_c::apply_self_test(int code, uint8_t)
{
    // The enabling option is first in the list, so code 0 writes 1 and code 1 writes 0; other
    // codes emit nothing.
    if (code == 0)
        emit write_reg_bits(Layout::self_test_register, 1, 0, 1);
    else if (code == 1)
        emit write_reg_bits(Layout::self_test_register, 0, 0, 1);
}

void TVA76x_c::apply_sample_rate(uint8_t index)
{
    Layout::write_rate(*this, index);
}
