/*
 * Describes a one-axis analog accelerometer by filling the shared AnalogPinLayout with its part
 * data. Self-test options and pin writes come from TVA21x_c, and rate changes go back to
 * AnalogPinLayout.
 */
#include "TVI208_c.h"

#include "AnalogPinLayout.h"
#include "TVA21x_c.h"

TVI208_c::TVI208_c(const QString& model_name)
{
    model = model_name;
    type = 29;
    AnalogPinLayout::setup(*this, AnalogPinLayout::Rates::long_list);
    // Set after setup(), so these values replace whatever axis and temperature values it leaves.
    accel_axes = 0x01;
    accel_axis_count = 1;
    has_temperature = 0;
    AnalogPinLayout::apply_part(*this, {"TVI208", 0, {50, 0.00014573335647583008}, {}, 0});
    detection_message = QStringLiteral("TVI208 detected.");
    detection_is_warning = 0;

    TVA21x_c::add_self_test_options(*this);
    active_settings = {&settings[slot_accel_range], &settings[slot_self_test], &settings[slot_sample_rate],
                       &settings[slot_filter_type]};
}

void TVI208_c::apply_self_test(int code, uint8_t pins)
{
    TVA21x_c::write_self_test_pin(*this, code, pins);
}

void TVI208_c::apply_sample_rate(uint8_t index)
{
    AnalogPinLayout::write_sample_rate(*this, index);
}
