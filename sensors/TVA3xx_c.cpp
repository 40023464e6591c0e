/*
 * Fills a QSensors object with the description of the TVA3xx parts: scales, rate list, self-test
 * options and one range. The constructor leaves a complete TVA310 behind; a later select_model
 * rebuilds the range and overwrites the part-dependent fields from a small table. Only the self
 * test emits a register write here, turning an option index into a register value.
 */
#include "TVA3xx_c.h"

#include "FamilySettings.h"
#include "Gravity.h"

namespace {

constexpr uint16_t self_test_register = 22;
// The scale is in m/s² per count at 2304 counts per g, so the 14.2 g limit is 32716.8 counts, just
// inside a signed 16-bit value.
constexpr double accel_scale_of_range = g_in_ms2 / 2304;
constexpr double temperature_scale_of_part = 1.0 / 163.8404;

// The one range every part has.
void set_range(QSensors& sensor)
{
    // The constructor and each select_model call run this function; without the clear, every run
    // would add one more range.
    FamilySettings::clear_ranges(sensor, {QSensors::slot_accel_range});
    QSensors::Range_t& record = FamilySettings::add_range(sensor);
    record.accel_min = -14.2;
    record.accel_max = 14.2;
    record.accel_scale = accel_scale_of_range;
    record.temperature_min = -40;
    record.temperature_max = 105;
    record.temperature_scale = temperature_scale_of_part;
    record.temperature_offset = 0;
    FamilySettings::add_texts(sensor.settings[QSensors::slot_accel_range],
                              {FamilySettings::plus_minus(QStringLiteral("14.2g"))});
    FamilySettings::keep_index_in_range(sensor, {QSensors::slot_accel_range});
}

}  // namespace

TVA3xx_c::TVA3xx_c()
{
    type = 24;
    // Until the user picks the part, the object is the TVA310.
    model_code = 20;
    accel_axes = 0x07;
    accel_axis_count = 3;
    has_temperature = 1;
    has_register_map = 1;
    samples_per_packet = 1;
    has_sample_rate = 1;
    has_data_rate = 0;
    default_sample_rate = 1000.0;
    // Index 1 is "1000" in rate_texts and has to agree with default_sample_rate.
    default_rate_index = 1;
    rate_texts = {QStringLiteral("2000"), QStringLiteral("1000"), QStringLiteral("500"), QStringLiteral("250"),
                  QStringLiteral("125")};
    detection_message = QStringLiteral("TVA3xx sensor detected. Please select your sensor.");
    detection_is_warning = 0;
    accel_scale = accel_scale_of_range;
    accel_min = -14.2;
    accel_max = 14.2;
    temperature_scale = temperature_scale_of_part;
    temperature_offset = 0;
    temperature_min = -40;
    temperature_max = 105;
    set_range(*this);
    FamilySettings::activate(*this, {slot_accel_range, slot_self_test});

    Setting_t& self_test = settings[slot_self_test];
    self_test.address = self_test_register;
    FamilySettings::add_option(self_test, QStringLiteral("ST Disabled"), 0, 255);
    FamilySettings::add_option(self_test, QStringLiteral("ST Enabled Positive"), 21, 255);
    FamilySettings::add_option(self_test, QStringLiteral("ST Disabled Negative"), 42, 255);
    FamilySettings::add_option(self_test, QStringLiteral("ST Enabled Toggle"), 63, 255);
}

// The parts differ in their axes and temperature output; the names are not stored.
void TVA3xx_c::select_model(const QString&, const QString& model_name)
{
    set_range(*this);
    samples_per_packet = 1;
    gyro_axes = 0;
    interrupt_mask = 0;
    has_external_adc = 0;
    has_register_map = 1;

    static const struct
    {
        const char* name;
        int model_code;
        uint8_t axes;
        uint8_t temperature;
    } parts[] = {
        {"TVA310", 20, 0x07, 1},
        {"TVA314", 21, 0x01, 0},
        {"TVA317", 22, 0x07, 1},
        {"TVA329", 23, 0x05, 1},
    };
    // A name that is not in the table falls through: the range is rebuilt, but model code, axes
    // and temperature flag keep the values of the previous part.
    for (const auto& part : parts) {
        if (model_name == QLatin1String(part.name)) {
            model_code = part.model_code;
            accel_axes = part.axes;
            has_temperature = part.temperature;
            return;
        }
    }
}

// The code is a position in the option list, not the register value: code 1 looks up 21 and writes
// it to bits 0-7 of register 22. The size check keeps at() from reading past the end of the list.
void TVA3xx_c::apply_self_test(int code, uint8_t)
{
    const Setting_t& self_test = settings[slot_self_test];
    if (FamilySettings::is_option(*this, slot_self_test, code) && code < self_test.values.size())
        emit write_reg_bits_16(self_test_register, self_test.values.at(code), 0, 7);
}
