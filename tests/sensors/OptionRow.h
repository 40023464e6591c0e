#pragma once

// Test support: one row of the option tables (AccelFamilyOptions.h, RegisterFamilyOptions.h)
// taken from the current test data, what the row says of the setting's option, and the
// sensor object's operation of a setting slot.

#include <QtTest>

#include "QSensors.h"

struct OptionRow
{
    QString family;
    QString built;
    QString selected;
    int slot = 0;
    int index = 0;
    QString text;  // empty: the index names no option
    int value = -1;  // -1: the option has no value
    int mask = -1;   // -1: the setting has no masks
    QString writes;

    // The columns every option table has (the pin byte, where a table has it, is its own).
    static OptionRow fetch()
    {
        QFETCH(QString, family);
        QFETCH(QString, built);
        QFETCH(QString, selected);
        QFETCH(int, slot);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(int, mask);
        QFETCH(QString, writes);
        return {family, built, selected, slot, index, text, value, mask, writes};
    }

    // The setting has the row's option (text, value and mask), or none at that index.
    void check(const QSensors::Setting_t& setting) const
    {
        if (text.isEmpty()) {
            QVERIFY(index < 0 || index >= setting.options.size());
            return;
        }
        QVERIFY(index < setting.options.size());
        QCOMPARE(setting.options.at(index), text);
        if (mask < 0) {
            QVERIFY(setting.masks.isEmpty());
        } else {
            QCOMPARE(setting.masks.size(), setting.options.size());
            QCOMPARE(int(setting.masks.at(index)), mask);
        }
        if (value < 0) {
            QVERIFY(setting.values.isEmpty());
        } else {
            QCOMPARE(setting.values.size(), setting.options.size());
            QCOMPARE(int(setting.values.at(index)), value);
        }
    }

    // The operation of a slot, called as the board object's setters and the configuration view
    // call it. The gyro range of the TVGx5x is written through the range operation.
    static void apply(QSensors& sensor, int slot, int index, uint8_t pins)
    {
        const auto option = static_cast<uint8_t>(index);
        switch (slot) {
        case QSensors::slot_operating_mode: sensor.apply_operating_mode(option, pins); break;
        case QSensors::slot_accel_range:
        case QSensors::slot_gyro_range:
        case QSensors::slot_angular_accel_range: sensor.apply_accel_range(option, pins); break;
        case QSensors::slot_self_test: sensor.apply_self_test(index, pins); break;
        case QSensors::slot_sample_rate: sensor.apply_sample_rate(option); break;
        case QSensors::slot_data_rate: sensor.apply_data_rate(option); break;
        case QSensors::slot_data_type: sensor.apply_data_type(option); break;
        case QSensors::slot_data_bits: sensor.apply_data_bits(option); break;
        case QSensors::slot_temperature: sensor.apply_temperature(option); break;
        case QSensors::slot_external_adc: sensor.apply_external_adc(option); break;
        case QSensors::slot_fir_filter: sensor.apply_fir_filter(option); break;
        default: QFAIL("no such setting here");
        }
    }
};
