/*
 * Checks what the QSensors base class promises to the sensor families built on it and to the code
 * that connects to its signals. The tests cover the starting values and slot titles of a new
 * object, the order of its signals, and that its base operations neither emit nor change the
 * checked fields. The last test uses a small subclass that fills the inherited range list, to
 * exercise rebuilding and destruction. Each test creates its own object, so none depends on
 * another having run.
 */
#include <QtTest>

#include "QSensors.h"

namespace {

// Stands in for a family: owns ranges and a catalogue the way family classes do.
class RangedSensor : public QSensors
{
public:
    void select_model(const QString& family_name, const QString& model_name) override
    {
        family = family_name;
        model = model_name;
        // Must come before the loop: without it a second call would append to the old list and
        // leave 8 ranges where the ownership test expects 4.
        clear_accel_ranges();
        for (int i = 0; i < 4; ++i) {
            // QList does not delete raw pointers, so these records rely on clear_accel_ranges or
            // the sensor's destruction to release them.
            auto* range = new Range_t;
            range->accel_min = -2.0 * (i + 1);
            range->accel_max = 2.0 * (i + 1);
            // The limits grow linearly, from 2 to 8 in steps of 2, while the divisor halves each
            // time: 16384, 8192, 4096, 2048.
            range->accel_scale = 9.78 / (16384 >> i);
            accel_ranges.append(range);
        }
    }
};

}  // namespace

class TestSensors : public QObject
{
    Q_OBJECT

private slots:
    void fresh_object_fields()
    {
        QSensors sensor;
        QVERIFY(sensor.parent() == nullptr);
        QCOMPARE(sensor.type, 0);
        QCOMPARE(sensor.model_code, 0);
        QVERIFY(sensor.model.isEmpty() && sensor.family.isEmpty());
        QVERIFY(!sensor.catalogue);
        QVERIFY(sensor.interrupt_names.isEmpty() && sensor.rate_texts.isEmpty());
        QVERIFY(sensor.accel_ranges.isEmpty() && sensor.active_settings.isEmpty());
        // The current rate starts at 1.0, unlike the default rate and the scales, which start at
        // zero.
        QCOMPARE(sensor.sample_rate, 1.0);
        QCOMPARE(sensor.default_sample_rate, 0.0);
        QCOMPARE(sensor.accel_scale, 0.0);
        QCOMPARE(sensor.temperature_offset, 0.0);
        QCOMPARE(sensor.samples_per_packet, uint8_t(0));
        QCOMPARE(sensor.data_bits, uint8_t(0));
        // Only equality is required, so the starting value itself may change as long as both ends
        // match.
        QCOMPARE(sensor.decimation_min, sensor.decimation_max);
        for (const QSensors::Setting_t& slot : sensor.settings) {
            QCOMPARE(slot.index, uint8_t(0));
            QCOMPARE(slot.address, uint16_t(0));
            QVERIFY(slot.masks.isEmpty() && slot.values.isEmpty() && slot.options.isEmpty());
        }
    }

    void slot_titles_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("title");
        // The position in this array is the slot number, so a new slot needs its title at the same
        // index. Slots 25 and 28 are expected to be blank. The escaped bytes are the UTF-8 form of
        // the degree sign, which is why the row is built with fromUtf8.
        const char* titles[QSensors::setting_count] = {
            "Operating Mode", "Accel Range (g)", "Angular Accel Range (rad/s2)", "Gyro Range (\xC2\xB0/s)",
            "(MCU-Timer) Sample Rate (Hz)", "(DRDY) Data Rate (Hz)", "Data Type", "Data Bits", "Temp",
            "External ADC", "Self Test", "Self Test X", "Self Test Y", "Self Test Z", "High Pass Filter X",
            "Low Pass Filter X", "IIR Filter X", "High Pass Filter Y", "Low Pass Filter Y", "IIR Filter Y",
            "High Pass Filter Z", "Low Pass Filter Z", "IIR Filter Z", "High Pass Filter", "Low Pass Filter",
            "", "FIR Filter", "High Pass Filter Path", ""};
        for (int slot = 0; slot < QSensors::setting_count; ++slot)
            QTest::addRow("slot %d", slot) << slot << QString::fromUtf8(titles[slot]);
    }

    void slot_titles()
    {
        QFETCH(int, slot);
        QFETCH(QString, title);
        QSensors sensor;
        QCOMPARE(sensor.settings[slot].title, title);
    }

    // The board object connects the signals by name and relies on their order.
    void signals_in_order()
    {
        const QMetaObject& meta = QSensors::staticMetaObject;
        QStringList found;
        // Starting at methodOffset leaves out the signals inherited from QObject, so only those
        // declared by QSensors are listed.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                found << QString::fromLatin1(meta.method(i).methodSignature());
        const QStringList expected = {
            "write_reg(uint8_t,uint8_t)",
            "write_reg_bits(uint8_t,uint8_t,uint8_t,uint8_t)",
            "write_reg_mask(uint8_t,uint8_t,uint8_t)",
            "write_reg_16(uint16_t,uint16_t)",
            "write_reg_bits_16(uint16_t,uint16_t,uint8_t,uint8_t)",
            "write_reg_mask_16(uint16_t,uint16_t,uint16_t)",
            "set_pins(uint8_t)",
            "set_sample_rate(uint8_t)",
            "set_data_rate(uint8_t)",
        };
        QCOMPARE(found, expected);
        // The list above is filtered, so it would still match if another method came first. This
        // check makes sure the signals start right at the offset.
        QCOMPARE(meta.method(meta.methodOffset()).name(), QByteArray("write_reg"));
    }

    void base_operations_do_nothing()
    {
        QSensors sensor;
        QList<QSignalSpy*> spies;
        // Building the spies from the meta-object means a signal added later is watched without
        // changing this test.
        const QMetaObject& meta = QSensors::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            spies << new QSignalSpy(&sensor, meta.method(i));

        sensor.select_model(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA600"));
        // The arguments are non-zero, so an operation that stored its index would show up in the
        // check that every slot index is still 0.
        sensor.apply_operating_mode(1, 0xFF);
        sensor.apply_accel_range(2, 0xFF);
        sensor.apply_self_test(0x021, 0xFF);
        sensor.apply_sample_rate(1);
        sensor.apply_data_rate(1);
        sensor.apply_decimation(10);
        sensor.apply_data_type(1);
        sensor.apply_data_bits(1);
        sensor.apply_temperature(1);
        sensor.apply_external_adc(1);
        sensor.apply_high_pass_filter(0x111);
        sensor.apply_high_pass_filter_path(1);
        sensor.apply_low_pass_filter(0x111);
        sensor.apply_iir_filter(0x111);
        sensor.apply_fir_filter(1);

        for (QSignalSpy* spy : spies)
            QCOMPARE(spy->count(), 0);
        // The list holds raw pointers, so the spies have to be deleted by hand.
        qDeleteAll(spies);
        QVERIFY(sensor.model.isEmpty() && sensor.family.isEmpty());
        QVERIFY(sensor.accel_ranges.isEmpty());
        QCOMPARE(sensor.accel_scale, 0.0);
        for (const QSensors::Setting_t& slot : sensor.settings)
            QCOMPARE(slot.index, uint8_t(0));
    }

    // The sanitizer build reports any record left behind by a rebuild or by destruction.
    void owns_ranges_and_catalogue()
    {
        auto* sensor = new RangedSensor;
        sensor->select_model(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA600"));
        // The second call rebuilds a list that is already filled, which is where old records could
        // be left behind or added twice.
        sensor->select_model(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA601"));
        QCOMPARE(sensor->accel_ranges.size(), 4);
        // Index 2 has the limit 2.0 * (2 + 1) = 6.
        QCOMPARE(sensor->accel_ranges.at(2)->accel_max, 6.0);

        sensor->catalogue = std::make_unique<QList<QSensors::Family_t>>();
        sensor->catalogue->append({QStringLiteral("TVA6xx(D)"), {QStringLiteral("TVA600"), QStringLiteral("TVA601")}});
        // Assigning a new unique_ptr destroys the first catalogue with its entries, so index 0
        // must now be the TVI81x family.
        sensor->catalogue = std::make_unique<QList<QSensors::Family_t>>();
        sensor->catalogue->append({QStringLiteral("TVI81x"), {QStringLiteral("TVI810")}});
        QCOMPARE(sensor->catalogue->at(0).models.at(0), QStringLiteral("TVI810"));

        // active_settings only points into the sensor's own settings array. Destruction must not
        // delete these pointers the way it releases the ranges, since they were never allocated
        // separately.
        sensor->active_settings << &sensor->settings[QSensors::slot_accel_range];
        delete sensor;
    }
};

// QTEST_MAIN defines main, so this test has to be built as a program of its own, apart from the
// other test class.
QTEST_MAIN(TestSensors)
#include "tst_sensors.moc"
