/*
 * Edits the setting slots and range records of a QSensors in place and keeps no state of its own.
 * The options, values and masks of a setting are parallel lists joined by the option index, so
 * they have to grow and be emptied together.
 */
#include "FamilySettings.h"

void FamilySettings::add_option(QSensors::Setting_t& setting, const QString& text, uint16_t value, uint16_t mask)
{
    setting.options << text;
    setting.values << value;
    setting.masks << mask;
}

void FamilySettings::add_texts(QSensors::Setting_t& setting, const QStringList& texts)
{
    // Only the texts grow, so values and masks have no entry for these options.
    setting.options << texts;
}

void FamilySettings::clear_options(QSensors::Setting_t& setting)
{
    setting.options.clear();
    setting.values.clear();
    setting.masks.clear();
}

void FamilySettings::activate(QSensors& sensor, std::initializer_list<int> chosen)
{
    sensor.active_settings.clear();
    // Pointers to the slots, not copies: later changes to a setting show through this list.
    for (int slot : chosen)
        sensor.active_settings << &sensor.settings[slot];
}

bool FamilySettings::is_option(const QSensors& sensor, int slot, int index)
{
    return index >= 0 && index < sensor.settings[slot].options.size();
}

void FamilySettings::clear_ranges(QSensors& sensor, std::initializer_list<int> chosen)
{
    sensor.clear_accel_ranges();
    for (int slot : chosen)
        clear_options(sensor.settings[slot]);
}

QSensors::Range_t& FamilySettings::add_range(QSensors& sensor)
{
    auto* record = new QSensors::Range_t;
    sensor.accel_ranges.append(record);
    return *record;
}

void FamilySettings::keep_index_in_range(QSensors& sensor, std::initializer_list<int> chosen)
{
    for (int slot : chosen) {
        QSensors::Setting_t& setting = sensor.settings[slot];
        // An emptied list also gives 0, which is_option() still refuses.
        if (setting.index >= setting.options.size())
            setting.index = 0;
    }
}

QString FamilySettings::plus_minus(const QString& rest)
{
    return QString(QChar(0x00B1)) + rest;
}
