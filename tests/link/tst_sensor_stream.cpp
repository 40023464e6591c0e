#include <QtTest>

#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "EmuFrame.h"
#include "EmuStreamService.h"
#include "QCsvWriter.h"
#include "QPayload.h"
#include "QPayload_TVA6xxD.h"
#include "QSensors.h"
#include "QTXB.h"
#include "SensorCatalogue.h"
#include "TxbRecorder.h"

using txb_test::Recorder;

namespace {

// A sensor of any type code, with scales no two of which are alike, so that a scale applied
// to the wrong channel shows.
QSensors* sensor_of(int type, uint8_t data_bits = 16, int model_code = 0)
{
    auto* sensor = new QSensors;
    sensor->type = type;
    sensor->data_bits = data_bits;
    sensor->model_code = model_code;
    sensor->samples_per_packet = 1;
    // Every channel a block may carry: the lists follow the masks and flags.
    sensor->accel_axes = sensor->gyro_axes = sensor->angular_accel_axes = 0x07;
    sensor->has_temperature = sensor->has_external_adc = 1;
    sensor->accel_scale = 0.038203125;
    sensor->angular_accel_scale = 0.0125;
    sensor->gyro_scale = 0.00762939453125;
    sensor->temperature_scale = 0.0625;
    sensor->temperature_offset = 25.5;
    sensor->external_adc_scale = 0.000732421875;
    return sensor;
}

// A board object with a detected sensor, as after its report.
std::unique_ptr<QTXB> board_with(QSensors* sensor, int mode)
{
    auto txb = std::make_unique<QTXB>(mode);
    txb->sensor = sensor;
    txb->sensor_state = Sensor_Detect_Status::Detected;
    return txb;
}

void feed(QTXB& txb, const QByteArray& payload)
{
    QByteArray bytes = EmuFrame::encode('S', 0xE2, payload);
    txb.parser.parse(bytes);
}

QByteArray block(int type, uint64_t ticks, uint8_t status, const QList<int32_t>& codes, uint16_t rate_code = 0)
{
    return EmuStreamService::block_payload(type, rate_code, ticks, status, codes);
}

QList<double> scaled(const QList<double>& raw, double scale, double offset = 0.0)
{
    QList<double> out;
    for (double value : raw)
        out << value * scale + offset;
    return out;
}

QList<double> list3(const QList<double> (&series)[3])
{
    QList<double> out;
    for (const QList<double>& axis : series)
        out += axis;
    return out;
}

}  // namespace

class TestSensorStream : public QObject
{
    Q_OBJECT

private slots:
    // One block of every one-sample type, in live units (mode 0's scales) and as raw codes
    // (mode 1). The codes are the fields as the board sends them (see EmuStreamService); the
    // raw columns are what the block's layout makes of them. Rows that need a layout the
    // emulator does not encode give the payload whole.
    void one_sample_blocks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("data_bits");
        QTest::addColumn<int>("model_code");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<double>>("accel");
        QTest::addColumn<QList<double>>("angular_accel");
        QTest::addColumn<QList<double>>("gyro");
        QTest::addColumn<QList<double>>("temperature");
        QTest::addColumn<QList<double>>("external_adc");
        QTest::addColumn<bool>("temperature_offset");

        using D = QList<double>;
        const uint64_t t = 1234567;
        struct Row
        {
            const char* name;
            int type;
            int data_bits;
            int model_code;
            QByteArray payload;
            D accel, angular_accel, gyro, temperature, external_adc;
            bool offset;
        };
        const QList<Row> rows = {
            {"type 2", 2, 16, 0, block(2, t, 1, {100, -100, 0}), {100, -100, 0}, {}, {}, {}, {}, false},
            {"type 3", 3, 16, 0, block(3, t, 1, {32767, -32768, 1}), {32767, -32768, 1}, {}, {}, {}, {}, false},
            {"type 4", 4, 16, 0, block(4, t, 1, {100, -100, 0}), {100, -100, 0}, {}, {}, {}, {}, false},
            {"type 5", 5, 16, 0, block(5, t, 1, {-7, 8, -9}), {-7, 8, -9}, {}, {}, {}, {}, false},
            {"type 6", 6, 16, 0, block(6, t, 1, {512, 0, -512}), {512, 0, -512}, {}, {}, {}, {}, false},
            {"type 7", 7, 16, 0, block(7, t, 1, {524287, -524288, 1, 2100}), {524287, -524288, 1}, {}, {}, {52}, {},
             false},
            {"type 8", 8, 16, 0, block(8, t, 1, {1, 2, 3, -1}), {1, 2, 3}, {}, {}, {-1}, {}, true},
            {"type 9", 9, 16, 0, block(9, t, 1, {2047, -2048, -1}), {2047, -2048, -1}, {}, {}, {}, {}, false},
            {"type 10", 10, 16, 0, block(10, t, 1, {5, -6, 7}), {}, {5, -6, 7}, {}, {}, {}, false},
            {"type 11", 11, 16, 0, block(11, t, 1, {8191, -8192, 3, 1, 2}), {8191, -8192, 3}, {}, {}, {1186}, {8194},
             false},
            {"type 12", 12, 16, 0, block(12, t, 1, {1000, -1}), {}, {}, {1000}, {-1}, {}, true},
            {"type 13", 13, 16, 0, block(13, t, 1, {-300, 300, 40}), {}, {}, {-300, 300}, {40}, {}, true},
            {"type 20, 16-bit words kept", 20, 16, 31,
             txb_test::from_hex("0000 87d6120000000000 01  0100 0200 0300 0400 0500 ffff ffff"), {4, 5, -1}, {}, {1, 2, 3},
             {65535}, {}, false},
            {"type 21", 21, 16, 0, block(21, t, 1, {1, -1, 2, 3, 4, 5, -1}), {3 * 65536.0, 4 * 65536.0, 5 * 65536.0},
             {}, {65536, -65536, 2 * 65536.0}, {-1}, {}, false},
            {"type 22", 22, 16, 0, block(22, t, 1, {1, -1, 2, 3, 4, 5, 80}), {65536, -65536, 2 * 65536.0}, {},
             {3 * 65536.0, 4 * 65536.0, 5 * 65536.0}, {80}, {}, true},
            {"type 23", 23, 16, 0, block(23, t, 1, {0, 0, 1, -2, 0, 0, 7}), {-2 * 65536.0, 0, 0}, {}, {0, 0, 65536},
             {7}, {}, false},
            {"type 24", 24, 16, 0, block(24, t, 1, {9, 8, 7, 65535}), {9, 8, 7}, {}, {}, {65535}, {}, false},
        };
        for (int mode : {0, 1})
            for (const Row& r : rows)
                QTest::addRow("%s, mode %d", r.name, mode)
                    << mode << r.type << r.data_bits << r.model_code << r.payload << r.accel << r.angular_accel
                    << r.gyro << r.temperature << r.external_adc << r.offset;
    }

    void one_sample_blocks()
    {
        QFETCH(int, mode);
        QFETCH(int, type);
        QFETCH(int, data_bits);
        QFETCH(int, model_code);
        QFETCH(QByteArray, payload);
        QFETCH(QList<double>, accel);
        QFETCH(QList<double>, angular_accel);
        QFETCH(QList<double>, gyro);
        QFETCH(QList<double>, temperature);
        QFETCH(QList<double>, external_adc);
        QFETCH(bool, temperature_offset);

        QSensors* sensor = sensor_of(type, uint8_t(data_bits), model_code);
        sensor->interrupt_mask = 0x03;
        const std::unique_ptr<QTXB> txb = board_with(sensor, mode);
        QVERIFY(!payload.isEmpty());
        payload[0] = char(0x34);
        payload[1] = char(0x12);
        feed(*txb, payload);
        if (mode == 0)
            QTRY_COMPARE(txb->message_count, quint64(1));

        const bool live = mode == 0;
        const double time = 1234567 * 1e-5;
        QCOMPARE(txb->time_series, QList<double>{time});
        QCOMPARE(txb->last_time, time);
        QCOMPARE(txb->last_rate_code, uint16_t(0x1234));
        QCOMPARE(txb->last_status, uint8_t(1));
        QCOMPARE(list3(txb->accel_series), live ? scaled(accel, sensor->accel_scale) : accel);
        QCOMPARE(list3(txb->angular_accel_series),
                 live ? scaled(angular_accel, sensor->angular_accel_scale) : angular_accel);
        QCOMPARE(list3(txb->gyro_series), live ? scaled(gyro, sensor->gyro_scale) : gyro);
        const double offset = live && temperature_offset ? sensor->temperature_offset : 0.0;
        QCOMPARE(txb->temperature_series, live ? scaled(temperature, sensor->temperature_scale, offset) : temperature);
        QCOMPARE(txb->external_adc_series, live ? scaled(external_adc, sensor->external_adc_scale) : external_adc);

        auto norm = [](const QList<double> (&series)[3]) {
            return std::sqrt(series[0][0] * series[0][0] + series[1][0] * series[1][0] + series[2][0] * series[2][0]);
        };
        QCOMPARE(txb->accel_norm, accel.isEmpty() ? 0.0 : norm(txb->accel_series));
        QCOMPARE(txb->angular_accel_norm, angular_accel.isEmpty() ? 0.0 : norm(txb->angular_accel_series));
        QCOMPARE(txb->last_temperature, temperature.isEmpty() ? 0.0 : txb->temperature_series.last());
        QCOMPARE(txb->last_external_adc, external_adc.isEmpty() ? 0.0 : txb->external_adc_series.last());
        // Status 1 with lines 0 and 1: one interrupt sample at the block's time.
        QCOMPARE(txb->interrupt_time_series, QList<double>{time});
        QCOMPARE(txb->interrupt_series[0], QList<uint8_t>{1});
        QCOMPARE(txb->interrupt_series[1], QList<uint8_t>{0});
        QVERIFY(txb->interrupt_series[2].isEmpty());
    }

    // A type 4 block with raw codes (100, -100, 0) and scale s: 100s, -100s, 0 and a norm of
    // 100s times the square root of 2; the record-file object keeps the codes.
    void accel_norm_of_a_block()
    {
        for (int mode : {0, 1}) {
            const std::unique_ptr<QTXB> txb = board_with(sensor_of(4), mode);
            const double s = mode == 0 ? txb->sensor->accel_scale : 1.0;
            feed(*txb, block(4, 100000, 0, {100, -100, 0}));
            QTRY_COMPARE(txb->time_series.size(), 1);
            QCOMPARE(txb->accel_series[0].last(), 100 * s);
            QCOMPARE(txb->accel_series[1].last(), -100 * s);
            QCOMPARE(txb->accel_series[2].last(), 0.0);
            QCOMPARE(txb->accel_norm, std::sqrt(2 * (100 * s) * (100 * s)));
            QVERIFY(std::abs(txb->accel_norm - 100 * s * std::sqrt(2.0)) < 1e-12);
        }
    }

    // Parts whose masks leave channels of their block out: the lists hold only the part's
    // channels (a block still carries all of them), so the norm, the charts and the spectra
    // see the axes the part has. The part is picked after detection, as the user does.
    void lists_follow_the_channel_masks_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<int32_t>>("codes");
        QTest::addColumn<QList<int>>("accel_counts");
        QTest::addColumn<QList<int>>("gyro_counts");
        QTest::addColumn<int>("temperatures");
        QTest::addColumn<double>("norm_codes");  // the accel norm in codes
        using C = QList<int32_t>;
        using N = QList<int>;
        QTest::newRow("TVA314: x, no temperature") << "TVA3xx" << "TVA314" << C{30, 40, 120, 500} << N{1, 0, 0}
                                                   << N{0, 0, 0} << 0 << 30.0;
        QTest::newRow("TVA329: x and z") << "TVA3xx" << "TVA329" << C{30, 40, 120, 500} << N{1, 0, 1} << N{0, 0, 0}
                                         << 1 << std::sqrt(30.0 * 30 + 120 * 120);
        QTest::newRow("TVA317: all three") << "TVA3xx" << "TVA317" << C{30, 40, 120, 500} << N{1, 1, 1}
                                           << N{0, 0, 0} << 1 << std::sqrt(30.0 * 30 + 40 * 40 + 120 * 120);
        QTest::newRow("TVG157: one rate of two") << "TVGx5x" << "TVG157" << C{-300, 300, 40} << N{0, 0, 0}
                                                 << N{1, 0, 0} << 1 << 0.0;
        QTest::newRow("TVG258: both rates") << "TVGx5x" << "TVG258" << C{-300, 300, 40} << N{0, 0, 0} << N{1, 1, 0}
                                            << 1 << 0.0;
    }

    void lists_follow_the_channel_masks()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(QList<int32_t>, codes);
        QFETCH(QList<int>, accel_counts);
        QFETCH(QList<int>, gyro_counts);
        QFETCH(int, temperatures);
        QFETCH(double, norm_codes);

        for (int mode : {0, 1}) {
            std::unique_ptr<QSensors> built = SensorCatalogue::create(family, model);
            QVERIFY(built);
            built->select_model(family, model);
            const double scale = mode == 0 ? built->accel_scale : 1.0;
            const std::unique_ptr<QTXB> txb = board_with(built.release(), mode);
            feed(*txb, block(txb->sensor->type, 100000, 0, codes));
            QTRY_COMPARE(txb->time_series.size(), 1);
            for (int k = 0; k < 3; ++k) {
                QCOMPARE(int(txb->accel_series[k].size()), accel_counts.at(k));
                QCOMPARE(int(txb->gyro_series[k].size()), gyro_counts.at(k));
            }
            QCOMPARE(int(txb->temperature_series.size()), temperatures);
            QCOMPARE(txb->accel_norm, norm_codes * scale);
            if (accel_counts.at(2) == 1)
                QCOMPARE(txb->accel_series[2].last(), codes.at(2) * scale);
        }
    }

    // Nothing is taken while no sensor is detected and initialised, for a type without
    // decoder, or from a block shorter than its layout.
    void dropped_blocks_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("header_kept");

        const QByteArray good = block(2, 5000, 3, {1, 2, 3}, 7);
        QTest::newRow("no report yet") << 5 << 2 << good << false;
        QTest::newRow("detected, not initialised") << 2 << 2 << good << false;
        QTest::newRow("detached") << 4 << 2 << good << false;
        QTest::newRow("family not detected") << 3 << 2 << good << false;
        for (int type : {0, 1, 14, 17, 18, 19, 25, 26, 34})
            QTest::addRow("type %d has no decoder", type) << 0 << type << good << false;
        QTest::newRow("block one byte short") << 0 << 2 << good.chopped(1) << false;
        QTest::newRow("header only") << 0 << 2 << good.left(11) << false;
        QTest::newRow("empty payload") << 0 << 2 << QByteArray() << false;
        QTest::newRow("longer block: the extra bytes are ignored") << 0 << 2 << good + "xyz" << true;
    }

    void dropped_blocks()
    {
        QFETCH(int, state);
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        QFETCH(bool, header_kept);

        QSensors* sensor = sensor_of(type);
        sensor->interrupt_mask = 0x07;
        const std::unique_ptr<QTXB> txb = board_with(sensor, 1);
        txb->sensor_state = Sensor_Detect_Status(state);
        Recorder recorder(*txb);
        feed(*txb, payload);
        QCOMPARE(txb->message_count, quint64(1));
        QCOMPARE(txb->time_series.size(), header_kept ? 1 : 0);
        QCOMPARE(txb->accel_series[0].size(), header_kept ? 1 : 0);
        QCOMPARE(txb->interrupt_time_series.size(), header_kept ? 1 : 0);
        QCOMPARE(txb->last_rate_code, uint16_t(header_kept ? 7 : 0));
        QCOMPARE(txb->last_status, uint8_t(header_kept ? 3 : 0));
        QCOMPARE(recorder.events, QStringList());
        QCOMPARE(recorder.frames, QStringList());
    }

    // A detected state always comes with a sensor object; a state set by hand without one
    // still drops the block instead of reading through nothing.
    void detected_state_without_sensor()
    {
        QTXB txb(1);
        txb.sensor_state = Sensor_Detect_Status::Detected;
        feed(txb, block(2, 1, 0, {1, 2, 3}));
        QVERIFY(txb.time_series.isEmpty());
    }

    // Interrupt lines come from the status byte of blocks whose time passes the newest
    // interrupt sample, for the lines of the sensor's mask.
    void interrupt_lines()
    {
        QSensors* sensor = sensor_of(2);
        sensor->interrupt_mask = 0b101;
        const std::unique_ptr<QTXB> txb = board_with(sensor, 1);
        feed(*txb, block(2, 1000, 0b011, {1, 1, 1}));
        QCOMPARE(txb->interrupt_time_series, QList<double>{1000 * 1e-5});
        QCOMPARE(txb->interrupt_series[0], QList<uint8_t>{1});
        QVERIFY(txb->interrupt_series[1].isEmpty());
        QCOMPARE(txb->interrupt_series[2], QList<uint8_t>{0});

        // The same time again, and an older one: samples, but no interrupt entry.
        feed(*txb, block(2, 1000, 0b100, {2, 2, 2}));
        feed(*txb, block(2, 900, 0b100, {3, 3, 3}));
        QCOMPARE(txb->time_series.size(), 3);
        QCOMPARE(txb->interrupt_time_series.size(), 1);
        QCOMPARE(txb->last_time, 900 * 1e-5);

        // An interrupt sample from the interrupt stream that is newer holds the lines back.
        txb->interrupt_time_series.append(0.5);
        feed(*txb, block(2, 40000, 0b100, {4, 4, 4}));
        QCOMPARE(txb->interrupt_time_series.size(), 2);
        feed(*txb, block(2, 50001, 0b100, {5, 5, 5}));
        QCOMPARE(txb->interrupt_time_series, (QList<double>{1000 * 1e-5, 0.5, 50001 * 1e-5}));
        QCOMPARE(txb->interrupt_series[2], (QList<uint8_t>{0, 1}));

        // No lines in the mask: no interrupt samples at all.
        txb->sensor->interrupt_mask = 0;
        feed(*txb, block(2, 60000, 0b111, {6, 6, 6}));
        QCOMPARE(txb->interrupt_time_series.size(), 3);
        QCOMPARE(txb->time_series.size(), 6);
    }

    // Without keep_series nothing is appended; the header values are still kept.
    void series_kept_only_while_asked()
    {
        const std::unique_ptr<QTXB> txb = board_with(sensor_of(2), 1);
        feed(*txb, block(2, 100, 0, {3, 4, 0}));
        QCOMPARE(txb->accel_norm, 5.0);
        txb->keep_series = false;
        feed(*txb, block(2, 200, 2, {6, 8, 0}, 9));
        QCOMPARE(txb->time_series.size(), 1);
        QCOMPARE(txb->accel_norm, 5.0);
        QCOMPARE(txb->last_time, 100 * 1e-5);
        QCOMPARE(txb->last_rate_code, uint16_t(9));
        QCOMPARE(txb->last_status, uint8_t(2));
    }

    // While recording, every block's rows go to the data writer, in the chosen layout and in
    // live units.
    void recording_rows()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QSensors* sensor = sensor_of(2);
        sensor->accel_axes = 0x07;
        sensor->accel_axis_count = 3;
        const std::unique_ptr<QTXB> txb = board_with(sensor, 0);
        const QString path = dir.filePath(QStringLiteral("data.csv"));
        txb->data_writer = new QCsvWriter(path);
        txb->recording = true;

        QString expected;
        for (int i = 0; i < 3; ++i) {
            const QByteArray payload = block(2, 1000 + uint64_t(i), 0, {i, -i, 2 * i});
            const std::vector<uint8_t> bytes(payload.begin(), payload.end());
            std::unique_ptr<QPayload> decoder(QPayload::create(bytes, 2));
            auto* accel_block = qobject_cast<QPayload_TVA6xxD*>(decoder.get());
            QVERIFY(accel_block);
            accel_block->scale_accel(txb->sensor->accel_scale);
            decoder->select_columns(*txb->sensor);
            txb->calibration_format = i == 2;
            expected += txb->calibration_format ? decoder->to_calibration_csv(',', '\n') : decoder->to_csv(',', '\n');
            feed(*txb, payload);
            QTRY_COMPARE(txb->data_lines, quint64(i + 1));
        }
        txb->recording = false;
        txb->data_writer->close();
        delete txb->data_writer;
        txb->data_writer = nullptr;
        feed(*txb, block(2, 2000, 0, {1, 1, 1}));
        QTRY_COMPARE(txb->time_series.size(), 4);
        QCOMPARE(txb->data_lines, quint64(3));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QCOMPARE(QString::fromUtf8(file.readAll()), expected);
    }

    // The live object dispatches the relayed blocks in arrival order, also when a listener
    // runs a nested event loop in the middle of them.
    void live_order_with_nested_event_loop()
    {
        const std::unique_ptr<QTXB> txb = board_with(sensor_of(2), 0);
        txb->notify_data_received = true;
        int nested = 0;
        connect(txb.get(), &QTXB::Data_Received, txb.get(), [&] {
            ++nested;
            QCoreApplication::processEvents();
        });
        constexpr int blocks = 3000;
        QByteArray bytes;
        for (int i = 0; i < blocks; ++i)
            bytes += EmuFrame::encode('S', 0xE2, block(2, 2000000000 + uint64_t(i) * 100, 0, {i % 30000, 0, 0}));
        for (qsizetype at = 0; at < bytes.size(); at += 1000) {
            QByteArray chunk = bytes.mid(at, 1000);
            txb->parser.parse(chunk);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(txb->time_series.size(), blocks);
        QVERIFY(nested > 100);
        for (int i = 0; i < blocks; ++i)
            QCOMPARE(txb->accel_series[0][i], double(i % 30000) * txb->sensor->accel_scale);
    }

    // A live object destroyed while its relay thread still hands over messages.
    void live_object_destroyed_while_relaying()
    {
        QByteArray bytes;
        for (int i = 0; i < 20000; ++i)
            bytes += EmuFrame::encode('S', 0xE2, block(2, uint64_t(i), 0, {1, 2, 3}));
        for (int round = 0; round < 5; ++round) {
            std::unique_ptr<QTXB> txb = board_with(sensor_of(2), 0);
            txb->parser.parse(bytes);
            QCoreApplication::processEvents();
            txb.reset();
        }
        QCoreApplication::processEvents();
    }

    // Never emitted in this system (nothing sets the flag); when set, at most once per 0.01 s
    // of block time.
    void data_received_signal()
    {
        const std::unique_ptr<QTXB> txb = board_with(sensor_of(2), 1);
        Recorder recorder(*txb);
        // The time of the last emission is one for the whole process: past the other tests'.
        feed(*txb, block(2, 10000000000, 0, {1, 1, 1}));
        QCOMPARE(recorder.events, QStringList());
        txb->notify_data_received = true;
        for (uint64_t ticks : {10000000100, 10000000500, 10000001000, 10000001101})
            feed(*txb, block(2, ticks, 0, {1, 1, 1}));
        QCOMPARE(recorder.events, (QStringList{"Data_Received()", "Data_Received()"}));
    }
};

QTEST_MAIN(TestSensorStream)
#include "tst_sensor_stream.moc"
