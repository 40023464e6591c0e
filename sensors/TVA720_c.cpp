/*
 * Describes one digital part whose ranges and texts are fixed in the constructor, and passes each
 * user choice as an option index to the AccelRegisterLayout helpers, which emit the register
 * writes.
 */
#include "TVA720_c.h"

#include "AccelRegisterLayout.h"

TVA720_c::TVA720_c(const QString& model_name)
{
    model = model_name;
    type = 6;
    AccelRegisterLayout::setup(*this, {QStringLiteral("INT1"), QStringLiteral("INT2")},
                               AccelRegisterLayout::rate_texts(false), false, QStringLiteral("ST Disabled"),
                               QStringLiteral("ST Enabled"));
    // Every limit is 512 counts, from 1 x 512 to 8 x 64. The same index means half the range it
    // means on the TVA685: index 0 is 1 g here and 2 g there.
    AccelRegisterLayout::set_ranges(*this, {{1, 512}, {2, 256}, {4, 128}, {8, 64}}, true);
    detection_message = QStringLiteral(
        "TVA720 detected. Please select your sensor family and model and put it in Measurement mode.");
    detection_is_warning = 1;
}

// Range and rate are written exactly as the TVA6xx(D) writes them.
void TVA720_c::apply_operating_mode(uint8_t index, uint8_t)
{
    AccelRegisterLayout::write_mode(*this, index);
}

void TVA720_c::apply_accel_range(uint8_t index, uint8_t)
{
    AccelRegisterLayout::write_range(*this, index, 1);
}

void TVA720_c::apply_self_test(int code, uint8_t)
{
    AccelRegisterLayout::write_self_test(*this, code);
}

void TVA720_c::apply_sample_rate(uint8_t index)
{
    AccelRegisterLayout::write_rate_descending(*this, index);
}
