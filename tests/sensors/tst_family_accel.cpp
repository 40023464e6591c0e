/*
 * Tests the sensor objects of four accelerometer families directly, without a board. The option
 * tests take rows from shared tables, build the object, pick a model if the row names one, check
 * the setting, then apply the option and compare the requests it emits. The other tests check the
 * fields set by the constructor and what select_model changes or leaves alone. Object state builds
 * up over several picks, so the order of picks is part of what is tested.
 */
#include <QtTest>

#include <memory>

#include "AccelFamilyOptions.h"
#include "OptionRow.h"
#include "QSensors.h"
#include "SensorWriteLog.h"

namespace {

using namespace accel_options;

// Compares with ==, because QCOMPARE accepts doubles that differ by a tiny relative amount and
// would hide a change in how a scale is computed. Seventeen significant digits are enough to show
// any two different doubles as different in the message. A failure returns from this helper only,
// so the caller carries on with its next check.
void bits_equal(double actual, double expected, const char* what)
{
    QVERIFY2(actual == expected, qPrintable(QStringLiteral("%1: %2, expected %3")
                                                .arg(QLatin1String(what))
                                                .arg(actual, 0, 'g', 17)
                                                .arg(expected, 0, 'g', 17)));
}

}  // namespace

class TestFamilyAccel : public QObject
{
    Q_OBJECT

private:
    // The shared body of the four option tests. It is private but not a slot, so Qt Test does not
    // run it as a test of its own.
    void check_option()
    {
        const OptionRow row = OptionRow::fetch();
        const std::unique_ptr<QSensors> sensor = build(row.family, row.built);
        // The pick comes before the log is attached and before the setting is checked, because a
        // model choice can replace the range options.
        if (!row.selected.isEmpty())
            sensor->select_model(reported_family(row.family), row.selected);
        row.check(sensor->settings[row.slot]);
        // A failed check inside row.check leaves only that function. Without this return the test
        // would go on to apply an option already known to be wrong.
        if (QTest::currentTestFailed())
            return;

        // Attached only now, so the log holds the requests of the one operation below.
        SensorWriteLog log(*sensor);
        // A pin byte these families must ignore.
        OptionRow::apply(*sensor, row.slot, row.index, 0xA5);
        // For an index that names no option the expected text is empty, so this also proves that
        // nothing is written.
        QCOMPARE(log.text(), row.writes);
    }

private slots:
    // Each pair hands one family's table to check_option. The tables are shared functions, so a
    // row is changed there and not here.
    void tva6xxd_options_data() { accel_options::tva6xxd_rows(); }
    void tva6xxd_options() { check_option(); }

    void tva720_options_data() { accel_options::tva720_rows(); }
    void tva720_options() { check_option(); }

    void tva69x_options_data() { accel_options::tva69x_rows(); }
    void tva69x_options() { check_option(); }

    void tva64xd_options_data() { accel_options::tva64xd_rows(); }
    void tva64xd_options() { check_option(); }

    // Identity, scales and range records per model: from the constructor and after a model
    // choice.
    void models_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("built");
        // The family name passed along with each pick; it has no effect in rows where selected is
        // empty.
        QTest::addColumn<QString>("reported");
        // Comma-separated models, picked from left to right on the same object.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("type");
        // Follows the picked model, unlike type and message, which keep the value the constructor
        // gave them.
        QTest::addColumn<int>("model_code");
        QTest::addColumn<QStringList>("range_texts");
        QTest::addColumn<QList<double>>("scales");
        QTest::addColumn<QList<double>>("limits");
        // The object's own accel_scale, accel_min and accel_max in that order, as opposed to the
        // records per range.
        QTest::addColumn<QList<double>>("triple");
        QTest::addColumn<QStringList>("interrupts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("warning");

        const QString pick = QStringLiteral(
            " detected. Please select your sensor family and model and put it in Measurement mode.");
        const QStringList int12 = {"INT1", "INT2"};
        const QStringList int01 = {"INT0", "INT1"};
        const QStringList tva68x = ranges({"2g", "4g", "8g", "16g"});
        // Each scale is twice the one before, in step with the limits 2, 4, 8 and 16.
        const QList<double> tva68x_scales = {0.038203125, 0.07640625, 0.1528125, 0.305625};
        const QList<double> limits_2_16 = {2, 4, 8, 16};
        const QList<double> tva68x_triple = {0.038203125, -2, 2};
        const QString m6xx = "TVA6xx(D)" + pick;

        auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        row("TVA6xxD built") << "TVA6xxD_c" << "TVA685" << "" << "" << 2 << 6 << tva68x << tva68x_scales
                             << limits_2_16 << tva68x_triple << int12 << m6xx << 1;
        // The constructor stores the model name but does not act on it: built for TVA688, the
        // object still has code 6 and four ranges until TVA688 is picked.
        row("TVA6xxD built for TVA688") << "TVA6xxD_c" << "TVA688" << "" << "" << 2 << 6 << tva68x << tva68x_scales
                                        << limits_2_16 << tva68x_triple << int12 << m6xx << 1;
        row("TVA6xxD TVA682") << "TVA6xxD_c" << "TVA685" << "TVA6xx(D)" << "TVA682" << 2 << 5 << tva68x
                              << tva68x_scales << limits_2_16 << tva68x_triple << int12 << m6xx << 1;
        row("TVA6xxD TVA685") << "TVA6xxD_c" << "TVA682" << "TVA6xx(D)" << "TVA685" << 2 << 6 << tva68x
                              << tva68x_scales << limits_2_16 << tva68x_triple << int12 << m6xx << 1;
        // The pick leaves a single range, and the object's own scale and limits move to it as
        // well.
        row("TVA6xxD TVA688") << "TVA6xxD_c" << "TVA685" << "TVA6xx(D)" << "TVA688" << 2 << 7 << ranges({"200g"})
                              << QList<double>{0.4770731707317073} << QList<double>{200}
                              << QList<double>{0.4770731707317073, -200, 200} << int12 << m6xx << 1;
        // Names are case-sensitive, so tva682 is unknown. The range options and records are
        // emptied, while the model code and the object's scale and limits keep their former
        // values.
        row("TVA6xxD unknown model") << "TVA6xxD_c" << "TVA685" << "TVA6xx(D)" << "tva682" << 2 << 6 << QStringList()
                                     << QList<double>() << QList<double>() << tva68x_triple << int12 << m6xx << 1;

        const QString m720 = "TVA720" + pick;
        const QStringList tva720 = ranges({"1g", "2g", "4g", "8g"});
        const QList<double> tva720_scales = {0.0191015625, 0.038203125, 0.07640625, 0.1528125};
        const QList<double> limits_1_8 = {1, 2, 4, 8};
        row("TVA720 built") << "TVA720_c" << "TVA720" << "" << "" << 6 << 0 << tva720 << tva720_scales << limits_1_8
                            << QList<double>{0.0191015625, -1, 1} << int12 << m720 << 1;

        const QString m69x = "TVA69x" + pick;
        const QStringList tva69x = ranges({"2g", "4g", "8g", "16g"});
        // The first three scales double, but the last does not follow: twice 0.152574 would be
        // 0.305148, and the expected value is 0.305625. The values must therefore be listed and
        // not computed from the first.
        const QList<double> tva69x_scales = {0.038143525741029645, 0.07628705148205929, 0.15257410296411858, 0.305625};
        const QList<double> tva69x_triple = {0.038143525741029645, -2, 2};
        row("TVA69x built") << "TVA69x_c" << "TVA692" << "" << "" << 5 << 3 << tva69x << tva69x_scales << limits_2_16
                            << tva69x_triple << int12 << m69x << 0;
        row("TVA69x built for TVA694") << "TVA69x_c" << "TVA694" << "" << "" << 5 << 3 << tva69x << tva69x_scales
                                       << limits_2_16 << tva69x_triple << int12 << m69x << 0;
        row("TVA69x TVA694") << "TVA69x_c" << "TVA692" << "TVA69x" << "TVA694" << 5 << 4 << tva69x << tva69x_scales
                             << limits_2_16 << tva69x_triple << int12 << m69x << 0;
        // The second pick must bring back code 3, so nothing of the TVA694 may stick.
        row("TVA69x TVA694 then TVA692") << "TVA69x_c" << "TVA692" << "TVA69x" << "TVA694,TVA692" << 5 << 3 << tva69x
                                         << tva69x_scales << limits_2_16 << tva69x_triple << int12 << m69x << 0;
        // The model and family fields take whatever was picked, but under a foreign family name
        // the code stays 3, where the same model under TVA69x gives 4.
        row("TVA69x TVA694 of another family") << "TVA69x_c" << "TVA692" << "TVA6xx(D)" << "TVA694" << 5 << 3 << tva69x
                                               << tva69x_scales << limits_2_16 << tva69x_triple << int12 << m69x << 0;

        const QString m64x = "TVA64x(D)" + pick;
        const QString m647 = QStringLiteral("TVA647 detected. Please put it in Measurement mode.");
        const QStringList tva642 = ranges({"1.5g", "3g", "6g", "12g"});
        // Here the first scale is the odd one: twice 0.028348 is 0.056696, not 0.056860. From the
        // second on they double.
        const QList<double> tva642_scales = {0.02834782608695652, 0.05686046511627907, 0.11372093023255814,
                                             0.22744186046511627};
        const QList<double> limits_15_12 = {1.5, 3, 6, 12};
        const QList<double> tva642_triple = {0.02834782608695652, -1.5, 1.5};
        const QStringList tva647 = ranges({"0.5g", "1g", "2g", "4g"});
        const QList<double> tva647_scales = {0.00955078125, 0.0191015625, 0.038203125, 0.07640625};
        const QList<double> limits_05_4 = {0.5, 1, 2, 4};
        const QList<double> tva647_triple = {0.00955078125, -0.5, 0.5};
        const QList<double> tva649_triple = {0.47753906249999994, -200, 200};
        row("TVA64xD built") << "TVA64xD_c" << "TVA642" << "" << "" << 3 << 1 << tva642 << tva642_scales
                             << limits_15_12 << tva642_triple << int01 << m64x << 1;
        // Only the exact name TVA647 selects the other type; in lower case the object is built
        // like a TVA642.
        row("TVA64xD built for tva647") << "TVA64xD_c" << "tva647" << "" << "" << 3 << 1 << tva642 << tva642_scales
                                        << limits_15_12 << tva642_triple << int01 << m64x << 1;
        // With the exact name the constructor itself sets type 4, the smaller ranges and a message
        // without a warning, with no pick needed.
        row("TVA64xD built for TVA647") << "TVA64xD_c" << "TVA647" << "" << "" << 4 << 0 << tva647 << tva647_scales
                                        << limits_05_4 << tva647_triple << int01 << m647 << 0;
        row("TVA647 TVA647") << "TVA64xD_c" << "TVA647" << "TVA647" << "TVA647" << 4 << 0 << tva647 << tva647_scales
                             << limits_05_4 << tva647_triple << int01 << m647 << 0;
        // On an object of type 3 this pick changes only the recorded names. The type, code and
        // ranges stay those of the TVA642.
        row("TVA64xD TVA647") << "TVA64xD_c" << "TVA642" << "TVA64x(D)" << "TVA647" << 3 << 1 << tva642
                              << tva642_scales << limits_15_12 << tva642_triple << int01 << m64x << 1;
        // The reverse case: code and ranges change to those of the TVA642, but type 4 and the
        // TVA647 message remain, since a pick does not touch them.
        row("TVA647 TVA642") << "TVA64xD_c" << "TVA647" << "TVA647" << "TVA642" << 4 << 1 << tva642 << tva642_scales
                             << limits_15_12 << tva642_triple << int01 << m647 << 0;
        row("TVA64xD TVA649") << "TVA64xD_c" << "TVA642" << "TVA64x(D)" << "TVA649" << 3 << 2 << ranges({"200g"})
                              << QList<double>{0.47753906249999994} << QList<double>{200} << tva649_triple << int01
                              << m64x << 1;
        // Going from one range back to four must restore the options, the records and the object's
        // own limits together.
        row("TVA64xD TVA649 then TVA642") << "TVA64xD_c" << "TVA642" << "TVA64x(D)" << "TVA649,TVA642" << 3 << 1
                                          << tva642 << tva642_scales << limits_15_12 << tva642_triple << int01 << m64x
                                          << 1;
        // As for an unknown TVA6xx(D) model, the lists become empty and the last valid scale and
        // limits stay.
        row("TVA64xD unknown model") << "TVA64xD_c" << "TVA642" << "TVA64x(D)" << "TVA64" << 3 << 1 << QStringList()
                                     << QList<double>() << QList<double>() << tva642_triple << int01 << m64x << 1;
    }

    void models()
    {
        QFETCH(QString, family);
        QFETCH(QString, built);
        QFETCH(QString, reported);
        QFETCH(QString, selected);
        QFETCH(int, type);
        QFETCH(int, model_code);
        QFETCH(QStringList, range_texts);
        QFETCH(QList<double>, scales);
        QFETCH(QList<double>, limits);
        QFETCH(QList<double>, triple);
        QFETCH(QStringList, interrupts);
        QFETCH(QString, message);
        QFETCH(int, warning);

        const std::unique_ptr<QSensors> sensor = build(family, built);
        // SkipEmptyParts turns an empty string into no picks at all; otherwise it would give one
        // pick with an empty model.
        const QStringList picks = selected.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& pick : picks)
            sensor->select_model(reported, pick);

        // Without a pick the object keeps the constructor's model and has no family name; after
        // picks it carries the last model and the reported family.
        QCOMPARE(sensor->model, picks.isEmpty() ? built : picks.last());
        QCOMPARE(sensor->family, picks.isEmpty() ? QString() : reported);
        QCOMPARE(sensor->type, type);
        QCOMPARE(sensor->model_code, model_code);
        QCOMPARE(sensor->interrupt_names, interrupts);
        QCOMPARE(sensor->detection_message, message);
        QCOMPARE(int(sensor->detection_is_warning), warning);

        const QSensors::Setting_t& range = sensor->settings[QSensors::slot_accel_range];
        QCOMPARE(range.options, range_texts);
        QCOMPARE(range.address, uint16_t(49));
        // The sizes are compared first because a mismatch ends the test here, which keeps the
        // at(i) calls in range.
        QCOMPARE(sensor->accel_ranges.size(), scales.size());
        for (int i = 0; i < scales.size(); ++i) {
            const QSensors::Range_t& record = *sensor->accel_ranges.at(i);
            bits_equal(record.accel_scale, scales.at(i), "scale");
            // Ranges are symmetric, so the rows list only the upper limit: 1.5 stands for -1.5 to
            // 1.5.
            bits_equal(record.accel_min, -limits.at(i), "min");
            bits_equal(record.accel_max, limits.at(i), "max");
            // Only the accel part of a record is filled.
            QCOMPARE(record.gyro_scale, 0.0);
            QCOMPARE(record.angular_accel_scale, 0.0);
            QCOMPARE(record.temperature_scale, 0.0);
            QCOMPARE(record.external_adc_scale, 0.0);
        }
        // After the constructor or a known model these equal the first range record, for example
        // 0.038203125, -2 and 2. After an unknown model there are no records, and the former
        // values must still be here.
        bits_equal(sensor->accel_scale, triple.at(0), "accel_scale");
        bits_equal(sensor->accel_min, triple.at(1), "accel_min");
        bits_equal(sensor->accel_max, triple.at(2), "accel_max");
    }

    // What the four families share: channels, flags, rates and the settings they show.
    void common_fields_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("rates");
        QTest::newRow("TVA6xxD_c") << "TVA6xxD_c" << all_rates;
        QTest::newRow("TVA720_c") << "TVA720_c" << fast_rates;
        QTest::newRow("TVA69x_c") << "TVA69x_c" << all_rates;
        QTest::newRow("TVA64xD_c") << "TVA64xD_c" << fast_rates;
        // Same class and rates as the row above; only the row name differs, and the test reads the
        // model from it.
        QTest::newRow("TVA64xD_c TVA647") << "TVA64xD_c" << fast_rates;
    }

    void common_fields()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, rates);
        // The ending of the row name decides the model, so renaming that row would silently drop
        // the TVA647 case. Other rows build with an empty model.
        const std::unique_ptr<QSensors> sensor =
            build(family, QString::fromLatin1(QTest::currentDataTag()).endsWith("TVA647") ? "TVA647" : "");

        QCOMPARE(sensor->accel_axes, uint8_t(0x07));
        QCOMPARE(sensor->accel_axis_count, uint8_t(3));
        // Joined with OR so that one comparison shows that all four fields are zero.
        QCOMPARE(sensor->gyro_axes | sensor->gyro_axis_count | sensor->angular_accel_axes
                     | sensor->angular_accel_axis_count,
                 0);
        QCOMPARE(sensor->interrupt_mask, uint8_t(0x03));
        QCOMPARE(sensor->has_temperature | sensor->has_external_adc, 0);
        QCOMPARE(sensor->has_register_map, uint8_t(1));
        QCOMPARE(sensor->samples_per_packet, uint8_t(1));
        QCOMPARE(sensor->has_sample_rate, uint8_t(1));
        QCOMPARE(sensor->has_data_rate, uint8_t(0));
        QCOMPARE(sensor->default_sample_rate, 800.0);
        QCOMPARE(sensor->default_rate_index, uint8_t(2));
        QCOMPARE(sensor->rate_texts, rates);
        // Index 2 has to name the 800 rate in both rate lists, so an entry added before it would
        // break the default.
        QCOMPARE(sensor->rate_texts.at(sensor->default_rate_index), QStringLiteral("800"));
        // The current rate starts at 1.0 and not at the default of 800.
        QCOMPARE(sensor->sample_rate, 1.0);
        QCOMPARE(sensor->decimation_min, sensor->decimation_max);
        QVERIFY(sensor->family.isEmpty());
        QVERIFY(!sensor->catalogue);

        QSensors* s = sensor.get();
        // Addresses inside the object's own settings, in the order they are shown. The comparison
        // is by address and order, so equal copies or another order would fail.
        const QList<QSensors::Setting_t*> shown = {&s->settings[QSensors::slot_operating_mode],
                                                   &s->settings[QSensors::slot_accel_range],
                                                   &s->settings[QSensors::slot_self_test],
                                                   &s->settings[QSensors::slot_sample_rate]};
        QCOMPARE(sensor->active_settings, shown);
        QCOMPARE(s->settings[QSensors::slot_operating_mode].address, uint16_t(45));
        // Self test and range share register 49, as the range check in models shows.
        QCOMPARE(s->settings[QSensors::slot_self_test].address, uint16_t(49));
        QCOMPARE(s->settings[QSensors::slot_sample_rate].address, uint16_t(44));
        QCOMPARE(s->settings[QSensors::slot_sample_rate].options.size(), rates.size());

        // No slot is retitled, and no slot but the four has options.
        const QSensors base;
        for (int slot = 0; slot < QSensors::setting_count; ++slot) {
            QCOMPARE(s->settings[slot].title, base.settings[slot].title);
            QCOMPARE(s->settings[slot].index, uint8_t(0));
            // Slots outside the four must be empty, both in options and in masks, for these
            // families to show nothing else.
            if (!shown.contains(&s->settings[slot]))
                QVERIFY(s->settings[slot].options.isEmpty() && s->settings[slot].masks.isEmpty());
        }
    }

    // The operations these families do not override emit nothing; the TVA720 ignores a model
    // choice altogether.
    void other_operations_emit_nothing_data()
    {
        QTest::addColumn<QString>("family");
        for (const char* family : {"TVA6xxD_c", "TVA720_c", "TVA69x_c", "TVA64xD_c"})
            QTest::newRow(family) << family;
    }

    void other_operations_emit_nothing()
    {
        QFETCH(QString, family);
        // All four classes are built with the model TVA720; for the TVA720 class this is the value
        // that must survive the picks below.
        const std::unique_ptr<QSensors> sensor = build(family, QStringLiteral("TVA720"));
        SensorWriteLog log(*sensor);
        sensor->apply_data_rate(1);
        sensor->apply_decimation(4);
        sensor->apply_data_type(1);
        sensor->apply_data_bits(1);
        sensor->apply_temperature(1);
        sensor->apply_external_adc(1);
        sensor->apply_high_pass_filter(1);
        sensor->apply_high_pass_filter_path(1);
        sensor->apply_low_pass_filter(1);
        sensor->apply_iir_filter(1);
        sensor->apply_fir_filter(1);
        // The list mixes models of all four families, so each object gets names it does not know
        // as well. Neither kind may cause a register write.
        for (const char* model : {"TVA682", "TVA688", "TVA692", "TVA647", "TVA649", "TVA720"})
            sensor->select_model(reported_family(family), QString::fromLatin1(model));
        QCOMPARE(log.text(), QString());

        // After six picks, including its own name, the model, the empty family and the four ranges
        // must be as built.
        if (family == QLatin1String("TVA720_c")) {
            QCOMPARE(sensor->model, QStringLiteral("TVA720"));
            QVERIFY(sensor->family.isEmpty());
            QCOMPARE(sensor->accel_ranges.size(), 4);
            QCOMPARE(sensor->settings[QSensors::slot_accel_range].options.size(), 4);
        }
    }

    // A model choice rebuilds the range options from scratch (no records left over, which
    // the sanitizer build checks) and keeps the chosen option while it still exists.
    void model_choice_keeps_a_valid_range_index()
    {
        TVA6xxD_c sensor(QStringLiteral("TVA685"));
        QSensors::Setting_t& range = sensor.settings[QSensors::slot_accel_range];
        // Option 2 exists in both four-range models, so it must survive the next two picks.
        range.index = 2;
        sensor.select_model(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA682"));
        sensor.select_model(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"));
        // Four and not twelve: a pick that appended to the options instead of replacing them would
        // add four each time.
        QCOMPARE(sensor.accel_ranges.size(), 4);
        QCOMPARE(range.options.size(), 4);
        QCOMPARE(range.index, uint8_t(2));
        sensor.select_model(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA688"));
        QCOMPARE(range.options.size(), 1);
        // The TVA688 has one option, so index 2 would point past the end and must fall back to 0.
        QCOMPARE(range.index, uint8_t(0));

        TVA64xD_c other(QStringLiteral("TVA642"));
        QSensors::Setting_t& other_range = other.settings[QSensors::slot_accel_range];
        // The last option is chosen, then an unknown model empties the list. The index must go to
        // 0 even though no option 0 exists, so code that uses it still has to check that the list
        // has entries.
        other_range.index = 3;
        other.select_model(QStringLiteral("TVA64x(D)"), QStringLiteral("TVA640"));
        QVERIFY(other_range.options.isEmpty());
        QCOMPARE(other_range.index, uint8_t(0));
        QVERIFY(other.accel_ranges.isEmpty());
    }

};

QTEST_MAIN(TestFamilyAccel)
#include "tst_family_accel.moc"
