/*
 * Describes a family of single-axis analog accelerometers that is controlled by two pins instead
 * of registers. The constructor fills the channels, the options and a provisional part, and
 * select_model() later applies the part the user picks. The setting operations turn an option
 * index into a pin mask and value, or a rate index, and leave the sending to AnalogPinLayout.
 */
#include "TVA21x_c.h"

#include "AccelRegisterLayout.h"
#include "AnalogPinLayout.h"

namespace {

constexpr uint8_t self_test_pin = 0x01;
constexpr uint8_t standby_pin = 0x02;

// The ADC spans 1.25 times the range.
const AnalogPinLayout::Part tva213{"TVA213", 53, {100, 0.00029146671295166016}, {}, 0};
// The factor follows the range: half that of the TVA213 for 50, double for 200, five times for
// 500.
const AnalogPinLayout::Part tva215{"TVA215", 54, {50, 0.00014573335647583008}, {}, 0};
const AnalogPinLayout::Part tva217{"TVA217", 55, {200, 0.0005829334259033203}, {}, 0};
const AnalogPinLayout::Part tva218{"TVA218", 56, {500, 0.0014573335647583008}, {}, 0};
const AnalogPinLayout::Part tva219{"TVA219", 57, {100, 0.00029146671295166016}, {}, 0};

}  // namespace

TVA21x_c::TVA21x_c(const QString& model_name)
{
    model = model_name;
    // Type, axes and interrupt mask repeat the TVA21x row of SensorCatalogue and must change
    // together with it.
    type = 28;
    AnalogPinLayout::setup(*this, AnalogPinLayout::Rates::long_list);
    accel_axes = 0x01;
    accel_axis_count = 1;
    interrupt_mask = 0x01;
    interrupt_names = {QStringLiteral("OR")};
    has_temperature = 0;
    // Until the user picks the part, the object stands for the TVA213.
    AnalogPinLayout::apply_part(*this, tva213);
    detection_message = QStringLiteral("TVA21x detected. Please select your sensor.");
    detection_is_warning = 1;

    Setting_t& mode = settings[slot_operating_mode];
    // Both options look at the standby bit alone: pins 0x03 AND 0x02 give 0x02, which is Standby,
    // whatever the self-test bit says.
    AccelRegisterLayout::add_option(mode, QStringLiteral("Measurement"), 0, standby_pin);
    AccelRegisterLayout::add_option(mode, QStringLiteral("Standby"), standby_pin, standby_pin);
    add_self_test_options(*this);
    active_settings = {&mode, &settings[slot_accel_range], &settings[slot_self_test], &settings[slot_sample_rate],
                       &settings[slot_filter_type]};
}

void TVA21x_c::select_model(const QString& family_name, const QString& model_name)
{
    // These five parts are also named in the catalogue row, so a new part has to be added in both
    // places.
    AnalogPinLayout::select_part(*this, family_name, model_name, {tva213, tva215, tva217, tva218, tva219});
}

void TVA21x_c::apply_operating_mode(uint8_t index, uint8_t pins)
{
    if (index <= 1)
        AnalogPinLayout::emit_pins(*this, pins, standby_pin, index == 1 ? standby_pin : 0);
}

void TVA21x_c::apply_self_test(int code, uint8_t pins)
{
    write_self_test_pin(*this, code, pins);
}

void TVA21x_c::add_self_test_options(QSensors& sensor)
{
    Setting_t& self_test = sensor.settings[slot_self_test];
    AccelRegisterLayout::add_option(self_test, QStringLiteral("Self Test disable"), 0, self_test_pin);
    AccelRegisterLayout::add_option(self_test, QStringLiteral("Self Test enable"), self_test_pin, self_test_pin);
}

void TVA21x_c::write_self_test_pin(QSensors& sensor, int code, uint8_t pins)
{
    // Codes other than 0 and 1, negative ones included, are ignored and no pins are sent.
    if (code == 0 || code == 1)
        AnalogPinLayout::emit_pins(sensor, pins, self_test_pin, code == 1 ? self_test_pin : 0);
}

void TVA21x_c::apply_sample_rate(uint8_t index)
{
    AnalogPinLayout::write_sample_rate(*this, index);
}
