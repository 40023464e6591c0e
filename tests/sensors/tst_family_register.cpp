/*
 * Builds the register-programmed sensor families and the analog TVG37x through SensorCatalogue and
 * checks them against tables. check_option() takes one option at a time, comparing its text, value
 * and mask and then the requests emitted on choosing it. models() turns a whole sensor into keyed
 * texts with describe() and compares the keys that a row lists, after construction and after a
 * chain of model choices. The remaining tests cover the decimation register and the operations a
 * family leaves alone. The order is the same throughout: build, choose models, attach the log,
 * then call the operation under test.
 */
#include <QtTest>

#include <QLocale>
#include <QMap>

#include <memory>

#include "OptionRow.h"
#include "QSensors.h"
#include "RegisterFamilyOptions.h"
#include "SensorCatalogue.h"
#include "SensorWriteLog.h"

// The register-programmed IMU, gyroscope and accelerometer families beyond the first four,
// and the analog TVG37x gyroscope: built from the board's report as the board object builds
// them, every option's text, value, mask and the requests choosing it emits; identity,
// scales, ranges and settings per model, from the constructor and after model choices.

namespace {

// Creates the sensor for family as if the board had reported the part built, then applies each
// name in the comma-separated selected in turn. An empty selected leaves the sensor as
// constructed. The result is null when the catalogue has nothing for the family, which callers
// test for with QVERIFY.
std::unique_ptr<QSensors> build(const QString& family, const QString& built, const QString& selected)
{
    std::unique_ptr<QSensors> sensor = SensorCatalogue::create(family, built);
    if (sensor) {
        // The name is set here, after creation, so the "family" key of describe() shows this text
        // unless a model choice changes it.
        sensor->family = family;
        // Applying the picks one after another lets a row test that a later choice replaces what
        // an earlier one set, as in "TVG376,TVG379". Skipping empty parts means that an empty
        // string makes no choice at all.
        for (const QString& pick : selected.split(QLatin1Char(','), Qt::SkipEmptyParts))
            sensor->select_model(family, pick);
    }
    return sensor;
}

// Writes the shortest text that reads back as the same double, so comparing texts compares values
// exactly. That is why the tables hold numbers such as 0.0024449999999999997, the double nearest
// to the computed 9.78 / 4000, and not 0.002445.
QString num(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString nums(std::initializer_list<double> values)
{
    QStringList texts;
    for (double v : values)
        texts << num(v);
    return texts.join(QLatin1Char(','));
}

// Gives for example "0x07/3" for mask 7 and count 3. The two are stored separately on the sensor
// and need not agree.
QString mask_text(uint8_t mask, uint8_t count)
{
    return QStringLiteral("0x%1/%2").arg(mask, 2, 16, QLatin1Char('0')).arg(count);
}

// The non-zero parts of a range record: a(ccel), r(otation: angular accel), g(yro),
// t(emperature) and e(xternal ADC), each {min, max, scale[, offset]}.
QString record_text(const QSensors::Range_t& r)
{
    // A group is left out only when all its tested fields are zero, so a lone stray limit would
    // still show up. The order inside a group is min, max, scale, whereas the "accel", "gyro" and
    // "angular" keys of describe() put the scale first.
    QStringList parts;
    if (r.accel_scale != 0 || r.accel_min != 0 || r.accel_max != 0)
        parts << QStringLiteral("a(%1)").arg(nums({r.accel_min, r.accel_max, r.accel_scale}));
    if (r.angular_accel_scale != 0 || r.angular_accel_min != 0 || r.angular_accel_max != 0)
        parts << QStringLiteral("r(%1)").arg(nums({r.angular_accel_min, r.angular_accel_max, r.angular_accel_scale}));
    if (r.gyro_scale != 0 || r.gyro_min != 0 || r.gyro_max != 0)
        parts << QStringLiteral("g(%1)").arg(nums({r.gyro_min, r.gyro_max, r.gyro_scale}));
    // The offset takes part in the test and is printed last, even when it is zero, so a
    // temperature group has four numbers: "t(-40,85,0.065,0)".
    if (r.temperature_scale != 0 || r.temperature_min != 0 || r.temperature_max != 0 || r.temperature_offset != 0)
        parts << QStringLiteral("t(%1)").arg(
            nums({r.temperature_min, r.temperature_max, r.temperature_scale, r.temperature_offset}));
    if (r.external_adc_scale != 0 || r.external_adc_min != 0 || r.external_adc_max != 0)
        parts << QStringLiteral("e(%1)").arg(nums({r.external_adc_min, r.external_adc_max, r.external_adc_scale}));
    return parts.join(QLatin1Char(' '));
}

// Everything a family sets, as texts by key; the tables below name the keys they check.
QMap<QString, QString> describe(const QSensors& s)
{
    // A row names the keys it cares about and models() ignores the rest, so adding a key here
    // breaks no existing row. Changing the format of one does, since the texts are compared as a
    // whole.
    QMap<QString, QString> d;
    d["type"] = QString::number(s.type);
    d["model_code"] = QString::number(s.model_code);
    d["model"] = s.model;
    d["family"] = s.family;
    // The three texts are handed to one arg() call, which fills the markers in a single pass:
    // accelerometer, gyroscope, angular accelerometer.
    d["axes"] = QStringLiteral("accel %1 gyro %2 angular %3")
                    .arg(mask_text(s.accel_axes, s.accel_axis_count), mask_text(s.gyro_axes, s.gyro_axis_count),
                         mask_text(s.angular_accel_axes, s.angular_accel_axis_count));
    // With no interrupts the names are empty but the space stays, so the expected text is "0x00 "
    // with a trailing space.
    d["interrupts"] = QStringLiteral("0x%1 %2").arg(s.interrupt_mask, 2, 16, QLatin1Char('0')).arg(s.interrupt_names.join(','));
    // Each chained arg() replaces the lowest marker left, so the calls must stay in the order of
    // the numbers. The last pair reads sample rate, then data rate: "rates 0/1" means a data rate
    // only.
    d["flags"] = QStringLiteral("temperature %1 adc %2 map %3 samples %4 rates %5/%6")
                     .arg(s.has_temperature)
                     .arg(s.has_external_adc)
                     .arg(s.has_register_map)
                     .arg(s.samples_per_packet)
                     .arg(s.has_sample_rate)
                     .arg(s.has_data_rate);
    d["accel"] = nums({s.accel_scale, s.accel_min, s.accel_max});
    d["angular"] = nums({s.angular_accel_scale, s.angular_accel_min, s.angular_accel_max});
    d["gyro"] = nums({s.gyro_scale, s.gyro_min, s.gyro_max});
    // The order here is scale, offset, min, max, which differs from the min, max, scale, offset of
    // a range record.
    d["temperature"] = nums({s.temperature_scale, s.temperature_offset, s.temperature_min, s.temperature_max});
    d["adc"] = nums({s.external_adc_scale, s.external_adc_min, s.external_adc_max});
    // Shows the rate list, the default index and the default rate side by side, for example
    // "500,250,125,62.5 default 0 500".
    d["rates"] = QStringLiteral("%1 default %2 %3")
                     .arg(s.rate_texts.join(','))
                     .arg(s.default_rate_index)
                     .arg(num(s.default_sample_rate));
    d["message"] = s.detection_message;
    d["warning"] = QString::number(s.detection_is_warning);
    QStringList titles;
    for (const QSensors::Setting_t* setting : s.active_settings)
        titles << setting->title;
    d["settings"] = titles.join(QStringLiteral(" | "));
    QStringList records;
    // Despite its name, accel_ranges also holds the records of gyroscope and angular ranges, so
    // one key covers all the families.
    for (const QSensors::Range_t* record : s.accel_ranges)
        records << record_text(*record);
    d["ranges"] = records.join(QStringLiteral("; "));
    d["range_options"] = s.settings[QSensors::slot_accel_range].options.join('|');
    d["gyro_options"] = s.settings[QSensors::slot_gyro_range].options.join('|');
    d["angular_options"] = s.settings[QSensors::slot_angular_accel_range].options.join('|');
    // Bounds, present value and data bits in one text; a part without decimation gives "0..0 now 0
    // bits 0".
    d["decimation"] = QStringLiteral("%1..%2 now %3 bits %4")
                          .arg(s.decimation_min)
                          .arg(s.decimation_max)
                          .arg(s.decimation)
                          .arg(s.data_bits);
    return d;
}

}  // namespace

// Qt Test runs the private slots. Most option tests are pairs: a _data slot that takes its rows
// from family_options, and a slot that hands each row to check_option().
class TestFamilyRegister : public QObject
{
    Q_OBJECT

    void check_option()
    {
        // The shared body of the option tests. It stands outside the private slots section, so Qt
        // Test does not run it as a test by itself. The row supplies the common columns through
        // OptionRow; pins is an extra column that the row tables must also provide.
        const OptionRow row = OptionRow::fetch();
        QFETCH(int, pins);

        const std::unique_ptr<QSensors> sensor = build(row.family, row.built, row.selected);
        QVERIFY(sensor);
        row.check(sensor->settings[row.slot]);
        // A failed comparison inside check() returns from check() alone, so the failure has to be
        // looked up here. Going on would add misleading errors after the first one.
        if (QTest::currentTestFailed())
            return;
        // The setting must be on show only when the row expects a text for it; rows with an empty
        // text are let through without that.
        if (!row.text.isEmpty())
            QVERIFY(sensor->active_settings.contains(&sensor->settings[row.slot]));

        // Attached after the sensor is built and its models are chosen, so the text compared below
        // belongs to this one option.
        SensorWriteLog log(*sensor);
        OptionRow::apply(*sensor, row.slot, row.index, uint8_t(pins));
        QCOMPARE(log.text(), row.writes);
    }

private slots:
    // The rows are made by functions of family_options, not here. Each _data slot must keep the
    // name of its test slot plus "_data", since Qt Test pairs them by name.
    void imu_options_data() { family_options::imu_rows(); }
    void imu_options() { check_option(); }
    void gyro_options_data() { family_options::gyro_rows(); }
    void gyro_options() { check_option(); }
    void tvg37x_options_data() { family_options::tvg37x_rows(); }
    void tvg37x_options() { check_option(); }
    void tva73xd_options_data() { family_options::tva73xd_rows(); }
    void tva73xd_options() { check_option(); }
    void tva76x_options_data() { family_options::tva76x_rows(); }
    void tva76x_options() { check_option(); }
    void tva78x_options_data() { family_options::tva78x_rows(); }
    void tva78x_options() { check_option(); }
    void tva3xx_options_data() { family_options::tva3xx_rows(); }
    void tva3xx_options() { check_option(); }

    // Per model, from the constructor and after model choices: the listed keys of describe().
    void models_data()
    {
        // built is the name given to the constructor and selected the later choices. Keeping them
        // apart matters because the same name can give different results on the two paths.
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("expected");

        const QString pm = QString(QChar(0x00B1));
        const QString deg = QString(QChar(0x00B0));
        // Shortens the table lines. The const char* arguments end up as QString cells, matching
        // the column types declared above.
        auto row = [](const char* name, const char* family, const char* built, const char* selected,
                      const QStringList& expected) {
            QTest::newRow(name) << family << built << selected << expected;
        };

        // IMUs.
        const QString imu_axes = "axes=accel 0x07/3 gyro 0x07/3 angular 0x00/0";
        // The first of the two rate flags is 0: these IMUs take a data rate and have no timer
        // sample rate.
        const QString imu_flags = "flags=temperature 1 adc 0 map 1 samples 1 rates 0/1";
        const QString imu_rates = "rates=2000,1000,500,200,100,50,20,10 default 1 1000";
        // The settings of IMUs that also offer Data Type and Data Bits. Models without those two
        // spell out a shorter list in their row.
        const QString burst = "Accel Range (g) | Gyro Range (" + deg + "/s) | (DRDY) Data Rate (Hz) | Data Type | Data Bits | FIR Filter";
        const QString imu_temperature = "temperature=0.1,0,-40,105";
        // The accelerometer limits are in g while the option text is in m/s2. The limits, scale
        // and single range record must agree with each other: the record repeats the same three
        // numbers in the order min, max, scale.
        row("TVI731_2Q", "TVI73x", "TVI731_2Q", "",
            {"type=20", "model_code=31", "model=TVI731_2Q", imu_axes, "interrupts=0x01 DRDY", imu_flags, imu_rates,
             "accel=0.0024449999999999997,-8,8", "gyro=0.025,-500,500", imu_temperature,
             "settings=Accel Range (g) | Gyro Range (" + deg + "/s) | (DRDY) Data Rate (Hz) | FIR Filter",
             "ranges=a(-8,8,0.0024449999999999997) g(-500,500,0.025)", "range_options=" + pm + "78.3m/s2",
             "gyro_options=" + pm + "500" + deg + "/s", "message=TVI731_2Q Sensor detected.", "warning=0",
             "decimation=0..1999 now 0 bits 16"});
        // The gyro scale is 0.1 / 65536 = 1.52587890625e-06, far smaller than the 0.025 of the row
        // above, so the scales of two models cannot be exchanged even when their ranges look
        // alike. This model also has the burst settings and a warning.
        row("TVI736_3Q", "TVI73x", "TVI736_3Q", "",
            {"model_code=35", "accel=1.865386962890625e-07,-40,40", "gyro=1.52587890625e-06,-2000,2000",
             "settings=" + burst,
             "message=TVI736_3Q Sensor detected. 32bit burst are available only for firmeare rev 1.34 and above.",
             "warning=1", "ranges=a(-40,40,1.865386962890625e-07) g(-2000,2000,1.52587890625e-06)"});
        // An unknown part is still built: its code, scales, ranges and message are empty or zero,
        // yet its settings, decimation bounds and data bits are those of the family.
        row("TVI73x unlisted", "TVI73x", "TVI736", "",
            {"model_code=0", "accel=0,0,0", "gyro=0,0,0", "temperature=0,0,0,0", "ranges=", "range_options=",
             "gyro_options=", "message=", "warning=0",
             "settings=Accel Range (g) | Gyro Range (" + deg + "/s) | (DRDY) Data Rate (Hz) | FIR Filter",
             "decimation=0..1999 now 0 bits 16"});
        // The limit is the m/s2 range converted to g: 392 / 9.78 = 40.0818, hence the uneven
        // 40.081799591002046.
        row("TVI812", "TVI81x", "TVI812", "",
            {"type=21", "model_code=36", imu_axes, "interrupts=0x01 DRDY", imu_flags, imu_rates, imu_temperature,
             "accel=1.8687208643058245e-07,-40.081799591002046,40.081799591002046",
             "gyro=1.52587890625e-06,-2000,2000", "settings=" + burst,
             "ranges=a(-40.081799591002046,40.081799591002046,1.8687208643058245e-07) g(-2000,2000,1.52587890625e-06)",
             "range_options=" + pm + "392m/s2", "gyro_options=" + pm + "2000" + deg + "/s",
             "message=TVI812 Sensor detected.", "warning=0"});
        // Here the limit is 78.3 / 9.78 = 8.00613 g. Only the keys that tell this model from the
        // TVI812 are listed.
        row("TVI817_1Q", "TVI81x", "TVI817_1Q", "",
            {"model_code=37", "accel=3.7384033203125e-08,-8.006134969325153,8.006134969325153",
             "gyro=9.5367431640625e-08,-125,125", "gyro_options=" + pm + "125" + deg + "/s"});
        // This family reports two interrupts, DR and WM, so the mask is 0x03 where the other IMUs
        // have 0x01.
        row("TVI942_2Q", "TVI94x", "TVI942_2Q", "",
            {"type=23", "model_code=43", "interrupts=0x03 DR,WM", "accel=3.7307739257812495e-08,-8,8",
             "gyro=3.814697265625e-07,-450,450", "range_options=" + pm + "8g",
             "gyro_options=" + pm + "450" + deg + "/s", "settings=" + burst, imu_rates, imu_temperature});
        row("TVI948_3Q", "TVI94x", "TVI948_3Q", "",
            {"model_code=48", "accel=1.865386962890625e-07,-40,40", "gyro=1.52587890625e-06,-2000,2000",
             "message=TVI948_3Q Sensor detected."});
        // The TVI460 has a self test and no FIR filter, the other way round from the burst list.
        const QString tvi460_settings = "settings=Accel Range (g) | Gyro Range (" + deg +
                                        "/s) | Self Test | (DRDY) Data Rate (Hz) | Data Type | Data Bits";
        // The constructor does not read the grade from the name: built as TVI460_3R it starts with
        // code 40 and the 125 degree range. The next row reaches code 42 and 2000 by choosing that
        // grade instead.
        row("TVI460 built for any grade", "TVI460", "TVI460_3R", "",
            {"type=22", "model_code=40", "model=TVI460_3R", imu_axes, "interrupts=0x01 DRDY", imu_flags,
             "rates=8000,4000,2000,1000,500,200,100,50,20,10 default 3 1000", "accel=1.9101562499999998e-07,-40,40",
             "gyro=6.103515625e-08,-125,125", "temperature=0.005,25,-40,105", tvi460_settings,
             "message=TVI460 Sensor detected.", "warning=0", "decimation=0..7999 now 0 bits 16",
             "ranges=a(-40,40,1.9101562499999998e-07) g(-125,125,6.103515625e-08)"});
        // Choosing a grade changes the code and the gyro range, but the model stays TVI460, the
        // name of the part and not of the grade.
        row("TVI460 TVI460_3R", "TVI460", "TVI460", "TVI460_3R",
            {"model_code=42", "model=TVI460", "gyro=9.765625e-07,-2000,2000", "accel=1.9101562499999998e-07,-40,40",
             "temperature=0.005,25,-40,105", "range_options=" + pm + "40g", "gyro_options=" + pm + "2000" + deg + "/s",
             "ranges=a(-40,40,1.9101562499999998e-07) g(-2000,2000,9.765625e-07)", "message=TVI460 Sensor detected."});
        // The last choice wins and one record remains, so each choice has to replace the range
        // record rather than append to it.
        row("TVI460 every grade in turn", "TVI460", "TVI460", "TVI460_2R,TVI460_3R,TVI460_1R,TVI460_2R",
            {"model_code=41", "gyro=2.44140625e-07,-500,500",
             "ranges=a(-40,40,1.9101562499999998e-07) g(-500,500,2.44140625e-07)"});
        // "TVI460" is not a grade. The ranges and option texts are cleared, while the code and the
        // gyro scale stay as the earlier TVI460_3R choice left them.
        row("TVI460 unlisted grade", "TVI460", "TVI460", "TVI460_3R,TVI460",
            {"model_code=42", "gyro=9.765625e-07,-2000,2000", "ranges=", "range_options=", "gyro_options=",
             tvi460_settings});

        // Gyroscopes.
        const QString tvg_range = "gyro_options=" + pm + "400" + deg + "/s";
        // Built by name, the part gets the starting code 24 and a request to select the sensor;
        // choosing TVG126 in a later row gives code 25. The decimation bounds are all zero because
        // a gyroscope has none.
        row("TVG126 built", "TVGxxx", "TVG126", "",
            {"type=12", "model_code=24", "model=TVG126", "axes=accel 0x00/0 gyro 0x01/1 angular 0x00/0",
             "interrupts=0x00 ", "flags=temperature 1 adc 0 map 1 samples 1 rates 1/0",
             "rates=500,250,125,62.5 default 0 500", "gyro=0.0125,-400,400", "temperature=0.2,45,-40,105",
             "ranges=g(-400,400,0.0125)", tvg_range, "settings=Gyro Range (" + deg + "/s) | (MCU-Timer) Sample Rate (Hz)",
             "message=TVGxxx detected. Please select your sensor.", "warning=1", "decimation=0..0 now 0 bits 0"});
        // The model changes to the chosen part but the family keeps the name from the report, so
        // further choices still reach the same family.
        row("TVGxxx TVG138", "TVGxxx", "TVG120", "TVG138",
            {"model_code=26", "model=TVG138", "family=TVGxxx", "ranges=g(-400,400,0.0125)", tvg_range});
        row("TVGxxx TVG126", "TVGxxx", "TVG120", "TVG138,TVG126", {"model_code=25", "model=TVG126"});
        // Unlike the TVI460, an unlisted name here still becomes the model, and the code and range
        // options of the last known choice stay.
        row("TVGxxx unlisted", "TVGxxx", "TVG120", "TVG138,TVG139", {"model_code=26", "model=TVG139", tvg_range});

        // The scale grows with the range: each limit divided by its scale is 20000, for example
        // 125 / 0.00625 and 2000 / 0.1.
        const QString tvg258_ranges = "ranges=g(-125,125,0.00625); g(-500,500,0.025); g(-1000,1000,0.05); "
                                      "g(-2000,2000,0.1)";
        const QString tvg258_options = "gyro_options=" + pm + "125" + deg + "/s|" + pm + "500" + deg + "/s|" + pm +
                                       "1000" + deg + "/s|" + pm + "2000" + deg + "/s";
        // The settings without Self Test; the TVG258 shows one in addition and therefore writes
        // its list out.
        const QString x5x_settings = "settings=Operating Mode | Gyro Range (" + deg +
                                     "/s) | (MCU-Timer) Sample Rate (Hz) | Temp";
        // The sensor starts on the first of its four records, so "gyro" repeats the 125 degree
        // limits and scale.
        row("TVG258", "TVGx5x", "TVG258", "",
            {"type=13", "model_code=28", "axes=accel 0x00/0 gyro 0x03/2 angular 0x00/0", "interrupts=0x00 ",
             "flags=temperature 1 adc 0 map 1 samples 1 rates 1/0", "rates=4250,2000,1000,500 default 2 1000",
             "gyro=0.00625,-125,125", "temperature=0.1,0,-40,105", tvg258_ranges, tvg258_options,
             "settings=Operating Mode | Gyro Range (" + deg + "/s) | Self Test | (MCU-Timer) Sample Rate (Hz) | Temp",
             "message=TVG258 sensor detected.", "warning=0"});
        // Shares the four ranges of the TVG258 but has one axis, hence mask 0x01 and count 1 in
        // place of 0x03 and 2.
        row("TVG157", "TVGx5x", "TVG157", "",
            {"model_code=29", "axes=accel 0x00/0 gyro 0x01/1 angular 0x00/0", tvg258_ranges, tvg258_options,
             x5x_settings, "message=TVG157 sensor detected.", "temperature=0.1,0,-40,105"});
        row("TVG252", "TVGx5x", "TVG252", "",
            {"model_code=27", "axes=accel 0x00/0 gyro 0x03/2 angular 0x00/0", "gyro=0.005,-100,100",
             "temperature=0.1,0,-40,85", "ranges=g(-100,100,0.005)", "gyro_options=" + pm + "100" + deg + "/s",
             x5x_settings, "message=TVG252 sensor detected."});
        // The axes keep the family's two-axis setting even though the code, scales and ranges of
        // this unknown part are zero or empty.
        row("TVGx5x unlisted", "TVGx5x", "TVG253", "",
            {"model_code=0", "axes=accel 0x00/0 gyro 0x03/2 angular 0x00/0", "gyro=0,0,0", "temperature=0,0,0,0",
             "ranges=", "gyro_options=", "message=", x5x_settings});
        // No model choice of its own: another part is the board's to report.
        row("TVGx5x picked another part", "TVGx5x", "TVG252", "TVG258",
            {"model_code=27", "model=TVG252", "family=TVGx5x", "ranges=g(-100,100,0.005)"});

        // Ends with a comma on purpose: each row appends its own upper temperature limit, 105 or
        // 175.
        const QString tvg37x_temperature = "6.622738308376736e-05,-253.6,-40,";
        // An analog part: no register map, 64 samples in a packet and its rate set at the ADC. The
        // constructor gives the 450 degree range whatever the name, here TVG374, which gets its
        // own range when chosen in the next row.
        row("TVG37x built", "TVG37x", "TVG374", "",
            {"type=27", "model_code=49", "model=TVG374", "axes=accel 0x00/0 gyro 0x01/1 angular 0x00/0",
             "interrupts=0x00 ", "flags=temperature 1 adc 0 map 0 samples 64 rates 1/0",
             "rates=64000,32000,16000,8000,4000,2000,1000,500,250 default 6 1000",
             "gyro=8.514949253627233e-05,-450,450", "temperature=" + tvg37x_temperature + "105",
             "ranges=g(-450,450,8.514949253627233e-05)", "gyro_options=" + pm + "450" + deg + "/s",
             "settings=Gyro Range (" + deg + "/s) | Self Test | (ADC) Sample Rate (Hz) | Filter Type",
             "message=TVG37x detected. Please select your sensor.", "warning=1"});
        // This choice raises the temperature limit to 175 as well as the gyro range, so the limit
        // has to be set again by any later choice.
        row("TVG37x TVG374", "TVG37x", "TVG371", "TVG374",
            {"model_code=50", "gyro=0.0005960464477539062,-2000,2000", "temperature=" + tvg37x_temperature + "175",
             "ranges=g(-2000,2000,0.0005960464477539062)"});
        // TVG376 comes first because it has a temperature scale and offset of its own (-265).
        // Choosing TVG379 must bring back the common -253.6, or its readings would be converted
        // with the numbers of the other part.
        row("TVG37x TVG379", "TVG37x", "TVG371", "TVG376,TVG379",
            {"model_code=52", "gyro=0.0059604644775390625,-50000,50000", "temperature=" + tvg37x_temperature + "105",
             "ranges=g(-50000,50000,0.0059604644775390625)", "gyro_options=" + pm + "50000" + deg + "/s"});
        row("TVG37x TVG376", "TVG37x", "TVG371", "TVG376",
            {"model_code=51", "gyro=6.622738308376736e-05,-300,300", "temperature=5.9604644775390625e-05,-265,-40,105",
             "gyro_options=" + pm + "300" + deg + "/s"});
        // The unlisted name becomes the model and the lists are emptied, while the code and the
        // gyro range of the TVG374 stay in force.
        row("TVG37x unlisted", "TVG37x", "TVG371", "TVG374,TVG37",
            {"model_code=50", "model=TVG37", "gyro=0.0005960464477539062,-2000,2000", "ranges=", "gyro_options="});

        // TVA73x(D).
        const QString tva735_ranges =
            "ranges=a(-2.048,2.048,3.8203124999999995e-05) t(-40,125,-0.11049723756906077,0); "
            "a(-4.096,4.096,7.640624999999999e-05) t(-40,125,-0.11049723756906077,0); "
            "a(-8.192,8.192,0.00015281249999999998) t(-40,125,-0.11049723756906077,0)";
        // The scale doubles from one range to the next: 9.78 / 51200 at 10g, twice that at 20g and
        // four times at 40g. The temperature part is the same in each record.
        const QString tva738_ranges = "ranges=a(-10,10,0.000191015625) t(-40,125,-0.11049723756906077,0); "
                                      "a(-20,20,0.00038203125) t(-40,125,-0.11049723756906077,0); "
                                      "a(-40,40,0.0007640625) t(-40,125,-0.11049723756906077,0)";
        // Built under a name the constructor does not single out, the part starts as a TVA735:
        // code 9 and the three small ranges. The model still shows the reported name.
        row("TVA73x(D) built", "TVA73x(D)", "TVA737", "",
            {"type=7", "model_code=9", "model=TVA737", "axes=accel 0x07/3 gyro 0x00/0 angular 0x00/0",
             "interrupts=0x07 DRDY,INT0,INT1", "flags=temperature 1 adc 0 map 1 samples 1 rates 1/1",
             "rates=4000,2000,1000,500,250,125,62.5,31.25,15.625,7.813,3.906 default 2 1000",
             "accel=3.8203124999999995e-05,-2.048,2.048", "temperature=-0.11049723756906077,0,-40,125", tva735_ranges,
             "range_options=" + pm + "2.048g|" + pm + "4.096g|" + pm + "8.192g",
             "settings=Operating Mode | Accel Range (g) | Self Test | (MCU-Timer) Sample Rate (Hz) | (DRDY) Data "
             "Rate (Hz)",
             "message=TVA73x(D) family detected. Please select your sensor and then put sensor in Measurement mode.",
             "warning=1"});
        // The constructor does single out the TVA732, with one 40g range and a temperature limit
        // of 105 where the others have 125.
        row("TVA732 built", "TVA73x(D)", "TVA732", "",
            {"model_code=8", "accel=0.0007640625,-40,40", "temperature=-0.11049723756906077,0,-40,105",
             "ranges=a(-40,40,0.0007640625) t(-40,105,-0.11049723756906077,0)", "range_options=" + pm + "40g"});
        row("TVA73x(D) TVA738", "TVA73x(D)", "TVA735", "TVA738",
            {"model_code=10", "family=TVA73x(D)", "model=TVA738", "accel=0.000191015625,-10,10",
             "temperature=-0.11049723756906077,0,-40,125", tva738_ranges});
        // The TVA749 has the same ranges as the TVA738 and differs in its code alone. Coming from
        // the single-range TVA732, it must end up with three records.
        row("TVA73x(D) TVA749", "TVA73x(D)", "TVA735", "TVA732,TVA749", {"model_code=11", tva738_ranges});
        // Going back from the TVA732 has to restore the temperature limit from 105 to 125 as well
        // as the ranges.
        row("TVA73x(D) TVA735 after TVA732", "TVA73x(D)", "TVA732", "TVA735",
            {"model_code=9", tva735_ranges, "temperature=-0.11049723756906077,0,-40,125"});
        // Names are matched with regard to case, so "tva735" is unlisted: the ranges are emptied
        // and the TVA749's code and scale stay.
        row("TVA73x(D) unlisted", "TVA73x(D)", "TVA735", "TVA749,tva735",
            {"model_code=11", "ranges=", "range_options=", "accel=0.000191015625,-10,10"});

        // TVA76x and TVA770.
        const QString tva76x_flags = "flags=temperature 1 adc 0 map 1 samples 1 rates 1/0";
        // Shared by the rows of the TVA76x family; the TVA770 adds Temp and External ADC and
        // spells its list out.
        const QString tva76_settings =
            "settings=Operating Mode | Accel Range (g) | Self Test | (MCU-Timer) Sample Rate (Hz)";
        const QString tva76_rates = "rates=400,200,100,50,25,12.5 default 0 400";
        // The top range does not follow the doubling of the first two: its scale is 9.78 / 235 and
        // not 9.78 / 250. The constructor also sets a temperature offset of 2.25, both on the
        // sensor and in each record.
        row("TVA76x built", "TVA76x", "TVA767", "",
            {"type=8", "model_code=12", "model=TVA767", "axes=accel 0x07/3 gyro 0x00/0 angular 0x00/0",
             "interrupts=0x03 INT0,INT1", tva76x_flags, tva76_rates, "accel=0.009779999999999999,-2,2",
             "temperature=0.065,2.25,-40,85", tva76_settings,
             "ranges=a(-2,2,0.009779999999999999) t(-40,85,0.065,2.25); a(-4,4,0.019559999999999998) "
             "t(-40,85,0.065,2.25); a(-8,8,0.04161702127659574) t(-40,85,0.065,2.25)",
             "range_options=" + pm + "2g|" + pm + "4g|" + pm + "8g",
             "message=TVA76x family detected. Please put sensor in Measurement mode.", "warning=1"});
        // Choosing TVA767 sets the offset to 0 and the top scale to 9.78 / 250 = 0.03912, in step
        // with the lower ranges.
        row("TVA76x TVA767", "TVA76x", "TVA764", "TVA767",
            {"model_code=13", "temperature=0.065,0,-40,85",
             "ranges=a(-2,2,0.009779999999999999) t(-40,85,0.065,0); a(-4,4,0.019559999999999998) t(-40,85,0.065,0); "
             "a(-8,8,0.039119999999999995) t(-40,85,0.065,0)"});
        // Choosing TVA764 again restores its code and top scale but not the offset of 2.25, which
        // exists only as constructed. A model choice is therefore not the same as a fresh build.
        row("TVA76x TVA764 after TVA767", "TVA76x", "TVA764", "TVA767,TVA764",
            {"model_code=12", "temperature=0.065,0,-40,85",
             "ranges=a(-2,2,0.009779999999999999) t(-40,85,0.065,0); a(-4,4,0.019559999999999998) t(-40,85,0.065,0); "
             "a(-8,8,0.04161702127659574) t(-40,85,0.065,0)"});
        // The top range of an unlisted part is taken as the TVA764's.
        row("TVA76x unlisted", "TVA76x", "TVA764", "TVA767,TVA769",
            {"model_code=13", "model=TVA769",
             "ranges=a(-2,2,0.009779999999999999) t(-40,85,0.065,0); a(-4,4,0.019559999999999998) t(-40,85,0.065,0); "
             "a(-8,8,0.04161702127659574) t(-40,85,0.065,0)"});
        // Each record also carries the external ADC limits, 0 to 1, with a scale of 1 / 16384 =
        // 6.103515625e-05. They are repeated per range, so changing the range leaves the ADC
        // conversion alone.
        const QString tva770_ranges =
            "ranges=a(-2,2,0.0024449999999999997) t(-40,85,0.018518518518518517,0) e(0,1,6.103515625e-05); "
            "a(-4,4,0.004889999999999999) t(-40,85,0.018518518518518517,0) e(0,1,6.103515625e-05); "
            "a(-8,8,0.009779999999999999) t(-40,85,0.018518518518518517,0) e(0,1,6.103515625e-05)";
        // A code of 0 does not mean an unknown part here: this fully described sensor has it too.
        row("TVA770", "TVA770", "TVA770", "",
            {"type=11", "model_code=0", "model=TVA770", "interrupts=0x03 INT1,INT2",
             "flags=temperature 1 adc 1 map 1 samples 1 rates 1/0", tva76_rates, "accel=0.0024449999999999997,-2,2",
             "temperature=0.018518518518518517,0,-40,85", "adc=6.103515625e-05,0,1", tva770_ranges,
             "settings=Operating Mode | Accel Range (g) | Self Test | (MCU-Timer) Sample Rate (Hz) | Temp | External ADC",
             "message=TVA770 sensor detected. Please put sensor in Measurement mode. Temp & External ADC connot work "
             "simultaneously.",
             "warning=0"});
        // The choice of another part is ignored, so the model, the code and the ranges are those
        // of the build.
        row("TVA770 picked", "TVA770", "TVA770", "TVA764", {"model=TVA770", "model_code=0", tva770_ranges});

        // TVA78x and TVR410.
        const QString fixed_flags = "flags=temperature 0 adc 0 map 1 samples 1 rates 1/0";
        const QString fixed_rates = "rates=6400,3200,1600,800,400 default 3 800";
        // Built as TVA786, the part still starts with the 200g range; the 400g range comes with
        // the choice in the next row.
        row("TVA78x built", "TVA78x", "TVA786", "",
            {"type=9", "model_code=15", "model=TVA786", "axes=accel 0x07/3 gyro 0x00/0 angular 0x00/0",
             "interrupts=0x03 INT0,INT1", fixed_flags, fixed_rates, "accel=0.978,-200,200", "ranges=a(-200,200,0.978)",
             "range_options=" + pm + "200g",
             "settings=Operating Mode | Accel Range (g) | Self Test | (MCU-Timer) Sample Rate (Hz)",
             "message=TVA78x family detected. Please select your sensor and put sensor in Measurement mode.",
             "warning=1"});
        row("TVA78x TVA786", "TVA78x", "TVA782", "TVA786",
            {"model_code=15", "accel=1.956,-400,400", "ranges=a(-400,400,1.956)", "range_options=" + pm + "400g"});
        // The range returns to 200g, but the code is 15 for both parts, so the code cannot tell
        // which of the two is chosen.
        row("TVA78x TV5518 after TVA786", "TVA78x", "TVA782", "TVA786,TV5518",
            {"model_code=15", "model=TV5518", "accel=0.978,-200,200", "ranges=a(-200,200,0.978)"});
        // Here as well an unlisted name empties the ranges and options and leaves the scale of the
        // last known choice.
        row("TVA78x unlisted", "TVA78x", "TVA782", "TVA786,TVA785",
            {"accel=1.956,-400,400", "ranges=", "range_options="});
        // Measures angular acceleration, so the axes, scale and options sit in the angular fields
        // and the linear ones stay zero or empty. Its one record is still found in accel_ranges.
        // The model stays empty even after the name is chosen.
        row("TVR410", "TVR410", "TVR410", "TVR410",
            {"type=10", "model_code=0", "model=", "axes=accel 0x00/0 gyro 0x00/0 angular 0x07/3",
             "interrupts=0x03 INT1,INT2", fixed_flags, fixed_rates, "angular=9.8,-20000,20000", "accel=0,0,0",
             "ranges=r(-20000,20000,9.8)", "angular_options=" + pm + "20000 rad/s2", "range_options=",
             "settings=Operating Mode | Angular Accel Range (rad/s2) | Self Test | (MCU-Timer) Sample Rate (Hz)",
             "message=TVR410 family detected. Please select your sensor and put sensor in Measurement mode.",
             "warning=1"});

        // TVA3xx.
        const QString tva3xx_range = "ranges=a(-14.2,14.2,0.004244791666666667) t(-40,105,0.006103500723875186,0)";
        // The sample rate flag is set although no rate setting is among the two on show.
        row("TVA3xx built", "TVA3xx", "TVA314", "",
            {"type=24", "model_code=20", "model=", "axes=accel 0x07/3 gyro 0x00/0 angular 0x00/0", "interrupts=0x00 ",
             "flags=temperature 1 adc 0 map 1 samples 1 rates 1/0", "rates=2000,1000,500,250,125 default 1 1000",
             "accel=0.004244791666666667,-14.2,14.2", "temperature=0.006103500723875186,0,-40,105", tva3xx_range,
             "range_options=" + pm + "14.2g", "settings=Accel Range (g) | Self Test",
             "message=TVA3xx sensor detected. Please select your sensor.", "warning=0"});
        // Choosing TVA314 narrows the axis mask to 0x01 and turns the temperature off, while the
        // axis count stays 3. The mask, not the count, tells which axes the part has.
        row("TVA3xx TVA314 after TVA329", "TVA3xx", "", "TVA329,TVA314",
            {"model_code=21", "model=", "family=TVA3xx", "axes=accel 0x01/3 gyro 0x00/0 angular 0x00/0",
             "flags=temperature 0 adc 0 map 1 samples 1 rates 1/0", tva3xx_range, "range_options=" + pm + "14.2g"});
        // The mask 0x05 covers bits 0 and 2. The temperature must come back on, since the TVA314
        // chosen before had switched it off.
        row("TVA3xx TVA329 after TVA314", "TVA3xx", "", "TVA314,TVA329",
            {"model_code=23", "axes=accel 0x05/3 gyro 0x00/0 angular 0x00/0",
             "flags=temperature 1 adc 0 map 1 samples 1 rates 1/0", tva3xx_range});
        row("TVA3xx TVA317", "TVA3xx", "", "TVA314,TVA317", {"model_code=22", "axes=accel 0x07/3 gyro 0x00/0 angular 0x00/0"});
        // After an unlisted name this family goes back to code 20 and all three axes, where other
        // families keep the last known code. The lower-case "tva314" counts as unlisted too.
        row("TVA3xx unlisted", "TVA3xx", "", "TVA314,TVA310,TVA300,tva314",
            {"model_code=20", "axes=accel 0x07/3 gyro 0x00/0 angular 0x00/0", tva3xx_range,
             "accel=0.004244791666666667,-14.2,14.2"});
    }

    void models()
    {
        QFETCH(QString, family);
        QFETCH(QString, built);
        QFETCH(QString, selected);
        QFETCH(QStringList, expected);

        const std::unique_ptr<QSensors> sensor = build(family, built, selected);
        QVERIFY(sensor);
        // The sensor is described once and each listed key is looked up in the result, so the
        // order of the items in a row does not matter.
        const QMap<QString, QString> described = describe(*sensor);
        for (const QString& item : expected) {
            // Cuts at the first equals sign, so the key must not contain one. An item such as
            // "ranges=" has an empty right side and asks for an empty value.
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            const QString key = item.left(equals);
            // Without this a mistyped key would read as an empty value, and an item expecting an
            // empty text would pass unnoticed.
            QVERIFY2(described.contains(key), qPrintable(key));
            QCOMPARE(key + QLatin1Char('=') + described.value(key), item);
        }

        // Only the slots a family shows have options, each shown slot's index names one of
        // them (or the slot has none), and no slot is retitled but the analog ones.
        const QSensors base;
        // Compares each slot with a plain QSensors object, which holds the titles as they are
        // before a family touches them.
        for (int slot = 0; slot < QSensors::setting_count; ++slot) {
            const QSensors::Setting_t& setting = sensor->settings[slot];
            if (!sensor->active_settings.contains(&sensor->settings[slot]))
                QVERIFY2(setting.options.isEmpty() && setting.masks.isEmpty(), qPrintable(setting.title));
            // An index left over from a longer option list would point past the end after a model
            // choice, so it must fit the options now present.
            QVERIFY(setting.options.isEmpty() || setting.index < setting.options.size());
            // Type 27 is the TVG37x family, the one that retitles slots, for instance to "(ADC)
            // Sample Rate (Hz)".
            if (sensor->type != 27)
                QCOMPARE(setting.title, base.settings[slot].title);
        }
        // One range record per option of the range setting the family shows.
        const int range_options = int(sensor->settings[QSensors::slot_accel_range].options.size() +
                                      sensor->settings[QSensors::slot_angular_accel_range].options.size() +
                                      (sensor->type == 12 || sensor->type == 13 || sensor->type == 27
                                           ? sensor->settings[QSensors::slot_gyro_range].options.size()
                                           : 0));
        // Gyro options count for types 12, 13 and 27 alone. An IMU keeps its accelerometer and
        // gyro limits in one record, so a TVI731_2Q has one option in each setting but one record,
        // and counting both would give 2.
        QCOMPARE(int(sensor->accel_ranges.size()), range_options);
    }

    // The decimation the user typed is kept whole and written as the register's 16 bits.
    void decimation_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("writes");
        // 1999 is the upper bound of this family's decimation; the value goes out as a single
        // 16-bit write.
        QTest::newRow("TVI81x 1999") << "TVI81x" << "TVI812" << 1999 << "write_reg_16(100,1999)";
        QTest::newRow("TVI73x 0") << "TVI73x" << "TVI731_1Q" << 0 << "write_reg_16(100,0)";
        QTest::newRow("TVI94x 2") << "TVI94x" << "TVI945_2Q" << 2 << "write_reg_16(100,2)";
        // The TVI460 keeps its decimation in register 58 and allows up to 7999, against register
        // 100 and 1999 for the other IMUs.
        QTest::newRow("TVI460 7999") << "TVI460" << "TVI460_1R" << 7999 << "write_reg_16(58,7999)";
        // The register gets the low 16 bits, 70000 - 65536 = 4464. apply_decimation() does not
        // limit the value to decimation_max, so a caller has to do that.
        QTest::newRow("past 16 bits") << "TVI460" << "TVI460_1R" << 70000 << "write_reg_16(58,4464)";
        // A family without decimation must neither write nor remember the value.
        QTest::newRow("no decimation") << "TVA3xx" << "" << 5 << "";
        QTest::newRow("gyroscope") << "TVGx5x" << "TVG258" << 5 << "";
    }

    void decimation()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(int, value);
        QFETCH(QString, writes);
        const std::unique_ptr<QSensors> sensor = build(family, model, QString());
        SensorWriteLog log(*sensor);
        sensor->apply_decimation(value);
        QCOMPARE(log.text(), writes);
        // An empty expected text marks a family that ignores the call, where the stored value has
        // to stay 0; otherwise it is the full number, 70000 and not 4464.
        QCOMPARE(sensor->decimation, writes.isEmpty() ? 0 : value);
    }

    // The operations a family does not override emit nothing, whatever the index.
    void other_operations_emit_nothing_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        // Lists the operations that do emit, by the short names of the table in the test below.
        // The spelling must match that table, or the count at its end is wrong.
        QTest::addColumn<QStringList>("overridden");
        // A shown setting is not enough to be listed: the Data Rate setting of these IMUs is on
        // show, but choosing a data rate emits nothing.
        QTest::newRow("TVI73x") << "TVI73x" << "TVI736_1Q" << QStringList{"dec", "dtype", "dbits", "fir"};
        QTest::newRow("TVI81x") << "TVI81x" << "TVI812" << QStringList{"dec", "dtype", "dbits", "fir"};
        QTest::newRow("TVI94x") << "TVI94x" << "TVI942_2Q" << QStringList{"dec", "dtype", "dbits", "fir"};
        QTest::newRow("TVI460") << "TVI460" << "TVI460" << QStringList{"test", "dec", "dtype", "dbits"};
        // Nothing is listed, so each operation must stay silent, including the sample rate that
        // this family shows.
        QTest::newRow("TVGxxx") << "TVGxxx" << "TVG120" << QStringList{};
        QTest::newRow("TVGx5x") << "TVGx5x" << "TVG258" << QStringList{"mode", "range", "test", "temp"};
        QTest::newRow("TVG37x") << "TVG37x" << "TVG371" << QStringList{"test", "rate"};
        QTest::newRow("TVA73x(D)") << "TVA73x(D)" << "TVA735" << QStringList{"mode", "range", "test", "rate", "drate"};
        QTest::newRow("TVA76x") << "TVA76x" << "TVA764" << QStringList{"mode", "range", "test", "rate"};
        QTest::newRow("TVA770") << "TVA770" << "TVA770" << QStringList{"mode", "range", "test", "rate", "temp", "adc"};
        // The range operation is missing because the part has one range at a time, with nothing to
        // switch. The same holds for the TVR410 and the TVA3xx.
        QTest::newRow("TVA78x") << "TVA78x" << "TVA782" << QStringList{"mode", "test", "rate"};
        QTest::newRow("TVR410") << "TVR410" << "" << QStringList{"mode", "test", "rate"};
        QTest::newRow("TVA3xx") << "TVA3xx" << "" << QStringList{"test"};
    }

    void other_operations_emit_nothing()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(QStringList, overridden);
        const std::unique_ptr<QSensors> sensor = build(family, model, QString());
        QSensors& s = *sensor;
        // Gives each operation a name and one common call form. The lambdas hold a reference to
        // the sensor, so they must not outlive it; both are local to this function.
        const QList<QPair<const char*, std::function<void(int)>>> operations = {
            {"mode", [&s](int i) { s.apply_operating_mode(uint8_t(i), 0xFF); }},
            {"range", [&s](int i) { s.apply_accel_range(uint8_t(i), 0xFF); }},
            {"test", [&s](int i) { s.apply_self_test(i, 0xFF); }},
            {"rate", [&s](int i) { s.apply_sample_rate(uint8_t(i)); }},
            {"drate", [&s](int i) { s.apply_data_rate(uint8_t(i)); }},
            {"dec", [&s](int i) { s.apply_decimation(i); }},
            {"dtype", [&s](int i) { s.apply_data_type(uint8_t(i)); }},
            {"dbits", [&s](int i) { s.apply_data_bits(uint8_t(i)); }},
            {"temp", [&s](int i) { s.apply_temperature(uint8_t(i)); }},
            {"adc", [&s](int i) { s.apply_external_adc(uint8_t(i)); }},
            {"hpf", [&s](int i) { s.apply_high_pass_filter(i); }},
            {"path", [&s](int i) { s.apply_high_pass_filter_path(uint8_t(i)); }},
            {"lpf", [&s](int i) { s.apply_low_pass_filter(i); }},
            {"iir", [&s](int i) { s.apply_iir_filter(i); }},
            {"fir", [&s](int i) { s.apply_fir_filter(uint8_t(i)); }},
        };
        // Counts the listed operations that really emitted something, not the number of writes.
        int written = 0;
        SensorWriteLog log(s);
        for (const auto& [name, operation] : operations) {
            // One log serves all operations, so it is emptied before each of them to keep their
            // emissions apart.
            log.entries.clear();
            // Trying 0 and 1 lets an operation count as writing if either index emits, and a
            // silent one has to be silent for both.
            for (int index : {0, 1})
                operation(index);
            if (overridden.contains(QLatin1String(name)))
                written += log.entries.isEmpty() ? 0 : 1;
            else
                QVERIFY2(log.entries.isEmpty(), qPrintable(QLatin1String(name) + QStringLiteral(": ") + log.text()));
        }
        // Fails when a listed operation emits nothing or when a listed name matches no entry of
        // the table, which the loop alone would not notice.
        QCOMPARE(written, int(overridden.size()));
    }
};

// Supplies main() and, with the moc output below, makes the test a program of its own; the moc
// include is needed because the class is declared in this source.
QTEST_MAIN(TestFamilyRegister)
#include "tst_family_register.moc"
