/*
 * Describes a sensor with one fixed range and turns option indexes into register bit writes, which
 * are emitted as signals of the sensor. setup() has to run first, because write_self_test() and
 * write_rate() check the index against the options it added. It appends those options, so it
 * expects slots that are still empty.
 */
#include "FixedRangeRegisterLayout.h"

#include "FamilySettings.h"

void FixedRangeRegisterLayout::setup(QSensors& sensor, const QStringList& interrupt_names, int range_slot)
{
    sensor.interrupt_mask = 0x03;
    sensor.interrupt_names = interrupt_names;
    sensor.has_register_map = 1;
    sensor.samples_per_packet = 1;
    FamilySettings::activate(sensor, {QSensors::slot_operating_mode, range_slot, QSensors::slot_self_test,
                                      QSensors::slot_sample_rate});
    // Index 3 of rate_texts is "800", so this index, the default rate and the order of the list
    // must change together.
    sensor.default_rate_index = 3;
    sensor.default_sample_rate = 800.0;
    sensor.rate_texts = {QStringLiteral("6400"), QStringLiteral("3200"), QStringLiteral("1600"),
                         QStringLiteral("800"), QStringLiteral("400")};
    sensor.detection_is_warning = 1;
    sensor.has_sample_rate = 1;
    sensor.has_data_rate = 0;

    QSensors::Setting_t& mode = sensor.settings[QSensors::slot_operating_mode];
    mode.address = power_register;
    FamilySettings::add_option(mode, QStringLiteral("Measurement"), 3, 3);
    FamilySettings::add_option(mode, QStringLiteral("Standby"), 0, 3);
    QSensors::Setting_t& self_test = sensor.settings[QSensors::slot_self_test];
    self_test.address = self_test_register;
    FamilySettings::add_option(self_test, QStringLiteral("ST enable"), 1, 1);
    FamilySettings::add_option(self_test, QStringLiteral("ST disable"), 0, 1);
    // Lowest rate first: option i is the rate code i.
    QSensors::Setting_t& rate = sensor.settings[QSensors::slot_sample_rate];
    rate.address = rate_register;
    const int count = int(sensor.rate_texts.size());
    // The texts run from highest to lowest and are read backwards: option 0 is "400" with value 0,
    // option 4 is "6400" with 4 << 5 = 128.
    for (int i = 0; i < count; ++i)
        FamilySettings::add_option(rate, sensor.rate_texts.at(count - 1 - i), uint16_t(i << 5), 0xE0);
}

void FixedRangeRegisterLayout::write_mode(QSensors& sensor, uint8_t index)
{
    // The index is not the register value: option 0 writes 3, option 1 writes 0, and other indexes
    // write nothing.
    if (index == 0)
        emit sensor.write_reg_bits(power_register, 3, 0, 1);
    else if (index == 1)
        emit sensor.write_reg_bits(power_register, 0, 0, 1);
}

void FixedRangeRegisterLayout::write_self_test(QSensors& sensor, int code, uint8_t clear_address)
{
    if (!FamilySettings::is_option(sensor, QSensors::slot_self_test, code))
        return;
    emit sensor.write_reg_bits(clear_address, 0, 3, 3);
    // Option 0 is the enabling one, so the index is inverted: 0 writes 1 and 1 writes 0.
    emit sensor.write_reg_bits(self_test_register, code == 0 ? 1 : 0, 0, 1);
}

void FixedRangeRegisterLayout::write_rate(QSensors& sensor, uint8_t index)
{
    // The signal gets the unshifted code and the bit positions: index 3, "3200", lands in bits 5-7
    // as 0x60, the value stored with that option.
    if (FamilySettings::is_option(sensor, QSensors::slot_sample_rate, index))
        emit sensor.write_reg_bits(rate_register, index, 5, 7);
}
