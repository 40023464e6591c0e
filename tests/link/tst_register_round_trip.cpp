/*
 * Builds a fresh LiveLink for each data row and drives one sensor through a closed loop of host,
 * emulated registers and reported values. Both tests keep one order: load the family's register
 * table, open the link, get the sensor detected, then wait for register_map_complete, since the
 * host derives no setting from reported values before that. Each step writes a value, overwrites
 * the host's own copy with an impossible one, checks the emulated register and waits for a values
 * message to restore the copy. The slot table and slot_of() lead from a setting to the QTXB call
 * that applies it.
 */
#include <QtTest>

#include <QHash>

#include "EmuRegisterFileService.h"
#include "EmuSensorService.h"
#include "LiveLink.h"
#include "QSensors.h"
#include "QueueWarningGuard.h"

// Every option of every register-held setting survives the trip to the board and back: the
// board object applies the option, the emulated board takes the register write over the
// pseudo-terminal, and the register values it then sends select the same option again.
//
// One row per family and model; a family joins by a row here and a register table in the
// emulator. The IMUs' typed decimation makes the same trip.

namespace {

using Setter = void (QTXB::*)(uint8_t);

// The board object's setter of each setting slot.
const QHash<int, Setter>& setters()
{
    // Built once, on the first call. For a slot without an entry value() gives a null member
    // pointer, so callers must ask contains() first; a family that shows another register-held
    // slot needs its setter here.
    static const QHash<int, Setter> table = {
        {QSensors::slot_operating_mode, &QTXB::set_operating_mode},
        {QSensors::slot_accel_range, &QTXB::set_accel_range},
        {QSensors::slot_sample_rate, &QTXB::set_sample_rate_option},
        {QSensors::slot_data_rate, &QTXB::set_data_rate_option},
        {QSensors::slot_data_type, &QTXB::set_data_type},
        {QSensors::slot_data_bits, &QTXB::set_data_bits},
        {QSensors::slot_temperature, &QTXB::set_temperature},
        {QSensors::slot_external_adc, &QTXB::set_external_adc},
        {QSensors::slot_self_test, &QTXB::set_self_test},
        {QSensors::slot_self_test_x, &QTXB::set_self_test_x},
        {QSensors::slot_self_test_y, &QTXB::set_self_test_y},
        {QSensors::slot_self_test_z, &QTXB::set_self_test_z},
        {QSensors::slot_high_pass_filter_x, &QTXB::set_high_pass_filter_x},
        {QSensors::slot_high_pass_filter_y, &QTXB::set_high_pass_filter_y},
        {QSensors::slot_high_pass_filter_z, &QTXB::set_high_pass_filter_z},
        {QSensors::slot_low_pass_filter_x, &QTXB::set_low_pass_filter_x},
        {QSensors::slot_low_pass_filter_y, &QTXB::set_low_pass_filter_y},
        {QSensors::slot_low_pass_filter_z, &QTXB::set_low_pass_filter_z},
        {QSensors::slot_iir_filter_x, &QTXB::set_iir_filter_x},
        {QSensors::slot_iir_filter_y, &QTXB::set_iir_filter_y},
        {QSensors::slot_iir_filter_z, &QTXB::set_iir_filter_z},
        {QSensors::slot_high_pass_filter, &QTXB::set_high_pass_filter},
        {QSensors::slot_low_pass_filter, &QTXB::set_low_pass_filter},
        {QSensors::slot_iir_filter, &QTXB::set_iir_filter},
        {QSensors::slot_fir_filter, &QTXB::set_fir_filter},
        {QSensors::slot_high_pass_filter_path, &QTXB::set_high_pass_filter_path},
    };
    return table;
}

// The slot is the distance from the start of the sensor's settings array, so the setting has to be
// an element of that same sensor: a pointer to settings[4] gives 4.
int slot_of(const QSensors& sensor, const QSensors::Setting_t* setting)
{
    return int(setting - sensor.settings);
}

// Put into a setting's index to show that nothing has restored it yet; this works as long as no
// option list reaches 256 entries.
constexpr uint8_t no_option = 0xFF;
// Short against the 5000 ms waits below, which leaves time for many values messages.
constexpr int values_period_ms = 10;

}  // namespace

class TestRegisterRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void round_trip_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("settings");  // register-held settings the family shows

        // The number must match the settings that the loop in round_trip() really tries, so a
        // setting that loses its masks or drops out of active_settings fails the row instead of
        // going unnoticed.
        QTest::newRow("TVA6xx(D) TVA685") << "TVA6xx(D)" << "TVA685" << 4;
        QTest::newRow("TVA6xx(D) TVA688, range without register") << "TVA6xx(D)" << "TVA688" << 3;
        QTest::newRow("TVA720") << "TVA720" << "TVA720" << 4;
        QTest::newRow("TVA64x(D) TVA642") << "TVA64x(D)" << "TVA642" << 4;
        QTest::newRow("TVA647") << "TVA647" << "TVA647" << 4;
        QTest::newRow("TVA69x TVA692") << "TVA69x" << "TVA692" << 4;
        QTest::newRow("TVA655, per-axis settings") << "TVA655" << "TVA655" << 12;
        QTest::newRow("TVA80x TVA803") << "TVA80x" << "TVA803" << 6;
        QTest::newRow("TVA80x TVA806") << "TVA80x" << "TVA806" << 6;

        // Family, its parts, and the register-held settings each part shows.
        const struct
        {
            const char* family;
            QStringList models;
            int settings;
        } families[] = {
            {"TVA73x(D)", {"TVA735", "TVA738", "TVA749"}, 4},
            {"TVA73x(D)", {"TVA732"}, 3},  // one range, without register bits
            {"TVA76x", {"TVA764", "TVA767"}, 4},
            {"TVA770", {"TVA770"}, 6},
            {"TVA78x", {"TVA782", "TVA784", "TVA786", "TV5518"}, 3},
            {"TVR410", {"TVR410"}, 3},
            {"TVA3xx", {"TVA310", "TVA314", "TVA317", "TVA329"}, 1},
            {"TVGxxx", {"TVG120", "TVG126", "TVG138"}, 0},
            {"TVGx5x", {"TVG252", "TVG157"}, 2},
            {"TVGx5x", {"TVG258"}, 3},
            {"TVI73x", {"TVI731_1Q", "TVI731_2Q", "TVI731_3Q"}, 1},
            {"TVI73x", {"TVI736_1Q", "TVI736_2Q", "TVI736_3Q"}, 3},
            {"TVI81x", {"TVI812", "TVI817_1Q", "TVI817_2Q", "TVI817_3Q"}, 3},
            {"TVI94x", {"TVI942_2Q", "TVI942_3Q", "TVI945_2Q", "TVI945_3Q", "TVI948_2Q", "TVI948_3Q"}, 3},
            {"TVI460", {"TVI460_1R", "TVI460_2R", "TVI460_3R"}, 3},
        };
        // Each part becomes a row of its own: the TVA73x(D) entry with three models adds three,
        // all expecting four settings.
        for (const auto& f : families)
            for (const QString& model : f.models)
                QTest::addRow("%s %s", f.family, qPrintable(model)) << f.family << model << f.settings;
    }

    void round_trip()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(int, settings);
        QueueWarningGuard guard;
        txb_test::LiveLink link;
        QString error;
        QVERIFY2(link.start(&error), qPrintable(error));
        EmuBoard* board = &link.board;
        QTXB* txb = &link.txb;

        // The part and its register table are set before the link opens, so the sensor request
        // below already meets this sensor.
        QVERIFY(board->sensor().set_sensor(family, {model}));
        QVERIFY2(board->register_file().load_family(family), "the emulator has no register table for the family");
        board->register_file().set_period(values_period_ms);

        // Connect as the main window does, and let the board report the sensor.
        QVERIFY(link.open());
        txb->firmware_received = true;
        txb->request_sensor_model();
        QTRY_VERIFY_WITH_TIMEOUT(txb->sensor && txb->sensor_state == Sensor_Detect_Status::Detected, 10000);
        QSensors& sensor = *txb->sensor;
        // Done before active_settings is walked: parts of one family differ in what they show, as
        // TVA735 with four register-held settings and TVA732 with three.
        sensor.select_model(family, model);
        txb->set_registry_update_rate(10);
        QTRY_VERIFY_WITH_TIMEOUT(txb->register_map_complete, 10000);

        int tried = 0;
        for (QSensors::Setting_t* setting : sensor.active_settings) {
            const int count = int(setting->options.size());
            // A setting without masks is held in no register, and one with a single option has
            // nothing to change to.
            if (setting->masks.isEmpty() || count < 2)
                continue;
            const int slot = slot_of(sensor, setting);
            QVERIFY2(setters().contains(slot), qPrintable(QStringLiteral("no setter for slot %1").arg(slot)));
            const Setter apply = setters().value(slot);
            ++tried;

            // Each option follows a different one, so a stale values message cannot pass.
            QList<int> order{count - 1};
            for (int j = 0; j < count; ++j)
                order << j;
            // With three options the order is 2, 0, 1, 2: the last option is tried first and again
            // at the end, so that option 0 also follows a different one.
            for (int step = 0; step < order.size(); ++step) {
                const int j = order[step];
                const QString what =
                    QStringLiteral("%1: option %2 \"%3\"").arg(setting->title).arg(j).arg(setting->options[j]);
                (txb->*apply)(uint8_t(j));
                // Overwritten after the setter has run, so that j can only come back from a values
                // message.
                setting->index = no_option;
                // The write and the commit have reached the board ...
                QVERIFY2(board->wait_for_host_frames(int(link.recorder.frames.size())), qPrintable(what));
                const std::optional<uint16_t> held = board->register_file().value(setting->address);
                // Only the bits under the mask count, since other bits of the register may belong
                // to other settings: with mask 0x03 and value 0x02, a register of 0x0A passes. An
                // empty optional fails before it is read.
                QVERIFY2(held && (*held & setting->masks[j]) == setting->values[j], qPrintable(what));
                // ... and its next values select the option again.
                const bool found = QTest::qWaitFor([&] { return setting->index == j; }, 5000);
                // An index of 255 in this message means that no values message has matched an
                // option since the write.
                QVERIFY2(found, qPrintable(what + QStringLiteral(", found %1").arg(setting->index)));
                if (slot == QSensors::slot_sample_rate)
                    QCOMPARE(sensor.sample_rate, setting->options[j].toDouble());
            }
        }
        QCOMPARE(tried, settings);
        QCOMPARE(txb->parser.error_count, 0);
        QCOMPARE(guard.dropped(), 0);
    }

    // The decimation typed for an IMU reaches its 16-bit register whole, and the register
    // values bring it back with the rate it gives.
    void decimation_round_trip_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<uint16_t>("address");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QList<double>>("rates");
        // Each decimation is paired with the rate at the same position. The rate is 2000 Hz
        // divided by the decimation plus one: 1999 gives 1, 0 gives 2000 and 3 gives 500. A value
        // such as 1999 (0x07CF) needs both bytes, so a half-written register would show.
        QTest::newRow("TVI81x") << "TVI81x" << "TVI812" << uint16_t(100) << QList<int>{1999, 0, 3}
                                << QList<double>{1, 2000, 500};
        QTest::newRow("TVI73x") << "TVI73x" << "TVI731_1Q" << uint16_t(100) << QList<int>{9, 1999}
                                << QList<double>{200, 1};
        QTest::newRow("TVI94x") << "TVI94x" << "TVI945_3Q" << uint16_t(100) << QList<int>{19} << QList<double>{100};
        // The base is 8000 Hz here: 8000 / (3 + 1) is 2000.
        QTest::newRow("TVI460") << "TVI460" << "TVI460_2R" << uint16_t(58) << QList<int>{7999, 3, 0}
                                << QList<double>{1, 2000, 8000};
    }

    void decimation_round_trip()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(uint16_t, address);
        QFETCH(QList<int>, values);
        QFETCH(QList<double>, rates);
        QueueWarningGuard guard;
        txb_test::LiveLink link;
        QString error;
        QVERIFY2(link.start(&error), qPrintable(error));
        QVERIFY(link.board.register_file().load_family(family));
        link.board.register_file().set_period(values_period_ms);
        QVERIFY(link.open_with_sensor(family, model));
        QTXB& txb = link.txb;
        QSensors& sensor = *txb.sensor;
        txb.set_registry_update_rate(10);
        QTRY_VERIFY_WITH_TIMEOUT(txb.register_map_complete, 10000);

        for (int i = 0; i < values.size(); ++i) {
            // As the configuration view sends a decimation it has checked against the limits.
            QVERIFY(values[i] >= sensor.decimation_min && values[i] <= sensor.decimation_max);
            sensor.apply_decimation(values[i]);
            txb.commit_settings();
            // No listed decimation is negative, so a match below cannot be left over from
            // apply_decimation().
            sensor.decimation = -1;
            QVERIFY(link.board.wait_for_host_frames(int(link.recorder.frames.size())));
            // Compared whole, without a mask; an empty optional fails too.
            QCOMPARE(link.board.register_file().value(address), std::optional<uint16_t>(uint16_t(values[i])));
            QTRY_COMPARE_WITH_TIMEOUT(sensor.decimation, values[i], 5000);
            // This has no wait of its own: the rate must be right as soon as the decimation is
            // back.
            QCOMPARE(sensor.sample_rate, rates[i]);
        }
        QCOMPARE(guard.dropped(), 0);
    }
};

QTEST_MAIN(TestRegisterRoundTrip)
#include "tst_register_round_trip.moc"
