#pragma once

// The option tables of the IMU, gyroscope, TVA73x(D), TVA76x, TVA770, TVA78x, TVR410 and
// TVA3xx families: for every setting option (and indexes past the options) its text, register
// value and mask and the requests choosing it emits. Shared by the family tests, which call
// the sensor object's operations, and the board-object tests, which check the same writes as
// frames.

#include <QtTest>

#include <functional>

#include "QSensors.h"

namespace family_options {

inline QString pm(const QString& rest)
{
    return QString(QChar(0x00B1)) + rest;
}

inline void columns()
{
    QTest::addColumn<QString>("family");    // as the board reports it
    QTest::addColumn<QString>("built");     // the model the board reports
    QTest::addColumn<QString>("selected");  // models picked afterwards, comma-separated
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("pins");          // the board's pin byte handed to the operation
    QTest::addColumn<QString>("text");      // empty: the index names no option
    QTest::addColumn<int>("value");         // -1: the option has no value
    QTest::addColumn<int>("mask");          // -1: the setting has no masks
    QTest::addColumn<QString>("writes");    // requests, "; "-separated
}

// Rows of one built (and possibly re-picked) sensor object.
struct Rows
{
    const char* family;
    const char* built;
    const char* selected = "";
    // Only indexes the board object's setters take (one byte).
    bool setter_indexes = false;
    int pins = 0xA5;

    void add(int slot, int index, const QString& text, int value, int mask, const QString& writes) const
    {
        // The gyro and angular-accel ranges have no setter: the configuration view sends
        // nothing for them.
        if (setter_indexes && (index < 0 || index > 255 || slot == QSensors::slot_gyro_range ||
                               slot == QSensors::slot_angular_accel_range))
            return;
        QTest::addRow("%s %s%s%s slot %d option %d pins %02x", family, built, *selected ? " as " : "", selected, slot,
                      index, pins)
            << QString::fromLatin1(family) << QString::fromLatin1(built) << QString::fromLatin1(selected) << slot
            << index << pins << text << value << mask << writes;
    }
    // The index names no option: nothing is written.
    void none(int slot, int index) const { add(slot, index, QString(), -1, -1, QString()); }
    // Options that only name a value for the user: no register bits, nothing written.
    void texts(int slot, const QStringList& texts) const
    {
        for (int j = 0; j < texts.size(); ++j)
            add(slot, j, texts.at(j), -1, -1, QString());
        none(slot, int(texts.size()));
    }
    // Options j with texts[j], values[j] and one mask; writes(j) is what choosing j emits. The
    // first index past the list writes nothing.
    void options(int slot, const QStringList& texts, const QList<int>& values, int mask,
                 const std::function<QString(int)>& writes) const
    {
        for (int j = 0; j < texts.size(); ++j)
            add(slot, j, texts.at(j), values.at(j), mask, writes(j));
        none(slot, int(texts.size()));
        none(slot, 255);
    }
};

inline std::function<QString(int)> bits(int address, const QList<int>& values, int first, int last)
{
    return [=](int j) { return QStringLiteral("write_reg_bits(%1,%2,%3,%4)").arg(address).arg(values.at(j)).arg(first).arg(last); };
}

inline std::function<QString(int)> bits16(int address, const QList<int>& values, int first, int last)
{
    return [=](int j) {
        return QStringLiteral("write_reg_bits_16(%1,%2,%3,%4)").arg(address).arg(values.at(j)).arg(first).arg(last);
    };
}

inline QList<int> upto(int count)
{
    QList<int> values;
    for (int j = 0; j < count; ++j)
        values << j;
    return values;
}

inline const QStringList two_data_types = {"Accelerometer and Gyroscope", "Delta velocity and Delta angle"};
inline const QStringList two_data_bits = {"16-bit burst data", "32-bit burst data"};
inline const QStringList fir_sizes = {"filter size: 0, 1 tap",   "filter size: 1, 2 taps",  "filter size: 2, 4 taps",
                                      "filter size: 3, 8 taps",  "filter size: 4, 16 taps", "filter size: 5, 32 taps",
                                      "filter size: 6, 64 taps"};

// The burst-control and FIR settings of the TVI73x (TVI736 grades), TVI81x and TVI94x.
inline void burst_and_fir(const Rows& r)
{
    r.options(QSensors::slot_data_type, two_data_types, {0x0000, 0x0100}, 0x0100, bits16(96, {0, 1}, 8, 8));
    r.options(QSensors::slot_data_bits, two_data_bits, {0x0000, 0x0200}, 0x0200, bits16(96, {0, 1}, 9, 9));
    r.options(QSensors::slot_fir_filter, fir_sizes, upto(7), 7, bits16(92, upto(7), 0, 2));
}

inline void imu_rows(bool setter_indexes = false)
{
    columns();
    const Rows tvi736{"TVI73x", "TVI736_1Q", "", setter_indexes};
    burst_and_fir(tvi736);
    tvi736.texts(QSensors::slot_data_rate, {"2000"});
    tvi736.texts(QSensors::slot_accel_range, {pm("78.3m/s2")});
    // The TVI731 grades have no burst choices: those indexes write nothing.
    const Rows tvi731{"TVI73x", "TVI731_2Q", "", setter_indexes};
    tvi731.none(QSensors::slot_data_type, 0);
    tvi731.none(QSensors::slot_data_bits, 1);
    tvi731.options(QSensors::slot_fir_filter, fir_sizes, upto(7), 7, bits16(92, upto(7), 0, 2));
    const Rows unknown{"TVI73x", "TVI730", "", setter_indexes};
    unknown.none(QSensors::slot_accel_range, 0);
    unknown.none(QSensors::slot_data_type, 1);
    unknown.add(QSensors::slot_fir_filter, 6, fir_sizes.at(6), 6, 7, "write_reg_bits_16(92,6,0,2)");

    const Rows tvi81x{"TVI81x", "TVI812", "", setter_indexes};
    burst_and_fir(tvi81x);
    tvi81x.texts(QSensors::slot_accel_range, {pm("392m/s2")});
    const Rows tvi94x{"TVI94x", "TVI948_3Q", "", setter_indexes};
    burst_and_fir(tvi94x);
    tvi94x.texts(QSensors::slot_accel_range, {pm("40g")});

    const Rows tvi460{"TVI460", "TVI460", "", setter_indexes};
    tvi460.options(QSensors::slot_self_test, {"ST Disable", "ST Enable"}, {0x0000, 0x0040}, 0x0040,
                   bits16(57, {0, 1}, 6, 6));
    tvi460.options(QSensors::slot_data_type, two_data_types, {0x003F, 0x0FC0}, 0x0FFF,
                   bits16(52, {0x003F, 0x0FC0}, 0, 11));
    tvi460.options(QSensors::slot_data_bits, two_data_bits, {0x0000, 0x8000}, 0x8000, bits16(52, {0, 1}, 15, 15));
    tvi460.texts(QSensors::slot_data_rate, {"8000"});
    tvi460.texts(QSensors::slot_accel_range, {pm("40g")});
    tvi460.none(QSensors::slot_fir_filter, 0);
    const Rows tvi460_3r{"TVI460", "TVI460", "TVI460_3R", setter_indexes};
    tvi460_3r.texts(QSensors::slot_accel_range, {pm("40g")});
    const Rows tvi460_other{"TVI460", "TVI460", "TVI460_4R", setter_indexes};
    tvi460_other.none(QSensors::slot_accel_range, 0);
}

inline void gyro_rows(bool setter_indexes = false)
{
    columns();
    const Rows tvgxxx{"TVGxxx", "TVG120", "", setter_indexes};
    tvgxxx.texts(QSensors::slot_sample_rate, {"500"});
    const Rows tvg138{"TVGxxx", "TVG120", "TVG138", setter_indexes};
    tvg138.texts(QSensors::slot_sample_rate, {"500"});

    const QStringList tvg258_ranges = {pm("125°/s"), pm("500°/s"), pm("1000°/s"), pm("2000°/s")};
    const Rows tvg258{"TVGx5x", "TVG258", "", setter_indexes};
    tvg258.options(QSensors::slot_operating_mode, {"Standby", "Measurement"}, {0, 2}, 2, bits(16, {0, 1}, 1, 1));
    tvg258.options(QSensors::slot_self_test, {"ST Disabled", "ST Enabled"}, {0, 0x10}, 0x10, bits(16, {0, 1}, 4, 4));
    tvg258.options(QSensors::slot_temperature, {"Temp Disabled", "Temp Enabled"}, {0, 1}, 1, bits(16, {0, 1}, 0, 0));
    tvg258.texts(QSensors::slot_sample_rate, {"4125"});
    // A gyro range option without register bits, written by index into bits 2-3.
    for (int j = 0; j < 4; ++j)
        tvg258.add(QSensors::slot_gyro_range, j, tvg258_ranges.at(j), -1, -1,
                   QStringLiteral("write_reg_bits(16,%1,2,3)").arg(j));
    tvg258.none(QSensors::slot_gyro_range, 4);
    const Rows tvg157{"TVGx5x", "TVG157", "", setter_indexes};
    tvg157.add(QSensors::slot_gyro_range, 2, tvg258_ranges.at(2), -1, -1, "write_reg_bits(16,2,2,3)");
    tvg157.none(QSensors::slot_self_test, 0);
    tvg157.none(QSensors::slot_self_test, 1);
    tvg157.texts(QSensors::slot_sample_rate, {"4125"});
    // The TVG252 has one range and no range bits.
    const Rows tvg252{"TVGx5x", "TVG252", "", setter_indexes};
    tvg252.texts(QSensors::slot_gyro_range, {pm("100°/s")});
    tvg252.texts(QSensors::slot_sample_rate, {"4250"});
    tvg252.add(QSensors::slot_operating_mode, 1, "Measurement", 2, 2, "write_reg_bits(16,1,1,1)");
    const Rows unlisted{"TVGx5x", "TVG250", "", setter_indexes};
    unlisted.none(QSensors::slot_gyro_range, 0);
    unlisted.none(QSensors::slot_sample_rate, 0);
    unlisted.add(QSensors::slot_temperature, 1, "Temp Enabled", 1, 1, "write_reg_bits(16,1,0,0)");
}

// The analog gyroscope: self test through the board's pins, the ADC rate as a board code.
inline void tvg37x_rows(bool setter_indexes = false)
{
    columns();
    const QStringList tests = {"ST1 & ST2 disable", "ST1 enable & ST2 disable", "ST1 disable & ST2 enable"};
    for (const int pins : {0xA5, 0xFF, 0x00}) {
        const Rows r{"TVG37x", "TVG371", "", setter_indexes, pins};
        r.options(QSensors::slot_self_test, tests, {0, 1, 2}, 3,
                  [pins](int j) { return QStringLiteral("set_pins(%1)").arg((pins & 0xFC) | j); });
    }
    const Rows r{"TVG37x", "TVG371", "", setter_indexes};
    const QStringList rates = {"64000", "32000", "16000", "8000", "4000", "2000", "1000"};
    const QList<int> codes = {63, 31, 15, 7, 3, 1, 0};
    for (int j = 0; j < rates.size(); ++j)
        r.add(QSensors::slot_sample_rate, j, rates.at(j), -1, -1, QStringLiteral("set_sample_rate(%1)").arg(codes.at(j)));
    // "500" and "250" are rates of the list but no option: no code is sent for them.
    r.none(QSensors::slot_sample_rate, 7);
    r.none(QSensors::slot_sample_rate, 8);
    r.texts(QSensors::slot_gyro_range, {pm("450°/s")});
    const Rows tvg379{"TVG37x", "TVG371", "TVG379", setter_indexes};
    tvg379.texts(QSensors::slot_gyro_range, {pm("50000°/s")});
    const Rows unlisted{"TVG37x", "TVG371", "TVG370", setter_indexes};
    unlisted.none(QSensors::slot_gyro_range, 0);
}

inline void tva73xd_rows(bool setter_indexes = false)
{
    columns();
    const QStringList rates = {"4000", "2000", "1000", "500", "250", "125", "62.5", "31.25", "15.625", "7.813", "3.906"};
    QList<int> codes;
    for (int j = 0; j < rates.size(); ++j)
        codes << 10 - j;
    const Rows r{"TVA73x(D)", "TVA735", "", setter_indexes};
    r.options(QSensors::slot_operating_mode, {"Measurement", "Standby", "Temperature OFF", "DRDY OFF",
                                              "Temperature & DRDY OFF"},
              {0, 1, 2, 4, 6}, 7, bits(45, {0, 1, 2, 4, 6}, 0, 2));
    r.options(QSensors::slot_accel_range, {pm("2.048g"), pm("4.096g"), pm("8.192g")}, {1, 2, 3}, 3,
              bits(44, {1, 2, 3}, 0, 1));
    r.options(QSensors::slot_self_test, {"ST1 Reset & ST2 Reset", "ST1 Set & ST2 Reset", "ST1 Reset & ST2 Set",
                                         "ST1 Set & ST2 Set"},
              upto(4), 3, bits(46, upto(4), 0, 1));
    r.options(QSensors::slot_data_rate, rates, upto(11), 15, bits(40, upto(11), 0, 3));
    // The board's timer options carry its rate code but no register bits; choosing one sets
    // the output-rate field as the data-ready option of the same text does.
    for (int j = 0; j < rates.size(); ++j)
        r.add(QSensors::slot_sample_rate, j, rates.at(j), codes.at(j), -1,
              QStringLiteral("write_reg_bits(40,%1,0,3)").arg(j));
    r.none(QSensors::slot_sample_rate, 11);
    // Any other part is taken for the TVA735 until it is picked.
    const Rows tva738_built{"TVA73x(D)", "TVA738", "", setter_indexes};
    tva738_built.add(QSensors::slot_accel_range, 2, pm("8.192g"), 3, 3, "write_reg_bits(44,3,0,1)");
    const Rows tva732{"TVA73x(D)", "TVA732", "", setter_indexes};
    tva732.add(QSensors::slot_accel_range, 0, pm("40g"), -1, -1, "write_reg_bits(44,1,0,1)");
    tva732.none(QSensors::slot_accel_range, 1);
    const Rows tva749{"TVA73x(D)", "TVA735", "TVA749", setter_indexes};
    tva749.options(QSensors::slot_accel_range, {pm("10g"), pm("20g"), pm("40g")}, {1, 2, 3}, 3,
                   bits(44, {1, 2, 3}, 0, 1));
    const Rows tva732_picked{"TVA73x(D)", "TVA735", "TVA732", setter_indexes};
    tva732_picked.add(QSensors::slot_accel_range, 0, pm("40g"), -1, -1, "write_reg_bits(44,1,0,1)");
    const Rows unlisted{"TVA73x(D)", "TVA735", "TVA730", setter_indexes};
    unlisted.none(QSensors::slot_accel_range, 0);
}

// TVA76x and TVA770: one register layout, opposite orders of the mode options.
inline void tva76x_rows(bool setter_indexes = false)
{
    columns();
    const QStringList ranges = {pm("2g"), pm("4g"), pm("8g")};
    const QStringList rates = {"400", "200", "100", "50", "25", "12.5"};
    const QList<int> codes = {5, 4, 3, 2, 1, 0};
    for (const char* model : {"TVA764", "TVA767"}) {
        const Rows r{"TVA76x", "TVA764", model, setter_indexes};
        r.options(QSensors::slot_operating_mode, {"Measurement", "Standby"}, {2, 0}, 3, bits(45, {2, 0}, 0, 1));
        r.options(QSensors::slot_accel_range, ranges, {0, 64, 128}, 192, bits(44, {0, 1, 2}, 6, 7));
        r.options(QSensors::slot_self_test, {"ST enable", "ST disable"}, {1, 0}, 1, bits(46, {1, 0}, 0, 1));
        r.options(QSensors::slot_sample_rate, rates, codes, 7, bits(44, codes, 0, 2));
    }
    const Rows built{"TVA76x", "TVA767", "", setter_indexes};
    built.options(QSensors::slot_accel_range, ranges, {0, 64, 128}, 192, bits(44, {0, 1, 2}, 6, 7));

    const Rows tva770{"TVA770", "TVA770", "", setter_indexes};
    tva770.options(QSensors::slot_operating_mode, {"Standby", "Measurement"}, {0, 2}, 3, bits(45, {0, 2}, 0, 1));
    tva770.options(QSensors::slot_accel_range, ranges, {0, 64, 128}, 192, bits(44, {0, 1, 2}, 6, 7));
    tva770.options(QSensors::slot_self_test, {"ST Disabled & Force ST Disabled", "ST Enabled & Force ST Disabled",
                                              "ST Disabled & Force ST Enabled", "ST Enabled & Force ST Enabled"},
                   upto(4), 3, bits(46, upto(4), 0, 1));
    tva770.options(QSensors::slot_sample_rate, rates, codes, 7, bits(44, codes, 0, 2));
    tva770.options(QSensors::slot_temperature, {"Temp Disabled", "Temp Enabled"}, {0, 1}, 1, bits(61, {0, 1}, 0, 0));
    tva770.options(QSensors::slot_external_adc, {"External ADC Disabled", "External ADC Enabled"}, {0, 1}, 1,
                   bits(60, {0, 1}, 0, 0));
}

// TVA78x and TVR410: one register layout, the first self-test write to another register.
inline void tva78x_rows(bool setter_indexes = false)
{
    columns();
    const QStringList rates = {"400", "800", "1600", "3200", "6400"};
    const QList<int> values = {0, 32, 64, 96, 128};
    for (const bool angular : {false, true}) {
        const Rows r{angular ? "TVR410" : "TVA78x", angular ? "" : "TVA782", "", setter_indexes};
        const int cleared = angular ? 64 : 63;
        r.options(QSensors::slot_operating_mode, {"Measurement", "Standby"}, {3, 0}, 3, bits(63, {3, 0}, 0, 1));
        r.options(QSensors::slot_self_test, {"ST enable", "ST disable"}, {1, 0}, 1, [cleared](int j) {
            return QStringLiteral("write_reg_bits(%1,0,3,3); write_reg_bits(64,%2,0,1)").arg(cleared).arg(j == 0 ? 1 : 0);
        });
        r.options(QSensors::slot_sample_rate, rates, values, 224, bits(61, upto(5), 5, 7));
        // The fixed range is no register setting.
        if (angular)
            r.texts(QSensors::slot_angular_accel_range, {pm("20000 rad/s2")});
        else
            r.texts(QSensors::slot_accel_range, {pm("200g")});
    }
    const Rows tva786{"TVA78x", "TVA782", "TVA786", setter_indexes};
    tva786.texts(QSensors::slot_accel_range, {pm("400g")});
    const Rows unlisted{"TVA78x", "TVA782", "TVA780", setter_indexes};
    unlisted.none(QSensors::slot_accel_range, 0);
}

inline void tva3xx_rows(bool setter_indexes = false)
{
    columns();
    for (const char* model : {"", "TVA314", "TVA329"}) {
        const Rows r{"TVA3xx", "", model, setter_indexes};
        r.options(QSensors::slot_self_test, {"ST Disabled", "ST Enabled Positive", "ST Disabled Negative",
                                             "ST Enabled Toggle"},
                  {0, 21, 42, 63}, 255, bits16(22, {0, 21, 42, 63}, 0, 7));
        r.texts(QSensors::slot_accel_range, {pm("14.2g")});
    }
}

}  // namespace family_options
