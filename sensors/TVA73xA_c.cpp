/*
 * Describes four analog parts with two ranges each and translates mode, range and self-test
 * choices into levels on the board's pins. The constructor runs setup_pins for everything the
 * parts have in common and then applies the TVA741B; select_model later exchanges the part. The
 * static functions hold the actual pin logic and act on the sensor passed to them, so that
 * TVA746_c can use them, and the overrides only forward to them.
 */
#include "TVA73xA_c.h"

#include "AccelRegisterLayout.h"
#include "AnalogPinLayout.h"

namespace {

constexpr uint8_t self_test_pins = 0x03;
constexpr uint8_t measure_pin = 0x08;

// The ADC spans 1.125 times the range.
constexpr AnalogPinLayout::Range g2{2, 5.2464008331298826e-06};
// Worked out as 9.78 x 4 x 1.125 / 2^22 = 1.04928e-05, twice the scale of the 2 g range.
constexpr AnalogPinLayout::Range g4{4, 1.0492801666259765e-05};
constexpr AnalogPinLayout::Range g8{8, 2.098560333251953e-05};
constexpr AnalogPinLayout::Range g10{10, 2.6232004165649412e-05};
constexpr AnalogPinLayout::Range g40{40, 0.00010492801666259765};

// The order of the two ranges matters: the first is option 0 with the range pin low, the second
// option 1 with the pin high.
const AnalogPinLayout::Part tva741b{"TVA741B", 58, g2, g4, -272.3};
const AnalogPinLayout::Part tva741c{"TVA741C", 59, g2, g8, -272.3};
const AnalogPinLayout::Part tva743b{"TVA743B", 60, g10, {20, 5.2464008331298824e-05}, -297.3};
const AnalogPinLayout::Part tva743c{"TVA743C", 61, g10, g40, -297.3};

}  // namespace

TVA73xA_c::TVA73xA_c(const QString& model_name)
{
    model = model_name;
    type = 30;
    setup_pins(*this);
    // Until the user picks the part, the object stands for the TVA741B.
    AnalogPinLayout::apply_part(*this, tva741b);
    detection_message =
        QStringLiteral("TVA73x(A) detected. Please select your sensor family and then select your sensor.");
}

// Type, detection message and ranges are not set here; the caller supplies them, as the
// constructor does with apply_part after this call.
void TVA73xA_c::setup_pins(QSensors& sensor)
{
    AnalogPinLayout::setup(sensor, AnalogPinLayout::Rates::short_list);
    sensor.accel_axes = 0x07;
    sensor.accel_axis_count = 3;
    sensor.has_temperature = 1;
    sensor.temperature_min = -40;
    sensor.temperature_max = 125;
    sensor.detection_is_warning = 1;

    Setting_t& mode = sensor.settings[slot_operating_mode];
    AccelRegisterLayout::add_option(mode, QStringLiteral("Standby"), 0, measure_pin);
    AccelRegisterLayout::add_option(mode, QStringLiteral("Measurement"), measure_pin, measure_pin);
    Setting_t& self_test = sensor.settings[slot_self_test];
    const char* const texts[] = {"ST1 & ST2 disable", "ST1 enable & ST2 disable", "ST1 disable & ST2 enable",
                                 "ST1 & ST2 enable"};
    // The option number doubles as the pin pattern, so the texts must stay in binary order: code 2
    // is 0b10, ST1 off and ST2 on.
    for (uint16_t code = 0; code < 4; ++code)
        AccelRegisterLayout::add_option(self_test, QString::fromLatin1(texts[code]), code, self_test_pins);
    sensor.active_settings = {&mode, &sensor.settings[slot_accel_range], &self_test,
                              &sensor.settings[slot_sample_rate], &sensor.settings[slot_filter_type]};
}

void TVA73xA_c::select_model(const QString& family_name, const QString& model_name)
{
    AnalogPinLayout::select_part(*this, family_name, model_name, {tva741b, tva741c, tva743b, tva743c});
}

void TVA73xA_c::apply_operating_mode(uint8_t index, uint8_t pins)
{
    write_mode_pin(*this, index, pins);
}

void TVA73xA_c::apply_accel_range(uint8_t index, uint8_t pins)
{
    write_range_pin(*this, index, pins);
}

void TVA73xA_c::apply_self_test(int code, uint8_t pins)
{
    write_self_test_pins(*this, code, pins);
}

void TVA73xA_c::apply_sample_rate(uint8_t index)
{
    AnalogPinLayout::write_sample_rate(*this, index);
}

void TVA73xA_c::write_mode_pin(QSensors& sensor, uint8_t index, uint8_t pins)
{
    // Option 1, measurement, raises the pin and option 0, standby, lowers it. Any higher index
    // sends nothing, so the pins stay as they are.
    if (index <= 1)
        AnalogPinLayout::emit_pins(sensor, pins, measure_pin, index == 1 ? measure_pin : 0);
}

void TVA73xA_c::write_range_pin(QSensors& sensor, uint8_t index, uint8_t pins)
{
    if (index <= 1)
        AnalogPinLayout::emit_pins(sensor, pins, AnalogPinLayout::range_pin, index == 1 ? AnalogPinLayout::range_pin : 0);
}

// Bit 0 drives ST1, bit 1 ST2.
void TVA73xA_c::write_self_test_pins(QSensors& sensor, int code, uint8_t pins)
{
    // The check comes before the cast because code is signed: -1 would otherwise become 255.
    if (code >= 0 && code <= 3)
        AnalogPinLayout::emit_pins(sensor, pins, self_test_pins, uint8_t(code));
}
