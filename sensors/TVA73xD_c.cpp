/*
 * Describes the digital TVA73x parts, whose range, power mode, self test and output rate are
 * register fields. The constructor fills the settings the parts share and starts with a TVA732 or
 * TVA735; select_model clears the ranges and lets set_model build those of the chosen part, the
 * first one becoming the active scale. The apply methods turn an option index into a field value
 * and emit the write, so their values have to agree with those stored in the options.
 */
#include "TVA73xD_c.h"

#include "FamilySettings.h"
#include "Gravity.h"
#include "TempAccelRegisterLayout.h"

#include <iterator>

namespace {

constexpr uint8_t rate_register = 40;     // bits 0-3: output rate
constexpr uint8_t range_register = 44;    // bits 0-1: range, 1 to 3
constexpr uint8_t power_register = 45;    // bits 0-2: power mode
// This is the index of the last entry in rate_texts. A longer rate list needs a larger number, or
// the timer codes computed from it would wrap below zero.
constexpr int highest_rate_code = 10;

struct Range
{
    double g_limit;
    double lsb_per_g;
    const char* text;
};

// The temperature reads -1/9.05 degC per LSB on every part.
constexpr double temperature_scale = -1.0 / 9.05;

// The model's ranges, model code and temperature limits. `selectable`: the options carry
// the range field's values 1, 2, 3 under mask 3.
void set_model(QSensors& sensor, int model_code, std::initializer_list<Range> ranges, double temperature_max,
               bool selectable)
{
    // The range records are appended, so the caller must start from an empty list: with old
    // records left in place, the first one, which sets the active scale below, would belong to the
    // previous part.
    sensor.model_code = model_code;
    sensor.settings[QSensors::slot_accel_range].address = range_register;
    sensor.temperature_scale = temperature_scale;
    sensor.temperature_min = -40;
    sensor.temperature_max = temperature_max;
    sensor.temperature_offset = 0;
    uint16_t value = 1;
    for (const Range& range : ranges) {
        QSensors::Range_t& record = FamilySettings::add_range(sensor);
        record.accel_min = -range.g_limit;
        record.accel_max = range.g_limit;
        // For the 2.048 g range the divisor is 256000 counts per g, which puts the limit at 524288
        // counts, or 2^19.
        record.accel_scale = g_in_ms2 / range.lsb_per_g;
        record.temperature_min = -40;
        record.temperature_max = temperature_max;
        record.temperature_scale = temperature_scale;
        record.temperature_offset = 0;
        QSensors::Setting_t& setting = sensor.settings[QSensors::slot_accel_range];
        // The texts contain "±", which takes two bytes in UTF-8; reading them as Latin-1 would
        // show a stray character.
        const QString text = QString::fromUtf8(range.text);
        // Selectable ranges get the values 1, 2 and 3 in list order, the same numbers
        // apply_accel_range writes. A fixed range gets only its text, with no field value to
        // compare or write.
        if (selectable)
            FamilySettings::add_option(setting, text, value++, 3);
        else
            FamilySettings::add_texts(setting, {text});
    }
    // Needs at least one range in the list; first() on an empty list is undefined.
    const QSensors::Range_t& first = *sensor.accel_ranges.first();
    sensor.accel_scale = first.accel_scale;
    sensor.accel_min = first.accel_min;
    sensor.accel_max = first.accel_max;
}

void set_tva732(QSensors& sensor)
{
    set_model(sensor, 8, {{40, 12800, "±40g"}}, 105, false);
}

void set_tva735(QSensors& sensor)
{
    set_model(sensor, 9, {{2.048, 256000, "±2.048g"}, {4.096, 128000, "±4.096g"}, {8.192, 64000, "±8.192g"}}, 125,
              true);
}

// Serves the TVA738 and the TVA749, which differ only in their model code, 10 and 11.
void set_tva738(QSensors& sensor, int model_code)
{
    set_model(sensor, model_code, {{10, 51200, "±10g"}, {20, 25600, "±20g"}, {40, 12800, "±40g"}}, 125, true);
}

}  // namespace

TVA73xD_c::TVA73xD_c(const QString& model_name)
{
    model = model_name;
    type = 7;
    accel_axes = 0x07;
    accel_axis_count = 3;
    interrupt_mask = 0x07;
    interrupt_names = {QStringLiteral("DRDY"), QStringLiteral("INT0"), QStringLiteral("INT1")};
    has_temperature = 1;
    has_register_map = 1;
    samples_per_packet = 1;
    FamilySettings::activate(*this, {slot_operating_mode, slot_accel_range, slot_self_test, slot_sample_rate,
                                     slot_data_rate});
    // Any part but the TVA732 is taken for a TVA735 until the user picks it.
    if (model_name == QLatin1String("TVA732"))
        set_tva732(*this);
    else
        set_tva735(*this);

    detection_message = QStringLiteral(
        "TVA73x(D) family detected. Please select your sensor and then put sensor in Measurement mode.");
    // Index 2 is "1000" in rate_texts and has to agree with default_sample_rate.
    default_rate_index = 2;
    default_sample_rate = 1000.0;
    rate_texts = {QStringLiteral("4000"),  QStringLiteral("2000"),  QStringLiteral("1000"),
                  QStringLiteral("500"),   QStringLiteral("250"),   QStringLiteral("125"),
                  QStringLiteral("62.5"),  QStringLiteral("31.25"), QStringLiteral("15.625"),
                  QStringLiteral("7.813"), QStringLiteral("3.906")};

    // The values are bit flags: 1 is standby, 2 switches the temperature off, 4 switches DRDY off,
    // and 6 is 2 and 4 together.
    Setting_t& mode = settings[slot_operating_mode];
    mode.address = power_register;
    FamilySettings::add_option(mode, QStringLiteral("Measurement"), 0, 7);
    FamilySettings::add_option(mode, QStringLiteral("Standby"), 1, 7);
    FamilySettings::add_option(mode, QStringLiteral("Temperature OFF"), 2, 7);
    FamilySettings::add_option(mode, QStringLiteral("DRDY OFF"), 4, 7);
    FamilySettings::add_option(mode, QStringLiteral("Temperature & DRDY OFF"), 6, 7);
    detection_is_warning = 1;
    has_sample_rate = 1;
    has_data_rate = 1;

    Setting_t& self_test = settings[slot_self_test];
    self_test.address = TempAccelRegisterLayout::self_test_register;
    FamilySettings::add_option(self_test, QStringLiteral("ST1 Reset & ST2 Reset"), 0, 3);
    FamilySettings::add_option(self_test, QStringLiteral("ST1 Set & ST2 Reset"), 1, 3);
    FamilySettings::add_option(self_test, QStringLiteral("ST1 Reset & ST2 Set"), 2, 3);
    FamilySettings::add_option(self_test, QStringLiteral("ST1 Set & ST2 Set"), 3, 3);

    // The board's timer rate and the sensor's data-ready rate are the same field: the timer
    // option carries the board's rate code, the data-ready option the field value.
    Setting_t& timer_rate = settings[slot_sample_rate];
    Setting_t& drdy_rate = settings[slot_data_rate];
    drdy_rate.address = rate_register;
    // The two lists count in opposite directions. "4000" at position 0 gets timer code 10 and
    // field value 0; "3.906" at position 10 gets timer code 0 and field value 10.
    for (int i = 0; i < rate_texts.size(); ++i) {
        timer_rate.options << rate_texts.at(i);
        timer_rate.values << uint16_t(highest_rate_code - i);
        FamilySettings::add_option(drdy_rate, rate_texts.at(i), uint16_t(i), 15);
    }
}

void TVA73xD_c::select_model(const QString& family_name, const QString& model_name)
{
    model = model_name;
    family = family_name;
    // Has to come before the new part is set up, because set_model appends. A name that matches
    // none of the four leaves the range list empty, while model code and active scale stay those
    // of the previous part.
    FamilySettings::clear_ranges(*this, {slot_accel_range});
    if (model_name == QLatin1String("TVA732"))
        set_tva732(*this);
    else if (model_name == QLatin1String("TVA735"))
        set_tva735(*this);
    else if (model_name == QLatin1String("TVA738"))
        set_tva738(*this, 10);
    else if (model_name == QLatin1String("TVA749"))
        set_tva738(*this, 11);
    // Runs last because parts differ in their number of options: index 2 exists on a TVA735 but
    // not on a TVA732, which has a single range.
    FamilySettings::keep_index_in_range(*this, {slot_accel_range});
}

void TVA73xD_c::apply_operating_mode(uint8_t index, uint8_t)
{
    // Option index and field value part ways from the fourth entry on: index 3 writes 4 and index
    // 4 writes 6. The table must list the values in the order of the mode options in the
    // constructor.
    static const uint8_t modes[] = {0, 1, 2, 4, 6};
    if (index < std::size(modes))
        emit write_reg_bits(power_register, modes[index], 0, 2);
}

// The range field counts from 1.
void TVA73xD_c::apply_accel_range(uint8_t index, uint8_t)
{
    // Index 2 writes 3, the largest value bits 0-1 can hold; the second test keeps a higher index
    // from overflowing the field.
    if (FamilySettings::is_option(*this, slot_accel_range, index) && index < 3)
        emit write_reg_bits(range_register, uint8_t(index + 1), 0, 1);
}

// The self-test field of the TVA770.
void TVA73xD_c::apply_self_test(int code, uint8_t)
{
    TempAccelRegisterLayout::write_self_test(*this, code);
}

// Both rate settings set the output-rate field to the option index: one list of rates.
void TVA73xD_c::apply_sample_rate(uint8_t index)
{
    // The index is checked against the data-rate options even when the timer rate was chosen,
    // which works because both lists are filled from rate_texts. Index 2, "1000", writes 2 to bits
    // 0-3 of register 40; the timer code 8 of that option is not sent here.
    if (FamilySettings::is_option(*this, slot_data_rate, index))
        emit write_reg_bits(rate_register, index, 0, 3);
}

void TVA73xD_c::apply_data_rate(uint8_t index)
{
    apply_sample_rate(index);
}
