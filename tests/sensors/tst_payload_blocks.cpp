/*
 * Checks the decoders of messages that carry a block of samples: 16-bit words, interleaved by
 * sample, for types 15 and 16, and 32-bit ADC words, one run of 64 per channel, for types 27 to
 * 33. Helpers write a whole message into a byte vector, and tests overwrite words at computed
 * offsets before QPayload::create decodes it. run_setters applies the scales for whichever class
 * came back and copies times, raw and scaled channels into one common structure. It also leaves
 * the scaled values in the decoder, which the text-output tests rely on.
 */
#include <QtTest>

#include <cmath>
#include <memory>

#include "DecoderClassCheck.h"
#include "QPayload.h"
#include "QPayload_TVA21x.h"
#include "QPayload_TVA652.h"
#include "QPayload_TVA655.h"
#include "QPayload_TVA6xxA.h"
#include "QPayload_TVA73xA.h"
#include "QPayload_TVA746.h"
#include "QPayload_TVA80x.h"
#include "QPayload_TVG37x.h"
#include "QPayload_TVI208.h"

// Decoders of the sensor-data messages that carry many samples: the 60-sample blocks of types
// 15 and 16 and the 64-sample ADC blocks of types 27 to 33.

namespace {

// This is 2^22, stored as the bytes 00 00 40. The 24-bit codes reach 16777215, so centred values
// run unevenly from -4194304 to 12582911.
constexpr uint32_t midscale = 4194304;  // ADC code of a zero input

// Builds the 11 header bytes, low byte first. ticks counts units of 10 microseconds: 100000 is 1 s
// and is stored as A0 86 01 followed by five zeros.
std::vector<uint8_t> header(uint16_t rate_code, uint64_t ticks, uint8_t status = 0)
{
    std::vector<uint8_t> p = {uint8_t(rate_code), uint8_t(rate_code >> 8)};
    for (int b = 0; b < 8; ++b)
        p.push_back(uint8_t(ticks >> (8 * b)));
    p.push_back(status);
    return p;
}

// Overwrites two bytes in place, low byte first, so the vector must already reach at + 2. The
// unsigned conversion wraps modulo 2^16 and yields two's complement: -8 is stored as F8 FF.
void put_i16(std::vector<uint8_t>& p, std::size_t at, int v)
{
    p[at] = uint8_t(v);
    p[at + 1] = uint8_t(uint16_t(v) >> 8);
}

// The lower 24 bits of code are stored low byte first, so 200 becomes C8 00 00. The fourth byte is
// settable because the decoders have to ignore it.
void put_adc(std::vector<uint8_t>& p, std::size_t at, uint32_t code, uint8_t unused = 0)
{
    p[at] = uint8_t(code);
    p[at + 1] = uint8_t(code >> 8);
    p[at + 2] = uint8_t(code >> 16);
    p[at + 3] = unused;
}

// Block bytes of a full message of each multi-sample type (type 16: 60 samples).
std::size_t block_length(int type)
{
    // The sizes are samples * channels * word size: 60 * 3 * 2 = 360 for type 15, 60 * 4 * 2 = 480
    // for type 16, 64 * 2 * 4 = 512 for type 27. Any other type also falls into the default, so
    // pass only types from all_types.
    switch (type) {
    case 15: return 360;
    case 16: return 480;
    case 27: return 512;
    case 28:
    case 29: return 256;
    case 31:
    case 32: return 768;
    default: return 1024;  // 30, 33
    }
}

const QList<int> adc_types = {27, 28, 29, 30, 31, 32, 33};
// The order matters: decoder_classes_data() pairs entry i with entry i of its class names.
const QList<int> all_types = {15, 16, 27, 28, 29, 30, 31, 32, 33};

// A full message whose ADC words all read mid-scale (zero input).
std::vector<uint8_t> message(int type, uint16_t rate_code, uint64_t ticks, uint8_t status = 0)
{
    // The resize fills the block with zeros, which is already a zero input for the 16-bit words of
    // types 15 and 16. ADC words need midscale instead, since code 0 is their lowest value.
    // Temperature words of the ADC types get midscale too.
    std::vector<uint8_t> p = header(rate_code, ticks, status);
    p.resize(p.size() + block_length(type), 0);
    if (adc_types.contains(type))
        for (std::size_t at = QPayload::header_size; at < p.size(); at += 4)
            put_adc(p, at, midscale);
    return p;
}

// Tests fill this by position: {0.5, 0.25, -10} is value, temperature scale and offset, and
// members left out keep their defaults. Reordering the members would change those calls without a
// compile error.
struct Scales
{
    double value = 1;  // accel or rate
    double temperature = 1;
    double offset = 0;
};

// What the board object reads from a decoder once its setters have run: the sample times and
// the channels in block order (accel x, y, z or rate, then temperature), scaled and raw.
struct Decoded
{
    // In channels and raw the first index is the channel and the second the sample: raw[3][0] is
    // the type 16 temperature of sample 0. Both lists grow in step.
    std::vector<double> times;
    QList<std::vector<double>> channels;
    QList<std::vector<double>> raw;
};

// Copies the first n elements as double, which holds the 16-bit and 24-bit raw values exactly. n
// is passed for QPayload_TVA80x, where only the first count elements are filled.
template <typename T, std::size_t N>
std::vector<double> values(const T (&a)[N], std::size_t n = N)
{
    return std::vector<double>(a, a + n);
}

template <typename Block>
void axis(Block& b, const Scales& s, Decoded& out)
{
    b.scale_accel(s.value);
    out.times = values(b.times);
    out.channels = {values(b.accel)};
    out.raw = {values(b.raw_accel)};
}

// Appends x, y and z, so out has to come in without channels for the index to match the axis.
template <typename Block>
void triad(Block& b, const Scales& s, Decoded& out)
{
    b.scale_accel(s.value);
    out.times = values(b.times);
    for (int a = 0; a < 3; ++a) {
        out.channels.append(values(b.accel[a]));
        out.raw.append(values(b.raw_accel[a]));
    }
}

// The temperature is appended after the axes and so becomes the last channel, where adc_words()
// and rows() look for it.
template <typename Block>
void triad_temperature(Block& b, const Scales& s, Decoded& out)
{
    triad(b, s, out);
    b.scale_temperature(s.temperature, s.offset);
    out.channels.append(values(b.temperature));
    out.raw.append(values(b.raw_temperature));
}

// Brings the decoder classes to one form: the cast that succeeds selects the setters and the copy.
// The result is independent of the decoder, but the setters change the decoder as well, so a later
// to_csv prints scaled values. A class not listed yields an empty result, which the size checks in
// the tests notice.
Decoded run_setters(QPayload* p, const Scales& s)
{
    Decoded out;
    if (auto* d = qobject_cast<QPayload_TVA655*>(p)) {
        triad(*d, s, out);
    } else if (auto* d = qobject_cast<QPayload_TVA80x*>(p)) {
        // This class holds a variable number of samples, so each copy stops at count. Its
        // temperature setter takes no offset, and s.offset has no effect here.
        d->scale_accel(s.value);
        d->scale_temperature(s.temperature);
        out.times = values(d->times, d->count);
        for (int a = 0; a < 3; ++a) {
            out.channels.append(values(d->accel[a], d->count));
            out.raw.append(values(d->raw_accel[a], d->count));
        }
        out.channels.append(values(d->temperature, d->count));
        out.raw.append(values(d->raw_temperature, d->count));
    } else if (auto* d = qobject_cast<QPayload_TVG37x*>(p)) {
        d->scale_rate(s.value);
        d->scale_temperature(s.temperature, s.offset);
        out.times = values(d->times);
        out.channels = {values(d->rate), values(d->temperature)};
        out.raw = {values(d->raw_rate), values(d->raw_temperature)};
    } else if (auto* d = qobject_cast<QPayload_TVA21x*>(p)) {
        axis(*d, s, out);
    } else if (auto* d = qobject_cast<QPayload_TVI208*>(p)) {
        axis(*d, s, out);
    } else if (auto* d = qobject_cast<QPayload_TVA6xxA*>(p)) {
        triad(*d, s, out);
    } else if (auto* d = qobject_cast<QPayload_TVA652*>(p)) {
        triad(*d, s, out);
    } else if (auto* d = qobject_cast<QPayload_TVA73xA*>(p)) {
        triad_temperature(*d, s, out);
    } else if (auto* d = qobject_cast<QPayload_TVA746*>(p)) {
        triad_temperature(*d, s, out);
    }
    return out;
}

// Channels of each type, in block order; the last is a temperature for 16, 27, 30 and 33.
int channel_count(int type)
{
    switch (type) {
    case 15: return 3;
    case 16: return 4;
    case 27: return 2;
    case 28:
    case 29: return 1;
    case 31:
    case 32: return 3;
    default: return 4;
    }
}

bool has_temperature(int type)
{
    return type == 16 || type == 27 || type == 30 || type == 33;
}

}  // namespace

class TestPayloadBlocks : public QObject
{
    Q_OBJECT

private slots:
    // Rate rule per type and the per-sample times: types 15 and 16 stamp the first sample with
    // the header time, types 27 to 33 the last.
    void sample_times_data()
    {
        // first and last follow from the header time and the rate. For type 28 with code 0 the
        // rate is 1000 Hz and the header time 1.0 s belongs to sample 63, so sample 0 lies at 1.0
        // - 63 / 1000 = 0.937. For type 16 with code 200 the steps are added instead, and the last
        // of 60 samples lies at 2.5 + 59 / 200.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rate_code");
        QTest::addColumn<qulonglong>("ticks");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");

        QTest::newRow("15: any code is 48 kHz") << 15 << 0 << 250000ull << 48000 << 2.5 << 2.5 + 59.0 / 48000;
        QTest::newRow("15: code 65535") << 15 << 65535 << 250000ull << 48000 << 2.5 << 2.5 + 59.0 / 48000;
        QTest::newRow("16: code 200 steps 1/200 s") << 16 << 200 << 250000ull << 200 << 2.5 << 2.5 + 59.0 / 200;
        QTest::newRow("16: code 3 steps 1/4000 s") << 16 << 3 << 250000ull << 4000 << 2.5 << 2.5 + 59.0 / 4000;
        QTest::newRow("16: code 124 is 125 kHz") << 16 << 124 << 100000ull << 125000 << 1.0 << 1.0 + 59.0 / 125000;
        QTest::newRow("16: code 125 is 125 Hz") << 16 << 125 << 100000ull << 125 << 1.0 << 1.0 + 59.0 / 125;
        QTest::newRow("27: code 0") << 27 << 0 << 123456780ull << 1000 << 1234.5678 - 0.063 << 1234.5678;
        QTest::newRow("28: 0.937 to 1.0 s") << 28 << 0 << 100000ull << 1000 << 0.937 << 1.0;
        QTest::newRow("29: code 1") << 29 << 1 << 100000ull << 2000 << 1.0 - 63.0 / 2000 << 1.0;
        QTest::newRow("30: code 65535, no overflow") << 30 << 65535 << 100000ull << 65536000
                                                     << 1.0 - 63.0 / 65536000 << 1.0;
        QTest::newRow("31: code 63") << 31 << 63 << 500ull << 64000 << 0.005 - 63.0 / 64000 << 0.005;
        // One tick is 1e-5 s, less than the 63 ms the block spans, so the samples before the last
        // get negative times, which must be neither clamped nor wrapped.
        QTest::newRow("32: before the board's clock reached a block") << 32 << 0 << 1ull << 1000 << 1e-5 - 0.063
                                                                     << 1e-5;
        QTest::newRow("33: code 15") << 33 << 15 << 100000ull << 16000 << 1.0 - 63.0 / 16000 << 1.0;
    }

    void sample_times()
    {
        QFETCH(int, type);
        QFETCH(int, rate_code);
        QFETCH(qulonglong, ticks);
        QFETCH(int, rate);
        QFETCH(double, first);
        QFETCH(double, last);

        std::unique_ptr<QPayload> decoder(QPayload::create(message(type, uint16_t(rate_code), ticks), type));
        QVERIFY(decoder);
        QCOMPARE(decoder->sample_rate, rate);
        const Decoded d = run_setters(decoder.get(), {});
        QCOMPARE(d.times.size(), std::size_t(type <= 16 ? 60 : 64));
        QCOMPARE(d.times.front(), first);
        QCOMPARE(d.times.back(), last);
        // The stamped sample carries the header time exactly.
        QCOMPARE(type <= 16 ? d.times.front() : d.times.back(), decoder->time);
        // The steps are differences of rounded doubles, so the allowed error grows with the header
        // time: about 1.2e-6 s at 1234.5678 s, against a step of 1 ms. At 1 s it is 1e-9, still
        // below the shortest step in the table, 1 / 65536000 or about 1.5e-8 s.
        const double step = 1.0 / rate;
        for (std::size_t i = 1; i < d.times.size(); ++i)
            QVERIFY2(std::abs(d.times[i] - d.times[i - 1] - step) <= 1e-9 * std::max(1.0, decoder->time),
                     qPrintable(QStringLiteral("sample %1").arg(i)));
    }

    // One row per block length at a limit of its layout. A payload that does not hold its
    // block is dropped with a reason and never read past its end (the sanitizers check: every
    // payload has exactly its length as capacity); bytes after the block are ignored.
    void block_lengths_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("samples");  // -1: dropped
        QTest::addColumn<int>("needed");

        QTest::newRow("15: empty") << 15 << 0 << -1 << 371;
        QTest::newRow("15: header only") << 15 << 11 << -1 << 371;
        QTest::newRow("15: one byte short") << 15 << 370 << -1 << 371;
        QTest::newRow("15: exact") << 15 << 371 << 60 << 371;
        QTest::newRow("15: longer") << 15 << 380 << 60 << 371;

        // Type 16 has no fixed length: the whole 8-byte samples after the header are counted and
        // capped at 60, and needed is 11 + 8 * samples. With 26 bytes, 15 / 8 is 1, so needed is
        // 19 and 7 bytes are left over. No sample at all is accepted as long as the header is
        // whole.
        QTest::newRow("16: empty") << 16 << 0 << -1 << 11;
        QTest::newRow("16: header cut") << 16 << 10 << -1 << 11;
        QTest::newRow("16: header only, no sample") << 16 << 11 << 0 << 11;
        QTest::newRow("16: 18 bytes, no whole sample") << 16 << 18 << 0 << 11;
        QTest::newRow("16: 19 bytes, one sample") << 16 << 19 << 1 << 19;
        QTest::newRow("16: 26 bytes, one sample and a part") << 16 << 26 << 1 << 19;
        QTest::newRow("16: 27 bytes, two samples") << 16 << 27 << 2 << 27;
        QTest::newRow("16: 490 bytes, 59 samples") << 16 << 490 << 59 << 483;
        QTest::newRow("16: 491 bytes, 60 samples") << 16 << 491 << 60 << 491;
        QTest::newRow("16: 499 bytes, capped at 60") << 16 << 499 << 60 << 491;
        // (2059 - 11) / 8 is 256, which would turn into 0 if the count were cut to eight bits
        // before the cap.
        QTest::newRow("16: 2059 bytes, 256 samples, capped at 60") << 16 << 2059 << 60 << 491;
        QTest::newRow("16: 65535 bytes, capped at 60") << 16 << 65535 << 60 << 491;

        // Each length is 11 plus block_length(type), so 11 + 512 = 523 for type 27. Unlike type
        // 16, these types accept no partial block.
        const QList<QPair<int, int>> adc_lengths = {{27, 523}, {28, 267},  {29, 267}, {30, 1035},
                                                    {31, 779}, {32, 779}, {33, 1035}};
        for (const auto& [type, length] : adc_lengths) {
            QTest::addRow("%d: header only", type) << type << 11 << -1 << length;
            QTest::addRow("%d: one byte short", type) << type << length - 1 << -1 << length;
            QTest::addRow("%d: exact", type) << type << length << 64 << length;
        }
        QTest::newRow("30: header cut") << 30 << 5 << -1 << 1035;
        QTest::newRow("31: longer") << 31 << 1035 << 64 << 779;
    }

    void block_lengths()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(int, samples);
        QFETCH(int, needed);

        // The fill makes each 16-bit word 0x1111 and each 24-bit code 0x111111, the values
        // expected at the end of the test. The rate code becomes 0x1111 too, 4369, which type 16
        // takes as Hz.
        std::vector<uint8_t> payload(std::size_t(length), uint8_t(0x11));
        QString error;
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, type, 16, 0, &error));
        if (samples < 0) {
            QVERIFY(!decoder);
            QVERIFY2(error.contains(QStringLiteral("%1 bytes, type %2 needs %3").arg(length).arg(type).arg(needed)),
                     qPrintable(error));
            return;
        }
        QVERIFY2(decoder, qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(decoder->required_length(), std::size_t(needed));
        QCOMPARE(decoder->cursor, uint64_t(needed));  // the block is read, nothing after it
        const Decoded d = run_setters(decoder.get(), {});
        QCOMPARE(d.times.size(), std::size_t(samples));
        if (auto* b = qobject_cast<QPayload_TVA80x*>(decoder.get())) {
            QCOMPARE(int(b->count), samples);
            // The arrays past the count stay untouched.
            for (std::size_t i = std::size_t(samples); i < QPayload_TVA80x::max_samples; ++i)
                QVERIFY(b->raw_accel[2][i] == 0 && b->raw_temperature[i] == 0 && b->times[i] == 0);
        }
        // With no samples the vectors are empty and back() would be undefined, so values are
        // compared only when there is at least one.
        if (samples > 0) {
            QCOMPARE(d.raw.front().back(), type == 15 || type == 16 ? 0x1111 : 0x111111);
            QCOMPARE(d.times.back(), type <= 16 ? (samples - 1) / double(decoder->sample_rate) + decoder->time
                                                : decoder->time);
        }
    }

    // Each ADC word at its place in the channel-major block: the value lands in its channel
    // and sample only, with the 24-bit code centred on 2^22 (temperatures are not centred).
    void adc_words_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("sample");
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<double>("raw");
        QTest::addColumn<double>("value");  // with scale 0.5, temperature scale 0.25 and offset -10

        QTest::newRow("28: mid-scale is zero") << 28 << 0 << 5 << QByteArray("000040FF") << 4194304.0 << 0.0;
        QTest::newRow("28: one count above") << 28 << 0 << 63 << QByteArray("01004000") << 4194305.0 << 0.5;
        QTest::newRow("29: lowest code") << 29 << 0 << 0 << QByteArray("0000007A") << 0.0 << -4194304 * 0.5;
        QTest::newRow("31: highest code, y") << 31 << 1 << 17 << QByteArray("FFFFFFFF") << 16777215.0
                                             << 12582911 * 0.5;
        // The word is given as message bytes: 00 00 41 is 0x410000, 4259840. Less midscale that is
        // 65536, and scale 0.5 makes it 32768.
        QTest::newRow("32: z, last sample") << 32 << 2 << 63 << QByteArray("00004100") << 4259840.0 << 32768.0;
        QTest::newRow("30: x") << 30 << 0 << 1 << QByteArray("FFFF3F00") << 4194303.0 << -0.5;
        // 4194304 * 0.25 - 10 is 1048566. If the temperature were centred like an accel word, this
        // code would give -10.
        QTest::newRow("30: temperature not centred") << 30 << 3 << 0 << QByteArray("00004000") << 4194304.0
                                                     << 4194304 * 0.25 - 10;
        QTest::newRow("33: temperature, unused byte ignored") << 33 << 3 << 40 << QByteArray("0A0000FF") << 10.0
                                                              << 10 * 0.25 - 10;
        QTest::newRow("33: z") << 33 << 2 << 2 << QByteArray("000000FF") << 0.0 << -4194304 * 0.5;
        QTest::newRow("27: rate") << 27 << 0 << 30 << QByteArray("FEFF3F00") << 4194302.0 << -1.0;
        QTest::newRow("27: temperature") << 27 << 1 << 63 << QByteArray("FFFFFF00") << 16777215.0
                                         << 16777215 * 0.25 - 10;
    }

    void adc_words()
    {
        QFETCH(int, type);
        QFETCH(int, channel);
        QFETCH(int, sample);
        QFETCH(QByteArray, word);
        QFETCH(double, raw);
        QFETCH(double, value);

        std::vector<uint8_t> payload = message(type, 0, 100000);
        const QByteArray bytes = QByteArray::fromHex(word);
        // A channel is a run of 64 words of 4 bytes, 256 in all, so channel 1, sample 17 sits at
        // 11 + 256 + 68 = 335. The copy replaces one midscale word and leaves the length as it
        // was.
        std::copy(bytes.begin(), bytes.end(), payload.begin() + 11 + 256 * channel + 4 * sample);
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, type));
        QVERIFY(decoder);
        const Decoded d = run_setters(decoder.get(), {0.5, 0.25, -10});
        QCOMPARE(d.channels.size(), channel_count(type));
        // Checks the whole block and not just the changed word, so a value that also lands in
        // another channel or sample is found. Elsewhere the raw code is midscale, which reads 0
        // for accel and rate and 1048566 for temperature.
        for (int c = 0; c < d.channels.size(); ++c) {
            const bool temperature = has_temperature(type) && c == d.channels.size() - 1;
            for (int i = 0; i < 64; ++i) {
                const bool here = c == channel && i == sample;
                const double want_raw = here ? raw : midscale;
                const double want = here ? value : temperature ? midscale * 0.25 - 10 : 0.0;
                QVERIFY2(d.raw[c][std::size_t(i)] == want_raw && d.channels[c][std::size_t(i)] == want,
                         qPrintable(QStringLiteral("channel %1 sample %2: raw %3 value %4")
                                        .arg(c)
                                        .arg(i)
                                        .arg(d.raw[c][std::size_t(i)], 0, 'f', 1)
                                        .arg(d.channels[c][std::size_t(i)])));
            }
        }
    }

    // Type 15: samples of x, y, z interleaved, scaled by s and then by 0.25.
    void tva655_samples()
    {
        // A sample takes 6 bytes, so axis c of sample i is at 11 + 6 * i + 2 * c; z of sample 59
        // is at 369, the last word of the 371-byte message. With scale 0.5 the count 4 becomes 4 *
        // 0.5 * 0.25 = 0.5, and -32768 becomes -4096.
        std::vector<uint8_t> payload = message(15, 0, 100000);
        put_i16(payload, 11, 4);             // sample 0 x
        put_i16(payload, 13, -32768);        // sample 0 y
        put_i16(payload, 15, 32767);         // sample 0 z
        put_i16(payload, 11 + 6 * 59 + 4, -1);  // sample 59 z
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, 15));
        const Decoded d = run_setters(decoder.get(), {0.5});
        QCOMPARE(d.raw[0][0], 4.0);
        QCOMPARE(d.raw[1][0], -32768.0);
        QCOMPARE(d.raw[2][0], 32767.0);
        QCOMPARE(d.raw[2][59], -1.0);
        QCOMPARE(d.channels[0][0], 0.5);
        QCOMPARE(d.channels[1][0], -4096.0);
        QCOMPARE(d.channels[2][0], 32767 * 0.5 * 0.25);
        QCOMPARE(d.channels[2][59], -0.125);
        QCOMPARE(d.channels[0][1], 0.0);
    }

    // Type 16: the temperature word's upper 12 bits, shifted with the sign kept (rounds down).
    void tva80x_temperature_data()
    {
        // The words are little-endian. EF FF is -17, and a right shift by 4 gives -2, where
        // division by 16 would truncate to -1. The last two rows are the limits of the 12-bit
        // range, -2048 and 2047.
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<int>("raw");
        QTest::newRow("10 00") << QByteArray("1000") << 1;
        QTest::newRow("0F 00") << QByteArray("0F00") << 0;
        QTest::newRow("F0 FF") << QByteArray("F0FF") << -1;
        QTest::newRow("FF FF") << QByteArray("FFFF") << -1;
        QTest::newRow("EF FF") << QByteArray("EFFF") << -2;
        QTest::newRow("00 80") << QByteArray("0080") << -2048;
        QTest::newRow("FF 7F") << QByteArray("FF7F") << 2047;
    }

    void tva80x_temperature()
    {
        QFETCH(QByteArray, word);
        QFETCH(int, raw);
        // Two 8-byte samples follow the header, 27 bytes in all. The first holds 1, -2, 3 and the
        // temperature word, the second -1, 0, -32768 and 0, so a wrong stride would mix them
        // visibly.
        std::vector<uint8_t> payload = header(200, 100000);
        const QByteArray block = QByteArray::fromHex("0100 FEFF 0300") + QByteArray::fromHex(word)
                                 + QByteArray::fromHex("FFFF 0000 0080 0000");  // a second sample
        payload.insert(payload.end(), block.begin(), block.end());
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, 16));
        QVERIFY(decoder);
        const Decoded d = run_setters(decoder.get(), {2.0, 1.0 / 17});
        QCOMPARE(d.times.size(), std::size_t(2));
        QCOMPARE(d.raw[3][0], double(raw));
        QCOMPARE(d.channels[3][0], raw * (1.0 / 17));  // no offset
        QCOMPARE(d.channels[0][0], 2.0);
        QCOMPARE(d.channels[1][0], -4.0);
        QCOMPARE(d.channels[2][0], 6.0);
        QCOMPARE(d.channels[0][1], -2.0);
        QCOMPARE(d.channels[2][1], -65536.0);
        QCOMPARE(d.channels[3][1], 0.0);
    }

    // Rows of the data and calibration layouts: one per sample, every number with 10 decimals
    // (the type 27 time with 6 significant digits), fields joined by the caller's separator and
    // each row closed by the caller's row end.
    void rows_data()
    {
        // A calibration row has seven fields: time, three axes and three more that repeat the
        // temperature, or are zero for types without one. The last time follows from the rate: 1 +
        // 59 / 48000 = 1.0012291667 for type 15, and 1 + 59 / 1000 for type 16 with code 0.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("calibration");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");

        // Every block: header time 1.0 s, rate code 0; the channel values below.
        QTest::newRow("15 data") << 15 << false << 60 << "1.0000000000,0.5000000000,-1.0000000000,1.5000000000"
                                 << "1.0012291667,0.5000000000,-1.0000000000,1.5000000000";
        QTest::newRow("15 calibration") << 15 << true << 60
                                        << "1.0000000000,0.5000000000,-1.0000000000,1.5000000000,"
                                           "0.0000000000,0.0000000000,0.0000000000"
                                        << "1.0012291667,0.5000000000,-1.0000000000,1.5000000000,"
                                           "0.0000000000,0.0000000000,0.0000000000";
        QTest::newRow("16 data") << 16 << false << 60 << "1.0000000000,1.0000000000,-2.0000000000,3.0000000000,8.0000000000"
                                 << "1.0590000000,1.0000000000,-2.0000000000,3.0000000000,8.0000000000";
        QTest::newRow("16 calibration") << 16 << true << 60
                                        << "1.0000000000,1.0000000000,-2.0000000000,3.0000000000,"
                                           "8.0000000000,8.0000000000,8.0000000000"
                                        << "1.0590000000,1.0000000000,-2.0000000000,3.0000000000,"
                                           "8.0000000000,8.0000000000,8.0000000000";
        // The time shows as 0.937 and 1, without padding zeros, while the other two columns keep
        // ten decimals.
        QTest::newRow("27 data, general time") << 27 << false << 64 << "0.937,0.5000000000,110.0000000000"
                                               << "1,0.5000000000,110.0000000000";
        QTest::newRow("28 data") << 28 << false << 64 << "0.9370000000,0.5000000000" << "1.0000000000,0.5000000000";
        QTest::newRow("29 data") << 29 << false << 64 << "0.9370000000,0.5000000000" << "1.0000000000,0.5000000000";
        for (int type : {30, 33}) {
            QTest::addRow("%d data", type) << type << false << 64
                                           << "0.9370000000,0.5000000000,1.0000000000,1.5000000000,110.0000000000"
                                           << "1.0000000000,0.5000000000,1.0000000000,1.5000000000,110.0000000000";
            QTest::addRow("%d calibration", type) << type << true << 64
                                                  << "0.9370000000,0.5000000000,1.0000000000,1.5000000000,"
                                                     "110.0000000000,110.0000000000,110.0000000000"
                                                  << "1.0000000000,0.5000000000,1.0000000000,1.5000000000,"
                                                     "110.0000000000,110.0000000000,110.0000000000";
        }
        for (int type : {31, 32}) {
            QTest::addRow("%d data", type) << type << false << 64
                                           << "0.9370000000,0.5000000000,1.0000000000,1.5000000000"
                                           << "1.0000000000,0.5000000000,1.0000000000,1.5000000000";
            QTest::addRow("%d calibration", type) << type << true << 64
                                                  << "0.9370000000,0.5000000000,1.0000000000,1.5000000000,"
                                                     "0.0000000000,0.0000000000,0.0000000000"
                                                  << "1.0000000000,0.5000000000,1.0000000000,1.5000000000,"
                                                     "0.0000000000,0.0000000000,0.0000000000";
        }
    }

    void rows()
    {
        QFETCH(int, type);
        QFETCH(bool, calibration);
        QFETCH(int, rows);
        QFETCH(QString, first);
        QFETCH(QString, last);

        // Same values in every sample: accel (or rate) channel c reads c + 1 counts (scale 0.5),
        // temperatures 200 counts (scale 0.5, offset 10). Types 15 and 16 carry 16-bit words.
        std::vector<uint8_t> payload = message(type, 0, 100000);
        const int channels = channel_count(type);
        // Type 15: 4 * 0.5 * 0.25 gives 0.5, and -8 gives -1. Type 16: 2 * 0.5 gives 1, and the
        // temperature word 256 shifts down to 16, times 0.5 is 8. ADC types: channel c lies c + 1
        // above midscale, so 0.5, 1 and 1.5, and the temperature is 200 * 0.5 + 10 = 110.
        for (int i = 0; i < (type <= 16 ? 60 : 64); ++i) {
            for (int c = 0; c < channels; ++c) {
                const bool temperature = has_temperature(type) && c == channels - 1;
                if (type == 15)
                    put_i16(payload, std::size_t(11 + 6 * i + 2 * c), c == 1 ? -8 : 4 * (c + 1));
                else if (type == 16)
                    put_i16(payload, std::size_t(11 + 8 * i + 2 * c), temperature ? 16 * 16 : c == 1 ? -4 : 2 * (c + 1));
                else
                    put_adc(payload, std::size_t(11 + 256 * c + 4 * i), temperature ? 200 : midscale + uint32_t(c + 1));
            }
        }
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, type));
        QVERIFY(decoder);
        // The returned copy is not needed; the call is made for its effect on the decoder, whose
        // scaled values go into the text.
        run_setters(decoder.get(), {0.5, 0.5, 10});  // type 16: 256 / 16 = 16 codes, no offset

        const QString text = calibration ? decoder->to_calibration_csv(',', '\n') : decoder->to_csv(',', '\n');
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        // The final row end is cut off first; otherwise split would return an extra empty line and
        // the row count would be one too high.
        const QStringList lines = text.chopped(1).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), rows);
        QCOMPARE(lines.first(), first);
        QCOMPARE(lines.last(), last);
        const int fields = int(first.count(QLatin1Char(','))) + 1;
        for (const QString& line : lines)
            QCOMPARE(int(line.count(QLatin1Char(','))) + 1, fields);

        // The caller's separator and row end are used unchanged.
        const QString other = calibration ? decoder->to_calibration_csv(';', '|') : decoder->to_csv(';', '|');
        // In the text, commas and line feeds occur only as separators and row ends, so replacing
        // them gives what the other pair must produce. The last check rules out a separator just
        // before a row end.
        QString expected = text;
        expected.replace(QLatin1Char(','), QLatin1Char(';')).replace(QLatin1Char('\n'), QLatin1Char('|'));
        QCOMPARE(other, expected);
        QVERIFY(!other.contains(QStringLiteral(";|")));
    }

    // The type 27 time column keeps 6 significant digits, also for times of more digits.
    void tvg37x_general_time()
    {
        // 123456780 ticks are 1234.5678 s, which six significant digits round to 1234.57. Sample 0
        // is 0.063 s earlier, 1234.5048, which rounds to 1234.50 and loses its trailing zero. With
        // default scales the midscale words give rate 0 and temperature 4194304.
        std::unique_ptr<QPayload> decoder(QPayload::create(message(27, 0, 123456780), 27));
        QVERIFY(decoder);
        run_setters(decoder.get(), {});
        const QStringList lines = decoder->to_csv(',', '\n').split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 64);
        QVERIFY2(lines.last().startsWith(QStringLiteral("1234.57,")), qPrintable(lines.last()));
        QVERIFY2(lines.first().startsWith(QStringLiteral("1234.5,")), qPrintable(lines.first()));
        QCOMPARE(lines.last().section(QLatin1Char(','), 1), QStringLiteral("0.0000000000,4194304.0000000000"));
    }

    void tva80x_rows_follow_count_data()
    {
        // The lengths are 11 + 8 * rows, so 91 bytes hold ten samples. A bare header still decodes
        // and must render as empty text without a stray row end.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("rows");
        QTest::newRow("no sample: empty text") << 11 << 0;
        QTest::newRow("one sample") << 19 << 1;
        QTest::newRow("ten samples") << 91 << 10;
    }

    void tva80x_rows_follow_count()
    {
        QFETCH(int, length);
        QFETCH(int, rows);
        std::vector<uint8_t> payload = header(0, 100000);
        payload.resize(std::size_t(length), 0);
        std::unique_ptr<QPayload> decoder(QPayload::create(payload, 16));
        QVERIFY(decoder);
        run_setters(decoder.get(), {});
        const QString data = decoder->to_csv(',', '\n');
        const QString calibration = decoder->to_calibration_csv(',', '\n');
        QCOMPARE(int(data.count(QLatin1Char('\n'))), rows);
        QCOMPARE(int(calibration.count(QLatin1Char('\n'))), rows);
        if (rows == 0) {
            QVERIFY(data.isEmpty());
            QVERIFY(calibration.isEmpty());
        } else {
            QVERIFY(data.startsWith(QStringLiteral("1.0000000000,0.0000000000,")));
        }
    }

    void decoder_classes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("class_name");
        // Entry i belongs to all_types[i], so the two lists have to change together.
        const char* names[] = {"QPayload_TVA655",  "QPayload_TVA80x",  "QPayload_TVG37x",
                               "QPayload_TVA21x",  "QPayload_TVI208",  "QPayload_TVA73xA",
                               "QPayload_TVA6xxA", "QPayload_TVA652",  "QPayload_TVA746"};
        for (int i = 0; i < all_types.size(); ++i)
            QTest::addRow("type %d", all_types[i]) << all_types[i] << QByteArray(names[i]);
    }

    void decoder_classes()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, class_name);
        std::unique_ptr<QPayload> decoder(QPayload::create(message(type, 0, 0), type));
        check_decoder_class(decoder.get(), class_name);
        // A failed Qt Test check inside a called function returns from that function only, so the
        // failure has to be asked for here before decoder is used again.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(decoder->status, uint8_t(0));
    }

    // Built directly with a type that has no rate, a decoder stamps every sample with the
    // header time instead of dividing by a zero rate.
    void no_rate_gives_the_header_time()
    {
        // The blocks are whole, built for types 15 and 28, but the constructors are given type 2,
        // whose rate is 0. 300000 ticks are 3 s. The first decoder normally steps forward from the
        // header time and the second backward, so both directions are covered.
        const auto block15 = message(15, 0, 300000);
        QPayload_TVA655 first(block15, 2);
        QCOMPARE(first.sample_rate, 0);
        for (double t : first.times)
            QCOMPARE(t, 3.0);

        const auto block28 = message(28, 0, 300000);
        QPayload_TVA21x last(block28, 2);
        for (double t : last.times)
            QCOMPARE(t, 3.0);
    }
};

// QTEST_MAIN defines main(), so this class needs an executable separate from that of TestPayload.
QTEST_MAIN(TestPayloadBlocks)
#include "tst_payload_blocks.moc"
