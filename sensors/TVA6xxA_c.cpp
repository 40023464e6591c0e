/*
 * Describes four analog parts that differ in model code and range, and drives their self-test pins
 * and sample rate. The constructor makes the common setup and applies the TVA671; select_model
 * resets type, temperature flag and mode options before it hands the names and the part table to
 * AnalogPinLayout. The static self-test functions take the sensor as an argument because TVA652_c,
 * which does not derive from this class, calls them too.
 */
#include "TVA6xxA_c.h"

#include "AccelRegisterLayout.h"
#include "AnalogPinLayout.h"

namespace {

constexpr uint8_t self_test_pins = 0x03;

// The stored scales of "±5g" and "±2g" lie one unit in the last place below 9.78 x span / 2^22.
const AnalogPinLayout::Part tva671{"TVA671", 64, {5, 2.010115261735587e-05}, {}, 0};
const AnalogPinLayout::Part tva673{"TVA673", 65, {16, 6.136141325298108e-05}, {}, 0};
const AnalogPinLayout::Part tva676{"TVA676", 66, {2, 8.327620370047432e-06}, {}, 0};
// The scale follows the span, not the limit: this part is limited to 3 g, but 9.78 x 5 / 2^22 =
// 1.16587e-05 stands for a span of 5 g.
const AnalogPinLayout::Part tva679{"TVA679", 67, {3, 1.1658668518066406e-05}, {}, 0};

}  // namespace

TVA6xxA_c::TVA6xxA_c(const QString& model_name)
{
    model = model_name;
    type = 31;
    AnalogPinLayout::setup(*this, AnalogPinLayout::Rates::short_list);
    accel_axes = 0x07;
    accel_axis_count = 3;
    has_temperature = 0;
    // Until the user picks the part, the object stands for the TVA671.
    AnalogPinLayout::apply_part(*this, tva671);
    detection_message =
        QStringLiteral("TVA6xx(A) detected. Please select your sensor family and then select your sensor.");
    detection_is_warning = 1;
    add_self_test_options(*this);
    active_settings = {&settings[slot_accel_range], &settings[slot_self_test], &settings[slot_sample_rate],
                       &settings[slot_filter_type]};
}

void TVA6xxA_c::select_model(const QString& family_name, const QString& model_name)
{
    Setting_t& mode = settings[slot_operating_mode];
    // The three lists describe the same options by position, so they are emptied together.
    mode.options.clear();
    mode.values.clear();
    mode.masks.clear();
    has_temperature = 0;
    type = 31;
    AnalogPinLayout::select_part(*this, family_name, model_name, {tva671, tva673, tva676, tva679});
}

void TVA6xxA_c::apply_self_test(int code, uint8_t pins)
{
    write_self_test_pins(*this, code, pins);
}

void TVA6xxA_c::apply_sample_rate(uint8_t index)
{
    AnalogPinLayout::write_sample_rate(*this, index);
}

void TVA6xxA_c::add_self_test_options(QSensors& sensor)
{
    Setting_t& self_test = sensor.settings[slot_self_test];
    AccelRegisterLayout::add_option(self_test, QStringLiteral("ST disable"), 0, 0x01);
    AccelRegisterLayout::add_option(self_test, QStringLiteral("ST enable"), 0x01, 0x01);
}

// Enabling drives the first self-test pin alone.
void TVA6xxA_c::write_self_test_pins(QSensors& sensor, int code, uint8_t pins)
{
    // Codes other than 0 and 1 send nothing. The mask covers both pins, so enabling with 0x01 also
    // asks for 0 on the second pin.
    if (code == 0 || code == 1)
        AnalogPinLayout::emit_pins(sensor, pins, self_test_pins, code == 1 ? 0x01 : 0);
}
