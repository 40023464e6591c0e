/*
 * Builds sensor-data payloads byte by byte, hands them to a QTXB as already parsed messages, and
 * checks the series, newest values and settings the board object holds afterwards. make_block
 * produces both the payload and the lists expected from it, so each test works with a matching
 * pair. A test prepares a sensor with sensor_of or analog_sensor, wraps it with board_with, calls
 * feed, and then reads the public state of the board directly. The board must have its sensor,
 * state and firmware flag set before the first feed.
 */
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "QCsvWriter.h"
#include "QSensors.h"
#include "QTXB.h"

// Blocks of many samples (types 15, 16 and 27 to 33) through the board object's sensor-data
// handler: one time per sample, every sample appended, the newest values, and the settings
// that the analog families read back from every block.

namespace {

// The scales and the offset are all different, so a value converted with the wrong channel's
// factor does not match the expected one.
constexpr double accel_scale = 0.000123;
constexpr double gyro_scale = 0.0005;
constexpr double temperature_scale = 0.0625;
constexpr double temperature_offset = 25.5;
constexpr uint32_t mid_scale = 4194304;  // ADC code of 0
// A norm is never negative, and no expected temperature here comes near this number, so finding it
// after a block proves the field was left alone.
constexpr double unset = -12345;         // newest values before the block

// Payloads built here from the wire layout, not by the program's decoders.
QByteArray header(uint16_t rate_code, uint64_t ticks, uint8_t status)
{
    // The header takes 11 bytes: rate code in 0 and 1, ticks in 2 to 9, status in 10, with the low
    // byte first. Tests that cut or patch a payload rely on these offsets.
    QByteArray bytes;
    bytes += char(rate_code & 0xFF);
    bytes += char(rate_code >> 8);
    for (int i = 0; i < 8; ++i)
        bytes += char((ticks >> (8 * i)) & 0xFF);
    bytes += char(status);
    return bytes;
}

void append_i16(QByteArray& bytes, int value)
{
    // Masking after the shift gives the two's complement bytes of negative values too: -4 becomes
    // FC FF.
    bytes += char(value & 0xFF);
    bytes += char((value >> 8) & 0xFF);
}

// An ADC word: 24-bit code, then a byte the board does not define.
void append_adc(QByteArray& bytes, uint32_t code)
{
    for (int i = 0; i < 3; ++i)
        bytes += char((code >> (8 * i)) & 0xFF);
    // The filler is deliberately not zero. A decoder that took all four bytes as the code would
    // get a hugely different value and fail the comparison.
    bytes += char(0xA5);
}

// The channels a family's block carries.
struct Layout
{
    int accel_axes = 0;  // 0, 1 or 3
    bool gyro = false;
    bool temperature = false;
};

Layout layout_of(int type)
{
    switch (type) {
    // The flags also fix the block's length. For the ADC types it is 11 bytes plus 256 (64 words
    // of 4 bytes) per channel, so type 30 with three axes and temperature has 11 + 4 * 256 = 1035
    // bytes.
    case 15: return {3, false, false};
    case 16: return {3, false, true};
    case 27: return {0, true, true};
    case 28: case 29: return {1, false, false};
    case 30: case 33: return {3, false, true};
    default: return {3, false, false};  // 31, 32
    }
}

// Codes of sample i: axis a of an ADC block, the rate, the temperature; the raw fields of
// types 15 and 16.
uint32_t adc_axis(int a, int i) { return a == 1 ? mid_scale - 1000u - uint32_t(i) : mid_scale + 1000u * uint32_t(a + 1) + uint32_t(i); }
// Unlike the axes, the temperature code is not taken relative to mid_scale. Sample 0 in mode 0 is
// expected as 2000000 * 0.0625 + 25.5 = 125025.5.
uint32_t adc_temperature(int i) { return 2000000u + uint32_t(3 * i); }
// The first two axes are multiples of 4 because type 15 counts are later scaled by 0.25, so sample
// 3 gives 12, which comes out as 3 * accel_scale.
int raw15(int a, int i) { return a == 0 ? 4 * i : a == 1 ? -4 * i : 100; }
int raw16(int a, int i) { return a == 0 ? i : a == 1 ? 2 * i : -3 * i; }
// The 5 sits in the low four bits, which must be dropped. Sample 0 is 16 * 16 + 5 = 261, and 261
// >> 4 gives back 16; a decoder that keeps the low bits gets another number.
int raw16_temperature(int i) { return (i + 16) * 16 + 5; }  // 12 bits in the upper bits

struct Block
{
    QByteArray payload;
    // What the series must hold afterwards.
    QList<double> times;
    // An axis the type does not carry keeps an empty list, and the tests then require the board's
    // series for that axis to be empty as well.
    QList<double> accel[3];
    QList<double> gyro;
    QList<double> temperature;
    double newest_temperature = unset;
};

// A block of `samples` samples of `type` (types 27 to 33 always carry 64), and what a board
// object in `mode` makes of the first `taken` of them.
Block make_block(int type, int mode, uint16_t rate_code, uint64_t ticks, int samples, int taken)
{
    // Mode 1 expects unscaled counts, so every scale becomes 1 and the offset 0. The ADC zero
    // point is still subtracted: axis 0 of sample 0 is 1000 in mode 1 and 1000 * 0.000123 = 0.123
    // in mode 0.
    const bool raw = mode == 1;
    const double s = raw ? 1.0 : accel_scale;
    const double g = raw ? 1.0 : gyro_scale;
    const double ts = raw ? 1.0 : temperature_scale;
    const double to = raw ? 0.0 : temperature_offset;
    // One tick is 10 microseconds, so 100000 ticks make 1.0 s.
    const double time = double(ticks) * 1e-5;
    const Layout lay = layout_of(type);

    Block b;
    b.payload = header(rate_code, ticks, 0x03);
    if (type == 15 || type == 16) {
        // Type 15 has a fixed rate of 48 kHz whatever the code says. For type 16 a code above 124
        // is the rate in Hz, and a lower one means code + 1 kHz: 200 gives 200 Hz, 3 gives 4 kHz.
        const double step = 1.0 / (type == 15 ? 48000.0 : rate_code > 124 ? double(rate_code) : (rate_code + 1) * 1000.0);
        // Types 15 and 16 interleave their channels: all fields of sample 0 come first, then those
        // of sample 1. The ADC types below store one whole channel after another.
        for (int i = 0; i < samples; ++i) {
            for (int a = 0; a < 3; ++a)
                append_i16(b.payload, type == 15 ? raw15(a, i) : raw16(a, i));
            if (type == 16)
                append_i16(b.payload, raw16_temperature(i));
        }
        for (int i = 0; i < taken; ++i) {
            // Time runs forward from the header here. Ten samples at 4 kHz with a header time of
            // 1.0 s end at 1.0 + 9 / 4000 = 1.00225 s.
            b.times << time + i * step;
            for (int a = 0; a < 3; ++a)
                b.accel[a] << (type == 15 ? raw15(a, i) * s * 0.25 : raw16(a, i) * s);
            // The temperature of type 16 is expected without the offset, in mode 0 as well.
            if (type == 16)
                b.temperature << (i + 16) * ts;
        }
        // An empty block has no first entry to read, and its newest temperature must stay at
        // unset.
        if (type == 16 && taken > 0)
            b.newest_temperature = b.temperature.first();
        return b;
    }

    const double step = 1.0 / ((rate_code + 1) * 1000.0);
    // The order of channels in the payload is x, y, z, then gyro, then temperature, each with 64
    // words. Swapping these loops would shift every later channel.
    for (int a = 0; a < lay.accel_axes; ++a)
        for (int i = 0; i < 64; ++i)
            append_adc(b.payload, adc_axis(a, i));
    if (lay.gyro)
        for (int i = 0; i < 64; ++i)
            append_adc(b.payload, adc_axis(0, i));
    if (lay.temperature)
        for (int i = 0; i < 64; ++i)
            append_adc(b.payload, adc_temperature(i));
    for (int i = 0; i < taken; ++i) {
        // Time counts backwards from the header, which belongs to sample 63. At 1 kHz and 1.0 s,
        // sample 0 lies at 1.0 - 63 * 0.001 = 0.937 s.
        b.times << time - (63 - i) * step;
        for (int a = 0; a < lay.accel_axes; ++a)
            b.accel[a] << (double(adc_axis(a, i)) - mid_scale) * s;
        if (lay.gyro)
            b.gyro << (double(adc_axis(0, i)) - mid_scale) * g;
        if (lay.temperature)
            b.temperature << adc_temperature(i) * ts + to;
    }
    if (lay.temperature && taken > 0)
        b.newest_temperature = b.temperature.last();
    return b;
}

// The result is allocated with new and passed on to a board by board_with. The block size is
// stored in 8 bits, so values above 255 would wrap.
QSensors* sensor_of(int type, int samples_per_packet)
{
    auto* sensor = new QSensors;
    sensor->type = type;
    sensor->samples_per_packet = uint8_t(samples_per_packet);
    sensor->accel_scale = accel_scale;
    sensor->gyro_scale = gyro_scale;
    sensor->temperature_scale = temperature_scale;
    sensor->temperature_offset = temperature_offset;
    sensor->interrupt_mask = 0x05;
    return sensor;
}

std::unique_ptr<QTXB> board_with(QSensors* sensor, int mode)
{
    // Mode 0 expects scaled values and mode 1 raw counts; it has to agree with the mode given to
    // make_block.
    auto txb = std::make_unique<QTXB>(mode);
    txb->sensor = sensor;
    txb->sensor_state = Sensor_Detect_Status::Detected;
    txb->firmware_received = true;
    // Both newest values start from the marker, so a test can tell a written value from an
    // untouched one.
    txb->accel_norm = unset;
    txb->last_temperature = unset;
    return txb;
}

void feed(QTXB& txb, const QByteArray& payload)
{
    // The message skips framing and checksums and goes straight to on_payload. The block is
    // handled within the call, so callers check the board as soon as feed returns.
    QParser::Message_t message;
    message.cmd = 'S';
    message.sub = 0xE2;
    message.payload.assign(payload.begin(), payload.end());
    message.length = uint16_t(message.payload.size());
    txb.on_payload(message);
}

// Lists equal within rounding of the last bits.
bool near(const QList<double>& actual, const QList<double>& expected, QString& why)
{
    // Sizes are compared first, since the loop below indexes both lists with the same i.
    if (actual.size() != expected.size()) {
        why = QStringLiteral("%1 entries, %2 expected").arg(actual.size()).arg(expected.size());
        return false;
    }
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // The tolerance is relative for large values and 1e-9 for those below 1 in size. An
        // expected 125025.5 may be off by about 0.000125, an expected 0.123 only by 1e-9.
        if (std::abs(actual[i] - expected[i]) > 1e-9 * std::max(1.0, std::abs(expected[i]))) {
            why = QStringLiteral("entry %1 is %2, %3 expected").arg(i).arg(actual[i], 0, 'g', 17).arg(expected[i], 0, 'g', 17);
            return false;
        }
    }
    return true;
}

// This is a macro and not a function because QVERIFY2 returns from the function it stands in. Used
// directly in a test it ends that test, and the message carries the text of the compared
// expression.
#define COMPARE_SERIES(actual, expected)                                           \
    do {                                                                           \
        QString why;                                                               \
        QVERIFY2(near(actual, expected, why), qPrintable(#actual ": " + why));     \
    } while (false)

// An analog sensor whose settings follow the blocks: a self test on pin bit 0, an operating
// mode on bits 1 and 2 without a catch-all option, a per-axis self test whose options both
// match a set bit 3, the ADC rates, and a filter type that must never move.
QSensors* analog_sensor(int type)
{
    // active_settings keeps pointers into the sensor's own settings, so indexes changed through
    // either way are the same ones.
    QSensors* sensor = sensor_of(type, 64);
    auto add = [sensor](int slot, const QList<uint16_t>& masks, const QList<uint16_t>& values, const QStringList& options) {
        QSensors::Setting_t& setting = sensor->settings[slot];
        setting.masks = masks;
        setting.values = values;
        setting.options = options;
        sensor->active_settings.append(&setting);
    };
    // With mask 0x06, a status of 0x02 selects option 0 and 0x04 selects option 1. The values 0x00
    // and 0x06 match neither, which must leave the index as it was.
    add(QSensors::slot_operating_mode, {0x06, 0x06}, {0x02, 0x04}, {"Normal", "Sleep"});
    add(QSensors::slot_self_test, {0x01, 0x01}, {0x00, 0x01}, {"Off", "On"});
    add(QSensors::slot_self_test_x, {0x08, 0x00}, {0x08, 0x00}, {"On", "Off"});
    // The rates have no masks or values; their option is found by comparing the text with the
    // block's rate.
    add(QSensors::slot_sample_rate, {}, {}, {"1000", "2000", "4000", "8000", "16000", "32000", "64000"});
    // A zero mask with a zero value matches any status. If the filter type were read from the pins
    // its index would drop from 1 to 0, which the tests would see.
    add(QSensors::slot_filter_type, {0x00, 0x00}, {0x00, 0x00}, {"Sinc3", "Sinc5"});
    sensor->settings[QSensors::slot_filter_type].index = 1;
    return sensor;
}

}  // namespace

class TestSensorBlocks : public QObject
{
    Q_OBJECT

private slots:
    void block_samples_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("samples_per_packet");
        QTest::addColumn<int>("rate_code");
        QTest::addColumn<int>("samples");  // in the payload (types 15 and 16)
        QTest::addColumn<int>("taken");

        // Every type runs in both modes, so each conversion is checked with its scales and as raw
        // counts.
        for (int mode : {0, 1}) {
            const char* m = mode == 0 ? "live" : "file";
            QTest::addRow("type 15, %s", m) << mode << 15 << 60 << 7 << 60 << 60;
            QTest::addRow("type 16, 10 samples at 4 kHz, %s", m) << mode << 16 << 60 << 3 << 10 << 10;
            for (int type = 27; type <= 33; ++type)
                QTest::addRow("type %d, %s", type, m) << mode << type << 64 << 0 << 64 << 64;
        }
        QTest::newRow("type 16, 60 samples at 200 Hz") << 0 << 16 << 60 << 200 << 60 << 60;
        // 124 is the highest code still read as code + 1 kHz, so this row sits on the edge of the
        // two rate rules.
        QTest::newRow("type 16, one sample") << 0 << 16 << 60 << 124 << 1 << 1;
        QTest::newRow("type 16, no sample") << 0 << 16 << 60 << 3 << 0 << 0;
        // The payload holds more samples than the block size of 60, and the last 10 must be
        // ignored.
        QTest::newRow("type 16, 70 samples: the first 60") << 0 << 16 << 60 << 3 << 70 << 60;
        QTest::newRow("type 30 at 64 kHz") << 0 << 30 << 64 << 63 << 64 << 64;
        // The step is 1 / 65536000 s, about 15 ns. That is still wider than the 1e-9 tolerance of
        // near, so wrong steps are noticed, and code + 1 must not wrap to 0 in 16 bits.
        QTest::newRow("type 33, highest rate code") << 1 << 33 << 64 << 65535 << 64 << 64;
        // A configured size larger than the block must not make the decoder read past the samples
        // that are there.
        QTest::newRow("type 31, block size past the block: 64") << 0 << 31 << 200 << 0 << 64 << 64;
        QTest::newRow("type 15, block size past the block: 60") << 0 << 15 << 255 << 0 << 60 << 60;
    }

    void block_samples()
    {
        QFETCH(int, mode);
        QFETCH(int, type);
        QFETCH(int, samples_per_packet);
        QFETCH(int, rate_code);
        QFETCH(int, samples);
        QFETCH(int, taken);

        const uint64_t ticks = 100000;  // 1.0 s
        const Block b = make_block(type, mode, uint16_t(rate_code), ticks, samples, taken);
        const std::unique_ptr<QTXB> txb = board_with(sensor_of(type, samples_per_packet), mode);
        feed(*txb, b.payload);

        COMPARE_SERIES(txb->time_series, b.times);
        for (int a = 0; a < 3; ++a)
            COMPARE_SERIES(txb->accel_series[a], b.accel[a]);
        COMPARE_SERIES(txb->gyro_series[0], b.gyro);
        QVERIFY(txb->gyro_series[1].isEmpty() && txb->gyro_series[2].isEmpty());
        COMPARE_SERIES(txb->temperature_series, b.temperature);
        QVERIFY(txb->angular_accel_series[0].isEmpty() && txb->external_adc_series.isEmpty());
        // The rate code and status are expected even from a type 16 block without samples, since a
        // whole header is enough for them.
        QCOMPARE(txb->last_rate_code, uint16_t(rate_code));
        QCOMPARE(txb->last_status, uint8_t(0x03));

        // Type 16 blocks vary in length, so the sensor takes over the number of samples used: 10
        // for a block of 10, 60 for one of 70. For the other types the configured size stays, even
        // 200 or 255.
        if (type == 16)
            QCOMPARE(int(txb->sensor->samples_per_packet), taken);
        else
            QCOMPARE(int(txb->sensor->samples_per_packet), samples_per_packet);

        // The header time stamps the first sample of types 15 and 16, the last of the others.
        if (taken > 0) {
            const double time = double(ticks) * 1e-5;
            QCOMPARE(type <= 16 ? txb->time_series.first() : txb->time_series.last(), time);
            QCOMPARE(txb->last_time, txb->time_series.last());
        }

        // Newest values: the norm of three-axis blocks, the temperature of the block's first
        // (type 16) or last sample.
        if (!b.accel[2].isEmpty()) {
            // The norm belongs to the last sample of the block. Blocks with one axis, with gyro
            // only or without samples leave it at the marker.
            const double x = b.accel[0].last(), y = b.accel[1].last(), z = b.accel[2].last();
            QCOMPARE(txb->accel_norm, std::sqrt(x * x + y * y + z * z));
        } else {
            QCOMPARE(txb->accel_norm, unset);
        }
        QCOMPARE(txb->last_temperature, b.newest_temperature);

        // One interrupt sample per block, at its newest time: lines 0 and 2 of status 0x03.
        if (taken > 0) {
            QCOMPARE(txb->interrupt_time_series, QList<double>{txb->time_series.last()});
            QCOMPARE(txb->interrupt_series[0], QList<uint8_t>{1});
            QCOMPARE(txb->interrupt_series[2], QList<uint8_t>{0});
            QVERIFY(txb->interrupt_series[1].isEmpty());
        } else {
            QVERIFY(txb->interrupt_time_series.isEmpty());
        }
    }

    // The Part's example: header time 1.0 s, rate code 0, a word 01 00 40 00 gives s.
    void one_axis_times_and_value()
    {
        const std::unique_ptr<QTXB> txb = board_with(sensor_of(28, 64), 0);
        QByteArray payload = header(0, 100000, 0);
        // The code is 4194305, one above the zero point, so the value is exactly one step of
        // accel_scale, 0.000123.
        append_adc(payload, mid_scale + 1);
        for (int i = 1; i < 64; ++i)
            append_adc(payload, mid_scale);
        feed(*txb, payload);
        QCOMPARE(txb->time_series.size(), 64);
        QCOMPARE(txb->time_series.first(), 0.937);
        QCOMPARE(txb->time_series[1], 0.938);
        QCOMPARE(txb->time_series.last(), 1.0);
        QCOMPARE(txb->accel_series[0].first(), accel_scale);
        QVERIFY(txb->accel_series[1].isEmpty());
    }

    // A second block continues the series; its samples follow the first block's.
    void blocks_follow_each_other()
    {
        const std::unique_ptr<QTXB> txb = board_with(sensor_of(31, 64), 0);
        feed(*txb, make_block(31, 0, 0, 100000, 64, 64).payload);
        // 6400 ticks are 64 ms, the length of 64 samples at 1 kHz. The second block ends at 1.064
        // s and starts at 1.064 - 0.063 = 1.001 s, one step after the first block's end at 1.0 s.
        feed(*txb, make_block(31, 0, 0, 100000 + 6400, 64, 64).payload);
        QCOMPARE(txb->time_series.size(), 128);
        QCOMPARE(txb->time_series[64], 1.001);
        for (int i = 1; i < 128; ++i)
            QVERIFY(txb->time_series[i] > txb->time_series[i - 1]);
        QCOMPARE(txb->interrupt_time_series.size(), 2);
    }

    // A block that does not hold its layout, and blocks while the sensor is not ready, add
    // nothing.
    void dropped_blocks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("state");
        QTest::newRow("type 30 one byte short") << 30 << 1034 << 0;
        QTest::newRow("type 27 header only") << 27 << 11 << 0;
        QTest::newRow("type 15 one byte short") << 15 << 370 << 0;
        QTest::newRow("type 16 without a whole header") << 16 << 10 << 0;
        // 779 bytes is the full length of type 31, 11 + 3 * 256, so here only the sensor state can
        // cause the drop.
        QTest::newRow("type 31, sensor not initialised") << 31 << 779 << 2;
    }

    void dropped_blocks()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(int, state);
        // The analog settings are there to reveal a block that was read by mistake. Rate code 5
        // means 6 kHz, which no option offers, so for an analog type the trace would be
        // sample_rate moving from 1.0 to option 0's 1000.
        const std::unique_ptr<QTXB> txb = board_with(analog_sensor(type), 0);
        txb->sensor_state = Sensor_Detect_Status(state);
        const QByteArray payload = make_block(type, 0, 5, 100000, 60, 60).payload.left(length);
        // left() returns the whole payload when it is shorter than asked, so this check makes sure
        // the row's length was really reached.
        QCOMPARE(payload.size(), length);
        feed(*txb, payload);
        QVERIFY(txb->time_series.isEmpty() && txb->accel_series[0].isEmpty() && txb->temperature_series.isEmpty());
        QCOMPARE(txb->last_rate_code, uint16_t(0));
        QCOMPARE(txb->accel_norm, unset);
        QCOMPARE(int(txb->sensor->settings[QSensors::slot_sample_rate].index), 0);
        QCOMPARE(txb->sensor->sample_rate, 1.0);
    }

    // Recording counts the samples of each block and writes one row per sample.
    void recording_counts_samples_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("samples");
        QTest::newRow("type 16, 10 samples") << 16 << 10;
        QTest::newRow("type 16, no sample") << 16 << 0;
        QTest::newRow("type 31") << 31 << 64;
        QTest::newRow("type 15") << 15 << 60;
    }

    void recording_counts_samples()
    {
        QFETCH(int, type);
        QFETCH(int, samples);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::unique_ptr<QTXB> txb = board_with(sensor_of(type, type == 31 ? 64 : 60), 0);
        const QString path = dir.filePath(QStringLiteral("data.csv"));
        // The writer must exist before recording is switched on and the block arrives.
        txb->data_writer = new QCsvWriter(path);
        txb->recording = true;
        feed(*txb, make_block(type, 0, 3, 100000, samples, samples).payload);
        QCOMPARE(txb->data_lines, quint64(samples));
        // Recording stops before the writer goes away, and the pointer is cleared after the delete
        // so that the board is not left with a dangling one. Closing first puts all rows on disk
        // before the file is read back.
        txb->recording = false;
        txb->data_writer->close();
        delete txb->data_writer;
        txb->data_writer = nullptr;

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(file.readAll());
        // The number of line ends equals the number of samples, so an empty block leaves an empty
        // file with no heading line.
        QCOMPARE(text.count(QLatin1Char('\n')), samples);
    }

    // The analog families read their settings back from every block: the first option whose
    // masked pin bits match, the rate option of the block's rate, and the rate of its text.
    void analog_settings_follow_the_block_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rate_code");
        QTest::addColumn<int>("start_rate_index");
        QTest::addColumn<QList<int>>("expected");  // mode, self test, self test x, rate index
        QTest::addColumn<double>("sample_rate");

        // Status 0x01 has no mode bit set, so the mode stays at 0. Bit 3 is clear, which only the
        // second option of the x self test matches, and code 0 moves the rate from option 3 to 0.
        QTest::newRow("pin 0 set: self test on") << 31 << 0 << 0x01 << 0 << 3 << QList<int>{0, 1, 1, 0} << 1000.0;
        QTest::newRow("pin 0 clear: self test off") << 31 << 0 << 0x00 << 0 << 3 << QList<int>{0, 0, 1, 0} << 1000.0;
        QTest::newRow("mode bits 01: option 0") << 30 << 0 << 0x02 << 1 << 0 << QList<int>{0, 0, 1, 1} << 2000.0;
        QTest::newRow("mode bits 10: option 1") << 33 << 1 << 0x04 << 63 << 0 << QList<int>{1, 0, 1, 6} << 64000.0;
        QTest::newRow("mode bits 11 match none: unchanged") << 27 << 0 << 0x06 << 3 << 0 << QList<int>{0, 0, 1, 2}
                                                            << 4000.0;
        QTest::newRow("two options match: the first wins") << 28 << 0 << 0x08 << 7 << 0 << QList<int>{0, 0, 0, 3}
                                                           << 8000.0;
        // Code 2 is 3 kHz, which is not offered. The rate index stays at 4, and sample_rate
        // follows that option's text, 16000, and not the block.
        QTest::newRow("rate without an option: unchanged") << 32 << 0 << 0x01 << 2 << 4 << QList<int>{0, 1, 1, 4}
                                                           << 16000.0;
        // 0x0D sets bits 0, 2 and 3: self test on, mode bits 10 for option 1, x self test option
        // 0. Code 15 is 16 kHz, option 4.
        QTest::newRow("type 29, file mode") << 29 << 1 << 0x0D << 15 << 0 << QList<int>{1, 1, 0, 4} << 16000.0;
    }

    void analog_settings_follow_the_block()
    {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(int, rate_code);
        QFETCH(int, start_rate_index);
        QFETCH(QList<int>, expected);
        QFETCH(double, sample_rate);

        const std::unique_ptr<QTXB> txb = board_with(analog_sensor(type), mode);
        QSensors& s = *txb->sensor;
        // Starting at 1 makes the change to option 0 visible when bit 3 is set.
        s.settings[QSensors::slot_self_test_x].index = 1;
        s.settings[QSensors::slot_sample_rate].index = uint8_t(start_rate_index);
        QByteArray payload = make_block(type, mode, uint16_t(rate_code), 100000, 64, 64).payload;
        // Byte 10 is the status; this replaces the 0x03 that make_block writes.
        payload[10] = char(status);
        feed(*txb, payload);

        const QList<int> indexes = {s.settings[QSensors::slot_operating_mode].index,
                                    s.settings[QSensors::slot_self_test].index,
                                    s.settings[QSensors::slot_self_test_x].index,
                                    s.settings[QSensors::slot_sample_rate].index};
        QCOMPARE(indexes, expected);
        QCOMPARE(s.sample_rate, sample_rate);
        QCOMPARE(int(s.settings[QSensors::slot_filter_type].index), 1);
        QCOMPARE(txb->last_status, uint8_t(status));
    }

    // Rate texts are decimal numbers; one that is no number gives 0 Hz.
    void analog_rate_texts()
    {
        const std::unique_ptr<QTXB> txb = board_with(analog_sensor(31), 0);
        QSensors::Setting_t& rate = txb->sensor->settings[QSensors::slot_sample_rate];
        rate.options = {"500.5", "1000", "External"};
        rate.index = 0;
        // With no matching option the index stays at 0, yet the rate is still taken from that
        // option's text.
        feed(*txb, make_block(31, 0, 9, 100000, 64, 64).payload);  // 10 kHz: not offered
        QCOMPARE(txb->sensor->sample_rate, 500.5);
        rate.index = 2;
        feed(*txb, make_block(31, 0, 9, 200000, 64, 64).payload);
        QCOMPARE(txb->sensor->sample_rate, 0.0);
        // Code 0 is 1 kHz, which is option 1 here, so the index leaves the text that is no number
        // and the rate recovers from 0.
        feed(*txb, make_block(31, 0, 0, 300000, 64, 64).payload);
        QCOMPARE(int(rate.index), 1);
        QCOMPARE(txb->sensor->sample_rate, 1000.0);
    }

    // Only the analog families read settings from the block; the digital ones follow their
    // registers.
    void digital_blocks_leave_the_settings()
    {
        for (int type : {15, 16}) {
            // The settings come from the analog helper so that there is something to move. Status
            // 0x03 has bit 0 set, which would turn the self test to option 1 if a digital block
            // were read that way.
            QSensors* sensor = analog_sensor(31);
            sensor->type = type;
            sensor->samples_per_packet = 60;
            const std::unique_ptr<QTXB> txb = board_with(sensor, 0);
            feed(*txb, make_block(type, 0, 0, 100000, 60, 60).payload);  // status 0x03
            QCOMPARE(txb->time_series.size(), 60);
            QCOMPARE(int(sensor->settings[QSensors::slot_self_test].index), 0);
            QCOMPARE(int(sensor->settings[QSensors::slot_operating_mode].index), 0);
            // No block has set the rate, so it still has the value of a new sensor.
            QCOMPARE(sensor->sample_rate, 1.0);
        }
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it for its
// slots to be found and run.
QTEST_MAIN(TestSensorBlocks)
#include "tst_sensor_blocks.moc"
