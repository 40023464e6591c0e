#include "TVA746_c.h"

#include "AnalogPinLayout.h"
#include "TVA73xA_c.h"

namespace {

constexpr AnalogPinLayout::Range g10{10, 2.6232004165649412e-05};
const AnalogPinLayout::Part tva746b{"TVA746B", 62, g10, {20, 5.2464008331298824e-05}, -297.3};
const AnalogPinLayout::Part tva746c{"TVA746C", 63, g10, {40, 0.00010492801666259765}, -297.3};

}  // namespace

// The mode, range and self-test options carry the pin values and masks of the TVA73x(A), so
// these settings follow the pins the board reports as they do there.
TVA746_c::TVA746_c(const QString& model_name)
{
    model = model_name;
    type = 33;
    TVA73xA_c::setup_pins(*this);
    // Until the user picks the part, the object stands for the TVA746B.
    AnalogPinLayout::apply_part(*this, tva746b);
    detection_message =
        QStringLiteral("TVA746 detected. Please select your sensor family and then select your sensor.");
}

void TVA746_c::select_model(const QString& family_name, const QString& model_name)
{
    AnalogPinLayout::select_part(*this, family_name, model_name, {tva746b, tva746c});
}

void TVA746_c::apply_operating_mode(uint8_t index, uint8_t pins)
{
    TVA73xA_c::write_mode_pin(*this, index, pins);
}

void TVA746_c::apply_accel_range(uint8_t index, uint8_t pins)
{
    TVA73xA_c::write_range_pin(*this, index, pins);
}

void TVA746_c::apply_self_test(int code, uint8_t pins)
{
    TVA73xA_c::write_self_test_pins(*this, code, pins);
}

void TVA746_c::apply_sample_rate(uint8_t index)
{
    AnalogPinLayout::write_sample_rate(*this, index);
}
