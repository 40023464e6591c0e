/*
 * Decodes hand-written one-sample sensor messages and compares the results with worked values. A
 * payload is an 11-byte little-endian header (rate code, time, status) and a block whose layout
 * depends on the type and, for some IMU types, on data width and model code. Helpers turn hex text
 * into bytes, run the scale setters of whichever decoder class QPayload::create returned, and
 * collect the channels in a map from name to value. The setters run before the channels are
 * copied. Other tests cover rate codes, short payloads, types without a decoder and the class
 * chosen per type.
 */
#include <QtTest>

#include <cmath>
#include <memory>

#include "DecoderClassCheck.h"
#include "QPayload.h"
#include "QPayload_TVA3xx.h"
#include "QPayload_TVA64xD.h"
#include "QPayload_TVA69x.h"
#include "QPayload_TVA6xxD.h"
#include "QPayload_TVA720.h"
#include "QPayload_TVA73xD.h"
#include "QPayload_TVA76x.h"
#include "QPayload_TVA770.h"
#include "QPayload_TVA78x.h"
#include "QPayload_TVGx5x.h"
#include "QPayload_TVGxxx.h"
#include "QPayload_TVI460.h"
#include "QPayload_TVI73x.h"
#include "QPayload_TVI81x.h"
#include "QPayload_TVI94x.h"
#include "QPayload_TVR410.h"

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the literals only
// group the bytes for reading.
std::vector<uint8_t> bytes(const QByteArray& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// Header with rate code 0x0102, time 2.5 s and status 0x05, then the block.
std::vector<uint8_t> message(const QByteArray& block_hex)
{
    // The fields are little-endian: 02 01 is 0x0102, and 90 D0 03 is 250000 units of 10
    // microseconds, which gives 2.5 s. layouts() expects exactly these header values back.
    return bytes("0201 90D0030000000000 05" + block_hex);
}

struct Scales
{
    double accel = 1, gyro = 1, angular = 1, rate = 1, temperature = 1, offset = 0, adc = 1;
};

// Reads items such as "temp=0.5 offset=25" in any order; scales not named keep the defaults that
// change nothing. An unknown key is ignored, so a misspelt one shows up only as a wrong channel
// value. Each item needs an '=', because kv.at(1) must exist.
Scales parse_scales(const QString& text)
{
    Scales s;
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList kv = item.split(QLatin1Char('='));
        const double v = kv.at(1).toDouble();
        const QString& k = kv.at(0);
        if (k == "accel") s.accel = v;
        else if (k == "gyro") s.gyro = v;
        else if (k == "angular") s.angular = v;
        else if (k == "rate") s.rate = v;
        else if (k == "temp") s.temperature = v;
        else if (k == "offset") s.offset = v;
        else if (k == "adc") s.adc = v;
    }
    return s;
}

using Channels = QMap<QString, double>;

// Names array elements by axis: prefix "a" with three values inserts ax, ay and az, prefix "r"
// with two inserts rx and ry. N may not exceed 3, since axes holds three letters.
template <std::size_t N>
void put(Channels& c, const char* prefix, const double (&values)[N])
{
    static const char axes[] = "xyz";
    for (std::size_t k = 0; k < N; ++k)
        c.insert(QString::fromLatin1(prefix) + QLatin1Char(axes[k]), values[k]);
}

// Tries one decoder class. qobject_cast gives null when p is not a D; then c stays untouched and
// the result is false, which lets scaled_channels chain the attempts. The setter runs before put
// so that the copied values include the scale.
template <typename D>
bool accel_only(QPayload* p, const Scales& s, Channels& c)
{
    auto* d = qobject_cast<D*>(p);
    if (d) {
        d->scale_accel(s.accel);
        put(c, "a", d->accel);
    }
    return d;
}

// Accelerometers with a one-argument temperature setter.
template <typename D>
bool accel_temperature(QPayload* p, const Scales& s, Channels& c)
{
    auto* d = qobject_cast<D*>(p);
    if (d) {
        d->scale_accel(s.accel);
        d->scale_temperature(s.temperature);
        put(c, "a", d->accel);
        c.insert("t", d->temperature);
    }
    return d;
}

template <typename D>
void imu_channels(D* d, const Scales& s, Channels& c)
{
    d->scale_accel(s.accel);
    d->scale_gyro(s.gyro);
    put(c, "a", d->accel);
    put(c, "g", d->gyro);
}

// IMUs with a one-argument temperature setter.
template <typename D>
bool imu(QPayload* p, const Scales& s, Channels& c)
{
    auto* d = qobject_cast<D*>(p);
    if (d) {
        imu_channels(d, s, c);
        d->scale_temperature(s.temperature);
        c.insert("t", d->temperature);
    }
    return d;
}

// Runs every setter of the decoder with the given scales, as the board object does, and
// returns all its scaled channels: a = accel, g = gyro, w = angular accel, r = rate,
// t = temperature, adc = external ADC.
Channels scaled_channels(QPayload* p, const Scales& s)
{
    Channels c;
    // Evaluation stops at the first helper that returns true, so one class fills c. Classes whose
    // setters fit none of the helpers get their own branch below, and a class handled nowhere
    // returns an empty map.
    if (accel_only<QPayload_TVA6xxD>(p, s, c) || accel_only<QPayload_TVA64xD>(p, s, c)
        || accel_only<QPayload_TVA69x>(p, s, c) || accel_only<QPayload_TVA720>(p, s, c)
        || accel_only<QPayload_TVA78x>(p, s, c) || accel_temperature<QPayload_TVA73xD>(p, s, c)
        || accel_temperature<QPayload_TVA3xx>(p, s, c) || imu<QPayload_TVI73x>(p, s, c)
        || imu<QPayload_TVI81x>(p, s, c) || imu<QPayload_TVI94x>(p, s, c))
        return c;
    if (auto* d = qobject_cast<QPayload_TVR410*>(p)) {
        d->scale_angular_accel(s.angular);
        put(c, "w", d->angular_accel);
    } else if (auto* d = qobject_cast<QPayload_TVA76x*>(p)) {
        d->scale_accel(s.accel);
        d->scale_temperature(s.temperature, s.offset);
        put(c, "a", d->accel);
        c.insert("t", d->temperature);
    } else if (auto* d = qobject_cast<QPayload_TVA770*>(p)) {
        d->scale_accel(s.accel);
        d->scale_temperature(s.temperature);
        d->scale_external_adc(s.adc);
        put(c, "a", d->accel);
        c.insert("t", d->temperature);
        c.insert("adc", d->external_adc);
    } else if (auto* d = qobject_cast<QPayload_TVGxxx*>(p)) {
        d->scale_temperature(s.temperature, s.offset);
        d->scale_rate(s.rate);
        c.insert("r", d->rate);
        c.insert("t", d->temperature);
    } else if (auto* d = qobject_cast<QPayload_TVGx5x*>(p)) {
        d->scale_rate(s.rate);
        d->scale_temperature(s.temperature, s.offset);
        put(c, "r", d->rate);
        c.insert("t", d->temperature);
    } else if (auto* d = qobject_cast<QPayload_TVI460*>(p)) {
        imu_channels(d, s, c);
        d->scale_temperature(s.temperature, s.offset);
        c.insert("t", d->temperature);
    }
    return c;
}

// Builds the same kind of map as scaled_channels. QMap sorts its keys, so the order in which a row
// lists its channels does not matter.
Channels parse_channels(const QString& text)
{
    Channels c;
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList kv = item.split(QLatin1Char('='));
        c.insert(kv.at(0), kv.at(1).toDouble());
    }
    return c;
}

// Block length of each one-sample type (16-bit IMU words).
const QList<QPair<int, int>> block_lengths = {{2, 6},  {3, 6},  {4, 6},  {5, 6},   {6, 6},   {7, 11},
                                              {8, 8},  {9, 6},  {10, 6}, {11, 10}, {12, 4},  {13, 6},
                                              {20, 14}, {21, 14}, {22, 14}, {23, 14}, {24, 8}};

}  // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data fills the table for the
// slot named without that ending, which then runs once per row and reads the columns with QFETCH.
// Column names and types have to agree on both sides.
class TestPayload : public QObject
{
    Q_OBJECT

private slots:
    // Traces one message: 40 42 0F is 1000000 units of 10 microseconds, so 10 s, and 10 00, F0 FF
    // and 00 01 are the words 16, -16 and 256. Type 2 has no sample rate and reports 0. The cursor
    // ends at 11 + 6 = 17.
    void header()
    {
        const auto payload = bytes("0000 40420F0000000000 03 1000F0FF0001");
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, 2));
        auto* d = qobject_cast<QPayload_TVA6xxD*>(decoder.get());
        QVERIFY(d);
        QCOMPARE(d->rate_code, uint16_t(0));
        QCOMPARE(d->sample_rate, 0);
        QCOMPARE(d->time, 10.0);
        QCOMPARE(d->status, uint8_t(3));
        QCOMPARE(d->raw_accel[0], int16_t(16));
        QCOMPARE(d->raw_accel[1], int16_t(-16));
        QCOMPARE(d->raw_accel[2], int16_t(256));
        QCOMPARE(d->cursor, uint64_t(17));
    }

    // The time is an unsigned 64-bit count. A 1 in the second byte is 256 units, a 1 in the last
    // byte 2^56. Read as signed, the row with the top bit set would come out negative. All ones is
    // 2^64 - 1, which a double rounds to 2^64.
    void header_time_data()
    {
        QTest::addColumn<QByteArray>("time_bytes");
        QTest::addColumn<double>("seconds");
        QTest::newRow("one unit") << QByteArray("0100000000000000") << 1e-5;
        QTest::newRow("byte order") << QByteArray("0001000000000000") << 256e-5;
        QTest::newRow("top byte") << QByteArray("0000000000000001") << std::ldexp(1.0, 56) * 1e-5;
        QTest::newRow("top bit set stays positive") << QByteArray("0000000000000080") << std::ldexp(1.0, 63) * 1e-5;
        QTest::newRow("all ones") << QByteArray("FFFFFFFFFFFFFFFF") << std::ldexp(1.0, 64) * 1e-5;
    }

    // The bytes around the time are non-zero, so a field read at the wrong offset is noticed: 34
    // 12 must give rate code 0x1234.
    void header_time()
    {
        QFETCH(QByteArray, time_bytes);
        QFETCH(double, seconds);
        const auto payload = bytes("3412" + time_bytes + "FF 000000000000");
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, 9));
        QVERIFY(decoder);
        QCOMPARE(decoder->time, seconds);
        QVERIFY(decoder->time > 0);
        QCOMPARE(decoder->rate_code, uint16_t(0x1234));
        QCOMPARE(decoder->status, uint8_t(0xFF));
    }

    // For type 16 a code up to 124 means (code + 1) kHz, and from 125 on the code is the rate in
    // Hz: 124 gives 125000, 125 gives 125. Types 27 to 33 use (code + 1) * 1000, so 65535 gives
    // 65536000, which still fits a 32-bit int. Types 13 and 15 ignore the code. Types 26 and 34
    // sit just outside the range and expect 0.
    void rate_rule_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rate");
        QTest::newRow("16: code 124") << 124 << 16 << 125000;
        QTest::newRow("16: code 125") << 125 << 16 << 125;
        QTest::newRow("16: code 0") << 0 << 16 << 1000;
        QTest::newRow("16: code 65535") << 65535 << 16 << 65535;
        QTest::newRow("13: any code") << 7 << 13 << 4250;
        QTest::newRow("13: code 65535") << 65535 << 13 << 4250;
        QTest::newRow("15: any code") << 3 << 15 << 48000;
        QTest::newRow("2: no rate") << 5 << 2 << 0;
        QTest::newRow("22: no rate") << 65535 << 22 << 0;
        QTest::newRow("27: code 0") << 0 << 27 << 1000;
        QTest::newRow("30: code 65535, no overflow") << 65535 << 30 << 65536000;
        QTest::newRow("33: code 7") << 7 << 33 << 8000;
        QTest::newRow("34: no rate") << 7 << 34 << 0;
        QTest::newRow("26: no rate") << 7 << 26 << 0;
    }

    void rate_rule()
    {
        QFETCH(int, code);
        QFETCH(int, type);
        QFETCH(int, rate);
        QCOMPARE(QPayload::rate_from_code(uint16_t(code), type), rate);
        // The code is written low byte first. Padding to two digits matters: code 7 gives "07" and
        // "00", while a bare "7" would shift the pairing of the digits after it.
        const auto payload = bytes(QByteArray::number(code & 0xFF, 16).rightJustified(2, '0')
                                   + QByteArray::number(code >> 8, 16).rightJustified(2, '0') + "0000000000000000 00");
        QCOMPARE(QPayload(payload, type).sample_rate, rate);
    }

    // Each row gives the block in hex, the scales for parse_scales and the complete set of
    // channels expected. The expected numbers have exact binary representations, because layouts()
    // compares them with == and no tolerance.
    void layouts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("data_bits");
        QTest::addColumn<int>("model_code");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("scales");
        QTest::addColumn<QString>("channels");

        // Group A: int16 LE accel words.
        for (int type : {2, 3, 4, 5, 6})
            QTest::addRow("A type %d", type) << type << 0 << 0 << QByteArray("FF7F 0080 0100") << ""
                                             << "ax=32767 ay=-32768 az=1";
        QTest::newRow("A scaled") << 2 << 0 << 0 << QByteArray("0400 FCFF 0000") << "accel=0.5"
                                  << "ax=2 ay=-2 az=0";

        // Group B: int16 BE words divided by 16 toward zero.
        QTest::newRow("B type 9") << 9 << 0 << 0 << QByteArray("FFF8 FFF0 7FF0") << "" << "ax=0 ay=-1 az=2047";
        // Big-endian 80 00 is -32768; a sixteenth is -2048, and scale 2 makes it -4096. The row
        // before pins the rounding: FF F8 is -8 and gives 0, where an arithmetic shift by 4 would
        // give -1.
        QTest::newRow("B type 9 extremes") << 9 << 0 << 0 << QByteArray("8000 000F 0010") << "accel=2"
                                           << "ax=-4096 ay=0 az=2";
        QTest::newRow("B type 10") << 10 << 0 << 0 << QByteArray("FFF8 FFF0 7FF0") << "angular=0.5"
                                   << "wx=0 wy=-0.5 wz=1023.5";

        // Group C: 24-bit LE words divided by 16 toward zero, temperature code - 2048.
        QTest::newRow("C signs") << 7 << 0 << 0 << QByteArray("F0FFFF FFFFFF 000080 0000") << ""
                                 << "ax=-1 ay=0 az=-524288 t=0";
        // F7 FF 7F is 8388599, and a sixteenth of it truncates to 524287. The temperature word 00
        // 08 is 2048, so it gives 0. A word of 0 also gives 0 in the row before, not -2048, while
        // code 1 in the next row does get the offset: (1 - 2048) * 0.5 = -1023.5.
        QTest::newRow("C one, temperature 2048") << 7 << 0 << 0 << QByteArray("100000 F7FF7F 0F0000 0008") << ""
                                                 << "ax=1 ay=524287 az=0 t=0";
        QTest::newRow("C temperature 1, scaled") << 7 << 0 << 0 << QByteArray("000000 000000 000000 0100")
                                                 << "temp=0.5 accel=3" << "ax=0 ay=0 az=0 t=-1023.5";

        // Group D: int16 LE accel; temperature int16 (type 8) or uint16 (type 24).
        QTest::newRow("D type 8") << 8 << 0 << 0 << QByteArray("0100 0200 0300 FFFF") << "temp=0.5 offset=25"
                                  << "ax=1 ay=2 az=3 t=24.5";
        // FF FF is unsigned here: 65535 * 0.5 is 32767.5. In type 8 above the same word is -1, and
        // -1 * 0.5 + 25 gives 24.5.
        QTest::newRow("D type 24") << 24 << 0 << 0 << QByteArray("0100 0200 FDFF FFFF") << "temp=0.5 accel=2"
                                   << "ax=2 ay=4 az=-6 t=32767.5";

        // Group E: words divided by 4 toward zero; temperature q + 1185 and ADC q + 8192 unless q is 0.
        QTest::newRow("E zero quotients") << 11 << 0 << 0 << QByteArray("0300 FDFF 0400 0300 0000") << ""
                                          << "ax=0 ay=0 az=1 t=0 adc=0";
        QTest::newRow("E offsets") << 11 << 0 << 0 << QByteArray("FCFF 0800 0000 0400 0400") << ""
                                   << "ax=-1 ay=2 az=0 t=1186 adc=8193";
        // The zero test looks at the quotient, not at the word. -4 / 4 is -1, so the temperature
        // is (-1 + 1185) * 0.5 = 592, with the constant added before scaling. The ADC word -3
        // truncates to 0 and stays 0 without its 8192.
        QTest::newRow("E negative, scaled") << 11 << 0 << 0 << QByteArray("0000 0000 0000 FCFF FDFF")
                                            << "temp=0.5 adc=2" << "ax=0 ay=0 az=0 t=592 adc=0";
        QTest::newRow("E ADC scaled") << 11 << 0 << 0 << QByteArray("0000 0000 0000 0000 0800") << "adc=0.5"
                                      << "ax=0 ay=0 az=0 t=0 adc=4097";

        // Group F: rate and temperature divided by 64 toward zero.
        QTest::newRow("F temperature -63") << 12 << 0 << 0 << QByteArray("0500 C1FF") << "" << "r=5 t=0";
        // -64 / 64 is -1, so the temperature is -1 * 0.5 + 10 = 9.5. The rate word is not divided:
        // -5 * 0.5 is -2.5.
        QTest::newRow("F temperature -64, scaled") << 12 << 0 << 0 << QByteArray("FBFF C0FF")
                                                   << "rate=0.5 temp=0.5 offset=10" << "r=-2.5 t=9.5";

        // Group G: rate x, y and temperature.
        QTest::newRow("G") << 13 << 0 << 0 << QByteArray("0100 FFFF 1000") << "rate=2 temp=2 offset=1"
                           << "rx=2 ry=-2 t=33";

        // Group H: IMU words.
        QTest::newRow("H 21 16-bit") << 21 << 16 << 0 << QByteArray("0100 FFFF 0080 0200 0000 FF7F FFFF") << ""
                                     << "gx=65536 gy=-65536 gz=-2147483648 ax=131072 ay=0 az=2147418112 t=-1";
        // With 32 data bits a word is one little-endian int32: 02 00 01 00 is 0x00010002, 65538.
        // In the 16-bit row before, the word fills the upper half of the 32-bit value, so 1
        // becomes 65536. The temperature stays a 16-bit word in both.
        QTest::newRow("H 21 32-bit") << 21 << 32 << 0
                                     << QByteArray("02000100 FFFFFFFF 00000080 01000000 00000100 FFFFFF7F FFFF")
                                     << "temp=2"
                                     << "gx=65538 gy=-1 gz=-2147483648 ax=1 ay=65536 az=2147483647 t=-2";
        QTest::newRow("H 21 other bits: 16-bit") << 21 << 8 << 0 << QByteArray("0100 0000 0000 0000 0000 0200 0100")
                                                 << "accel=0.5"
                                                 << "gx=65536 gy=0 gz=0 ax=0 ay=0 az=65536 t=1";
        QTest::newRow("H 23 32-bit") << 23 << 32 << 0
                                     << QByteArray("02000100 00000000 00000000 00000000 00000000 03000000 0A00")
                                     << "gyro=0.5 temp=0.25"
                                     << "gx=32769 gy=0 gz=0 ax=0 ay=0 az=3 t=2.5";
        // Type 22 sends accel before gyro and the upper half of a 32-bit word first, each half
        // little-endian: 01 00 02 00 is 0x0001 then 0x0002, so 65538. The temperature is -1 * 2 +
        // 30 = 28.
        QTest::newRow("H 22 32-bit halves") << 22 << 32 << 0
                                            << QByteArray("01000200 FFFF0000 00800000 00000100 00000000 00000000 FFFF")
                                            << "temp=2 offset=30"
                                            << "ax=65538 ay=-65536 az=-2147483648 gx=1 gy=0 gz=0 t=28";
        QTest::newRow("H 22 16-bit, accel first") << 22 << 16 << 0
                                                  << QByteArray("0100 0000 0000 0000 0000 FFFF 0500") << "offset=1"
                                                  << "ax=65536 ay=0 az=0 gx=0 gy=0 gz=-65536 t=6";
        // For a width other than 16 or 32, type 22 falls back to 32 bits, whereas type 21 above
        // falls back to 16.
        QTest::newRow("H 22 other bits: 32-bit") << 22 << 8 << 0
                                                 << QByteArray("00000100 00000000 00000000 00000000 00000000 00000000 0000")
                                                 << "" << "ax=1 ay=0 az=0 gx=0 gy=0 gz=0 t=0";
        // Models 30 and 31 carry plain 16-bit values that are not widened, even when 32 data bits
        // are given, so the word 1 stays 1. The type 20 temperature is unsigned: FF FF is 65535.
        QTest::newRow("H 20 model 31: plain int16") << 20 << 32 << 31
                                                    << QByteArray("0100 FFFF 0200 0300 0400 0500 FFFF") << ""
                                                    << "gx=1 gy=-1 gz=2 ax=3 ay=4 az=5 t=65535";
        QTest::newRow("H 20 model 30, scaled") << 20 << 16 << 30
                                               << QByteArray("0100 0000 0000 0000 0000 0000 0100") << "gyro=0.5 temp=3"
                                               << "gx=0.5 gy=0 gz=0 ax=0 ay=0 az=0 t=3";
        // Models 33 to 35 follow the data width: a 16-bit word moves to the upper half, so 1 reads
        // 65536, and a 32-bit word is taken whole.
        QTest::newRow("H 20 model 34 16-bit") << 20 << 16 << 34
                                              << QByteArray("0100 0000 0000 0000 0000 0000 FFFF") << ""
                                              << "gx=65536 gy=0 gz=0 ax=0 ay=0 az=0 t=65535";
        QTest::newRow("H 20 model 33 32-bit") << 20 << 32 << 33
                                              << QByteArray("02000100 00000000 00000000 00000000 00000000 FFFFFFFF 0200")
                                              << "" << "gx=65538 gy=0 gz=0 ax=0 ay=0 az=-1 t=2";
        QTest::newRow("H 20 model 35 other bits") << 20 << 8 << 35
                                                  << QByteArray("0100 0000 0000 0000 0000 0000 0000") << ""
                                                  << "gx=65536 gy=0 gz=0 ax=0 ay=0 az=0 t=0";
        // Every word in the block is 1, yet the channels expect 0: a model without a known layout
        // leaves the values at zero, and create still returns a decoder with no error.
        QTest::newRow("H 20 unknown model: nothing") << 20 << 16 << 36
                                                     << QByteArray("0100 0100 0100 0100 0100 0100 0100") << ""
                                                     << "gx=0 gy=0 gz=0 ax=0 ay=0 az=0 t=0";
    }

    void layouts()
    {
        QFETCH(int, type);
        QFETCH(int, data_bits);
        QFETCH(int, model_code);
        QFETCH(QByteArray, block);
        QFETCH(QString, scales);
        QFETCH(QString, channels);

        const auto payload = message(block);
        QString error;
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, type, uint8_t(data_bits), model_code, &error));
        QVERIFY2(decoder, qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(decoder->time, 2.5);
        QCOMPARE(decoder->status, uint8_t(5));
        QCOMPARE(decoder->rate_code, uint16_t(0x0102));
        // Every block byte is consumed (the unknown type 20 model reads nothing).
        QCOMPARE(decoder->cursor, uint64_t(model_code == 36 ? 11 : payload.size()));

        const Channels got = scaled_channels(decoder.get(), parse_scales(scales));
        const Channels want = parse_channels(channels);
        // The key sets are compared first, so a missing or extra channel fails. Otherwise
        // got.value() would return 0 for an absent key and could match an expected 0 in the loop.
        QCOMPARE(got.keys(), want.keys());
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            QVERIFY2(got.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: got %2, want %3").arg(it.key()).arg(got.value(it.key())).arg(it.value())));
    }

    // Each row: a payload one byte short of what its type needs. Nothing may be read past its
    // end (the sanitizers check), the message is dropped with a reason, and a sound message
    // right after it decodes normally.
    void short_payloads_data()
    {
        // Both lengths count the header: type 2 needs 11 + 6 = 17. For an empty payload or a cut
        // header the error still has to state the full length.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("data_bits");
        QTest::addColumn<int>("model_code");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("needed");

        QTest::newRow("empty") << 2 << 16 << 0 << 0 << 17;
        QTest::newRow("header cut") << 9 << 16 << 0 << 10 << 17;
        QTest::newRow("header only") << 7 << 16 << 0 << 11 << 22;
        // One byte less than needed, for instance 21 of 22 for type 7. Model 31 matters for type
        // 20, which needs a known model to have a block at all.
        for (const auto& entry : block_lengths)
            QTest::addRow("type %d", entry.first) << entry.first << 16 << 31 << 11 + entry.second - 1
                                                  << 11 + entry.second;
        // Six 32-bit words and a 16-bit temperature take 26 bytes, 37 with the header.
        QTest::newRow("type 21 32-bit") << 21 << 32 << 0 << 36 << 37;
        QTest::newRow("type 22 32-bit") << 22 << 32 << 0 << 36 << 37;
        QTest::newRow("type 23 32-bit") << 23 << 32 << 0 << 36 << 37;
        QTest::newRow("type 20 model 34 32-bit") << 20 << 32 << 34 << 36 << 37;
        QTest::newRow("type 20 model 33 16-bit") << 20 << 16 << 33 << 24 << 25;
    }

    void short_payloads()
    {
        QFETCH(int, type);
        QFETCH(int, data_bits);
        QFETCH(int, model_code);
        QFETCH(int, length);
        QFETCH(int, needed);

        const std::vector<uint8_t> cut(std::size_t(length), uint8_t(0x11));  // exact capacity
        QString error;
        QVERIFY(!QPayload::create(cut, type, uint8_t(data_bits), model_code, &error));
        QVERIFY2(error.contains(QStringLiteral("%1 bytes, type %2 needs %3").arg(length).arg(type).arg(needed)),
                 qPrintable(error));

        const std::vector<uint8_t> sound(std::size_t(needed), uint8_t(0x11));
        // error still holds the reason from the dropped payload, so finding it empty afterwards
        // shows that a successful create clears it.
        std::unique_ptr<QPayload> decoder(QPayload::create(sound, type, uint8_t(data_bits), model_code, &error));
        QVERIFY2(decoder && decoder->is_complete(), qPrintable(error));
        QVERIFY(error.isEmpty());
    }

    // A decoder built directly on a short payload stays empty instead of decoding in part.
    void short_block_decodes_nothing()
    {
        // Seven block bytes where type 8 needs eight, so 18 bytes against 19. Direct construction
        // has no null result to signal this, so is_complete() has to be asked. The three accel
        // words are present in full and must still read 0.
        const auto payload = message("0100 0200 0300 FF");
        QPayload_TVA76x decoder(payload, 8);
        QVERIFY(!decoder.is_complete());
        QCOMPARE(decoder.required_length(), std::size_t(19));
        QCOMPARE(decoder.time, 2.5);  // the header itself was whole
        QCOMPARE(decoder.raw_accel[0], int16_t(0));
        QCOMPARE(decoder.temperature, 0.0);

        QPayload_TVI81x imu(bytes("0000"), 32, 21);
        QVERIFY(!imu.is_complete());
        QCOMPARE(imu.required_length(), std::size_t(37));
        QCOMPARE(imu.raw_gyro[0], 0);
    }

    // Type 2 uses six of the ten block bytes, so the trailing FF bytes are left alone.
    void longer_payload_reads_its_block_only()
    {
        const auto payload = message("1000 2000 3000 FFFF FFFF");
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, 2));
        QVERIFY(decoder);
        QCOMPARE(decoder->cursor, uint64_t(17));
        QCOMPARE(qobject_cast<QPayload_TVA6xxD*>(decoder.get())->raw_accel[2], int16_t(0x30));
    }

    void types_without_decoder_data()
    {
        QTest::addColumn<int>("type");
        for (int type : {0, 1, 14, 17, 18, 19, 25, 26, 34, -1})
            QTest::addRow("type %d", type) << type;
    }

    // The 64 zero bytes exceed the longest one-sample block, so length cannot cause the null
    // result. error starts out filled to show that create empties it: null with an empty error
    // means no decoder for the type, null with a text means a short payload.
    void types_without_decoder()
    {
        QFETCH(int, type);
        QString error = QStringLiteral("stale");
        QVERIFY(!QPayload::create(message(QByteArray(2 * 64, '0')), type, 16, 0, &error));
        QVERIFY(error.isEmpty());
    }

    // Entry i of names is the class for block_lengths[i]. A type inserted in one list needs an
    // entry at the same place in the other, or the later rows pair the wrong class and names can
    // be read past its end.
    void decoder_classes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("class_name");
        const char* names[] = {"QPayload_TVA6xxD", "QPayload_TVA64xD", "QPayload_TVA64xD", "QPayload_TVA69x",
                               "QPayload_TVA720",  "QPayload_TVA73xD", "QPayload_TVA76x",  "QPayload_TVA78x",
                               "QPayload_TVR410",  "QPayload_TVA770",  "QPayload_TVGxxx",  "QPayload_TVGx5x",
                               "QPayload_TVI73x",  "QPayload_TVI81x",  "QPayload_TVI460",  "QPayload_TVI94x",
                               "QPayload_TVA3xx"};
        for (int i = 0; i < block_lengths.size(); ++i)
            QTest::addRow("type %d", block_lengths[i].first) << block_lengths[i].first << QByteArray(names[i]);
    }

    // Fourteen bytes cover the longest block at 16 bits, and model 31 gives type 20 a layout, so
    // one message serves every row.
    void decoder_classes()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, class_name);
        std::unique_ptr<QPayload> decoder(QPayload::create(message(QByteArray(2 * 14, '0')), type, 16, 31));
        check_decoder_class(decoder.get(), class_name);
    }

    // E0 93 04 is 300000 units, 3 s. The base class renders just the time and writes neither the
    // separator nor the row end it is given.
    void base_renderers_give_the_time()
    {
        const QPayload base(bytes("0000 E0930400 00000000 00"), 2);
        QCOMPARE(base.time, 3.0);
        QCOMPARE(base.to_csv(',', '\n'), QStringLiteral("3.0000000000"));
        QCOMPARE(base.to_calibration_csv(',', '\n'), QStringLiteral("3.0000000000"));
    }
};

// QTEST_MAIN supplies main(). The moc output is included after it because a Q_OBJECT class
// declared in a .cpp file needs its meta-object code in the same translation unit.
QTEST_MAIN(TestPayload)
#include "tst_payload.moc"
