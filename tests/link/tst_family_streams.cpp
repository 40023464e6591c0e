/*
 * Runs two data-driven tests, with one row per family name in the catalogue. Both start a live
 * link with the family and its fitted part, pick a stream from the type the program's sensor ended
 * up with, start it on the emulated board and wait until the time series holds blocks times
 * samples per block. One test then compares the decoded series with the expected values, the other
 * the payload length of each block. The link must be up before the stream is chosen, because the
 * choice depends on the sensor.
 */
#include <QtTest>

#include "EmuBoard.h"
#include "EmuFittedModels.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "LiveLink.h"
#include "QSensors.h"
#include "QueueWarningGuard.h"
#include "SensorCatalogue.h"
#include "StreamExpectation.h"

// Every family of the catalogue over the pseudo-terminal: the emulated board reports it, the
// program builds its class, and a stream of the family's blocks ends up in the series, one
// time per sample and one entry per channel the family has; the multi-sample families to the
// exact value.

namespace {

// A short stream of the type's blocks at a rate the board uses for it.
EmuStreamService::Stream stream_of(int type)
{
    EmuStreamService::Stream stream;
    stream.type = type;
    stream.start_ticks = 300000;
    stream.first_index = 5;
    if (type == 15) {
        // rate_hz counts blocks, not samples: 48000 / 60 = 800 per second, so 12 blocks carry 720
        // samples in 15 ms.
        stream.rate_hz = 800;  // 48 kHz in blocks of 60
        stream.count = 12;
    } else if (type == 16) {
        stream.rate_code = 7;  // 8 kHz in blocks of 40
        stream.samples = 40;
        stream.rate_hz = 200;
        stream.count = 12;
    } else if (type >= 27) {
        stream.rate_code = 31;  // 32 kHz in blocks of 64
        stream.rate_hz = 500;
        stream.count = 12;
    } else {
        stream.rate_hz = 2000;
        stream.count = 80;
    }
    return stream;
}

// A failing QVERIFY2 returns only from this helper: the failure is recorded and the calling test
// runs on. An absent channel must have an empty list, not one filled with zeros.
void check_size(const QList<double>& list, bool present, int size, const char* what)
{
    QVERIFY2(list.size() == (present ? size : 0),
             qPrintable(QStringLiteral("%1: %2 entries").arg(QLatin1String(what)).arg(list.size())));
}

}  // namespace

class TestFamilyStreams : public QObject
{
    Q_OBJECT

private slots:
    void every_family_is_detected_and_streams_data()
    {
        QTest::addColumn<QString>("family");
        // The names array may have null slots, which get no row; an entry with several names gets
        // a row for each.
        for (const SensorCatalogue::Entry& entry : SensorCatalogue::entries())
            for (const char* name : entry.names)
                if (name)
                    QTest::newRow(name) << QString::fromLatin1(name);
    }

    void every_family_is_detected_and_streams()
    {
        QFETCH(QString, family);
        const SensorCatalogue::Entry* entry = SensorCatalogue::find(family);
        QVERIFY(entry);
        QVERIFY2(entry->can_build(), "the family's class is not part of the program");
        const QString model = EmuFittedModels::of(family);
        QVERIFY2(!model.isEmpty(), "no part fitted for the family");

        // Declared before the link, so it is in place when the link starts and outlives it.
        QueueWarningGuard guard;
        txb_test::LiveLink link;
        QString error;
        QVERIFY2(link.start_with_sensor(family, model, &error), qPrintable(error));
        EmuBoard& board = link.board;
        QTXB& txb = link.txb;
        const QSensors& sensor = *txb.sensor;
        QCOMPARE(QString::fromLatin1(sensor.metaObject()->className()), QString::fromLatin1(entry->class_name));
        QCOMPARE(sensor.type, entry->type_for(model));
        QCOMPARE(sensor.family, family);

        const EmuStreamService::Stream stream = stream_of(sensor.type);
        QVERIFY2(board.stream().start(stream), "the emulated board has no block layout for the type");
        const int per_block = EmuStreamService::block_samples(stream);
        const int total = stream.count * per_block;
        QTRY_COMPARE_WITH_TIMEOUT(txb.time_series.size(), total, 20000);
        // The wait above ends as soon as the count is reached, so surplus samples could still
        // follow. Letting the board finish and the event loop run another 20 ms makes the second
        // comparison catch them.
        QVERIFY(board.wait_until_sent());
        QTest::qWait(20);
        QCOMPARE(txb.time_series.size(), total);

        for (int k = 0; k < 3; ++k) {
            // Bit k of the mask stands for axis k: with a mask of 5, series 0 and 2 must hold
            // total entries and series 1 none.
            check_size(txb.accel_series[k], sensor.accel_axes & (1 << k), total, "accel");
            check_size(txb.gyro_series[k], sensor.gyro_axes & (1 << k), total, "gyro");
            check_size(txb.angular_accel_series[k], sensor.angular_accel_axes & (1 << k), total, "angular accel");
        }
        check_size(txb.temperature_series, sensor.has_temperature, total, "temperature");
        check_size(txb.external_adc_series, sensor.has_external_adc, total, "external ADC");

        if (per_block == 1) {
            // One tick is 10 microseconds, so 300000 ticks become 3 s. QCOMPARE on doubles allows
            // a tiny relative difference, while the list comparisons below are exact.
            for (int i = 0; i < stream.count; ++i)
                QCOMPARE(txb.time_series[i], double(EmuStreamService::block_ticks(stream, i)) * 1e-5);
        } else {
            const txb_test::StreamSamples e = txb_test::expected_samples(stream, txb_test::StreamScales::of(sensor));
            QCOMPARE(txb.time_series, e.times);
            // An empty expected list means there are no values to compare; the sizes were already
            // checked above.
            for (int k = 0; k < 3; ++k)
                if (!e.accel[k].isEmpty())
                    QCOMPARE(txb.accel_series[k], e.accel[k]);
            if (!e.gyro.isEmpty())
                QCOMPARE(txb.gyro_series[0], e.gyro);
            if (!e.temperature.isEmpty())
                QCOMPARE(txb.temperature_series, e.temperature);
            QCOMPARE(int(sensor.samples_per_packet), per_block);
        }
        QCOMPARE(txb.last_time, txb.time_series.last());
        QCOMPARE(txb.parser.error_count, 0);
        QCOMPARE(guard.dropped(), 0);
    }

    // The family's longest block (a TVA80x block of 60 samples, IMU blocks of 32-bit words)
    // reaches the decoder whole while the board reports the family.
    void longest_block_of_every_family_arrives_whole_data() { every_family_is_detected_and_streams_data(); }

    void longest_block_of_every_family_arrives_whole()
    {
        QFETCH(QString, family);
        const SensorCatalogue::Entry* entry = SensorCatalogue::find(family);
        QVERIFY(entry);
        txb_test::LiveLink link;
        QString error;
        QVERIFY2(link.start_with_sensor(family, EmuFittedModels::of(family), &error), qPrintable(error));
        QTXB& txb = link.txb;

        EmuStreamService::Stream stream = stream_of(txb.sensor->type);
        stream.count = 5;
        stream.samples = 60;
        // The word width is set on both the board's stream and the program's sensor, before the
        // first block, as encoder and decoder must agree on it.
        if (txb.sensor->type >= 20 && txb.sensor->type <= 23) {
            stream.data_bits = 32;
            txb.sensor->data_bits = 32;
        }
        QList<int> lengths;
        QObject listener;  // goes before the list: the connection ends with the test
        connect(&txb.parser, &QParser::PayloadReceived, &listener, [&lengths](QParser::Message_t& m) {
            if (m.cmd == 'S' && m.sub == 0xE2)
                lengths << int(m.payload.size());
        });
        // Started only after the connection is made, so the first block's length is recorded too.
        QVERIFY(link.board.stream().start(stream));
        const int total = stream.count * EmuStreamService::block_samples(stream);
        QTRY_COMPARE_WITH_TIMEOUT(txb.time_series.size(), total, 20000);
        // Needs exactly five equal entries, so a missing, extra or shortened block fails.
        QCOMPARE(lengths, QList<int>(stream.count, entry->longest_payload));
        QCOMPARE(txb.parser.error_count, 0);
    }
};

QTEST_MAIN(TestFamilyStreams)
#include "tst_family_streams.moc"
