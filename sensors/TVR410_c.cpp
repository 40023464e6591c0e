/*
 * Describes a three-axis angular accelerometer with one fixed range on top of
 * FixedRangeRegisterLayout. The constructor sets the channel values, lets the layout do the common
 * setup and adds the single range; mode, self-test and rate choices go to the layout's writers.
 */
#include "TVR410_c.h"

#include "FamilySettings.h"
#include "FixedRangeRegisterLayout.h"

namespace {

using Layout = FixedRangeRegisterLayout;

}  // namespace

TVR410_c::TVR410_c()
{
    type = 10;
    angular_accel_axes = 0x07;
    angular_accel_axis_count = 3;
    angular_accel_scale = 9.8;
    angular_accel_min = -20000;
    angular_accel_max = 20000;
    // The slot argument tells the shared setup that the range setting here is the angular one.
    Layout::setup(*this, {QStringLiteral("INT1"), QStringLiteral("INT2")}, slot_angular_accel_range);
    QSensors::Range_t& record = FamilySettings::add_range(*this);
    // Repeats the limits and scale set on the sensor above; change both places and the option text
    // together.
    record.angular_accel_min = -20000;
    record.angular_accel_max = 20000;
    record.angular_accel_scale = 9.8;
    FamilySettings::add_texts(settings[slot_angular_accel_range],
                              {FamilySettings::plus_minus(QStringLiteral("20000 rad/s2"))});
    detection_message = QStringLiteral(
        "TVR410 family detected. Please select your sensor and put sensor in Measurement mode.");
}

void TVR410_c::apply_operating_mode(uint8_t index, uint8_t)
{
    Layout::write_mode(*this, index);
}

// Bit 3 of the self-test register itself is cleared first.
void TVR410_c::apply_self_test(int code, uint8_t)
{
    Layout::write_self_test(*this, code, Layout::self_test_register);
}

void TVR410_c::apply_sample_rate(uint8_t index)
{
    Layout::write_rate(*this, index);
}
