/*
 * Describes a single analog part, so there is no model choice to handle: the constructor applies
 * the common pin setup, then the one range, then the self-test options it borrows from TVA6xxA_c.
 */
#include "TVA652_c.h"

#include "AnalogPinLayout.h"
#include "TVA6xxA_c.h"

TVA652_c::TVA652_c()
{
    type = 32;
    AnalogPinLayout::setup(*this, AnalogPinLayout::Rates::short_list);
    accel_axes = 0x07;
    accel_axis_count = 3;
    has_temperature = 0;
    // The scale equals that of the TVA673; only the limit differs, 19 against 16.
    AnalogPinLayout::apply_part(*this, {"TVA652", 0, {19, 6.136141325298108e-05}, {}, 0});
    detection_message = QStringLiteral("TVA652 detected.");
    detection_is_warning = 1;
    TVA6xxA_c::add_self_test_options(*this);
    active_settings = {&settings[slot_accel_range], &settings[slot_self_test], &settings[slot_sample_rate],
                       &settings[slot_filter_type]};
}

void TVA652_c::apply_self_test(int code, uint8_t pins)
{
    TVA6xxA_c::write_self_test_pins(*this, code, pins);
}

void TVA652_c::apply_sample_rate(uint8_t index)
{
    AnalogPinLayout::write_sample_rate(*this, index);
}
