/*
 * Checks how sensor sample blocks become text rows, from single numbers up to whole lines. The
 * number tests compare CsvNumber with QString::number, first on random values, then on a table of
 * edge cases. The row tests build a message from hex, let QPayload::create pick a decoder by type
 * number, push scales through its setters, optionally narrow the columns with a QSensors object,
 * and compare the CSV text with literals. The last test counts lines and fields instead of
 * comparing values. Qt Test runs a slot ending in _data before its namesake, which reads the
 * columns with QFETCH.
 */
#include <QtTest>

#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "CsvNumber.h"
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
#include "QSensors.h"

namespace {

// Header: rate code 0, time 1.5 s (150000 units of 10 us), status 0; then the block.
std::vector<uint8_t> message(const QByteArray& block_hex)
{
    // fromHex skips the spaces, so they only group bytes for the reader. The time is stored low
    // byte first: F0 49 02 is 0x0249F0 = 150000. The header comes to 11 bytes, and the block
    // starts right after it.
    const QByteArray raw = QByteArray::fromHex("0000 F049020000000000 00" + block_hex);
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// Scales as "accel=0.5 temp=2 offset=1"; every scale not named is 1, the offset 0.
struct Scales
{
    // These defaults matter as much as the named values, because apply_scales passes them to the
    // setters too. A row with an empty scales text therefore runs its decoder with scale 1 and
    // offset 0.
    double accel = 1, gyro = 1, angular = 1, temperature = 1, offset = 0, adc = 1;

    explicit Scales(const QString& text)
    {
        // SkipEmptyParts makes an empty text yield no items, so the defaults stay. Each item must
        // contain '=', because kv[1] is read without a check.
        for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList kv = item.split(QLatin1Char('='));
            // The last branch catches every name not listed above it, so a misspelt name ends up
            // in adc instead of being reported.
            double* target = kv[0] == "accel" ? &accel
                : kv[0] == "gyro"             ? &gyro
                : kv[0] == "angular"          ? &angular
                : kv[0] == "temp"             ? &temperature
                : kv[0] == "offset"           ? &offset
                                              : &adc;
            *target = kv[1].toDouble();
        }
    }
};

template <typename D>
bool scale_accel_only(QPayload* p, const Scales& s)
{
    // The cast gives null when p is not a D. The pointer is then returned as a bool, which tells
    // apply_scales whether this type matched and the search can stop.
    auto* d = qobject_cast<D*>(p);
    if (d)
        d->scale_accel(s.accel);
    return d;
}

template <typename D>
bool scale_imu(QPayload* p, const Scales& s)
{
    auto* d = qobject_cast<D*>(p);
    if (d) {
        d->scale_accel(s.accel);
        d->scale_gyro(s.gyro);
        // The choice has to be made at compile time: in a template the branch not taken is not
        // instantiated, so the one-argument call need not compile for QPayload_TVI460, nor the
        // two-argument call for the other types.
        if constexpr (std::is_same_v<D, QPayload_TVI460>)
            d->scale_temperature(s.temperature, s.offset);
        else
            d->scale_temperature(s.temperature);
    }
    return d;
}

// Calls every setter of the decoder once, as the board object does.
void apply_scales(QPayload* p, const Scales& s)
{
    // The || chain stops at the first helper that returns true, so one decoder is scaled by one
    // helper only. Decoders whose setters differ from both patterns fall through to the casts
    // below.
    if (scale_accel_only<QPayload_TVA6xxD>(p, s) || scale_accel_only<QPayload_TVA64xD>(p, s)
        || scale_accel_only<QPayload_TVA69x>(p, s) || scale_accel_only<QPayload_TVA720>(p, s)
        || scale_accel_only<QPayload_TVA78x>(p, s) || scale_imu<QPayload_TVI73x>(p, s)
        || scale_imu<QPayload_TVI81x>(p, s) || scale_imu<QPayload_TVI460>(p, s) || scale_imu<QPayload_TVI94x>(p, s))
        return;
    if (auto* d = qobject_cast<QPayload_TVA73xD*>(p)) {
        d->scale_accel(s.accel);
        d->scale_temperature(s.temperature);
    } else if (auto* d = qobject_cast<QPayload_TVA76x*>(p)) {
        d->scale_accel(s.accel);
        d->scale_temperature(s.temperature, s.offset);
    } else if (auto* d = qobject_cast<QPayload_TVA770*>(p)) {
        d->scale_accel(s.accel);
        d->scale_temperature(s.temperature);
        d->scale_external_adc(s.adc);
    } else if (auto* d = qobject_cast<QPayload_TVA3xx*>(p)) {
        d->scale_accel(s.accel);
        d->scale_temperature(s.temperature);
    } else if (auto* d = qobject_cast<QPayload_TVR410*>(p)) {
        d->scale_angular_accel(s.angular);
    } else if (auto* d = qobject_cast<QPayload_TVGxxx*>(p)) {
        d->scale_rate(s.gyro);
        d->scale_temperature(s.temperature, s.offset);
    } else if (auto* d = qobject_cast<QPayload_TVGx5x*>(p)) {
        d->scale_rate(s.gyro);
        d->scale_temperature(s.temperature, s.offset);
    } else {
        // A decoder type used in rows_data must have a branch above. QFAIL marks the running test
        // as failed, but it returns only from this function.
        QFAIL("decoder without setters in this test");
    }
}

// The sensor object's channel fields that the header is built from.
struct Sensor
{
    // The axis fields are bit masks with bit 0 for x, bit 1 for y and bit 2 for z, so 0x05 means x
    // and z. has_temperature is added to a field count as it stands and must be 0 or 1. Rows fill
    // this struct by position, so the member order is part of every Sensor{...} in the tables.
    int accel_axes = 0, angular_accel_axes = 0, gyro_axes = 0, has_temperature = 0;
};

void select_sensor(QPayload* p, const Sensor& s)
{
    // This object is destroyed when the function returns, before any row is written, so
    // select_columns has to take what it needs during the call.
    QSensors sensor;
    sensor.accel_axes = uint8_t(s.accel_axes);
    sensor.angular_accel_axes = uint8_t(s.angular_accel_axes);
    sensor.gyro_axes = uint8_t(s.gyro_axes);
    sensor.has_temperature = uint8_t(s.has_temperature);
    p->select_columns(sensor);
}

int bits(int mask)
{
    // Counts the three low bits and ignores higher ones: 0x07 gives 3, 0x05 gives 2, 0x01 gives 1.
    return ((mask >> 0) & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1);
}

// Rows of the data file as the caller writes them, joined with the given row end.
QString lines_of(std::initializer_list<const char*> lines, char row_end = '\n')
{
    // Each list element becomes one row. Long rows in the tables are split into adjacent literals
    // with no comma between them, which the language joins; a comma there would start a new row.
    QString text;
    for (const char* line : lines)
        text += QString::fromLatin1(line) + QLatin1Char(row_end);
    return text;
}

}  // namespace

// Needed so that addColumn and QFETCH can carry a Sensor through QVariant. It stands outside the
// unnamed namespace because the macro specialises a Qt template, which has to be done at global
// scope.
Q_DECLARE_METATYPE(Sensor)

class TestRows : public QObject
{
    Q_OBJECT

private slots:
    // The fast formatter against QString::number over random bit patterns, values of sample
    // size, exact ties (k / 2^j) and raw codes times scales, for 10 decimals and for others.
    void number_matches_qt_randomised()
    {
        // A constant seed gives the same sequence in every run, so a reported mismatch can be
        // reproduced.
        QRandomGenerator random(20240917);
        // Mismatches are counted and only the first is described, so a broken formatter yields one
        // readable message instead of stopping at an arbitrary value or flooding the log.
        int mismatches = 0;
        QString first;
        auto check = [&](double value, int decimals) {
            const QString expected = QString::number(value, 'f', decimals);
            const QString actual = CsvNumber::fixed(value, decimals);
            // The bytes written to the files come from the same formatter.
            QByteArray bytes;
            // The QByteArray overload is tested on the same value as the QString one, so the two
            // cannot drift apart unnoticed.
            CsvNumber::append_fixed(bytes, value, decimals);
            const QString written = QString::fromLatin1(bytes);
            if ((actual != expected || written != expected) && mismatches++ == 0)
                first = QStringLiteral("%1 with %2 decimals: %3 (bytes %4), expected %5")
                            .arg(value, 0, 'g', 17)
                            .arg(decimals)
                            .arg(actual, written, expected);
        };
        // Every fourth round picks 0 to 11 decimals, as bounded() excludes its upper limit. The
        // others use 10, the count the rows are written with.
        for (int i = 0; i < 100000; ++i) {
            const int decimals = i % 4 == 0 ? int(random.bounded(12)) : 10;
            // Any 64-bit pattern can turn up here, including NaNs, infinities, subnormals and huge
            // exponents. memcpy reinterprets the bits without breaking the aliasing rules.
            const uint64_t pattern = random.generate64();
            double any;
            std::memcpy(&any, &pattern, sizeof(any));
            check(any, decimals);
            // The shift leaves 53 bits, which a double holds exactly. The exponent runs from -100
            // to -21, so magnitudes stay below 2^32, about 4.3e9, and can fall on both sides of
            // the 1e8 limit of the fast range.
            double sized = std::ldexp(double(random.generate64() >> 11), int(random.bounded(80)) - 100);
            check(random.bounded(2) ? sized : -sized, decimals);
            // Dividing by a power of two is exact, so real ties occur. An odd k over 2^11 has
            // exactly 11 decimals ending in 5, which is a tie at 10 decimals.
            check(double(int64_t(random.bounded(1 << 30)) - (1 << 29)) / double(uint64_t(1) << random.bounded(45)),
                  decimals);
            // Imitates a signed 16-bit code times a scale of 9.78 divided by 2^0 to 2^21.
            check(double(int16_t(random.generate())) * (9.78 / double(1 << random.bounded(22))), decimals);
            // Imitates the time column: a 40-bit count of 10 us units in seconds, at most about
            // 1.1e7, which stays inside the fast range.
            check(double(random.generate64() >> 24) * 1e-5, decimals);
        }
        QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 mismatches; first: %2").arg(mismatches).arg(first)));
    }

    void number_edge_cases_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1.5") << 1.5 << "1.5000000000";
        QTest::newRow("-0.000123") << -0.000123 << "-0.0001230000";
        QTest::newRow("zero") << 0.0 << "0.0000000000";
        // The sign of an exact negative zero is dropped, while the next row keeps it for a
        // negative value that merely rounds to zero. A formatter has to tell these two cases
        // apart.
        QTest::newRow("negative zero") << -0.0 << "0.0000000000";
        QTest::newRow("negative, rounds to zero") << -1e-12 << "-0.0000000000";
        // 1/2048 is exactly 0.00048828125, halfway between two results at 10 decimals. Ties go
        // away from zero, so the last digit becomes 3 here and in the negative row too; rounding
        // half to even would give 2.
        QTest::newRow("tie goes up") << 1.0 / 2048 << "0.0004882813";
        QTest::newRow("negative tie goes down") << -1.0 / 2048 << "-0.0004882813";
        QTest::newRow("9.78") << 9.78 << "9.7800000000";
        // Near 1e8 neighbouring doubles are 2^-26, about 1.49e-8, apart. This literal and the one
        // ending in 98 further down both land on 1e8 - 2^-26, hence the shared text ending in
        // 9851.
        QTest::newRow("below the fast range") << 99999999.99999999 << "99999999.9999999851";
        QTest::newRow("large") << 1e20 << "100000000000000000000.0000000000";
        QTest::newRow("subnormal") << 5e-324 << "0.0000000000";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
        QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << "-inf";
        QTest::newRow("just below the fast range") << 99999999.99999998 << "99999999.9999999851";
        QTest::newRow("fast range ends") << 1e8 << "100000000.0000000000";
        QTest::newRow("no whole digits, ten decimals") << 0.9999999999 << "0.9999999999";
        // The fraction rounds to 10^10 units of the last decimal, so it has to carry into the
        // whole part instead of printing ten digits of an overflowed fraction.
        QTest::newRow("rounds up to a whole") << 0.99999999996 << "1.0000000000";
        QTest::newRow("smallest fraction") << 1e-10 << "0.0000000001";
        // Unlike 1/2048, 5e-11 has no exact binary form, so the stored double decides the rounding
        // and not the tie rule.
        QTest::newRow("half the smallest fraction") << -5e-11 << "-0.0000000001";
        QTest::newRow("whole number") << -12345678.0 << "-12345678.0000000000";
        QTest::newRow("smallest normal") << std::numeric_limits<double>::min() << "0.0000000000";
    }

    void number_edge_cases()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        // Qt's own result is checked against the table first, so a failure here points at the
        // expected text and a failure below at CsvNumber.
        QCOMPARE(QString::number(value, 'f', 10), expected);
        QCOMPARE(CsvNumber::fixed(value), expected);
        // Starting from "x," shows that append_fixed adds to the text already present and does not
        // replace it.
        QString appended = QStringLiteral("x,");
        CsvNumber::append_fixed(appended, value);
        QCOMPARE(appended, QStringLiteral("x,") + expected);
        QByteArray bytes("x,");
        CsvNumber::append_fixed(bytes, value);
        QCOMPARE(bytes, QByteArray("x,") + expected.toLatin1());
    }

    // The two rows of the one-sample decoders, from payload bytes through the setters.
    // `sensor` empty: the columns the block carries; an empty calibration row: no such layout.
    void rows_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("data_bits");
        QTest::addColumn<int>("model_code");
        QTest::addColumn<QString>("scales");
        QTest::addColumn<bool>("select");
        QTest::addColumn<Sensor>("sensor");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("calibration");

        // Only fills the sensor column. The rows that use it have select set to false, so its zero
        // masks are never applied.
        const Sensor all;
        // Words are signed with the low byte first: 1000 is 16, F0FF is -16 and 0001 is 256. The
        // calibration row ends in three temperature fields, which are zero because this block
        // carries no temperature.
        QTest::newRow("type 2")
            << 2 << QByteArray("1000 F0FF 0001") << 16 << 0 << "" << false << all
            << lines_of({"1.5000000000,16.0000000000,-16.0000000000,256.0000000000"})
            << lines_of({"1.5000000000,16.0000000000,-16.0000000000,256.0000000000,0.0000000000,0.0000000000,0.0000000000"});
        QTest::newRow("type 3, scaled") << 3 << QByteArray("0200 FEFF 0000") << 16 << 0 << "accel=0.25" << false << all
                                        << lines_of({"1.5000000000,0.5000000000,-0.5000000000,0.0000000000"})
                                        << lines_of({"1.5000000000,0.5000000000,-0.5000000000,0.0000000000,"
                                                 "0.0000000000,0.0000000000,0.0000000000"});
        // Here the high byte comes first and the value sits in the upper 12 bits: 0100 gives 0x010
        // = 16, times 0.5 is 8. FFF0 gives -1, and 7FF0 gives the maximum 2047.
        QTest::newRow("type 9, 12-bit words")
            << 9 << QByteArray("0100 FFF0 7FF0") << 16 << 0 << "accel=0.5" << false << all
            << lines_of({"1.5000000000,8.0000000000,-0.5000000000,1023.5000000000"})
            << lines_of({"1.5000000000,8.0000000000,-0.5000000000,1023.5000000000,0.0000000000,0.0000000000,0.0000000000"});
        // Acceleration uses three bytes, low byte first, with the value in the upper 20 bits:
        // 100000 is 16 / 16 = 1, times 2 is 2, and 000080 is the minimum -524288. The temperature
        // word 0100 is 1, and the expected -1023.5 equals (1 - 2048) * 0.5.
        QTest::newRow("type 7, with temperature")
            << 7 << QByteArray("100000 F0FFFF 000080 0100") << 16 << 0 << "accel=2 temp=0.5" << false << all
            << lines_of({"1.5000000000,2.0000000000,-2.0000000000,-1048576.0000000000,-1023.5000000000"})
            << lines_of({"1.5000000000,2.0000000000,-2.0000000000,-1048576.0000000000,"
                     "-1023.5000000000,-1023.5000000000,-1023.5000000000"});
        // The offset is added after scaling: FFFF is -1, and -1 * 0.25 + 20 = 19.75. The
        // calibration row repeats the one temperature for each axis.
        QTest::newRow("type 8, temperature offset")
            << 8 << QByteArray("0100 0200 0300 FFFF") << 16 << 0 << "temp=0.25 offset=20" << false << all
            << lines_of({"1.5000000000,1.0000000000,2.0000000000,3.0000000000,19.7500000000"})
            << lines_of({"1.5000000000,1.0000000000,2.0000000000,3.0000000000,19.7500000000,19.7500000000,19.7500000000"});
        // The acceleration words carry their value in the upper 14 bits, so 0800 is 8 / 4 = 2.
        // Five words go in, but only four values follow the time. The adc scale of 3 must leave no
        // trace in the row.
        QTest::newRow("type 11, external ADC not written")
            << 11 << QByteArray("0800 F8FF 0400 0400 0400") << 16 << 0 << "temp=0.5 adc=3" << false << all
            << lines_of({"1.5000000000,2.0000000000,-2.0000000000,1.0000000000,593.0000000000"})
            << lines_of({"1.5000000000,2.0000000000,-2.0000000000,1.0000000000,593.0000000000,593.0000000000,593.0000000000"});
        QTest::newRow("type 10, angular accel") << 10 << QByteArray("0100 FFF0 7FF0") << 16 << 0 << "angular=0.25"
                                                << false << all
                                                << lines_of({"1.5000000000,4.0000000000,-0.2500000000,511.7500000000"})
                                                << QString();
        // The temperature sits in the upper 10 bits of its word: 80FF is -128, and -128 / 64 = -2,
        // so the result is -2 * 0.5 + 25 = 24.
        QTest::newRow("type 12, rate and temperature")
            << 12 << QByteArray("6400 80FF") << 16 << 0 << "gyro=0.5 temp=0.5 offset=25" << false << all
            << lines_of({"1.5000000000,50.0000000000,24.0000000000"}) << QString();
        QTest::newRow("type 13, two rates") << 13 << QByteArray("0100 FEFF 0A00") << 16 << 0 << "gyro=0.5 offset=0.5"
                                            << false << all << lines_of({"1.5000000000,0.5000000000,-1.0000000000,10.5000000000"})
                                            << QString();
        // The block holds the gyro words first, but the row writes acceleration first. Each 16-bit
        // word counts as the upper half of a 32-bit value, so 0100 is 65536; the scale 1/65536
        // brings it back to 1.
        QTest::newRow("type 21, 16-bit words")
            << 21 << QByteArray("0100 FFFF 0000 0200 0000 FEFF 0A00") << 16 << 0
            << "accel=0.0000152587890625 gyro=0.0000152587890625 temp=0.5" << false << all
            << lines_of({"1.5000000000,2.0000000000,0.0000000000,-2.0000000000,1.0000000000,-1.0000000000,0.0000000000,"
                     "5.0000000000"})
            << lines_of({"1.5000000000,2.0000000000,0.0000000000,-2.0000000000,5.0000000000,5.0000000000,5.0000000000,"
                     "1.0000000000,-1.0000000000,0.0000000000,5.0000000000,5.0000000000,5.0000000000"});
        // Each 32-bit value is two words with the upper half first, while the bytes inside a word
        // are low first: 01000200 is 0x00010002 = 65538. The temperature 1400 is 20 * 0.5 + 1 =
        // 11.
        QTest::newRow("type 22, 32-bit halves, accel first")
            << 22 << QByteArray("01000200 00000000 00000000 00000000 00000000 00000100 1400") << 32 << 0
            << "temp=0.5 offset=1" << false << all
            << lines_of({"1.5000000000,65538.0000000000,0.0000000000,0.0000000000,0.0000000000,0.0000000000,1.0000000000,"
                     "11.0000000000"})
            << lines_of({"1.5000000000,65538.0000000000,0.0000000000,0.0000000000,11.0000000000,11.0000000000,11.0000000000,"
                     "0.0000000000,0.0000000000,1.0000000000,11.0000000000,11.0000000000,11.0000000000"});
        // Gyro words precede acceleration in this block, so 4, 5, 6 come out first. The
        // temperature is unsigned: FFFF is 65535 * 0.5 = 32767.5, not -0.5.
        QTest::newRow("type 20, model 31") << 20 << QByteArray("0100 0200 0300 0400 0500 0600 FFFF") << 16 << 31
                                           << "temp=0.5" << false << all
                                           << lines_of({"1.5000000000,4.0000000000,5.0000000000,6.0000000000,1.0000000000,"
                                                    "2.0000000000,3.0000000000,32767.5000000000"})
                                           << lines_of({"1.5000000000,4.0000000000,5.0000000000,6.0000000000,32767.5000000000,"
                                                    "32767.5000000000,32767.5000000000,1.0000000000,2.0000000000,"
                                                    "3.0000000000,32767.5000000000,32767.5000000000,32767.5000000000"});

        // Parts whose sensor object leaves channels out: the rows carry exactly the header's.
        const QByteArray tva3xx("0100 0200 0300 FFFF");
        QTest::newRow("TVA310: x, y, z, temperature")
            << 24 << tva3xx << 16 << 0 << "temp=0.5" << true << Sensor{0x07, 0, 0, 1}
            << lines_of({"1.5000000000,1.0000000000,2.0000000000,3.0000000000,32767.5000000000"})
            << lines_of({"1.5000000000,1.0000000000,2.0000000000,3.0000000000,32767.5000000000,32767.5000000000,"
                     "32767.5000000000"});
        // The mask trims the data row but not the acceleration in the calibration row, which keeps
        // y and z. With has_temperature at 0, the calibration temperatures are written as zero
        // even though the block holds FFFF.
        QTest::newRow("TVA314: x only, no temperature")
            << 24 << tva3xx << 16 << 0 << "temp=0.5" << true << Sensor{0x01, 0, 0, 0}
            << lines_of({"1.5000000000,1.0000000000"})
            << lines_of({"1.5000000000,1.0000000000,2.0000000000,3.0000000000,0.0000000000,0.0000000000,0.0000000000"});
        // Mask 0x05 drops y from the middle of the data row, so columns have to be chosen bit by
        // bit and not as the first two.
        QTest::newRow("TVA329: x, z, temperature")
            << 24 << tva3xx << 16 << 0 << "temp=0.5" << true << Sensor{0x05, 0, 0, 1}
            << lines_of({"1.5000000000,1.0000000000,3.0000000000,32767.5000000000"})
            << lines_of({"1.5000000000,1.0000000000,2.0000000000,3.0000000000,32767.5000000000,32767.5000000000,"
                     "32767.5000000000"});
        // The second rate is left out of the row but still occupies its word in the block, so the
        // temperature must come from the third word: 10 + 0.5 = 10.5.
        QTest::newRow("TVG157: one rate of two") << 13 << QByteArray("0100 FEFF 0A00") << 16 << 0 << "gyro=0.5 offset=0.5"
                                                 << true << Sensor{0, 0, 0x01, 1}
                                                 << lines_of({"1.5000000000,0.5000000000,10.5000000000"}) << QString();
        QTest::newRow("TVG252: both rates") << 13 << QByteArray("0100 FEFF 0A00") << 16 << 0 << "gyro=0.5 offset=0.5"
                                            << true << Sensor{0, 0, 0x03, 1}
                                            << lines_of({"1.5000000000,0.5000000000,-1.0000000000,10.5000000000"})
                                            << QString();
        // A mask naming a channel the block does not carry adds no field.
        QTest::newRow("type 2 under a mask with temperature")
            << 2 << QByteArray("1000 F0FF 0001") << 16 << 0 << "" << true << Sensor{0x07, 0x07, 0x07, 1}
            << lines_of({"1.5000000000,16.0000000000,-16.0000000000,256.0000000000"})
            << lines_of({"1.5000000000,16.0000000000,-16.0000000000,256.0000000000,0.0000000000,0.0000000000,0.0000000000"});
    }

    void rows()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, block);
        QFETCH(int, data_bits);
        QFETCH(int, model_code);
        QFETCH(QString, scales);
        QFETCH(bool, select);
        QFETCH(Sensor, sensor);
        QFETCH(QString, data);
        QFETCH(QString, calibration);

        QString error;
        std::unique_ptr<QPayload> payload(
            QPayload::create(message(block), type, uint8_t(data_bits), model_code, &error));
        QVERIFY2(payload, qPrintable(error));
        // The setters run even for an empty scales text. They come before the rows are written,
        // because to_csv is expected to show scaled values.
        apply_scales(payload.get(), Scales(scales));
        // Without this call the decoder keeps its own default columns, which is what the rows with
        // select false check.
        if (select)
            select_sensor(payload.get(), sensor);
        QCOMPARE(payload->to_csv(',', '\n'), data);
        // Compared before the branch below, so a decoder that wrongly gains or loses its
        // calibration row fails here and is not skipped silently.
        QCOMPARE(payload->has_calibration_row(), !calibration.isEmpty());
        if (payload->has_calibration_row())
            QCOMPARE(payload->to_calibration_csv(',', '\n'), calibration);
    }

    // The examples as written: type 2, time 1.5 s, accel (0.1, -0.2, 9.78).
    void example_rows()
    {
        // The block is all zeros and the accel fields are then set directly, with no setter
        // called. The rows must print these fields as they stand, while the time still comes from
        // the header.
        QPayload_TVA6xxD payload(message("000000000000"), 2);
        payload.accel[0] = 0.1;
        payload.accel[1] = -0.2;
        payload.accel[2] = 9.78;
        QCOMPARE(payload.to_csv(',', '\n'), QStringLiteral("1.5000000000,0.1000000000,-0.2000000000,9.7800000000\n"));
        QCOMPARE(payload.to_calibration_csv(',', '\n'),
                 QStringLiteral("1.5000000000,0.1000000000,-0.2000000000,9.7800000000,0.0000000000,0.0000000000,"
                                "0.0000000000\n"));
        // The caller's separator and row end are used unchanged.
        QCOMPARE(payload.to_csv(';', '\r'), QStringLiteral("1.5000000000;0.1000000000;-0.2000000000;9.7800000000\r"));
        // Neither character exists in Latin-1, so this fails if a separator or row end is narrowed
        // to a char on the way.
        QCOMPARE(payload.to_calibration_csv(QChar(0x2502), QChar(0x2029)),
                 QStringLiteral("1.5000000000\u25020.1000000000\u2502-0.2000000000\u25029.7800000000\u2502"
                                "0.0000000000\u25020.0000000000\u25020.0000000000\u2029"));
    }

    // Every decoder type with its families' channel fields: each data row has as many fields
    // as the data header names (time, each axis present, the temperature when present), each
    // calibration row as many as the calibration header (time, then six per triad present),
    // and a block gives one line per sample, each ended by the row end.
    void row_fields_match_the_header_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("model_code");
        QTest::addColumn<Sensor>("sensor");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("calibration_layout");
        // Sensor lists the acceleration, angular acceleration and gyro masks and then the
        // temperature flag. The lines value is 1 for one-sample types and 60 or 64 for types whose
        // block holds many samples.
        QTest::newRow("TVA6xxD") << 2 << 0 << Sensor{0x07, 0, 0, 0} << 1 << true;
        QTest::newRow("TVA64xD") << 3 << 0 << Sensor{0x07, 0, 0, 0} << 1 << true;
        QTest::newRow("TVA647") << 4 << 0 << Sensor{0x07, 0, 0, 0} << 1 << true;
        QTest::newRow("TVA69x") << 5 << 0 << Sensor{0x07, 0, 0, 0} << 1 << true;
        QTest::newRow("TVA720") << 6 << 0 << Sensor{0x07, 0, 0, 0} << 1 << true;
        QTest::newRow("TVA73xD") << 7 << 0 << Sensor{0x07, 0, 0, 1} << 1 << true;
        QTest::newRow("TVA76x") << 8 << 0 << Sensor{0x07, 0, 0, 1} << 1 << true;
        QTest::newRow("TVA78x") << 9 << 0 << Sensor{0x07, 0, 0, 0} << 1 << true;
        QTest::newRow("TVR410") << 10 << 0 << Sensor{0, 0x07, 0, 0} << 1 << false;
        QTest::newRow("TVA770") << 11 << 0 << Sensor{0x07, 0, 0, 1} << 1 << true;
        QTest::newRow("TVGxxx") << 12 << 0 << Sensor{0, 0, 0x01, 1} << 1 << false;
        QTest::newRow("TVG252") << 13 << 0 << Sensor{0, 0, 0x03, 1} << 1 << false;
        QTest::newRow("TVG157") << 13 << 0 << Sensor{0, 0, 0x01, 1} << 1 << false;
        QTest::newRow("TVA655") << 15 << 0 << Sensor{0x07, 0, 0, 0} << 60 << true;
        QTest::newRow("TVA80x") << 16 << 0 << Sensor{0x07, 0, 0, 1} << 60 << true;
        QTest::newRow("TVI731") << 20 << 31 << Sensor{0x07, 0, 0x07, 1} << 1 << true;
        QTest::newRow("TVI736") << 20 << 34 << Sensor{0x07, 0, 0x07, 1} << 1 << true;
        QTest::newRow("TVI81x") << 21 << 0 << Sensor{0x07, 0, 0x07, 1} << 1 << true;
        QTest::newRow("TVI460") << 22 << 0 << Sensor{0x07, 0, 0x07, 1} << 1 << true;
        QTest::newRow("TVI94x") << 23 << 0 << Sensor{0x07, 0, 0x07, 1} << 1 << true;
        QTest::newRow("TVA310") << 24 << 20 << Sensor{0x07, 0, 0, 1} << 1 << true;
        // Only x is present, yet the calibration row must still have 7 fields: a triad counts in
        // full as soon as one of its axes is set.
        QTest::newRow("TVA314") << 24 << 21 << Sensor{0x01, 0, 0, 0} << 1 << true;
        QTest::newRow("TVA317") << 24 << 22 << Sensor{0x07, 0, 0, 1} << 1 << true;
        QTest::newRow("TVA329") << 24 << 23 << Sensor{0x05, 0, 0, 1} << 1 << true;
        QTest::newRow("TVG37x") << 27 << 0 << Sensor{0, 0, 0x01, 1} << 64 << false;
        QTest::newRow("TVA21x") << 28 << 0 << Sensor{0x01, 0, 0, 0} << 64 << false;
        QTest::newRow("TVI208") << 29 << 0 << Sensor{0x01, 0, 0, 0} << 64 << false;
        QTest::newRow("TVA73xA") << 30 << 0 << Sensor{0x07, 0, 0, 1} << 64 << true;
        QTest::newRow("TVA6xxA") << 31 << 0 << Sensor{0x07, 0, 0, 0} << 64 << true;
        QTest::newRow("TVA652") << 32 << 0 << Sensor{0x07, 0, 0, 0} << 64 << true;
        QTest::newRow("TVA746") << 33 << 0 << Sensor{0x07, 0, 0, 1} << 64 << true;
    }

    void row_fields_match_the_header()
    {
        QFETCH(int, type);
        QFETCH(int, model_code);
        QFETCH(Sensor, sensor);
        QFETCH(int, lines);
        QFETCH(bool, calibration_layout);
        // A block long enough for every type (the longest is 1035 bytes), of non-zero bytes.
        const std::vector<uint8_t> payload = message(QByteArray(2 * 1024, '3'));
        // The 2048 '3' characters are hex digits and make 1024 bytes of 0x33. With the 11 header
        // bytes that is exactly the 1035 bytes of the longest type.
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, type, 16, model_code));
        QVERIFY(decoder);
        select_sensor(decoder.get(), sensor);

        // QVERIFY and QCOMPARE return only from this lambda when they fail, so the caller has to
        // ask whether the test has already failed.
        auto check = [lines](const QString& text, int fields) {
            QVERIFY(text.endsWith(QLatin1Char('\n')));
            // Dropping the last row end first keeps split from adding an empty row, which would
            // make the line count one too high.
            const QStringList rows = text.chopped(1).split(QLatin1Char('\n'));
            QCOMPARE(rows.size(), lines);
            for (const QString& row : rows)
                QCOMPARE(row.count(QLatin1Char(',')) + 1, fields);
        };
        // For mask 0x05 with temperature this is 1 + 2 + 0 + 0 + 1 = 4 fields; for a full accel
        // and gyro part with temperature it is 1 + 3 + 0 + 3 + 1 = 8.
        check(decoder->to_csv(',', '\n'), 1 + bits(sensor.accel_axes) + bits(sensor.angular_accel_axes)
                                               + bits(sensor.gyro_axes) + sensor.has_temperature);
        // Stops here after a failure inside the lambda, so the calibration checks do not add
        // follow-on errors.
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(decoder->has_calibration_row(), calibration_layout);
        // to_calibration_csv is called only for types that have this layout. A triad takes three
        // axis values and three temperatures, so accel with gyro gives 1 + 6 + 6 = 13 fields.
        if (calibration_layout)
            check(decoder->to_calibration_csv(',', '\n'),
                  1 + (sensor.accel_axes ? 6 : 0) + (sensor.gyro_axes ? 6 : 0));
    }
};

// The Q_OBJECT class is defined in a source file, so the .moc include below has to bring in its
// meta-object code.
QTEST_MAIN(TestRows)
#include "tst_rows.moc"
