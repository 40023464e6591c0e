/*
 * Checks, without hardware, what the TVA655_c and TVA80x_c objects show for each part and which
 * register writes they emit when an option is chosen. The identity tests build a sensor and read
 * its fields and settings; the write tests attach a log to the sensor's signals, call one apply
 * function and compare what was emitted. SensorWriteLog turns the emissions into text for the
 * tables, while ContentLog reduces them to address, bits and mask, so that they can be compared
 * with an option's own value and mask. A log has to be attached after the sensor is built and
 * before the call under test, since it records emissions from then on.
 */
#include <QtTest>

#include <memory>

#include "QSensors.h"
#include "SensorWriteLog.h"
#include "TVA655_c.h"
#include "TVA80x_c.h"

// The two digital families that stream blocks of 60 samples: what they show, and the register
// writes each choice emits.

namespace {

// The sign is built from its code point U+00B1, so the comparison with an option text does not
// depend on how the compiler reads this source file.
QString pm(const char* rest)
{
    return QString(QChar(0x00B1)) + QLatin1String(rest);
}

// Keeps the order of active_settings, so comparing the result checks the order of the settings as
// well as which ones are shown.
QStringList titles_of(const QSensors& sensor)
{
    QStringList titles;
    for (const QSensors::Setting_t* setting : sensor.active_settings)
        titles << setting->title;
    return titles;
}

// The register content an 8-bit write leaves in the bits it touches: a bit-range write puts
// value << first into bits first..last, a masked write value under its mask.
struct Content
{
    // The defaults describe no write at all: -1 cannot equal an 8-bit register address.
    int address = -1;
    int bits = 0;
    int mask = 0;
};

// Records 8-bit writes of both kinds in one common form, so a test need not know whether the
// sensor chose a bit range or a mask. Requests made through other signals, such as the
// set_data_rate entries seen in the tables below, are not recorded here.
class ContentLog
{
public:
    explicit ContentLog(QSensors& sensor)
    {
        // Passing context as the receiver ties the lambda's lifetime to this log. The lambda
        // captures this, so a connection outliving the log would write into a destroyed list.
        QObject::connect(&sensor, &QSensors::write_reg_bits, &context,
                         [this](uint8_t a, uint8_t v, uint8_t f, uint8_t l) {
                             // Sets bits f to l inclusive. For f = 4 and l = 7, 0xFF & ~0x0F gives
                             // 0xF0, and a value of 15 becomes 15 << 4 = 0xF0. The later & mask
                             // drops value bits that would spill above l.
                             const int mask = ((1 << (l + 1)) - 1) & ~((1 << f) - 1);
                             writes.append({a, (v << f) & mask, mask});
                         });
        // A masked write carries its value already in position, so it is not shifted; only the
        // bits under the mask count as written.
        QObject::connect(&sensor, &QSensors::write_reg_mask, &context,
                         [this](uint8_t a, uint8_t v, uint8_t m) { writes.append({a, v & m, m}); });
    }
    // Holds the writes in the order of emission, which lets a test take last() as the final state
    // requested of a register.
    QList<Content> writes;

private:
    // Declared after writes and therefore destroyed before it, so the connections are gone by the
    // time the list is. Being a QObject, it also makes the log non-copyable, which keeps the
    // captured this valid.
    QObject context;  // the connections end with the log
};

}  // namespace

// Qt Test runs the private slots below, each xxx_data slot filling the table for the slot xxx,
// which then runs once per row. A fresh sensor is built inside the slots, so no register choice
// carries over from one row to the next.
class TestFamilyBlocks : public QObject
{
    Q_OBJECT

private slots:
    void tva655_identity()
    {
        TVA655_c sensor(QStringLiteral("TVA655"));
        QCOMPARE(sensor.type, 15);
        QCOMPARE(sensor.model, QStringLiteral("TVA655"));
        QCOMPARE(sensor.model_code, 0);
        QCOMPARE(sensor.interrupt_mask, uint8_t(0));
        QCOMPARE(int(sensor.has_temperature), 0);
        // QCOMPARE on two doubles allows a tiny relative difference, so writing the scale as a
        // quotient is enough here. An expected zero, as in other tests, is met by zero alone.
        QCOMPARE(sensor.accel_scale, 9.78 / 500);
        QCOMPARE(sensor.accel_min, -16.0);
        QCOMPARE(sensor.accel_max, 16.0);
        QCOMPARE(sensor.rate_texts,
                 (QStringList{"48000", "24000", "12000", "6000", "3000", "1500", "750", "375"}));
        // Looks the default up by its text, so the check follows the index into the list: 750
        // stands at index 6 of the eight rates.
        QCOMPARE(sensor.rate_texts.at(sensor.default_rate_index), QStringLiteral("750"));
        QCOMPARE(sensor.detection_message, QStringLiteral("TVA655 Sensor detected."));
        QCOMPARE(int(sensor.detection_is_warning), 0);
        QCOMPARE(titles_of(sensor),
                 (QStringList{"Accel Range (g)", "Self Test X", "Self Test Y", "Self Test Z", "(MCU-I2S) Data Rate (Hz)",
                              "High Pass Filter X", "Low Pass Filter X", "IIR Filter X", "High Pass Filter Y",
                              "Low Pass Filter Y", "IIR Filter Y", "High Pass Filter Z", "Low Pass Filter Z",
                              "IIR Filter Z"}));
        const QSensors::Setting_t& range = sensor.settings[QSensors::slot_accel_range];
        QCOMPARE(range.options, QStringList{pm("16g")});
        // With neither masks nor values the range has no register content to write, which agrees
        // with the empty "range" row of tva655_writes_data().
        QVERIFY(range.masks.isEmpty() && range.values.isEmpty());
        // The one range has a record equal to the scale triple: choosing it changes nothing.
        QCOMPARE(sensor.accel_ranges.size(), 1);
        QCOMPARE(sensor.accel_ranges[0]->accel_scale, sensor.accel_scale);
        QCOMPARE(sensor.accel_ranges[0]->accel_min, -16.0);
        QCOMPARE(sensor.accel_ranges[0]->accel_max, 16.0);
        // The setting offers 48000 alone, although rate_texts lists eight rates. The two lists are
        // separate and an index into one must not be used for the other.
        QCOMPARE(sensor.settings[QSensors::slot_data_rate].options, QStringList{"48000"});
        QCOMPARE(sensor.settings[QSensors::slot_self_test_y].options,
                 (QStringList{"Y Axis Self Test Disabled", "Y Axis Positive Self Test", "Y Axis Negetive Self Test",
                              "Y Axis AC Self Test"}));
        // The values are not the option indexes: index 3 stands for value 4. Writing the index
        // itself would select something else.
        QCOMPARE(sensor.settings[QSensors::slot_self_test_z].values, (QList<uint16_t>{0, 1, 2, 4}));
        // Self test has a register per axis, 132, 134 and 136 for X, Y and Z, while the filters
        // use the odd addresses 133, 135 and 137.
        QCOMPARE(sensor.settings[QSensors::slot_self_test_z].address, uint16_t(136));
        const QSensors::Setting_t& hpf_y = sensor.settings[QSensors::slot_high_pass_filter_y];
        QCOMPARE(hpf_y.address, uint16_t(135));
        QCOMPARE(hpf_y.options,
                 (QStringList{"Disabled", "29.8 Hz", "7.46 Hz", "1.85 Hz", "0.46 Hz"}));
        // Each enabled choice has bit 7 set and a two-bit selection in bits 4 and 5: 128 + 0, 16,
        // 32 or 48.
        QCOMPARE(hpf_y.values, (QList<uint16_t>{0, 128, 144, 160, 176}));
        // Disabling touches bit 7 alone (mask 128) and leaves the selection bits as they were;
        // enabling writes bits 7, 5 and 4 together (128 + 32 + 16 = 176).
        QCOMPARE(hpf_y.masks, (QList<uint16_t>{128, 176, 176, 176, 176}));
        const QSensors::Setting_t& iir_z = sensor.settings[QSensors::slot_iir_filter_z];
        QCOMPARE(iir_z.address, uint16_t(137));
        QCOMPARE(iir_z.options, (QStringList{"Disabled", "5002 Hz", "2501 Hz", "1250 Hz", "625 Hz"}));
        // Bit 6 enables and bits 2 and 3 select, so the third enabled choice is 64 + 8 = 72. As
        // with the high pass filter, the disabled option's mask covers the enable bit alone.
        QCOMPARE(iir_z.values, (QList<uint16_t>{0, 64, 68, 72, 76}));
        QCOMPARE(iir_z.masks, (QList<uint16_t>{64, 76, 76, 76, 76}));
        const QSensors::Setting_t& lpf_x = sensor.settings[QSensors::slot_low_pass_filter_x];
        QCOMPARE(lpf_x.address, uint16_t(133));
        QCOMPARE(lpf_x.options, (QStringList{"7668 Hz", "3829 Hz", "1914 Hz", "957 Hz"}));
        QCOMPARE(lpf_x.values, (QList<uint16_t>{0, 1, 2, 3}));
        // The three filters of an axis share one register. Their widest masks, 176, 76 and 3, do
        // not overlap and add up to 255, so each filter must write under its own mask or it would
        // change the other two.
        QCOMPARE(lpf_x.masks, (QList<uint16_t>{3, 3, 3, 3}));
    }

    void tva655_writes_data()
    {
        QTest::addColumn<QString>("operation");
        // Holds one option index per axis in four bits each: X in bits 0 to 3, Y in bits 4 to 7
        // and Z in bits 8 to 11.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("writes");
        // 0x213 reads from the right as X = 3, Y = 1, Z = 2. X writes 4 because option 3 has that
        // value; the writes come in the order X, Y, Z.
        QTest::newRow("self test 0x213") << "test" << 0x213
                                         << "write_reg_bits(132,4,0,2); write_reg_bits(134,1,0,2); "
                                            "write_reg_bits(136,2,0,2)";
        // Y holds 4 while its options end at index 3, so Y is skipped. X and Z hold 0, which is a
        // valid option and is written.
        QTest::newRow("self test, Y past the options") << "test" << 0x040 << "write_reg_bits(132,0,0,2); "
                                                                              "write_reg_bits(136,0,0,2)";
        // X = 1 enables with value 128 under mask 176, Y = 7 is out of range and skipped, and Z =
        // 0 disables with value 0 under mask 128.
        QTest::newRow("high pass, Y index 7") << "hpf" << 0x071
                                              << "write_reg_mask(133,128,176); write_reg_mask(137,0,128)";
        QTest::newRow("high pass 2, 3, 4") << "hpf" << 0x432
                                           << "write_reg_mask(133,144,176); write_reg_mask(135,160,176); "
                                              "write_reg_mask(137,176,176)";
        // The low pass choice goes out as a bit range, 0 to 1, with the index as its value: X = 3,
        // Y = 0, Z = 1.
        QTest::newRow("low pass 3, 0, 1") << "lpf" << 0x103
                                          << "write_reg_bits(133,3,0,1); write_reg_bits(135,0,0,1); "
                                             "write_reg_bits(137,1,0,1)";
        // The low pass filter has four options, so index 4 is the first one out of range for it,
        // whereas the high pass and IIR filters accept 4.
        QTest::newRow("low pass, X index 4") << "lpf" << 0x224
                                             << "write_reg_bits(135,2,0,1); write_reg_bits(137,2,0,1)";
        QTest::newRow("IIR 0, 1, 4") << "iir" << 0x410
                                     << "write_reg_mask(133,0,64); write_reg_mask(135,64,76); "
                                        "write_reg_mask(137,76,76)";
        // Each axis reads 15, past the five options, so nothing goes out.
        // tva655_options_are_what_they_write() relies on this to silence the axes it is not
        // testing.
        QTest::newRow("IIR all past the options") << "iir" << 0xFFF << "";
        // Range and data rate have no registers.
        QTest::newRow("range") << "range" << 0 << "";
        QTest::newRow("data rate") << "drate" << 0 << "";
    }

    void tva655_writes()
    {
        QFETCH(QString, operation);
        QFETCH(int, code);
        QFETCH(QString, writes);
        TVA655_c sensor(QStringLiteral("TVA655"));
        // Attached after construction, so the expected text covers the one apply call below and
        // nothing the constructor might emit.
        SensorWriteLog log(sensor);
        if (operation == QLatin1String("test"))
            sensor.apply_self_test(code, 0xFF);
        else if (operation == QLatin1String("hpf"))
            sensor.apply_high_pass_filter(code);
        else if (operation == QLatin1String("lpf"))
            sensor.apply_low_pass_filter(code);
        else if (operation == QLatin1String("iir"))
            sensor.apply_iir_filter(code);
        else if (operation == QLatin1String("range"))
            sensor.apply_accel_range(uint8_t(code), 0);
        else
            sensor.apply_data_rate(uint8_t(code));
        // Compares the whole text, so a missing write, an extra one or a changed order fails the
        // row.
        QCOMPARE(log.text(), writes);
    }

    // Every per-axis option writes exactly the bits its value and mask describe, into its
    // axis's register, and leaves the other axes as they are coded.
    void tva655_options_are_what_they_write()
    {
        TVA655_c sensor(QStringLiteral("TVA655"));
        // The rows must stay in the order of the switch on g below, and the columns in the order
        // X, Y, Z, since the axis number also gives the position of its four bits in the code.
        const int groups[][3] = {
            {QSensors::slot_self_test_x, QSensors::slot_self_test_y, QSensors::slot_self_test_z},
            {QSensors::slot_high_pass_filter_x, QSensors::slot_high_pass_filter_y, QSensors::slot_high_pass_filter_z},
            {QSensors::slot_low_pass_filter_x, QSensors::slot_low_pass_filter_y, QSensors::slot_low_pass_filter_z},
            {QSensors::slot_iir_filter_x, QSensors::slot_iir_filter_y, QSensors::slot_iir_filter_z},
        };
        // Counts the options really compared, so that an empty option list cannot let the loops
        // pass without checking anything.
        int checked = 0;
        for (int g = 0; g < 4; ++g) {
            for (int axis = 0; axis < 3; ++axis) {
                const QSensors::Setting_t& setting = sensor.settings[groups[g][axis]];
                for (int j = 0; j < setting.options.size(); ++j) {
                    // A new log per option makes the size() == 1 check speak of one call. For axis
                    // 1 and option 2 the code below is (0xFFF & ~0xF0) | 0x20 = 0xF2F: Y chooses
                    // 2, while X and Z hold 15 and are skipped.
                    ContentLog log(sensor);
                    // The other axes at an index past every option: only this axis is written.
                    const int code = (0xFFF & ~(0xF << (4 * axis))) | (j << (4 * axis));
                    switch (g) {
                    case 0: sensor.apply_self_test(code, 0); break;
                    case 1: sensor.apply_high_pass_filter(code); break;
                    case 2: sensor.apply_low_pass_filter(code); break;
                    default: sensor.apply_iir_filter(code); break;
                    }
                    const QString what = setting.title + QLatin1Char(' ') + setting.options[j];
                    // Must come before the reads of writes[0], which would be out of bounds if
                    // nothing was written.
                    QVERIFY2(log.writes.size() == 1, qPrintable(what));
                    QCOMPARE(log.writes[0].address, int(setting.address));
                    QCOMPARE(log.writes[0].bits, int(setting.values[j]));
                    // Comparing the mask too proves that the write touches no bit beyond those the
                    // option describes, which matters where filters share a register.
                    QCOMPARE(log.writes[0].mask, int(setting.masks[j]));
                    ++checked;
                }
            }
        }
        // Three axes with 4 self test, 5 high pass, 4 low pass and 5 IIR options: 3 * 18 = 54.
        // Adding an option means changing this sum.
        QCOMPARE(checked, 3 * (4 + 5 + 4 + 5));
    }

    void tva80x_identity_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("model_code");
        QTest::addColumn<QStringList>("rates");
        // An empty list marks a part the family does not know; tva80x_identity() derives its other
        // expectations from that.
        QTest::addColumn<QStringList>("ranges");
        QTest::addColumn<QList<double>>("scales");
        QTest::addColumn<double>("temperature_max");
        QTest::addColumn<QStringList>("timer_rates");
        QTest::addColumn<QStringList>("i2s_rates");
        QTest::addColumn<QString>("message");

        const QStringList rates = {"16000", "8000", "4000", "2000", "1000", "500", "250", "125"};
        const QString hp = QStringLiteral(" detected. Please put sensor in Measurement (High Performance) mode.");
        // The scale doubles with the range, from 9.78 / 7500 at 4g to 9.78 / 1875 at 16g.
        QTest::newRow("TVA803") << "TVA803" << 18 << rates << QStringList{pm("4g"), pm("8g"), pm("16g")}
                                << QList<double>{9.78 / 7500, 9.78 / 3750, 9.78 / 1875} << 85.0
                                << QStringList{"125", "250", "500", "1000"} << QStringList{"16000", "8000"}
                                << "TVA803" + hp;
        // The extra 32000 at the front moves every later rate by one, so 1000 is at index 5 here
        // and at index 4 for the TVA803.
        QTest::newRow("TVA806") << "TVA806" << 19 << (QStringList{"32000"} + rates)
                                << QStringList{pm("15g"), pm("30g"), pm("60g")}
                                << QList<double>{9.78 / 2000, 9.78 / 1000, 9.78 / 500} << 125.0
                                << QStringList{"125", "250", "500", "1000", "2000"}
                                << QStringList{"32000", "16000", "8000"} << "TVA806" + hp;
        // An unknown part still gets the common rate lists, but has no ranges, no I2S rates, no
        // message and a temperature limit of zero.
        QTest::newRow("another part") << "TVA804" << 0 << rates << QStringList() << QList<double>() << 0.0
                                      << QStringList{"125", "250", "500", "1000"} << QStringList() << "";
    }

    void tva80x_identity()
    {
        QFETCH(QString, model);
        QFETCH(int, model_code);
        QFETCH(QStringList, rates);
        QFETCH(QStringList, ranges);
        QFETCH(QList<double>, scales);
        QFETCH(double, temperature_max);
        QFETCH(QStringList, timer_rates);
        QFETCH(QStringList, i2s_rates);
        QFETCH(QString, message);

        TVA80x_c sensor(model);
        const bool known = !ranges.isEmpty();
        QCOMPARE(sensor.type, 16);
        QCOMPARE(sensor.model, model);
        QCOMPARE(sensor.model_code, model_code);
        QCOMPARE(sensor.interrupt_mask, uint8_t(0x03));
        QCOMPARE(sensor.interrupt_names, (QStringList{"INT0", "INT1"}));
        QCOMPARE(int(sensor.has_temperature), 1);
        QCOMPARE(sensor.rate_texts, rates);
        QCOMPARE(sensor.detection_message, message);
        QCOMPARE(sensor.default_sample_rate, known ? 1000.0 : 0.0);
        // The default index is checked through the text it selects for a known part, since the
        // index differs between the two lists. For another part it stays 0.
        if (known)
            QCOMPARE(sensor.rate_texts.at(sensor.default_rate_index), QStringLiteral("1000"));
        else
            QCOMPARE(int(sensor.default_rate_index), 0);
        // The same eight settings are expected for an unknown part too; what is missing there is
        // the options inside some of them.
        QCOMPARE(titles_of(sensor),
                 (QStringList{"Operating Mode", "Accel Range (g)", "Self Test", "(MCU-Timer) Sample Rate (Hz)",
                              "(MCU-I2S) Data Rate (Hz)", "High Pass Filter", "High Pass Filter Path",
                              "Low Pass Filter"}));

        const QSensors::Setting_t& range = sensor.settings[QSensors::slot_accel_range];
        QCOMPARE(range.options, ranges);
        // Sizes are compared first because the loop below indexes accel_ranges by the positions of
        // scales.
        QCOMPARE(sensor.accel_ranges.size(), scales.size());
        for (int i = 0; i < scales.size(); ++i) {
            const QSensors::Range_t& record = *sensor.accel_ranges[i];
            QCOMPARE(record.accel_scale, scales[i]);
            QCOMPARE(record.accel_max, -record.accel_min);
            QCOMPARE(record.temperature_scale, 1.0 / 17);
            QCOMPARE(record.temperature_min, -40.0);
            QCOMPARE(record.temperature_max, temperature_max);
            // The range index sits in bits 6 and 7, so the values are 0, 64 and 128 under mask
            // 192. Choosing option 2 sends value 2 to bits 6..7, which leaves 2 << 6 = 128.
            QCOMPARE(int(range.values[i]), i * 64);
            QCOMPARE(int(range.masks[i]), 192);
        }
        // The sensor starts with its first range in force. value(0) yields 0.0 on an empty list,
        // which is what an unknown part must show.
        QCOMPARE(sensor.accel_scale, scales.value(0));
        QCOMPARE(sensor.accel_max, known ? sensor.accel_ranges[0]->accel_max : 0.0);
        QCOMPARE(sensor.temperature_scale, known ? 1.0 / 17 : 0.0);
        QCOMPARE(sensor.temperature_max, temperature_max);

        const QSensors::Setting_t& timer = sensor.settings[QSensors::slot_sample_rate];
        QCOMPARE(timer.options, timer_rates);
        // Without masks the timer rate is not register content; its values are the rates in Hz
        // themselves, as the loop below checks.
        QVERIFY(timer.masks.isEmpty());
        for (int i = 0; i < timer_rates.size(); ++i)
            QCOMPARE(int(timer.values[i]), timer_rates[i].toInt());
        QCOMPARE(sensor.settings[QSensors::slot_data_rate].options, i2s_rates);
        QVERIFY(sensor.settings[QSensors::slot_data_rate].masks.isEmpty());
    }

    void tva80x_writes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("writes");
        QTest::newRow("standby") << "TVA803" << "mode" << 0 << "write_reg_bits(38,0,0,3)";
        // A mode change is a sequence: mode bits 0..3 of register 38 are cleared first, registers
        // 37, 38 and 39 are prepared, and the mode itself is written last.
        QTest::newRow("heart sound") << "TVA803" << "mode" << 1
                                     << "write_reg_bits(38,0,0,3); write_reg_bits(37,0,0,1); "
                                        "write_reg_bits(38,0,0,4); write_reg_bits(39,4,4,7); write_reg_bits(38,1,0,4)";
        QTest::newRow("very low power") << "TVA803" << "mode" << 3
                                        << "write_reg_bits(38,0,0,3); write_reg_bits(37,0,0,1); "
                                           "write_reg_bits(38,0,0,4); write_reg_bits(39,15,4,7); "
                                           "write_reg_bits(38,3,0,4)";
        // Here 16, which is bit 4 of register 38, is written before the mode and kept in the last
        // write: 16 + 4 = 20. In the same way mode 10 ends with 28 and mode 12 with 31.
        QTest::newRow("low power") << "TVA803" << "mode" << 4
                                   << "write_reg_bits(38,0,0,3); write_reg_bits(37,2,0,1); "
                                      "write_reg_bits(38,16,0,4); write_reg_bits(39,15,4,7); write_reg_bits(38,20,0,4)";
        QTest::newRow("high performance") << "TVA806" << "mode" << 10
                                          << "write_reg_bits(38,0,0,3); write_reg_bits(37,2,0,1); "
                                             "write_reg_bits(38,16,0,4); write_reg_bits(39,15,4,7); "
                                             "write_reg_bits(38,28,0,4)";
        QTest::newRow("HP & VLP") << "TVA803" << "mode" << 12
                                  << "write_reg_bits(38,0,0,3); write_reg_bits(37,2,0,1); "
                                     "write_reg_bits(38,16,0,4); write_reg_bits(39,15,4,7); write_reg_bits(38,31,0,4)";
        QTest::newRow("mode past the options") << "TVA803" << "mode" << 13 << "";
        // Bits 6..7 lie in register 38, which also holds the operating mode. The bit-range write
        // leaves the mode bits alone.
        QTest::newRow("range 2") << "TVA806" << "range" << 2 << "write_reg_bits(38,2,6,7)";
        QTest::newRow("range past the options") << "TVA806" << "range" << 3 << "";
        QTest::newRow("range of another part") << "TVA804" << "range" << 0 << "";
        QTest::newRow("self test direct") << "TVA803" << "test" << 1 << "write_reg_bits(56,6,5,7)";
        QTest::newRow("self test inverse") << "TVA803" << "test" << 2 << "write_reg_bits(56,7,5,7)";
        QTest::newRow("self test past the options") << "TVA803" << "test" << 3 << "";
        // A timer rate is requested by its index in the setting's options, not by its frequency:
        // 500 is option 2.
        QTest::newRow("timer rate 500") << "TVA803" << "rate" << 2 << "set_data_rate(2)";
        QTest::newRow("timer rate 2000") << "TVA806" << "rate" << 4 << "set_data_rate(4)";
        QTest::newRow("timer rate past the options") << "TVA803" << "rate" << 4 << "";
        // An I2S rate is sent as a divisor of 1000 less one: 8000 / 1000 - 1 = 7, and likewise 15
        // for 16000 and 31 for 32000. The same set_data_rate request therefore carries an index
        // for the timer and a computed number for I2S.
        QTest::newRow("I2S rate 8000") << "TVA803" << "drate" << 1 << "set_data_rate(7)";
        QTest::newRow("I2S rate 32000") << "TVA806" << "drate" << 0 << "set_data_rate(31)";
        QTest::newRow("I2S rate 16000") << "TVA806" << "drate" << 1 << "set_data_rate(15)";
        // "4000" is a rate of the list but no I2S option: the board would get 3.
        QTest::newRow("I2S rate past the options") << "TVA803" << "drate" << 2 << "";
        QTest::newRow("I2S rate of another part") << "TVA804" << "drate" << 0 << "";
        // Register 80 holds three settings side by side: the filter in bits 0..2, its path in bit
        // 3 and the low pass filter in bits 4..5.
        QTest::newRow("high pass 6") << "TVA803" << "hpf" << 6 << "write_reg_bits(80,6,0,2)";
        QTest::newRow("high pass past the options") << "TVA803" << "hpf" << 7 << "";
        QTest::newRow("high pass path DSM") << "TVA803" << "path" << 1 << "write_reg_bits(80,1,3,3)";
        QTest::newRow("high pass path past the options") << "TVA803" << "path" << 2 << "";
        QTest::newRow("low pass 1/4") << "TVA803" << "lpf" << 1 << "write_reg_bits(80,1,4,5)";
        QTest::newRow("low pass past the options") << "TVA803" << "lpf" << 4 << "";
    }

    void tva80x_writes()
    {
        QFETCH(QString, model);
        QFETCH(QString, operation);
        QFETCH(int, index);
        QFETCH(QString, writes);
        TVA80x_c sensor(model);
        SensorWriteLog log(sensor);
        const auto i = uint8_t(index);
        if (operation == QLatin1String("mode"))
            sensor.apply_operating_mode(i, 0xFF);
        else if (operation == QLatin1String("range"))
            sensor.apply_accel_range(i, 0xFF);
        else if (operation == QLatin1String("test"))
            sensor.apply_self_test(index, 0xFF);
        else if (operation == QLatin1String("rate"))
            sensor.apply_sample_rate(i);
        else if (operation == QLatin1String("drate"))
            sensor.apply_data_rate(i);
        else if (operation == QLatin1String("hpf"))
            sensor.apply_high_pass_filter(index);
        else if (operation == QLatin1String("path"))
            sensor.apply_high_pass_filter_path(i);
        else
            sensor.apply_low_pass_filter(index);
        // An index past the options must give an empty text, so the apply functions have to check
        // the range before they emit anything.
        QCOMPARE(log.text(), writes);
    }

    // Option i of every register-held setting holds exactly the register content that
    // choosing it writes; the operating mode's last write sets the mode bits of option i
    // (bit 4, outside the option's mask, aside).
    void tva80x_options_are_what_they_write()
    {
        // One known part is enough to give each register-held setting its options; an unknown part
        // would have no ranges to check.
        TVA80x_c sensor(QStringLiteral("TVA806"));
        int checked = 0;
        for (QSensors::Setting_t* setting : sensor.active_settings) {
            // Settings without masks, here the two rate settings, have no register content to
            // compare.
            if (setting->masks.isEmpty())
                continue;
            // The pointers in active_settings point into the sensor's own settings array, so the
            // difference is the slot number. It would be meaningless for a setting stored
            // elsewhere.
            const int slot = int(setting - sensor.settings);
            for (int j = 0; j < setting->options.size(); ++j) {
                ContentLog log(sensor);
                switch (slot) {
                case QSensors::slot_operating_mode: sensor.apply_operating_mode(uint8_t(j), 0); break;
                case QSensors::slot_accel_range: sensor.apply_accel_range(uint8_t(j), 0); break;
                case QSensors::slot_self_test: sensor.apply_self_test(j, 0); break;
                case QSensors::slot_high_pass_filter: sensor.apply_high_pass_filter(j); break;
                case QSensors::slot_high_pass_filter_path: sensor.apply_high_pass_filter_path(uint8_t(j)); break;
                case QSensors::slot_low_pass_filter: sensor.apply_low_pass_filter(j); break;
                // A new register-held setting without a case here fails the test instead of being
                // passed over.
                default: QFAIL(qPrintable(setting->title));
                }
                const QString what = setting->title + QLatin1Char(' ') + setting->options[j];
                QVERIFY2(!log.writes.isEmpty(), qPrintable(what));
                // The operating mode emits several writes, and the last one decides the final
                // mode, so that is the one compared.
                const Content& last = log.writes.last();
                QCOMPARE(last.address, int(setting->address));
                // The written range may be wider than the option's mask but must cover it,
                // otherwise some bits of the option would stay unwritten.
                QVERIFY2((last.mask & setting->masks[j]) == setting->masks[j], qPrintable(what));
                // Compares under the option's mask alone. Mode 4 ends with 20; leaving bit 4
                // aside, the remaining bits give 4.
                QVERIFY2((last.bits & setting->masks[j]) == setting->values[j], qPrintable(what));
                ++checked;
            }
        }
        // Modes, ranges, self tests, high pass choices, paths and low pass choices: 32 options in
        // all.
        QCOMPARE(checked, 13 + 3 + 3 + 7 + 2 + 4);
    }

    // The operations these families do not override emit nothing.
    void other_operations_emit_nothing()
    {
        TVA655_c tva655(QStringLiteral("TVA655"));
        TVA80x_c tva80x(QStringLiteral("TVA803"));
        // The casts give both elements the same type, which the braced list needs for the loop to
        // deduce one.
        for (QSensors* sensor : {static_cast<QSensors*>(&tva655), static_cast<QSensors*>(&tva80x)}) {
            SensorWriteLog log(*sensor);
            // Asks for a TVA806 on both objects; the checks at the end confirm that the TVA803 did
            // not turn into one.
            sensor->select_model(QStringLiteral("TVA80x"), QStringLiteral("TVA806"));
            sensor->apply_decimation(4);
            sensor->apply_data_type(1);
            sensor->apply_data_bits(1);
            sensor->apply_temperature(1);
            sensor->apply_external_adc(1);
            sensor->apply_fir_filter(1);
            QCOMPARE(log.text(), QString());
        }
        // These three are tried on the TVA655 alone, since the TVA80x family does write registers
        // for them.
        SensorWriteLog log(tva655);
        tva655.apply_operating_mode(1, 0);
        tva655.apply_sample_rate(1);
        tva655.apply_high_pass_filter_path(1);
        QCOMPARE(log.text(), QString());
        // The part is fixed when the object is built.
        QCOMPARE(tva80x.model, QStringLiteral("TVA803"));
        QCOMPARE(tva80x.accel_ranges.size(), 3);
        QCOMPARE(tva80x.model_code, 18);
    }
};

// Supplies main() for this test program. The moc output is included below it because the Q_OBJECT
// class is declared in a .cpp file, not in a header.
QTEST_MAIN(TestFamilyBlocks)
#include "tst_family_blocks.moc"
