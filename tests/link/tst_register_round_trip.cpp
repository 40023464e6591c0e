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
// emulator.

namespace {

using Setter = void (QTXB::*)(uint8_t);

// The board object's setter of each setting slot.
const QHash<int, Setter>& setters()
{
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

int slot_of(const QSensors& sensor, const QSensors::Setting_t* setting)
{
    return int(setting - sensor.settings);
}

constexpr uint8_t no_option = 0xFF;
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

        QTest::newRow("TVA6xx(D) TVA685") << "TVA6xx(D)" << "TVA685" << 4;
        QTest::newRow("TVA6xx(D) TVA688, range without register") << "TVA6xx(D)" << "TVA688" << 3;
        QTest::newRow("TVA720") << "TVA720" << "TVA720" << 4;
        QTest::newRow("TVA64x(D) TVA642") << "TVA64x(D)" << "TVA642" << 4;
        QTest::newRow("TVA647") << "TVA647" << "TVA647" << 4;
        QTest::newRow("TVA69x TVA692") << "TVA69x" << "TVA692" << 4;
        QTest::newRow("TVA655, per-axis settings") << "TVA655" << "TVA655" << 12;
        QTest::newRow("TVA80x TVA803") << "TVA80x" << "TVA803" << 6;
        QTest::newRow("TVA80x TVA806") << "TVA80x" << "TVA806" << 6;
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

        QVERIFY(board->sensor().set_sensor(family, {model}));
        QVERIFY2(board->register_file().load_family(family), "the emulator has no register table for the family");
        board->register_file().set_period(values_period_ms);

        // Connect as the main window does, and let the board report the sensor.
        QVERIFY(link.open());
        txb->firmware_received = true;
        txb->request_sensor_model();
        QTRY_VERIFY_WITH_TIMEOUT(txb->sensor && txb->sensor_state == Sensor_Detect_Status::Detected, 10000);
        QSensors& sensor = *txb->sensor;
        sensor.select_model(family, model);
        txb->set_registry_update_rate(10);
        QTRY_VERIFY_WITH_TIMEOUT(txb->register_map_complete, 10000);

        int tried = 0;
        for (QSensors::Setting_t* setting : sensor.active_settings) {
            const int count = int(setting->options.size());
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
            for (int step = 0; step < order.size(); ++step) {
                const int j = order[step];
                const QString what =
                    QStringLiteral("%1: option %2 \"%3\"").arg(setting->title).arg(j).arg(setting->options[j]);
                (txb->*apply)(uint8_t(j));
                setting->index = no_option;
                // The write and the commit have reached the board ...
                QVERIFY2(board->wait_for_host_frames(int(link.recorder.frames.size())), qPrintable(what));
                const std::optional<uint16_t> held = board->register_file().value(setting->address);
                QVERIFY2(held && (*held & setting->masks[j]) == setting->values[j], qPrintable(what));
                // ... and its next values select the option again.
                const bool found = QTest::qWaitFor([&] { return setting->index == j; }, 5000);
                QVERIFY2(found, qPrintable(what + QStringLiteral(", found %1").arg(setting->index)));
                if (slot == QSensors::slot_sample_rate)
                    QCOMPARE(sensor.sample_rate, setting->options[j].toDouble());
            }
        }
        QCOMPARE(tried, settings);
        QCOMPARE(txb->parser.error_count, 0);
        QCOMPARE(guard.dropped(), 0);
    }
};

QTEST_MAIN(TestRegisterRoundTrip)
#include "tst_register_round_trip.moc"
