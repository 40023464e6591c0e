/*
 * Describes high-g accelerometers that have one fixed range per part, and hands mode, self-test
 * and rate choices to the shared register layout. The constructor starts with a 200 g range, and
 * select_model replaces it once the part is known. Since the range is not a choice, there is no
 * method to apply one.
 */
#include "TVA78x_c.h"

#include "FamilySettings.h"
#include "FixedRangeRegisterLayout.h"
#include "Gravity.h"

namespace {

using Layout = FixedRangeRegisterLayout;

// The one range of a part: +-g_limit at lsb_per_g.
void set_range(QSensors& sensor, double g_limit, double lsb_per_g)
{
    // At 10 counts per g one count is a tenth of g_in_ms2, about 0.98 m/s², and 200 g is 2000
    // counts. The 400 g part at 5 counts per g also ends at 2000.
    const double scale = g_in_ms2 / lsb_per_g;
    sensor.accel_scale = scale;
    sensor.accel_min = -g_limit;
    sensor.accel_max = g_limit;
    QSensors::Range_t& record = FamilySettings::add_range(sensor);
    record.accel_min = -g_limit;
    record.accel_max = g_limit;
    record.accel_scale = scale;
    FamilySettings::add_texts(sensor.settings[QSensors::slot_accel_range],
                              {FamilySettings::plus_minus(QString::number(g_limit) + QLatin1Char('g'))});
}

}  // namespace

TVA78x_c::TVA78x_c(const QString& model_name)
{
    model = model_name;
    type = 9;
    accel_axes = 0x07;
    accel_axis_count = 3;
    model_code = 15;
    Layout::setup(*this, {QStringLiteral("INT0"), QStringLiteral("INT1")}, slot_accel_range);
    set_range(*this, 200, 10);
    detection_message = QStringLiteral(
        "TVA78x family detected. Please select your sensor and put sensor in Measurement mode.");
}

// The model code stays 15 for every part.
void TVA78x_c::select_model(const QString& family_name, const QString& model_name)
{
    model = model_name;
    family = family_name;
    // set_range adds a range to the list, so the old one has to go first; the index is checked
    // last, against the rebuilt list.
    FamilySettings::clear_ranges(*this, {slot_accel_range});
    if (model_name == QLatin1String("TVA786"))
        set_range(*this, 400, 5);
    else if (model_name == QLatin1String("TVA784") || model_name == QLatin1String("TVA782") ||
             model_name == QLatin1String("TV5518"))
        set_range(*this, 200, 10);
    FamilySettings::keep_index_in_range(*this, {slot_accel_range});
}

void TVA78x_c::apply_operating_mode(uint8_t index, uint8_t)
{
    Layout::write_mode(*this, index);
}

// Leaves the self-test bit 3 of the power register clear, then sets the self test.
void TVA78x_c::apply_self_test(int code, uint8_t)
{
    Layout::write_self_test(*this, code, Layout::power_register);
}

void TVA78x_c::apply_sample_rate(uint8_t index)
{
    Layout::write_rate(*this, index);
}
