#pragma once

// The option tables of the four accelerometer families that share one register layout: for
// every setting option (and indexes past the options) its text, register value and mask and
// the register writes choosing it emits. Shared by the family tests and the board-object
// tests, which check the same writes as frames.

#include <QtTest>

#include <memory>

#include "QSensors.h"
#include "TVA64xD_c.h"
#include "TVA69x_c.h"
#include "TVA6xxD_c.h"
#include "TVA720_c.h"

namespace accel_options {

// The family name the board reports for each class.
inline QString reported_family(const QString& class_name)
{
    if (class_name == QLatin1String("TVA6xxD_c"))
        return QStringLiteral("TVA6xx(D)");
    if (class_name == QLatin1String("TVA720_c"))
        return QStringLiteral("TVA720");
    if (class_name == QLatin1String("TVA69x_c"))
        return QStringLiteral("TVA69x");
    return QStringLiteral("TVA64x(D)");
}

inline std::unique_ptr<QSensors> build(const QString& class_name, const QString& model)
{
    if (class_name == QLatin1String("TVA6xxD_c"))
        return std::make_unique<TVA6xxD_c>(model);
    if (class_name == QLatin1String("TVA720_c"))
        return std::make_unique<TVA720_c>(model);
    if (class_name == QLatin1String("TVA69x_c"))
        return std::make_unique<TVA69x_c>(model);
    return std::make_unique<TVA64xD_c>(model);
}

inline QString pm(const char* rest)
{
    return QString(QChar(0x00B1)) + QLatin1String(rest);
}

inline const QStringList all_rates = {"3200", "1600", "800", "400", "200", "100", "50", "25",
                                      "12.5", "6.25", "3.13", "1.56", "0.78", "0.39", "0.2", "0.1"};
inline const QStringList fast_rates = all_rates.mid(0, 10);

// Rows of the option tables: one setting option (or an index past the options), its text,
// value and mask (-1: no register bits), and the writes choosing it emits.
struct Rows
{
    const char* family;
    const char* built;
    const char* selected = "";
    // Only indexes the board object's setters take (one byte).
    bool setter_indexes = false;

    void add(int slot, int index, const QString& text, int value, int mask, const QString& writes) const
    {
        if (setter_indexes && (index < 0 || index > 255))
            return;
        QTest::addRow("%s %s%s%s slot %d option %d", family, built, *selected ? " as " : "", selected, slot, index)
            << QString::fromLatin1(family) << QString::fromLatin1(built) << QString::fromLatin1(selected) << slot
            << index << text << value << mask << writes;
    }
    void none(int slot, int index) const { add(slot, index, QString(), -1, -1, QString()); }

    void mode() const
    {
        add(QSensors::slot_operating_mode, 0, "Standby", 0, 8, "write_reg_bits(45,0,3,3)");
        add(QSensors::slot_operating_mode, 1, "Measurement", 8, 8, "write_reg_bits(45,1,3,3)");
        none(QSensors::slot_operating_mode, 2);
        none(QSensors::slot_operating_mode, 255);
    }
    void self_test(const char* off, const char* on) const
    {
        add(QSensors::slot_self_test, 0, off, 0, 128, "write_reg_bits(49,0,7,7)");
        add(QSensors::slot_self_test, 1, on, 128, 128, "write_reg_bits(49,1,7,7)");
        none(QSensors::slot_self_test, 2);
        none(QSensors::slot_self_test, -1);
        none(QSensors::slot_self_test, 0x101);
    }
    // Four selectable ranges written into bits 0..last_bit of register 49.
    void ranges(const QStringList& texts, int last_bit) const
    {
        for (int i = 0; i < texts.size(); ++i)
            add(QSensors::slot_accel_range, i, texts.at(i), i, 3,
                QStringLiteral("write_reg_bits(49,%1,0,%2)").arg(i).arg(last_bit));
        none(QSensors::slot_accel_range, int(texts.size()));
    }
    // Rate options highest first, option i has value 15 - i; `whole` writes the register.
    void rates_descending(const QStringList& texts, bool whole) const
    {
        for (int i = 0; i < texts.size(); ++i)
            add(QSensors::slot_sample_rate, i, texts.at(i), 15 - i, 15,
                whole ? QStringLiteral("write_reg(44,%1)").arg(15 - i)
                      : QStringLiteral("write_reg_bits(44,%1,0,3)").arg(15 - i));
        none(QSensors::slot_sample_rate, int(texts.size()));
        none(QSensors::slot_sample_rate, 255);
    }
};

inline QStringList ranges(std::initializer_list<const char*> limits)
{
    QStringList texts;
    for (const char* limit : limits)
        texts << pm(limit);
    return texts;
}

inline void option_columns()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("writes");
}


// One table per family: columns by option_columns(), rows per built model and model choice.
// `setter_indexes` leaves out the indexes a one-byte setter cannot carry.
inline void tva6xxd_rows(bool setter_indexes = false)
{
    option_columns();
    const Rows built{"TVA6xxD_c", "TVA685", "", setter_indexes};
    built.mode();
    built.ranges(ranges({"2g", "4g", "8g", "16g"}), 1);
    built.self_test("ST Disabled", "ST Enabled");
    built.rates_descending(all_rates, false);
    // A model choice rebuilds the ranges: the same four, one fixed range, or none.
    const Rows tva682{"TVA6xxD_c", "TVA685", "TVA682", setter_indexes};
    tva682.ranges(ranges({"2g", "4g", "8g", "16g"}), 1);
    const Rows tva688{"TVA6xxD_c", "TVA685", "TVA688", setter_indexes};
    tva688.add(QSensors::slot_accel_range, 0, pm("200g"), -1, -1, "write_reg_bits(49,0,0,1)");
    tva688.none(QSensors::slot_accel_range, 1);
    tva688.none(QSensors::slot_accel_range, 3);
    const Rows unknown{"TVA6xxD_c", "TVA685", "TVA600", setter_indexes};
    unknown.none(QSensors::slot_accel_range, 0);
    unknown.add(QSensors::slot_sample_rate, 2, "800", 13, 15, "write_reg_bits(44,13,0,3)");
}

inline void tva720_rows(bool setter_indexes = false)
{
    option_columns();
    const Rows built{"TVA720_c", "TVA720", "", setter_indexes};
    built.mode();
    built.ranges(ranges({"1g", "2g", "4g", "8g"}), 1);
    built.self_test("ST Disabled", "ST Enabled");
    built.rates_descending(fast_rates, false);
    // A model choice leaves the TVA720's options as built.
    const Rows picked{"TVA720_c", "TVA720", "TVA688", setter_indexes};
    picked.ranges(ranges({"1g", "2g", "4g", "8g"}), 1);
}

inline void tva69x_rows(bool setter_indexes = false)
{
    option_columns();
    const Rows built{"TVA69x_c", "TVA692", "", setter_indexes};
    built.mode();
    // The range field spans bits 0-3.
    built.ranges(ranges({"2g", "4g", "8g", "16g"}), 3);
    built.self_test("ST Disabled", "ST Enabled");
    // Lowest rate first, option i has value i.
    for (int i = 0; i < 16; ++i)
        built.add(QSensors::slot_sample_rate, i, all_rates.at(15 - i), i, 15,
                  QStringLiteral("write_reg_bits(44,%1,0,3)").arg(i));
    built.none(QSensors::slot_sample_rate, 16);
    const Rows tva694{"TVA69x_c", "TVA692", "TVA694", setter_indexes};
    tva694.ranges(ranges({"2g", "4g", "8g", "16g"}), 3);
}

inline void tva64xd_rows(bool setter_indexes = false)
{
    option_columns();
    const Rows built{"TVA64xD_c", "TVA642", "", setter_indexes};
    built.mode();
    built.ranges(ranges({"1.5g", "3g", "6g", "12g"}), 1);
    built.self_test("Self test disable", "Self test enable");
    // The whole rate register: "800" writes 13.
    built.rates_descending(fast_rates, true);
    const Rows tva647{"TVA64xD_c", "TVA647", "", setter_indexes};
    tva647.mode();
    tva647.ranges(ranges({"0.5g", "1g", "2g", "4g"}), 1);
    tva647.self_test("Self test disable", "Self test enable");
    tva647.rates_descending(fast_rates, true);
    // TVA647 picked again: the ranges stay and are still written.
    const Rows tva647_again{"TVA64xD_c", "TVA647", "TVA647", setter_indexes};
    tva647_again.ranges(ranges({"0.5g", "1g", "2g", "4g"}), 1);
    // TVA647 picked on a type-3 object: its ranges stay.
    const Rows tva647_later{"TVA64xD_c", "TVA642", "TVA647", setter_indexes};
    tva647_later.ranges(ranges({"1.5g", "3g", "6g", "12g"}), 1);
    const Rows tva642_on_647{"TVA64xD_c", "TVA647", "TVA642", setter_indexes};
    tva642_on_647.ranges(ranges({"1.5g", "3g", "6g", "12g"}), 1);
    // TVA649: one fixed range that writes nothing, whatever object it was picked on.
    const Rows tva649{"TVA64xD_c", "TVA642", "TVA649", setter_indexes};
    tva649.add(QSensors::slot_accel_range, 0, pm("200g"), -1, -1, QString());
    tva649.none(QSensors::slot_accel_range, 1);
    const Rows tva649_on_647{"TVA64xD_c", "TVA647", "TVA649", setter_indexes};
    tva649_on_647.add(QSensors::slot_accel_range, 0, pm("200g"), -1, -1, QString());
    const Rows unknown{"TVA64xD_c", "TVA642", "TVA640", setter_indexes};
    unknown.none(QSensors::slot_accel_range, 0);
}

}  // namespace accel_options
