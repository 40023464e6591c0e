#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

#include "EmuBoard.h"
#include "EmuFrame.h"
#include "EmuRegisterFileService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "LiveLink.h"
#include "QSensors.h"
#include "QTXB.h"
#include "QueueWarningGuard.h"
#include "TxbRecorder.h"

using txb_test::Recorder;

// The main road over the pseudo-terminal, with the real serial port, parser and relay: the
// emulated board announces a TVA6xx(D) part, the program builds its sensor object, a setting
// change goes out as the merged register write and the commit, and the board's stream of
// known ramp blocks ends up in the series, exactly, in live units.
class TestSensorEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<txb_test::LiveLink> link;

    QStringList host_frames_hex() const
    {
        QStringList frames;
        for (const EmuFrame& frame : link->board.host_frames())
            frames << QString::fromLatin1(frame.encoded().toHex());
        return frames;
    }

private slots:
    void init()
    {
        link = std::make_unique<txb_test::LiveLink>();
        QString error;
        QVERIFY2(link->start(&error), qPrintable(error));
        QVERIFY(link->open());
        // The main window has shown the firmware text: poll() asks only for the sensor.
        link->txb.firmware_received = true;
    }

    void cleanup() { link.reset(); }

    // A stream damaged on its way still delivers every block that arrives intact: one stray
    // first sync byte before every frame, or a length field hit to 0xFFFF now and then.
    void damaged_stream_resynchronises_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        QTest::addColumn<int>("length_hit_every");
        QTest::newRow("stray 0xAA before every frame") << QByteArray(1, char(0xAA)) << 0;
        QTest::newRow("length 0xFFFF in every 50th block") << QByteArray() << 50;
    }

    void damaged_stream_resynchronises()
    {
        QFETCH(QByteArray, garbage);
        QFETCH(int, length_hit_every);
        EmuBoard& board = link->board;
        QTXB& txb = link->txb;
        QVERIFY(board.sensor().set_sensor(QStringLiteral("TVA6xx(D)"), {QStringLiteral("TVA685")}));
        txb.request_sensor_model();
        QTRY_VERIFY_WITH_TIMEOUT(txb.sensor && txb.sensor_state == Sensor_Detect_Status::Detected, 10000);
        const int good_before = txb.parser.good_frames;

        board.set_garbage_before_replies(garbage);
        board.set_length_hit('S', 0xE2, length_hit_every);
        EmuStreamService::Stream stream;
        stream.type = 2;
        stream.rate_hz = 200;
        stream.count = 300;
        stream.start_ticks = 100000;
        QVERIFY(board.stream().start(stream));
        QTRY_VERIFY_WITH_TIMEOUT(!board.stream().running(), 30000);
        QVERIFY(board.wait_until_sent(10000));
        // The frame after the last block closes a frame the parser may still hold open.
        board.set_garbage_before_replies({});
        board.send('M', 'B', QByteArray("end"));

        QList<double> intact;
        for (int k = 0; k < stream.count; ++k) {
            if (length_hit_every == 0 || (k + 1) % length_hit_every != 0)
                intact << double(EmuStreamService::block_ticks(stream, k)) * 1e-5;
        }
        QTRY_COMPARE_WITH_TIMEOUT(txb.board_firmware, QStringLiteral("end"), 10000);
        QCOMPARE(txb.time_series.size(), intact.size());
        for (int i = 0; i < intact.size(); ++i)
            QVERIFY2(std::abs(txb.time_series[i] - intact[i]) < 1e-9, qPrintable(QString::number(i)));
        const int hits = length_hit_every == 0 ? 0 : stream.count / length_hit_every;
        QCOMPARE(txb.parser.good_frames - good_before, int(intact.size()) + 1);
        QCOMPARE(txb.parser.bad_frames, hits);
    }

    void detect_configure_stream()
    {
        EmuBoard& board = link->board;
        QTXB& txb = link->txb;
        Recorder& recorder = link->recorder;
        QueueWarningGuard guard;
        QVERIFY(board.sensor().set_catalogue({{"TVA6xx(D)", {"TVA685", "TVA682", "TVA688"}},
                                              {"TVA69x", {"TVA692", "TVA694"}}}));

        // Blocks before the sensor report are dropped.
        EmuStreamService::Stream early;
        early.type = 2;
        early.rate_hz = 2000;
        early.count = 40;
        early.start_ticks = 500000;
        QVERIFY(board.stream().start(early));
        QTRY_COMPARE_WITH_TIMEOUT(txb.message_count, quint64(40), 10000);
        QVERIFY(txb.time_series.isEmpty() && txb.accel_series[0].isEmpty());
        QCOMPARE(txb.last_rate_code, uint16_t(0));

        // Detection.
        txb.request_sensor_model();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList{"sensor_model_detected(0)"}, 10000);
        QVERIFY(txb.sensor);
        QCOMPARE(txb.sensor->metaObject()->className(), "TVA6xxD_c");
        QCOMPARE(txb.sensor->family, QStringLiteral("TVA6xx(D)"));
        QCOMPARE(txb.sensor->model, QStringLiteral("TVA685"));
        QCOMPARE(txb.sensor->catalogue->size(), 2);
        QCOMPARE(txb.sensor->catalogue->at(1).models, (QStringList{"TVA692", "TVA694"}));
        QCOMPARE(txb.view_rate, 800.0);

        // The register map from the board's values and structures, as after connecting.
        QVERIFY(board.register_file().load_family(QStringLiteral("TVA6xx(D)")));
        QVERIFY(board.register_file().set_value(0x2D, 0x20));
        QVERIFY(board.register_file().set_value(0x31, 0x4B));
        board.register_file().set_period(20);
        txb.set_registry_update_rate(10);
        QTRY_VERIFY_WITH_TIMEOUT(txb.register_map_complete, 10000);
        QCOMPARE(txb.registry.find_register(0x31)->value, uint16_t(0x4B));

        // The main window picks the part, then the user a range and the measurement mode:
        // each field is merged into the register as the board reported it.
        txb.sensor->select_model(txb.sensor->family, QStringLiteral("TVA682"));
        QVERIFY(board.wait_for_host_frames(int(recorder.frames.size())));
        board.clear_host_log();
        recorder.clear();
        txb.set_accel_range(2);
        txb.set_operating_mode(1);
        using txb_test::frame_hex;
        // Each write has a battery request behind it, whose answer shows where the board took it.
        const QStringList expected = {frame_hex('S', 'W', "31 4a"), frame_hex('M', 'b'), frame_hex('S', 'O'),
                                      frame_hex('S', 'W', "2d 28"), frame_hex('M', 'b'), frame_hex('S', 'O')};
        QCOMPARE(recorder.frames, expected);
        QVERIFY(board.wait_for_host_frames(int(expected.size())));
        QCOMPARE(host_frames_hex(), expected);
        QCOMPARE(board.register_file().value(0x31), std::optional<uint16_t>(0x4A));
        QCOMPARE(board.register_file().value(0x2D), std::optional<uint16_t>(0x28));
        // The next values show the choice, and the settings follow them.
        QTRY_COMPARE_WITH_TIMEOUT(txb.sensor->accel_scale, 9.78 / 64, 10000);
        QCOMPARE(txb.registry.find_register(0x2D)->value, uint16_t(0x28));
        QCOMPARE(int(txb.sensor->settings[QSensors::slot_accel_range].index), 2);
        QCOMPARE(int(txb.sensor->settings[QSensors::slot_operating_mode].index), 1);

        // The stream: a ramp of known codes, with its interrupt lines in the status byte.
        EmuStreamService::Stream stream;
        stream.type = 2;
        stream.rate_hz = 1600;
        stream.count = 400;
        stream.start_ticks = 600000;
        stream.first_index = 40;
        stream.rate_code = 0x0E;
        stream.status = 0b10;
        QVERIFY(board.stream().start(stream));
        QTRY_COMPARE_WITH_TIMEOUT(txb.time_series.size(), stream.count, 20000);
        QVERIFY(board.wait_until_sent());
        QTest::qWait(20);

        const double scale = txb.sensor->accel_scale;
        QCOMPARE(txb.time_series.size(), stream.count);
        for (int i = 0; i < stream.count; ++i) {
            // 1600 blocks per second are 62.5 ticks of 10 us apart, rounded to the board's clock.
            const uint64_t ticks = 600000 + uint64_t(125 * i + 1) / 2;
            QCOMPARE(txb.time_series[i], double(ticks) * 1e-5);
            for (int axis = 0; axis < 3; ++axis) {
                const int32_t code = EmuStreamService::ramp_code(2, stream.first_index + i, axis);
                QCOMPARE(txb.accel_series[axis][i], double(code) * scale);
            }
        }
        QCOMPARE(txb.last_time, txb.time_series.last());
        const double x = txb.accel_series[0].last(), y = txb.accel_series[1].last(), z = txb.accel_series[2].last();
        QCOMPARE(txb.accel_norm, std::sqrt(x * x + y * y + z * z));
        QCOMPARE(txb.last_rate_code, uint16_t(0x0E));
        QCOMPARE(txb.last_status, uint8_t(0b10));
        QCOMPARE(txb.interrupt_time_series, txb.time_series);
        QCOMPARE(txb.interrupt_series[0], QList<uint8_t>(stream.count, 0));
        QCOMPARE(txb.interrupt_series[1], QList<uint8_t>(stream.count, 1));
        QVERIFY(txb.interrupt_series[2].isEmpty());
        for (const QList<double>* empty : {&txb.gyro_series[0], &txb.angular_accel_series[0], &txb.temperature_series,
                                           &txb.external_adc_series})
            QVERIFY(empty->isEmpty());
        QCOMPARE(txb.parser.error_count, 0);
        QCOMPARE(recorder.events.filter(QStringLiteral("sensor_model")), QStringList());
        QCOMPARE(guard.dropped(), 0);
    }
};

QTEST_MAIN(TestSensorEndToEnd)
#include "tst_sensor_e2e.moc"
