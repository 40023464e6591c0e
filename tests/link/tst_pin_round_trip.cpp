#include <QtTest>

#include "EmuBoard.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "LiveLink.h"
#include "QSensors.h"
#include "QueueWarningGuard.h"
#include "SensorCatalogue.h"

// Every option of every setting of the analog families survives the trip to the board and
// back: the board object applies the option, the emulated board takes the pins, the ADC rate
// or the filter type over the pseudo-terminal, and what it then reports (the pins in the
// status byte and the rate in the header of its next sample block, the filter type in its
// own reply) selects the same option again.

namespace {

constexpr uint8_t no_option = 0xFF;

int slot_of(const QSensors& sensor, const QSensors::Setting_t* setting)
{
    return int(setting - sensor.settings);
}

}  // namespace

class TestPinRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void round_trip_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("pin_settings");  // settings on the pins with two options or more

        QTest::newRow("TVG37x TVG371") << "TVG37x" << "TVG371" << 1;
        QTest::newRow("TVA21x TVA218") << "TVA21x" << "TVA218" << 2;
        QTest::newRow("TVI208") << "TVI208" << "TVI208" << 1;
        QTest::newRow("TVA6xx(A) TVA676") << "TVA6xx(A)" << "TVA676" << 1;
        QTest::newRow("TVA652") << "TVA652" << "TVA652" << 1;
        QTest::newRow("TVA73x(A) TVA743C") << "TVA73x(A)" << "TVA743C" << 3;
        QTest::newRow("TVA746 TVA746C") << "TVA746" << "TVA746C" << 3;
    }

    void round_trip()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(int, pin_settings);
        const SensorCatalogue::Entry* entry = SensorCatalogue::find(family);
        QVERIFY(entry);
        QVERIFY2(entry->can_build(), "the family's class is not part of the program");
        QueueWarningGuard guard;
        txb_test::LiveLink link;
        QString error;
        QVERIFY2(link.start_with_sensor(family, model, &error), qPrintable(error));
        EmuBoard& board = link.board;
        QTXB& txb = link.txb;
        QSensors& sensor = *txb.sensor;
        sensor.select_model(family, model);

        // The board streams until the end, its pins all low at first, at 1 kHz. Few blocks a
        // second, so that a slow host never lags far behind the board.
        EmuStreamService::Stream stream;
        stream.type = sensor.type;
        stream.rate_hz = 40;
        QVERIFY(board.stream().start(stream));
        QTRY_VERIFY_WITH_TIMEOUT(!txb.time_series.isEmpty(), 10000);

        // Applies option j and waits until the board holds it and reports it back.
        const auto trip = [&](QSensors::Setting_t& setting, int j, const std::function<void()>& apply,
                              const std::function<bool()>& board_holds) -> bool {
            const QString what =
                QStringLiteral("%1: option %2 \"%3\"").arg(setting.title).arg(j).arg(setting.options.value(j));
            apply();
            setting.index = no_option;
            if (!board.wait_for_host_frames(int(link.recorder.frames.size()))) {
                qWarning("%s: the board got no command", qPrintable(what));
                return false;
            }
            if (!board_holds()) {
                qWarning("%s: the board does not hold it (pins 0x%02x, rate code %d, filter %d)", qPrintable(what),
                         board.stream().pins(), board.stream().rate_code(), board.sensor().filter_type());
                return false;
            }
            if (!QTest::qWaitFor([&] { return setting.index == j; }, 20000)) {
                qWarning("%s: read back as %d", qPrintable(what), setting.index);
                return false;
            }
            return true;
        };

        int pin_tried = 0;
        int rates_tried = 0;
        for (QSensors::Setting_t* setting : sensor.active_settings) {
            const int slot = slot_of(sensor, setting);
            const int count = int(setting->options.size());
            // Each option follows a different one, so a block sent before the change cannot pass.
            QList<int> order{count - 1};
            for (int j = 0; j < count; ++j)
                order << j;
            if (slot == QSensors::slot_sample_rate) {
                for (int j : order) {
                    const double hz = setting->options[j].toDouble();
                    QVERIFY(trip(
                        *setting, j, [&] { txb.set_sample_rate_option(uint8_t(j)); },
                        [&] { return (board.stream().rate_code() + 1) * 1000 == hz; }));
                    QCOMPARE(sensor.sample_rate, hz);
                    ++rates_tried;
                }
            } else if (slot == QSensors::slot_filter_type) {
                for (int j : order)
                    QVERIFY(trip(
                        *setting, j, [&] { txb.set_filter_type(uint8_t(j)); },
                        [&] { return board.sensor().filter_type() == j; }));
            } else if (!setting->masks.isEmpty() && count >= 2) {
                for (int j : order) {
                    QVERIFY(trip(
                        *setting, j,
                        [&] {
                            if (slot == QSensors::slot_operating_mode)
                                txb.set_operating_mode(uint8_t(j));
                            else if (slot == QSensors::slot_accel_range)
                                txb.set_accel_range(uint8_t(j));
                            else
                                txb.set_self_test(uint8_t(j));
                        },
                        [&] { return (board.stream().pins() & setting->masks[j]) == setting->values[j]; }));
                    QCOMPARE(int(txb.last_status & setting->masks[j]), int(setting->values[j]));
                    if (slot == QSensors::slot_accel_range)
                        QCOMPARE(sensor.accel_scale, sensor.accel_ranges[j]->accel_scale);
                }
                ++pin_tried;
            }
        }
        board.stream().stop();
        QCOMPARE(pin_tried, pin_settings);
        QCOMPARE(rates_tried, int(sensor.settings[QSensors::slot_sample_rate].options.size()) + 1);
        QVERIFY(rates_tried >= 8);
        QCOMPARE(txb.parser.error_count, 0);
        QCOMPARE(guard.dropped(), 0);
    }
};

QTEST_MAIN(TestPinRoundTrip)
#include "tst_pin_round_trip.moc"
