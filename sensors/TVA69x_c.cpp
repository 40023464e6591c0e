#include "TVA69x_c.h"

#include "AccelRegisterLayout.h"

TVA69x_c::TVA69x_c(const QString& model_name)
{
    model = model_name;
    type = 5;
    AccelRegisterLayout::setup(*this, {QStringLiteral("INT1"), QStringLiteral("INT2")},
                               AccelRegisterLayout::rate_texts(true), true, QStringLiteral("ST Disabled"),
                               QStringLiteral("ST Enabled"));
    // Until the user picks the part, the object stands for the TVA692.
    model_code = 3;
    // The top range keeps 32 LSB per g, not 32.05.
    AccelRegisterLayout::set_ranges(*this, {{2, 256.4}, {4, 128.2}, {8, 64.1}, {16, 32}}, true);
    detection_message = QStringLiteral(
        "TVA69x detected. Please select your sensor family and model and put it in Measurement mode.");
    detection_is_warning = 0;
}

// Both parts share one range table: a model choice only changes the model code.
void TVA69x_c::select_model(const QString& family_name, const QString& model_name)
{
    model = model_name;
    family = family_name;
    if (family_name != QLatin1String("TVA69x"))
        return;
    if (model_name == QLatin1String("TVA692"))
        model_code = 3;
    else if (model_name == QLatin1String("TVA694"))
        model_code = 4;
}

void TVA69x_c::apply_operating_mode(uint8_t index, uint8_t)
{
    AccelRegisterLayout::write_mode(*this, index);
}

// Bits 0-3: the range write also clears the resolution and justify bits.
void TVA69x_c::apply_accel_range(uint8_t index, uint8_t)
{
    AccelRegisterLayout::write_range(*this, index, 3);
}

void TVA69x_c::apply_self_test(int code, uint8_t)
{
    AccelRegisterLayout::write_self_test(*this, code);
}

void TVA69x_c::apply_sample_rate(uint8_t index)
{
    AccelRegisterLayout::write_rate_ascending(*this, index);
}
