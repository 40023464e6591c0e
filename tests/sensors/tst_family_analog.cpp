/*
 * Checks the sensor objects built for six analog families through Qt Test, mostly in table-driven
 * tests. Data slots supply rows with a family, an action and the expected outcome; the matching
 * test slot builds a fresh sensor from the catalogue, so no state passes from one row to the next.
 * Where writes matter, a log is attached to the sensor before the action and its text is compared,
 * an empty text meaning that nothing was sent. The remaining tests sweep pin bytes, alter an
 * object by hand before a model choice, and decode a payload with the sensor's own scales.
 */
#include <QtTest>

#include <memory>
#include <vector>

#include "QPayload.h"
#include "QPayload_TVA746.h"
#include "QSensors.h"
#include "SensorCatalogue.h"
#include "SensorWriteLog.h"

// The analog families: what they show, the pin bytes and rate codes their choices emit, and
// the parts a model choice switches to.

namespace {

// The plus-minus sign is given by code point, so the expected text does not depend on the encoding
// of this source file.
QString pm(const char* rest)
{
    return QString(QChar(0x00B1)) + QLatin1String(rest);
}

std::unique_ptr<QSensors> build(const QString& family, const QString& model = QString())
{
    return SensorCatalogue::create(family, model);
}

// Follows the order of active_settings, so comparing the result checks both which settings are
// shown and their order.
QStringList titles_of(const QSensors& sensor)
{
    QStringList titles;
    for (const QSensors::Setting_t* setting : sensor.active_settings)
        titles << setting->title;
    return titles;
}

// Fastest first, and the positions matter: tests use an index into this list as the option index
// passed to apply_sample_rate.
const QStringList long_rates = {"256000", "128000", "64000", "32000", "16000", "8000",
                                "4000",   "2000",   "1000",  "500",   "250"};
// Drops "256000" and "128000", so an index here is two lower than in the long list: "1000" is at 6
// instead of 8. It must stay below long_rates, because objects in one source file are initialised
// in order of definition.
const QStringList short_rates = long_rates.mid(2);

// Compares exactly, where QCOMPARE on doubles accepts a small relative difference. On failure both
// values are printed with 17 significant digits, enough to tell any two doubles apart. A failure
// returns only from this helper, so the calling test still runs its later checks.
void same_double(double actual, double expected, const char* what)
{
    QVERIFY2(actual == expected, qPrintable(QStringLiteral("%1: %2, expected %3")
                                                .arg(QLatin1String(what))
                                                .arg(actual, 0, 'g', 17)
                                                .arg(expected, 0, 'g', 17)));
}

// The first option whose pin bits match, as the board object reads the settings back.
int first_match(const QSensors::Setting_t& setting, uint8_t status)
{
    // Masks and values are parallel lists. With masks 4, 4 and values 0, 4, status 12 gives 12 & 4
    // = 4, which fails option 0 and matches option 1.
    for (int j = 0; j < setting.masks.size(); ++j)
        if ((status & setting.masks[j]) == setting.values[j])
            return j;
    // Reached when no option matches and also when the setting has no masks, so it never equals a
    // real option index.
    return -1;
}

}  // namespace

// Qt Test runs a slot once for each row added by the slot of the same name with _data appended.
// Slots without such a partner run once.
class TestFamilyAnalog : public QObject
{
    Q_OBJECT

private slots:
    // Identity as built, before any model choice.
    void identity_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("class_name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("model_code");
        QTest::addColumn<int>("axes");
        QTest::addColumn<QStringList>("interrupts");
        QTest::addColumn<bool>("temperature");
        // Holds the acceleration scale, minimum and maximum, in that order; identity() reads them
        // by position.
        QTest::addColumn<QList<double>>("triple");
        QTest::addColumn<QStringList>("ranges");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("warning");
        QTest::addColumn<QStringList>("rates");
        QTest::addColumn<QStringList>("titles");

        const QStringList four = {"Accel Range (g)", "Self Test", "(ADC) Sample Rate (Hz)", "Filter Type"};
        // Operating Mode comes first and the other four keep their order, as the titles are
        // compared as an ordered list.
        const QStringList five = QStringList{"Operating Mode"} + four;
        const QString pick = QStringLiteral(" detected. Please select your sensor family and then select your sensor.");
        QTest::newRow("TVA21x") << "TVA21x" << "TVA21x_c" << 28 << 53 << 0x01 << QStringList{"OR"} << false
                                << QList<double>{0.00029146671295166016, -100, 100} << QStringList{pm("100g")}
                                << "TVA21x detected. Please select your sensor." << 1 << long_rates << five;
        QTest::newRow("TVI208") << "TVI208" << "TVI208_c" << 29 << 0 << 0x01 << QStringList() << false
                                << QList<double>{0.00014573335647583008, -50, 50} << QStringList{pm("50g")}
                                << "TVI208 detected." << 0 << long_rates << four;
        QTest::newRow("TVA6xx(A)") << "TVA6xx(A)" << "TVA6xxA_c" << 31 << 64 << 0x07 << QStringList() << false
                                   << QList<double>{2.010115261735587e-05, -5, 5} << QStringList{pm("5g")}
                                   << "TVA6xx(A)" + pick << 1 << short_rates << four;
        QTest::newRow("TVA652") << "TVA652" << "TVA652_c" << 32 << 0 << 0x07 << QStringList() << false
                                << QList<double>{6.136141325298108e-05, -19, 19} << QStringList{pm("19g")}
                                << "TVA652 detected." << 1 << short_rates << four;
        QTest::newRow("TVA73x(A)") << "TVA73x(A)" << "TVA73xA_c" << 30 << 58 << 0x07 << QStringList() << true
                                   << QList<double>{5.2464008331298826e-06, -2, 2} << QStringList{pm("2g"), pm("4g")}
                                   << "TVA73x(A)" + pick << 1 << short_rates << five;
        QTest::newRow("TVA746") << "TVA746" << "TVA746_c" << 33 << 62 << 0x07 << QStringList() << true
                                << QList<double>{2.6232004165649412e-05, -10, 10} << QStringList{pm("10g"), pm("20g")}
                                << "TVA746" + pick << 1 << short_rates << five;
    }

    // Checks the state straight after creation, with no model choice and no apply call, so the
    // expected values are those the catalogue alone sets up.
    void identity()
    {
        QFETCH(QString, family);
        QFETCH(QString, class_name);
        QFETCH(int, type);
        QFETCH(int, model_code);
        QFETCH(int, axes);
        QFETCH(QStringList, interrupts);
        QFETCH(bool, temperature);
        QFETCH(QList<double>, triple);
        QFETCH(QStringList, ranges);
        QFETCH(QString, message);
        QFETCH(int, warning);
        QFETCH(QStringList, rates);
        QFETCH(QStringList, titles);

        // Built for any model name, the object stands for the family's first part.
        const std::unique_ptr<QSensors> sensor = build(family, QStringLiteral("TVA999"));
        // Ends the row here if the catalogue returned null, before the pointer is dereferenced
        // below.
        QVERIFY(sensor);
        QCOMPARE(QString::fromLatin1(sensor->metaObject()->className()), class_name);
        QCOMPARE(sensor->type, type);
        // The name given at creation is kept even though it is not a listed part; the TVA652
        // object alone is expected to leave it empty.
        QCOMPARE(sensor->model, family == QLatin1String("TVA652") ? QString() : QStringLiteral("TVA999"));
        QCOMPARE(sensor->model_code, model_code);
        QCOMPARE(int(sensor->accel_axes), axes);
        // The count must agree with the axis bits: 0x07 has three bits set, while 0x01 has one.
        QCOMPARE(int(sensor->accel_axis_count), axes == 0x07 ? 3 : 1);
        QCOMPARE(int(sensor->interrupt_mask), interrupts.isEmpty() ? 0 : 1);
        QCOMPARE(sensor->interrupt_names, interrupts);
        QCOMPARE(sensor->has_temperature != 0, temperature);
        QCOMPARE(int(sensor->has_register_map), 0);
        QCOMPARE(int(sensor->samples_per_packet), 64);
        QCOMPARE(int(sensor->has_external_adc), 0);
        QCOMPARE(int(sensor->has_sample_rate), 1);
        QCOMPARE(int(sensor->has_data_rate), 0);
        QCOMPARE(sensor->default_sample_rate, 1000.0);
        same_double(sensor->accel_scale, triple[0], "accel_scale");
        same_double(sensor->accel_min, triple[1], "accel_min");
        same_double(sensor->accel_max, triple[2], "accel_max");
        QCOMPARE(sensor->detection_message, message);
        QCOMPARE(int(sensor->detection_is_warning), warning);
        QCOMPARE(sensor->rate_texts, rates);
        // The default is checked through its text because its index differs by family: 8 in the
        // long list and 6 in the short one.
        QCOMPARE(sensor->rate_texts.at(sensor->default_rate_index), QStringLiteral("1000"));
        QCOMPARE(titles_of(*sensor), titles);

        // The settings array is indexed by slot and holds a setting even when it is not shown,
        // whereas active_settings points at the shown ones.
        const QSensors::Setting_t& range = sensor->settings[QSensors::slot_accel_range];
        QCOMPARE(range.options, ranges);
        // Options and range records run in parallel, one record for each text, and the first
        // record must carry the same scale and maximum as the sensor itself.
        QCOMPARE(sensor->accel_ranges.size(), ranges.size());
        same_double(sensor->accel_ranges[0]->accel_scale, triple[0], "record scale");
        QCOMPARE(sensor->accel_ranges[0]->accel_max, triple[2]);
        // "500" and "250" are view rates only.
        QCOMPARE(sensor->settings[QSensors::slot_sample_rate].options, rates.mid(0, rates.size() - 2));
        // Without masks the sample rate cannot be read from or written to the pin byte; it goes
        // out as a rate code through set_sample_rate.
        QVERIFY(sensor->settings[QSensors::slot_sample_rate].masks.isEmpty());
        const QSensors::Setting_t& filter = sensor->settings[QSensors::slot_filter_type];
        QCOMPARE(filter.options, (QStringList{"Sinc5 filter", "Wideband filter"}));
        QCOMPARE(filter.values, (QList<uint16_t>{0, 1}));
        QCOMPARE(filter.masks, (QList<uint16_t>{1, 1}));
        for (const QSensors::Setting_t* setting : sensor->active_settings)
            QCOMPARE(setting->address, uint16_t(0));
        if (temperature) {
            // The scale spreads 300 over 2^22 codes, so code 4194304 gives 300 before the offset
            // is added.
            QCOMPARE(sensor->temperature_scale, 300.0 / 4194304);
            QCOMPARE(sensor->temperature_min, -40.0);
            QCOMPARE(sensor->temperature_max, 125.0);
            // Only the rows of type 30 and type 33 have a temperature, so the second value here is
            // the one for type 33.
            QCOMPARE(sensor->temperature_offset, type == 30 ? -272.3 : -297.3);
            // The second range's record must repeat the temperature values, so that they are also
            // present in the record of a range other than the first.
            QCOMPARE(sensor->accel_ranges[1]->temperature_offset, sensor->temperature_offset);
            QCOMPARE(sensor->accel_ranges[1]->temperature_scale, 300.0 / 4194304);
        } else {
            QCOMPARE(sensor->accel_ranges[0]->temperature_scale, 0.0);
        }
    }

    // The pin byte each choice emits, from the pin byte the board reported.
    void pins_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("index");
        // The pin byte before the change. Bits that the setting does not drive must come through
        // unchanged in the emitted byte.
        QTest::addColumn<int>("pins");
        QTest::addColumn<QString>("emitted");
        // Standby sets bit 1 here: 0x05 becomes 0x07. Option 0 is measurement and option 1 is
        // standby, the reverse of the TVA73x(A) rows below.
        QTest::newRow("TVA21x standby") << "TVA21x" << "mode" << 1 << 0x05 << "set_pins(7)";
        QTest::newRow("TVA21x measurement") << "TVA21x" << "mode" << 0 << 0x07 << "set_pins(5)";
        QTest::newRow("TVA21x mode past the options") << "TVA21x" << "mode" << 2 << 0x07 << "";
        QTest::newRow("TVA21x self test on") << "TVA21x" << "test" << 1 << 0xF0 << "set_pins(241)";
        QTest::newRow("TVA21x self test off") << "TVA21x" << "test" << 0 << 0xFF << "set_pins(254)";
        QTest::newRow("TVA21x self test past the options") << "TVA21x" << "test" << 2 << 0 << "";
        // Cut to eight bits, 0x100 would become 0 and select option 0. The empty result shows that
        // the full value is tested against the option count.
        QTest::newRow("TVA21x self test code 0x100") << "TVA21x" << "test" << 0x100 << 0 << "";
        QTest::newRow("TVA21x range writes nothing") << "TVA21x" << "range" << 0 << 0 << "";
        QTest::newRow("TVI208 self test on") << "TVI208" << "test" << 1 << 0x02 << "set_pins(3)";
        // This family shows no Operating Mode setting, so a mode index of 1 is past its empty
        // option list.
        QTest::newRow("TVI208 mode writes nothing") << "TVI208" << "mode" << 1 << 0 << "";
        // Two bits change: 0x0A is 1010, and switching on sets bit 0 and clears bit 1, giving
        // 1001, or 9. Bit 3 stays.
        QTest::newRow("TVA6xx(A) self test on") << "TVA6xx(A)" << "test" << 1 << 0x0A << "set_pins(9)";
        QTest::newRow("TVA6xx(A) self test off") << "TVA6xx(A)" << "test" << 0 << 0x0B << "set_pins(8)";
        // A negative index must be refused as well as one that is too large.
        QTest::newRow("TVA6xx(A) self test past the options") << "TVA6xx(A)" << "test" << -1 << 0 << "";
        QTest::newRow("TVA652 self test on") << "TVA652" << "test" << 1 << 0xFF << "set_pins(253)";
        // The option index goes into the two lowest bits: 0x0D is 1101, and option 2 turns its low
        // pair into 10, giving 1110, or 14.
        QTest::newRow("TVA73x(A) self test ST2") << "TVA73x(A)" << "test" << 2 << 0x0D << "set_pins(14)";
        QTest::newRow("TVA73x(A) self test both") << "TVA73x(A)" << "test" << 3 << 0x00 << "set_pins(3)";
        QTest::newRow("TVA73x(A) self test past the options") << "TVA73x(A)" << "test" << 4 << 0x00 << "";
        // Bit 2 selects the range: 0x08 with it set is 12, and in the next row 0xFF with it
        // cleared is 251.
        QTest::newRow("TVA73x(A) second range") << "TVA73x(A)" << "range" << 1 << 0x08 << "set_pins(12)";
        QTest::newRow("TVA73x(A) first range") << "TVA73x(A)" << "range" << 0 << 0xFF << "set_pins(251)";
        QTest::newRow("TVA73x(A) range past the options") << "TVA73x(A)" << "range" << 2 << 0 << "";
        // Bit 3 is clear in standby and set in measurement, so 0x0C becomes 4 and, in the next
        // row, 0x04 becomes 12.
        QTest::newRow("TVA73x(A) standby") << "TVA73x(A)" << "mode" << 0 << 0x0C << "set_pins(4)";
        QTest::newRow("TVA73x(A) measurement") << "TVA73x(A)" << "mode" << 1 << 0x04 << "set_pins(12)";
        QTest::newRow("TVA746 self test ST1") << "TVA746" << "test" << 1 << 0xFE << "set_pins(253)";
        QTest::newRow("TVA746 second range") << "TVA746" << "range" << 1 << 0x00 << "set_pins(4)";
        QTest::newRow("TVA746 measurement") << "TVA746" << "mode" << 1 << 0x03 << "set_pins(11)";
        QTest::newRow("TVA746 mode past the options") << "TVA746" << "mode" << 255 << 0x03 << "";
    }

    void pins()
    {
        QFETCH(QString, family);
        QFETCH(QString, operation);
        QFETCH(int, index);
        QFETCH(int, pins);
        QFETCH(QString, emitted);
        const std::unique_ptr<QSensors> sensor = build(family);
        // The log is attached after construction and before the call, so its text holds only what
        // this one operation sends.
        SensorWriteLog log(*sensor);
        // Mode and range indices are narrowed to eight bits, but the self-test index is passed as
        // an int, which is what lets the 0x100 and -1 rows reach the method intact.
        if (operation == QLatin1String("mode"))
            sensor->apply_operating_mode(uint8_t(index), uint8_t(pins));
        else if (operation == QLatin1String("range"))
            sensor->apply_accel_range(uint8_t(index), uint8_t(pins));
        else
            sensor->apply_self_test(index, uint8_t(pins));
        QCOMPARE(log.text(), emitted);
    }

    // Every option of every pin-driven setting, from every pin byte: the byte it emits reads
    // back as that option, and the pins the setting does not drive keep their states.
    void pin_options_read_back()
    {
        // Counts the cases that were really checked, so that a setting skipped by mistake fails
        // the final comparison instead of passing unseen.
        int checked = 0;
        for (const char* family : {"TVA21x", "TVI208", "TVA6xx(A)", "TVA652", "TVA73x(A)", "TVA746"}) {
            const std::unique_ptr<QSensors> sensor = build(QString::fromLatin1(family));
            for (QSensors::Setting_t* setting : sensor->active_settings) {
                // The slot number is the distance from the start of the settings array, which
                // holds only while active_settings points into that array.
                const int slot = int(setting - sensor->settings);
                // The filter has masks, so it must be excluded by slot. The empty-mask test drops
                // ranges with a single option, which have nothing to write.
                if (slot == QSensors::slot_sample_rate || slot == QSensors::slot_filter_type || setting->masks.isEmpty())
                    continue;
                // Collects the bits that any option of this setting tests; the bits outside it are
                // those the setting has to leave alone.
                uint8_t driven = 0;
                for (uint16_t mask : setting->masks)
                    driven |= uint8_t(mask);
                // The TVA6xx(A) self test also clears the second self-test pin.
                if (slot == QSensors::slot_self_test && sensor->type >= 31 && sensor->type <= 32)
                    driven = 0x03;
                for (int j = 0; j < setting->options.size(); ++j) {
                    // Steps of 17 give 0x00, 0x11, 0x22 and so on to 0xFF: 16 bytes in which each
                    // half of the byte passes through all of its 16 states.
                    for (int pins = 0; pins < 256; pins += 17) {
                        SensorWriteLog log(*sensor);
                        QList<int> emitted;
                        // Ends the connection with each pass. The sensor outlives the loop body,
                        // so without a context the lambda would stay connected and write to a list
                        // that is gone. Being declared after the list, the context is also
                        // destroyed before it.
                        QObject context;
                        QObject::connect(sensor.get(), &QSensors::set_pins, &context,
                                         [&emitted](uint8_t v) { emitted << v; });
                        if (slot == QSensors::slot_operating_mode)
                            sensor->apply_operating_mode(uint8_t(j), uint8_t(pins));
                        else if (slot == QSensors::slot_accel_range)
                            sensor->apply_accel_range(uint8_t(j), uint8_t(pins));
                        else
                            sensor->apply_self_test(j, uint8_t(pins));
                        const QString what = QStringLiteral("%1 %2 %3 from 0x%4")
                                                 .arg(QLatin1String(family), setting->title, setting->options[j])
                                                 .arg(pins, 2, 16, QLatin1Char('0'));
                        // Exactly one byte must be sent; this check also guards the emitted[0]
                        // reads that follow.
                        QVERIFY2(emitted.size() == 1, qPrintable(what + QStringLiteral(": ") + log.text()));
                        QVERIFY2(first_match(*setting, uint8_t(emitted[0])) == j, qPrintable(what));
                        QVERIFY2((emitted[0] & ~driven) == (pins & ~driven), qPrintable(what));
                        ++checked;
                    }
                }
            }
        }
        // 16 pin bytes times 26 options. The terms follow the family order: mode and self test for
        // TVA21x, one self test each for the next three, then mode, range and the four-way self
        // test for TVA73x(A) and again for TVA746.
        QCOMPARE(checked, 16 * (2 + 2 + 2 + 2 + 2 + 2 + 2 + 4 + 2 + 2 + 4));
    }

    // The rate code of every sample-rate option: the rate in kHz minus 1.
    void sample_rate_codes_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("emitted");
        // One code per option from 256000 down to 1000: 256 - 1 = 255, 64 - 1 = 63 and 1 - 1 = 0.
        const int long_codes[] = {255, 127, 63, 31, 15, 7, 3, 1, 0};
        for (const char* family : {"TVA21x", "TVI208"}) {
            for (int i = 0; i < 9; ++i)
                QTest::addRow("%s \"%s\"", family, qPrintable(long_rates[i]))
                    << family << i << QStringLiteral("set_sample_rate(%1)").arg(long_codes[i]);
            // "500" would give 255: the board's fastest rate.
            QTest::addRow("%s \"500\"", family) << family << 9 << "";
            // The long list has 11 texts, with indices 0 to 10, so 11 is the first index beyond
            // even the view-only rates.
            QTest::addRow("%s past the list", family) << family << 11 << "";
        }
        // The short list starts two entries later, hence the i + 2: its index 0 is "64000" and
        // must give code 63.
        for (const char* family : {"TVA6xx(A)", "TVA652", "TVA73x(A)", "TVA746"}) {
            for (int i = 0; i < 7; ++i)
                QTest::addRow("%s \"%s\"", family, qPrintable(short_rates[i]))
                    << family << i << QStringLiteral("set_sample_rate(%1)").arg(long_codes[i + 2]);
            // Index 7 is "500" in the short list, the first text that is not an option of the
            // sample-rate setting.
            QTest::addRow("%s \"500\"", family) << family << 7 << "";
            QTest::addRow("%s 255", family) << family << 255 << "";
        }
    }

    void sample_rate_codes()
    {
        QFETCH(QString, family);
        QFETCH(int, index);
        QFETCH(QString, emitted);
        const std::unique_ptr<QSensors> sensor = build(family);
        SensorWriteLog log(*sensor);
        sensor->apply_sample_rate(uint8_t(index));
        QCOMPARE(log.text(), emitted);
        // The board's rate rule gives the option's rate back.
        if (!emitted.isEmpty()) {
            // Takes the number out of the logged text: from "set_sample_rate(63)" the section
            // after the bracket is "63)", and dropping the last character leaves 63.
            const int code = emitted.section(QLatin1Char('('), 1).chopped(1).toInt();
            QCOMPARE(QPayload::rate_from_code(uint16_t(code), sensor->type),
                     sensor->settings[QSensors::slot_sample_rate].options[index].toInt());
        }
    }

    // A model choice: the part's code, scales and ranges; an unlisted name leaves no range
    // and the previous code and scales.
    void select_model_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<int>("model_code");
        QTest::addColumn<QList<double>>("triple");
        QTest::addColumn<QStringList>("ranges");
        // The pin values for the options, parallel to the range texts. Parts with one range have
        // none, as there is nothing to switch.
        QTest::addColumn<QList<int>>("values");  // empty: texts only
        QTest::addColumn<double>("offset");

        // Reused for TVA219, which has the same scale and limits as the family's first part and
        // differs in its model code, 57 instead of 53.
        const QList<double> tva213 = {0.00029146671295166016, -100, 100};
        QTest::newRow("TVA21x TVA215") << "TVA21x" << QStringList{"TVA215"} << 54
                                       << QList<double>{0.00014573335647583008, -50, 50} << QStringList{pm("50g")}
                                       << QList<int>() << 0.0;
        QTest::newRow("TVA21x TVA217") << "TVA21x" << QStringList{"TVA217"} << 55
                                       << QList<double>{0.0005829334259033203, -200, 200} << QStringList{pm("200g")}
                                       << QList<int>() << 0.0;
        QTest::newRow("TVA21x TVA218") << "TVA21x" << QStringList{"TVA218"} << 56
                                       << QList<double>{0.0014573335647583008, -500, 500} << QStringList{pm("500g")}
                                       << QList<int>() << 0.0;
        QTest::newRow("TVA21x TVA219") << "TVA21x" << QStringList{"TVA219"} << 57 << tva213
                                       << QStringList{pm("100g")} << QList<int>() << 0.0;
        // Names are matched with case, so "tva213" is unlisted: the ranges are emptied, while code
        // 56 and the 500 g scale of the earlier pick stay.
        QTest::newRow("TVA21x TVA218 then tva213") << "TVA21x" << QStringList{"TVA218", "tva213"} << 56
                                                   << QList<double>{0.0014573335647583008, -500, 500} << QStringList()
                                                   << QList<int>() << 0.0;
        QTest::newRow("TVA6xx(A) TVA673") << "TVA6xx(A)" << QStringList{"TVA673"} << 65
                                          << QList<double>{6.136141325298108e-05, -16, 16} << QStringList{pm("16g")}
                                          << QList<int>() << 0.0;
        QTest::newRow("TVA6xx(A) TVA676") << "TVA6xx(A)" << QStringList{"TVA676"} << 66
                                          << QList<double>{8.327620370047432e-06, -2, 2} << QStringList{pm("2g")}
                                          << QList<int>() << 0.0;
        QTest::newRow("TVA6xx(A) TVA679") << "TVA6xx(A)" << QStringList{"TVA679"} << 67
                                          << QList<double>{1.1658668518066406e-05, -3, 3} << QStringList{pm("3g")}
                                          << QList<int>() << 0.0;
        QTest::newRow("TVA6xx(A) unlisted") << "TVA6xx(A)" << QStringList{"TVA670"} << 64
                                            << QList<double>{2.010115261735587e-05, -5, 5} << QStringList()
                                            << QList<int>() << 0.0;
        QTest::newRow("TVA73x(A) TVA741C") << "TVA73x(A)" << QStringList{"TVA741C"} << 59
                                           << QList<double>{5.2464008331298826e-06, -2, 2}
                                           << QStringList{pm("2g"), pm("8g")} << QList<int>{0, 4} << -272.3;
        QTest::newRow("TVA73x(A) TVA743B") << "TVA73x(A)" << QStringList{"TVA743B"} << 60
                                           << QList<double>{2.6232004165649412e-05, -10, 10}
                                           << QStringList{pm("10g"), pm("20g")} << QList<int>{0, 4} << -297.3;
        QTest::newRow("TVA73x(A) TVA743C") << "TVA73x(A)" << QStringList{"TVA743C"} << 61
                                           << QList<double>{2.6232004165649412e-05, -10, 10}
                                           << QStringList{pm("10g"), pm("40g")} << QList<int>{0, 4} << -297.3;
        // A second listed choice must replace everything from the first, including the temperature
        // offset, which goes from -297.3 back to -272.3.
        QTest::newRow("TVA73x(A) TVA743C then TVA741B") << "TVA73x(A)" << QStringList{"TVA743C", "TVA741B"} << 58
                                                        << QList<double>{5.2464008331298826e-06, -2, 2}
                                                        << QStringList{pm("2g"), pm("4g")} << QList<int>{0, 4}
                                                        << -272.3;
        // TVA746C is a listed part of the TVA746 family but not of this one, so here it counts as
        // unlisted and code 61 stays.
        QTest::newRow("TVA73x(A) TVA743C then TVA746C") << "TVA73x(A)" << QStringList{"TVA743C", "TVA746C"} << 61
                                                        << QList<double>{2.6232004165649412e-05, -10, 10}
                                                        << QStringList() << QList<int>() << -297.3;
        QTest::newRow("TVA746 TVA746C") << "TVA746" << QStringList{"TVA746C"} << 63
                                        << QList<double>{2.6232004165649412e-05, -10, 10}
                                        << QStringList{pm("10g"), pm("40g")} << QList<int>{0, 4} << -297.3;
        // The first pick is already unlisted, so the code and scales left in place are those the
        // object was built with.
        QTest::newRow("TVA746 TVA741B") << "TVA746" << QStringList{"TVA741B"} << 62
                                        << QList<double>{2.6232004165649412e-05, -10, 10} << QStringList()
                                        << QList<int>() << -297.3;
    }

    void select_model()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, picks);
        QFETCH(int, model_code);
        QFETCH(QList<double>, triple);
        QFETCH(QStringList, ranges);
        QFETCH(QList<int>, values);
        QFETCH(double, offset);

        const std::unique_ptr<QSensors> sensor = build(family, QStringLiteral("built"));
        // Taken before the picks, since choosing a model must leave the detection message as it
        // was.
        const QString message = sensor->detection_message;
        SensorWriteLog log(*sensor);
        for (const QString& pick : picks)
            sensor->select_model(family, pick);
        // A model choice changes only the object's own state and sends nothing to the board.
        QCOMPARE(log.text(), QString());
        // The name is stored even when it is unlisted, so model can name a part that model_code
        // does not stand for.
        QCOMPARE(sensor->model, picks.last());
        QCOMPARE(sensor->family, family);
        QCOMPARE(sensor->model_code, model_code);
        same_double(sensor->accel_scale, triple[0], "accel_scale");
        same_double(sensor->accel_min, triple[1], "accel_min");
        same_double(sensor->accel_max, triple[2], "accel_max");
        QCOMPARE(sensor->detection_message, message);
        const QSensors::Setting_t& range = sensor->settings[QSensors::slot_accel_range];
        QCOMPARE(range.options, ranges);
        QCOMPARE(sensor->accel_ranges.size(), ranges.size());
        QCOMPARE(range.values.size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(int(range.values[i]), values[i]);
            // All options of a two-range part share bit 2 as mask and differ in value, 0 or 4,
            // which lets a pin byte be read back as one of them.
            QCOMPARE(int(range.masks[i]), 4);
        }
        // An unlisted name leaves no records, so the first and last may be read only when ranges
        // are expected.
        if (!ranges.isEmpty()) {
            same_double(sensor->accel_ranges[0]->accel_scale, triple[0], "first record");
            QCOMPARE(sensor->accel_ranges.last()->accel_max, -sensor->accel_ranges.last()->accel_min);
        }
        // Rows for families without a temperature carry 0.0 as a filler that is not compared.
        if (sensor->has_temperature) {
            QCOMPARE(sensor->temperature_offset, offset);
            for (const QSensors::Range_t* record : sensor->accel_ranges)
                QCOMPARE(record->temperature_offset, offset);
        }
    }

    // A TVA6xx(A) object keeps its type, and has no temperature or operating mode, whatever
    // was changed on it.
    void tva6xxa_model_choice_resets_type_and_channels()
    {
        const std::unique_ptr<QSensors> sensor = build(QStringLiteral("TVA6xx(A)"));
        // Puts the object into a state that does not fit its family, so the checks below can pass
        // only if select_model itself resets these fields.
        sensor->type = 30;
        sensor->has_temperature = 1;
        sensor->settings[QSensors::slot_operating_mode].options << QStringLiteral("Standby");
        sensor->settings[QSensors::slot_operating_mode].values << 0;
        sensor->settings[QSensors::slot_operating_mode].masks << 8;
        sensor->select_model(QStringLiteral("TVA6xx(A)"), QStringLiteral("TVA676"));
        QCOMPARE(sensor->type, 31);
        QCOMPARE(int(sensor->has_temperature), 0);
        QVERIFY(sensor->settings[QSensors::slot_operating_mode].options.isEmpty());
        QVERIFY(sensor->settings[QSensors::slot_operating_mode].masks.isEmpty());
    }

    // With the sensor's scales, a block decodes to what the part measures: ADC codes around
    // the midpoint in m/s2, the temperature word with scale and offset.
    void scales_decode_blocks()
    {
        const std::unique_ptr<QSensors> sensor = build(QStringLiteral("TVA746"));
        sensor->select_model(QStringLiteral("TVA746"), QStringLiteral("TVA746C"));
        // 11 bytes come before the samples, then four blocks of 256 bytes, each with 64 samples of
        // 4 bytes: three acceleration axes and the temperature.
        std::vector<uint8_t> payload(11 + 4 * 256, 0);
        // Writes a code with its low byte first into the first three bytes of a sample. Sample 63
        // of block 3 starts at 11 + 768 + 252 = 1031 and so ends on the last byte, 1034.
        const auto word = [&payload](int block, int sample, uint32_t code) {
            const std::size_t at = 11 + 256 * std::size_t(block) + 4 * std::size_t(sample);
            payload[at] = uint8_t(code);
            payload[at + 1] = uint8_t(code >> 8);
            payload[at + 2] = uint8_t(code >> 16);
            // A non-zero fourth byte, so a decoder that took it as part of the code would give
            // wrong values below.
            payload[at + 3] = 0xEE;
        };
        // 2^22 is the zero point for acceleration. Codes above and below it check the sign, and
        // samples 63 and 0 check the two ends of a block.
        word(0, 63, (1u << 22) + 1000);
        word(1, 0, (1u << 22) - 1);
        word(3, 63, 4000000);
        const std::unique_ptr<QPayload> block(QPayload::create(payload, sensor->type, 0, sensor->model_code));
        auto* data = qobject_cast<QPayload_TVA746*>(block.get());
        // The cast gives null if the sensor's type led to another payload class, and the test then
        // stops before using it.
        QVERIFY(data);
        data->scale_accel(sensor->accel_scale);
        data->scale_temperature(sensor->temperature_scale, sensor->temperature_offset);
        QCOMPARE(data->accel[0][63], 1000 * 2.6232004165649412e-05);
        QCOMPARE(data->accel[1][0], -2.6232004165649412e-05);
        // The temperature code is used whole, with no midpoint taken off: 4000000 * 300 / 4194304
        // is about 286.1, and adding the offset gives about -11.2.
        QCOMPARE(data->temperature[63], 4000000 * (300.0 / 4194304) - 297.3);
    }
};

// Supplies the main function that runs the class. The moc output is included below because a
// Q_OBJECT class defined in a .cpp file needs its generated code in the same source file.
QTEST_MAIN(TestFamilyAnalog)
#include "tst_family_analog.moc"
