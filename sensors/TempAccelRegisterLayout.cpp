/*
 * Holds the setup and register writes shared by accelerometer families with the same layout. A
 * family calls setup() for channels, addresses and rate options, and set_ranges() for the three
 * ranges, which setup() does not add. The write functions check an option index and then emit the
 * field value through the sensor's own signal. Range and rate share the control register, so each
 * write is limited to its own bits.
 */
#include "TempAccelRegisterLayout.h"

#include "FamilySettings.h"
#include "Gravity.h"

namespace {

constexpr uint16_t range_mask = 0xC0;
constexpr uint16_t rate_mask = 0x07;
// The code of the first rate, 400 Hz. With six rates the codes run down to 0 for 12.5 Hz; a longer
// rate list would make the code negative.
constexpr int highest_rate_code = 5;

}  // namespace

QStringList TempAccelRegisterLayout::rate_texts()
{
    return {QStringLiteral("400"), QStringLiteral("200"), QStringLiteral("100"),
            QStringLiteral("50"),  QStringLiteral("25"),  QStringLiteral("12.5")};
}

void TempAccelRegisterLayout::setup(QSensors& sensor, const QStringList& interrupt_names)
{
    sensor.accel_axes = 0x07;
    sensor.accel_axis_count = 3;
    sensor.interrupt_mask = 0x03;
    sensor.interrupt_names = interrupt_names;
    sensor.has_temperature = 1;
    sensor.has_register_map = 1;
    sensor.samples_per_packet = 1;
    sensor.default_rate_index = 0;
    sensor.default_sample_rate = 400.0;
    sensor.rate_texts = rate_texts();
    sensor.has_sample_rate = 1;
    sensor.has_data_rate = 0;
    sensor.settings[QSensors::slot_accel_range].address = control_register;
    sensor.settings[QSensors::slot_operating_mode].address = power_register;
    // Only the address is set here; the self-test options have to come from the family.
    sensor.settings[QSensors::slot_self_test].address = self_test_register;

    QSensors::Setting_t& rate = sensor.settings[QSensors::slot_sample_rate];
    rate.address = control_register;
    // The list runs from fast to slow while the codes run the other way: i = 2, "100", gets code
    // 3. write_rate uses the same subtraction, so the two must change together.
    for (int i = 0; i < sensor.rate_texts.size(); ++i)
        FamilySettings::add_option(rate, sensor.rate_texts.at(i), uint16_t(highest_rate_code - i), rate_mask);
}

void TempAccelRegisterLayout::set_ranges(QSensors& sensor, const double (&lsb_per_g)[3])
{
    // Without this a second call would append three more ranges behind the old ones.
    FamilySettings::clear_ranges(sensor, {QSensors::slot_accel_range});
    QSensors::Setting_t& setting = sensor.settings[QSensors::slot_accel_range];
    const double limits[3] = {2, 4, 8};
    for (int i = 0; i < 3; ++i) {
        QSensors::Range_t& record = FamilySettings::add_range(sensor);
        record.accel_min = -limits[i];
        record.accel_max = limits[i];
        // Turns counts per g into m/s2 per count, so a part with 1024 counts per g gets about
        // 0.0096. The counts must not be zero.
        record.accel_scale = g_in_ms2 / lsb_per_g[i];
        // Copied by value, so the family has to set the sensor's temperature and external ADC
        // fields before it calls set_ranges(); a later change does not reach the records.
        record.temperature_min = sensor.temperature_min;
        record.temperature_max = sensor.temperature_max;
        record.temperature_scale = sensor.temperature_scale;
        record.temperature_offset = sensor.temperature_offset;
        if (sensor.has_external_adc) {
            record.external_adc_min = sensor.external_adc_min;
            record.external_adc_max = sensor.external_adc_max;
            record.external_adc_scale = sensor.external_adc_scale;
        }
        // The option value is already in register position: i = 2, ±8g, gives 2 << 6 = 0x80.
        FamilySettings::add_option(setting, FamilySettings::plus_minus(QString::number(limits[i]) + QLatin1Char('g')),
                                   uint16_t(i << 6), range_mask);
    }
    // The loop above has just added the ranges, so the list has a first entry, the ±2 g one.
    const QSensors::Range_t& first = *sensor.accel_ranges.first();
    sensor.accel_scale = first.accel_scale;
    sensor.accel_min = first.accel_min;
    sensor.accel_max = first.accel_max;
    FamilySettings::keep_index_in_range(sensor, {QSensors::slot_accel_range});
}

void TempAccelRegisterLayout::write_range(QSensors& sensor, uint8_t index)
{
    // The index is written unshifted into bits 6-7, which gives the same 0x80 for index 2 as the
    // option value.
    if (FamilySettings::is_option(sensor, QSensors::slot_accel_range, index))
        emit sensor.write_reg_bits(control_register, index, 6, 7);
}

void TempAccelRegisterLayout::write_rate(QSensors& sensor, uint8_t index)
{
    // The check comes before the subtraction, because an index above 5 would wrap to a large value
    // in eight bits.
    if (FamilySettings::is_option(sensor, QSensors::slot_sample_rate, index))
        emit sensor.write_reg_bits(control_register, uint8_t(highest_rate_code - index), 0, 2);
}

void TempAccelRegisterLayout::write_self_test(QSensors& sensor, int code)
{
    if (FamilySettings::is_option(sensor, QSensors::slot_self_test, code))
        emit sensor.write_reg_bits(self_test_register, uint8_t(code), 0, 1);
}
