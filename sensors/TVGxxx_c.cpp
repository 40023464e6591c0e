/*
 * Describes three single-axis gyroscopes that cannot be told apart at first, so the object starts
 * as the TVG120 and asks the user to choose. Since the parts share range, scale and rates,
 * select_model changes only the names and the model code.
 */
#include "TVGxxx_c.h"

#include "FamilySettings.h"

TVGxxx_c::TVGxxx_c(const QString& model_name)
{
    model = model_name;
    type = 12;
    gyro_axes = 0x01;
    gyro_axis_count = 1;
    has_temperature = 1;
    has_register_map = 1;
    samples_per_packet = 1;
    has_sample_rate = 1;
    has_data_rate = 0;
    default_sample_rate = 500.0;
    FamilySettings::activate(*this, {slot_gyro_range, slot_sample_rate});

    // The three parts share one range; until the user picks one, the object is the TVG120.
    model_code = 24;
    // 400 / 0.0125 gives 32000 counts at full range. The same three numbers go into the range
    // record below and must stay equal to it.
    gyro_scale = 0.0125;
    gyro_min = -400;
    gyro_max = 400;
    temperature_scale = 0.2;
    temperature_offset = 45.0;
    temperature_min = -40;
    temperature_max = 105;
    QSensors::Range_t& range = FamilySettings::add_range(*this);
    range.gyro_min = -400;
    range.gyro_max = 400;
    range.gyro_scale = 0.0125;
    FamilySettings::add_texts(settings[slot_gyro_range], {FamilySettings::plus_minus(QStringLiteral("400°/s"))});

    rate_texts = {QStringLiteral("500"), QStringLiteral("250"), QStringLiteral("125"), QStringLiteral("62.5")};
    // Index 0 is "500", in agreement with default_sample_rate.
    default_rate_index = 0;
    detection_message = QStringLiteral("TVGxxx detected. Please select your sensor.");
    detection_is_warning = 1;
    FamilySettings::add_texts(settings[slot_sample_rate], {QStringLiteral("500")});
}

void TVGxxx_c::select_model(const QString& family_name, const QString& model_name)
{
    // The names are stored before the checks, so they change even when the family differs or the
    // model is unknown; model_code then keeps its earlier value.
    model = model_name;
    family = family_name;
    if (family_name != QLatin1String("TVGxxx"))
        return;
    if (model_name == QLatin1String("TVG120"))
        model_code = 24;
    else if (model_name == QLatin1String("TVG126"))
        model_code = 25;
    else if (model_name == QLatin1String("TVG138"))
        model_code = 26;
}
