/*
 * Describes the TVA682, TVA685 and TVA688 and forwards each setting to the register helpers of
 * AccelRegisterLayout. The constructor sets up the TVA685; select_model then swaps the range table
 * and model code, while rates, self test and interrupt names stay as constructed.
 */
#include "TVA6xxD_c.h"

#include "AccelRegisterLayout.h"

namespace {

void set_standard_ranges(QSensors& sensor)
{
    // Counts per g halve as the range doubles, so every limit is 512 counts: 2 x 256 up to 16 x
    // 32.
    AccelRegisterLayout::set_ranges(sensor, {{2, 256}, {4, 128}, {8, 64}, {16, 32}}, true);
}

}  // namespace

TVA6xxD_c::TVA6xxD_c(const QString& model_name)
{
    model = model_name;
    type = 2;
    AccelRegisterLayout::setup(*this, {QStringLiteral("INT1"), QStringLiteral("INT2")},
                               AccelRegisterLayout::rate_texts(true), false, QStringLiteral("ST Disabled"),
                               QStringLiteral("ST Enabled"));
    // Until the user picks the part, the object stands for the TVA685.
    model_code = 6;
    set_standard_ranges(*this);
    detection_message = QStringLiteral(
        "TVA6xx(D) detected. Please select your sensor family and model and put it in Measurement mode.");
    detection_is_warning = 1;
}

void TVA6xxD_c::select_model(const QString& family_name, const QString& model_name)
{
    model = model_name;
    family = family_name;
    if (model_name == QLatin1String("TVA682") || model_name == QLatin1String("TVA685")) {
        model_code = model_name == QLatin1String("TVA682") ? 5 : 6;
        set_standard_ranges(*this);
    } else if (model_name == QLatin1String("TVA688")) {
        // One fixed range: the option has no register bits, the register sync leaves it alone.
        model_code = 7;
        AccelRegisterLayout::set_ranges(*this, {{200, 20.5}}, false);
    } else {
        // Any other name gets an empty range table, and model_code keeps its previous value.
        AccelRegisterLayout::set_ranges(*this, {}, false);
    }
}

void TVA6xxD_c::apply_operating_mode(uint8_t index, uint8_t)
{
    AccelRegisterLayout::write_mode(*this, index);
}

void TVA6xxD_c::apply_accel_range(uint8_t index, uint8_t)
{
    // The last argument is the top bit of the field: bits 0-1 are written, where the TVA69x writes
    // bits 0-3.
    AccelRegisterLayout::write_range(*this, index, 1);
}

void TVA6xxD_c::apply_self_test(int code, uint8_t)
{
    AccelRegisterLayout::write_self_test(*this, code);
}

void TVA6xxD_c::apply_sample_rate(uint8_t index)
{
    // The helper has to match the order of the rate options; TVA69x_c, whose list runs lowest
    // first, uses the ascending one.
    AccelRegisterLayout::write_rate_descending(*this, index);
}
