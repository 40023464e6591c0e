#pragma once

#include "QSensors.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>

// What every family class does with its setting slots and range records: appending options,
// activating slots in display order, rebuilding the range list on a model change, and telling
// whether an index names an option at all. A family writes a register only for an index that
// names an option of the setting, so no value the user could not choose reaches the sensor.
class FamilySettings
{
public:
    // Appends one option to a setting slot, with its value and mask.
    static void add_option(QSensors::Setting_t& setting, const QString& text, uint16_t value, uint16_t mask);
    // Appends options that have a text only (no register bits).
    static void add_texts(QSensors::Setting_t& setting, const QStringList& texts);
    static void clear_options(QSensors::Setting_t& setting);

    // The slots the family shows, in display order.
    static void activate(QSensors& sensor, std::initializer_list<int> chosen);

    // True when `index` names an option of the setting in `slot`.
    static bool is_option(const QSensors& sensor, int slot, int index);

    // Deletes the range records and empties the options of the range settings in `chosen` (slot numbers).
    static void clear_ranges(QSensors& sensor, std::initializer_list<int> chosen);
    // A new, zeroed range record appended to the sensor's list; the sensor owns it.
    static QSensors::Range_t& add_range(QSensors& sensor);
    // After a rebuild the configuration view shows the option of each slot's index: it must
    // name one, so an index past the new list falls back to 0.
    static void keep_index_in_range(QSensors& sensor, std::initializer_list<int> chosen);

    // "±" followed by `rest`, e.g. plus_minus("40g").
    static QString plus_minus(const QString& rest);
};
