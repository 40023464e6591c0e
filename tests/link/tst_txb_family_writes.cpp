#include <QtTest>

#include "../sensors/AccelFamilyOptions.h"
#include "EmuFrame.h"
#include "EmuSensorService.h"
#include "QSensors.h"
#include "QTXB.h"
#include "TxbRecorder.h"

using txb_test::Recorder;
using txb_test::frame_hex;

namespace {

// Register values the board reported last; every bit outside a written field must survive.
constexpr uint8_t cached_44 = 0x5A;
constexpr uint8_t cached_45 = 0xA5;
constexpr uint8_t cached_49 = 0x66;

uint8_t cached(int address)
{
    return address == 44 ? cached_44 : address == 45 ? cached_45 : cached_49;
}

// The frame a register request of the option tables becomes: the whole register as given,
// or the field merged into the cached value.
QString frame_of(const QString& write)
{
    static const QRegularExpression call(QStringLiteral("^(\\w+)\\(([\\d,]+)\\)$"));
    const QRegularExpressionMatch match = call.match(write);
    if (!match.hasMatch())
        return QStringLiteral("unreadable: ") + write;
    QList<int> args;
    for (const QString& arg : match.captured(2).split(QLatin1Char(',')))
        args << arg.toInt();
    uint8_t value = 0;
    if (match.captured(1) == QLatin1String("write_reg") && args.size() == 2) {
        value = uint8_t(args[1]);
    } else if (match.captured(1) == QLatin1String("write_reg_bits") && args.size() == 4) {
        unsigned mask = 0;
        for (int bit = args[2]; bit <= args[3]; ++bit)
            mask |= 1u << bit;
        value = uint8_t((unsigned(args[1]) << args[2]) | (cached(args[0]) & ~mask));
    } else {
        return QStringLiteral("unexpected: ") + write;
    }
    QByteArray payload;
    payload += char(args[0]);
    payload += char(value);
    return txb_test::hex_of(txb_test::frame('S', 'W', payload));
}

}  // namespace

// Every option of the four accelerometer families, chosen through the board object's setters
// on a sensor object built from the board's report: the register write frames of the option
// tables, merged into the registers' reported values, then the commit.
class TestTxbFamilyWrites : public QObject
{
    Q_OBJECT

    void check_option()
    {
        QFETCH(QString, family);
        QFETCH(QString, built);
        QFETCH(QString, selected);
        QFETCH(int, slot);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, writes);

        QTXB txb(1);
        const QString reported = accel_options::reported_family(family);
        QByteArray bytes = EmuFrame::encode('S', 0xDE, EmuSensorService::report_payload(0, {{reported, {built}}}));
        txb.parser.parse(bytes);
        QVERIFY(txb.sensor);
        QCOMPARE(QString::fromLatin1(txb.sensor->metaObject()->className()), family);
        // The register values as the board reported them, handed to the map directly (the
        // values message itself is the register sync's).
        QVERIFY(txb.registry.on_register_values(
            std::vector<uint8_t>{3, 0, 44, cached_44, 45, cached_45, 49, cached_49}, 8));
        if (!selected.isEmpty())
            txb.sensor->select_model(reported, selected);

        Recorder recorder(txb);
        const auto option = uint8_t(index);
        switch (slot) {
        case QSensors::slot_operating_mode: txb.set_operating_mode(option); break;
        case QSensors::slot_accel_range: txb.set_accel_range(option); break;
        case QSensors::slot_self_test: txb.set_self_test(option); break;
        case QSensors::slot_sample_rate: txb.set_sample_rate_option(option); break;
        default: QFAIL("no such setting here");
        }

        QStringList expected;
        for (const QString& write : writes.split(QStringLiteral("; "), Qt::SkipEmptyParts))
            expected << frame_of(write);
        expected << frame_hex('S', 'O');
        // A range without its record has no scale to switch to: that choice is not sent.
        const bool range_without_record = slot == QSensors::slot_accel_range && index >= txb.sensor->accel_ranges.size();
        if (range_without_record)
            expected.clear();
        QCOMPARE(recorder.frames, expected);
        QCOMPARE(recorder.events, QStringList());

        if (!range_without_record) {
            QCOMPARE(int(txb.sensor->settings[slot].index), index);
            if (!text.isEmpty())
                QCOMPARE(txb.sensor->settings[slot].options.at(index), text);
        }
        if (slot == QSensors::slot_accel_range && !range_without_record) {
            const QSensors::Range_t& range = *txb.sensor->accel_ranges.at(index);
            QCOMPARE(txb.sensor->accel_scale, range.accel_scale);
            QCOMPARE(txb.sensor->accel_min, range.accel_min);
            QCOMPARE(txb.sensor->accel_max, range.accel_max);
        }
    }

private slots:
    void tva6xxd_options_data() { accel_options::tva6xxd_rows(true); }
    void tva6xxd_options() { check_option(); }
    void tva720_options_data() { accel_options::tva720_rows(true); }
    void tva720_options() { check_option(); }
    void tva69x_options_data() { accel_options::tva69x_rows(true); }
    void tva69x_options() { check_option(); }
    void tva64xd_options_data() { accel_options::tva64xd_rows(true); }
    void tva64xd_options() { check_option(); }
};

QTEST_MAIN(TestTxbFamilyWrites)
#include "tst_txb_family_writes.moc"
