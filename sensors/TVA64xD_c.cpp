#include "TVA64xD_c.h"

#include "AccelRegisterLayout.h"

namespace {

const QLatin1String tva647("TVA647");

void set_tva642_ranges(QSensors& sensor)
{
    AccelRegisterLayout::set_ranges(sensor, {{1.5, 345}, {3, 172}, {6, 86}, {12, 43}}, true);
}

}  // namespace

TVA64xD_c::TVA64xD_c(const QString& model_name)
{
    const bool is_tva647 = model_name == tva647;
    model = model_name;
    type = is_tva647 ? 4 : 3;
    AccelRegisterLayout::setup(*this, {QStringLiteral("INT0"), QStringLiteral("INT1")},
                               AccelRegisterLayout::rate_texts(false), false, QStringLiteral("Self test disable"),
                               QStringLiteral("Self test enable"));
    if (is_tva647) {
        AccelRegisterLayout::set_ranges(*this, {{0.5, 1024}, {1, 512}, {2, 256}, {4, 128}}, true);
        detection_message = QStringLiteral("TVA647 detected. Please put it in Measurement mode.");
        detection_is_warning = 0;
    } else {
        // Until the user picks the part, the object stands for the TVA642.
        model_code = 1;
        set_tva642_ranges(*this);
        detection_message = QStringLiteral(
            "TVA64x(D) detected. Please select your sensor family and model and put it in Measurement mode.");
        detection_is_warning = 1;
    }
}

void TVA64xD_c::select_model(const QString& family_name, const QString& model_name)
{
    model = model_name;
    family = family_name;
    // The TVA647 object keeps the ranges it was built with.
    if (model_name == tva647)
        return;
    if (model_name == QLatin1String("TVA642")) {
        model_code = 1;
        set_tva642_ranges(*this);
    } else if (model_name == QLatin1String("TVA649")) {
        // One fixed range: the option has no register bits, the register sync leaves it alone.
        model_code = 2;
        AccelRegisterLayout::set_ranges(*this, {{200, 20.48}}, false);
    } else {
        AccelRegisterLayout::set_ranges(*this, {}, false);
    }
}

void TVA64xD_c::apply_operating_mode(uint8_t index, uint8_t)
{
    AccelRegisterLayout::write_mode(*this, index);
}

// The TVA649 has no range to switch.
void TVA64xD_c::apply_accel_range(uint8_t index, uint8_t)
{
    if (model_code != 2)
        AccelRegisterLayout::write_range(*this, index, 1);
}

void TVA64xD_c::apply_self_test(int code, uint8_t)
{
    AccelRegisterLayout::write_self_test(*this, code);
}

// The whole rate register: bits 4-7 become 0.
void TVA64xD_c::apply_sample_rate(uint8_t index)
{
    AccelRegisterLayout::write_rate_register(*this, index);
}
