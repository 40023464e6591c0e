/*
 * Checks the sensor catalogue table and the code that reads it. Names are looked up with find,
 * objects are built with create, and each object is compared field by field with the row it came
 * from. The table is then checked against itself for unique names and type codes, and against the
 * payload factory, which must make the same decoder class as the row. Loops over entries() cover
 * new rows without a change here, while the literal type lists have to be updated by hand.
 */
#include <QtTest>

#include <QSet>

#include <bitset>
#include <memory>
#include <vector>

#include "QPayload.h"
#include "QSensors.h"
#include "SensorCatalogue.h"

namespace {

// Number of set bits, used to compare an axis mask with the separately stored axis count: 0x07
// gives 3.
int bits(uint8_t mask)
{
    return static_cast<int>(std::bitset<8>(mask).count());
}

}  // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name with
// _data appended, so the two names must change together.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    // Exact, whole-string, case-sensitive names; both TVA64x names lead to one class.
    void find_family_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("class_name");
        // Takes the first name of each row only; the second name of the TVA64x(D) family has its
        // own row below.
        for (const SensorCatalogue::Entry& entry : SensorCatalogue::entries())
            QTest::addRow("%s", entry.names[0]) << QString::fromLatin1(entry.names[0])
                                                << QString::fromLatin1(entry.class_name);
        QTest::newRow("TVA647") << "TVA647" << "TVA64xD_c";
        // From here on an empty class name means that the lookup must fail. The names differ from
        // a real one by case, a blank, a missing or an extra part.
        QTest::newRow("lower case") << "tva64x(d)" << "";
        QTest::newRow("one letter case") << "TVA64x(d)" << "";
        QTest::newRow("trailing blank") << "TVA64x(D) " << "";
        QTest::newRow("leading blank") << " TVA64x(D)" << "";
        QTest::newRow("647 trailing blank") << "TVA647 " << "";
        QTest::newRow("prefix") << "TVA64x" << "";
        QTest::newRow("longer") << "TVA6xx(D)X" << "";
        QTest::newRow("model as family") << "TVA642" << "";
        QTest::newRow("empty") << "" << "";
    }

    void find_family()
    {
        QFETCH(QString, family);
        QFETCH(QString, class_name);
        const SensorCatalogue::Entry* entry = SensorCatalogue::find(family);
        if (class_name.isEmpty()) {
            QVERIFY(entry == nullptr);
            // A known model must not rescue an unknown family name: create has to give null
            // wherever find does.
            QVERIFY(SensorCatalogue::create(family, QStringLiteral("TVA647")) == nullptr);
        } else {
            QVERIFY(entry != nullptr);
            QCOMPARE(QString::fromLatin1(entry->class_name), class_name);
        }
    }

    // What the factory builds: the class, with the model where the constructor takes one, and
    // only the model TVA647 gives type 4. Families whose class is not built yet give nothing.
    void create_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("class_name");
        QTest::addColumn<int>("type");
        QTest::newRow("TVA6xx(D)") << "TVA6xx(D)" << "TVA682" << "TVA6xxD_c" << 2;
        QTest::newRow("TVA720") << "TVA720" << "TVA720" << "TVA720_c" << 6;
        QTest::newRow("TVA69x") << "TVA69x" << "TVA694" << "TVA69x_c" << 5;
        QTest::newRow("TVA64x(D) TVA642") << "TVA64x(D)" << "TVA642" << "TVA64xD_c" << 3;
        QTest::newRow("TVA64x(D) TVA647") << "TVA64x(D)" << "TVA647" << "TVA64xD_c" << 4;
        QTest::newRow("TVA647 TVA647") << "TVA647" << "TVA647" << "TVA64xD_c" << 4;
        // The model decides the type, not the family name: TVA649 under the family TVA647 gives 3,
        // while TVA647 under TVA64x(D) gives 4.
        QTest::newRow("TVA647 TVA649") << "TVA647" << "TVA649" << "TVA64xD_c" << 3;
        QTest::newRow("TVA647 lower-case model") << "TVA647" << "tva647" << "TVA64xD_c" << 3;
        QTest::newRow("TVA647 model with blank") << "TVA647" << "TVA647 " << "TVA64xD_c" << 3;
        QTest::newRow("TVA647 no model") << "TVA647" << "" << "TVA64xD_c" << 3;
        QTest::newRow("TVA73x(D)") << "TVA73x(D)" << "TVA737" << "TVA73xD_c" << 7;
        QTest::newRow("TVR410, no model") << "TVR410" << "" << "TVR410_c" << 10;
        QTest::newRow("TVA652, no model") << "TVA652" << "" << "TVA652_c" << 32;
        QTest::newRow("TVA80x TVA806") << "TVA80x" << "TVA806" << "TVA80x_c" << 16;
        QTest::newRow("TVA73x(A)") << "TVA73x(A)" << "TVA743B" << "TVA73xA_c" << 30;
        // The type 0 is a filler. The test returns before comparing it, because no object is
        // built.
        QTest::newRow("unknown") << "TVA6xx(d)" << "TVA682" << "" << 0;
    }

    void create()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(QString, class_name);
        QFETCH(int, type);
        const std::unique_ptr<QSensors> sensor = SensorCatalogue::create(family, model);
        if (class_name.isEmpty()) {
            QVERIFY(!sensor);
            return;
        }
        QVERIFY(sensor);
        QCOMPARE(QString::fromLatin1(sensor->metaObject()->className()), class_name);
        QCOMPARE(sensor->type, type);
        // The row's type_for must agree with the type the constructor set, so the type can be
        // known without building an object.
        QCOMPARE(SensorCatalogue::find(family)->type_for(model), type);
        QCOMPARE(sensor->model, model);
        // The caller stores the family name and the report's catalogue.
        QVERIFY(sensor->family.isEmpty());
        QVERIFY(!sensor->catalogue);
    }

    // Every family of the table builds, and the object carries what its row says.
    void built_objects_match_their_rows()
    {
        // Counts the rows visited, because a loop over an empty table would pass without checking
        // anything.
        int built = 0;
        for (const SensorCatalogue::Entry& entry : SensorCatalogue::entries()) {
            QVERIFY2(entry.can_build(), entry.names[0]);
            ++built;
            const QString family = QString::fromLatin1(entry.names[0]);
            // The TVA80x has its rates only for its two parts.
            const QString model = entry.type == 16 ? QStringLiteral("TVA806") : QStringLiteral("any model");
            const std::unique_ptr<QSensors> sensor = SensorCatalogue::create(family, model);
            QVERIFY2(sensor, entry.names[0]);
            QCOMPARE(QString::fromLatin1(sensor->metaObject()->className()), QString::fromLatin1(entry.class_name));
            // The model is passed to create for every row; a row that takes none must drop it and
            // leave the field empty.
            QCOMPARE(sensor->model, entry.takes_model ? model : QString());
            QCOMPARE(sensor->type, entry.type);
            QCOMPARE(int(sensor->samples_per_packet), int(entry.samples_per_block));
            // The object keeps its flags as numbers and the row as bool, hence the comparison with
            // 0 here and below.
            QCOMPARE(sensor->has_register_map != 0, entry.register_map);
            QCOMPARE(sensor->accel_axes, entry.accel_axes);
            QCOMPARE(sensor->gyro_axes, entry.gyro_axes);
            QCOMPARE(sensor->angular_accel_axes, entry.angular_accel_axes);
            QCOMPARE(sensor->interrupt_mask, entry.interrupt_mask);
            QCOMPARE(sensor->has_temperature != 0, entry.temperature);
            QCOMPARE(sensor->has_external_adc != 0, entry.external_adc);
            QCOMPARE(sensor->has_sample_rate != 0, entry.has_sample_rate);
            QCOMPARE(sensor->has_data_rate != 0, entry.has_data_rate);
            QCOMPARE(sensor->default_sample_rate, entry.default_rate);
            // The counts are worked out again from the masks, so a constructor that changes one
            // without the other fails here.
            QCOMPARE(int(sensor->accel_axis_count), bits(sensor->accel_axes));
            QCOMPARE(int(sensor->gyro_axis_count), bits(sensor->gyro_axes));
            QCOMPARE(int(sensor->angular_accel_axis_count), bits(sensor->angular_accel_axes));
        }
        QVERIFY(built >= 4);
    }

    // The table itself: unique names and type codes from the allowed set, and the analog
    // families (no register map) are exactly those with 64 samples per block.
    void table_is_consistent()
    {
        QSet<QString> names;
        QSet<int> types;
        for (const SensorCatalogue::Entry& entry : SensorCatalogue::entries()) {
            // A name slot may be null when a family has fewer names, so it is tested before use.
            for (const char* name : entry.names)
                if (name) {
                    QVERIFY2(!names.contains(QString::fromLatin1(name)), name);
                    names.insert(QString::fromLatin1(name));
                }
            QVERIFY2(!types.contains(entry.type), entry.names[0]);
            types.insert(entry.type);
            // A type that only one model gets, such as 4 for TVA647, has to be added here, or the
            // comparison with the expected set would miss it.
            if (entry.model_with_own_type)
                types.insert(entry.model_type);
            QCOMPARE(entry.register_map, entry.samples_per_block != 64);
            QVERIFY(entry.samples_per_block == 1 || entry.samples_per_block == 60 || entry.samples_per_block == 64);
        }
        // Codes 2 to 33 without the six gaps leave 26. A new family that fills a gap must be taken
        // off the list below, and also off the one in decoders_follow_the_family.
        QSet<int> expected;
        for (int type = 2; type <= 33; ++type)
            expected.insert(type);
        for (int unused : {14, 17, 18, 19, 25, 26})
            expected.remove(unused);
        QCOMPARE(types, expected);
        // One more than the families, because a single family has a second name.
        QCOMPARE(names.size(), SensorCatalogue::family_count + 1);
    }

    // The decoder a row makes, for each of its type codes, is the one named after its family
    // class (TVA6xxD_c decodes with QPayload_TVA6xxD); the payload factory makes the same.
    // Analog families are those without a register map, found by type code as well.
    void decoders_follow_the_family()
    {
        // Zeros are enough, since only the class of each decoder is compared and not what it
        // reads.
        const std::vector<uint8_t> payload(4096, 0);
        for (const SensorCatalogue::Entry& entry : SensorCatalogue::entries()) {
            const QString family_class = QString::fromLatin1(entry.class_name);
            QVERIFY2(family_class.endsWith(QLatin1String("_c")), entry.class_name);
            // Cutting two characters is right only because the _c ending was checked just before.
            const QString decoder_class = QStringLiteral("QPayload_") + family_class.chopped(2);
            QList<int> types = {entry.type};
            if (entry.model_with_own_type)
                types << entry.model_type;
            for (int type : types) {
                QVERIFY2(entry.make_decoder, entry.names[0]);
                const std::unique_ptr<QPayload> made(entry.make_decoder(nullptr, payload, entry.type, 16, 0));
                QCOMPARE(QString::fromLatin1(made->metaObject()->className()), decoder_class);
                const std::unique_ptr<QPayload> created(QPayload::create(payload, type, 16, 0));
                QVERIFY2(created, entry.names[0]);
                QCOMPARE(QString::fromLatin1(created->metaObject()->className()), decoder_class);
                // Compares addresses, so of_type must return the table's own element and not an
                // equal copy.
                QCOMPARE(SensorCatalogue::of_type(type), &entry);
                QCOMPARE(SensorCatalogue::is_analog(type), !entry.register_map);
            }
        }
        // The gaps in the type codes, the neighbours of both ends (1 and 34) and values far
        // outside. None has a row, and is_analog must answer false for them instead of failing.
        for (int unused : {-1, 0, 1, 14, 17, 18, 19, 25, 26, 34, 63, 64, 1000}) {
            QVERIFY(SensorCatalogue::of_type(unused) == nullptr);
            QVERIFY(!SensorCatalogue::is_analog(unused));
        }
    }

    // The rows sit on both edges of the 16-bit block: 20 and 24 inside, 19 and 25 just outside.
    // Those two outer codes belong to no family, yet they still get a width of 8.
    void register_width_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("width");
        QTest::newRow("2") << 2 << 8;
        QTest::newRow("13") << 13 << 8;
        QTest::newRow("19") << 19 << 8;
        QTest::newRow("20") << 20 << 16;
        QTest::newRow("24") << 24 << 16;
        QTest::newRow("25") << 25 << 8;
        QTest::newRow("33") << 33 << 8;
    }

    void register_width()
    {
        QFETCH(int, type);
        QFETCH(int, width);
        QCOMPARE(SensorCatalogue::register_width(type), width);
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
