#include <QtTest>

#include <QRegularExpression>

#include "../sensors/AccelFamilyOptions.h"
#include "../sensors/OptionRow.h"
#include "../sensors/RegisterFamilyOptions.h"
#include "EmuFrame.h"
#include "EmuRegisterService.h"
#include "EmuSensorService.h"
#include "QSensors.h"
#include "QTXB.h"
#include "SensorCatalogue.h"
#include "TxbRecorder.h"

using txb_test::Recorder;
using txb_test::frame_hex;

namespace {

// Register values the board reported last; every bit outside a written field must survive.
// The first four families keep the values their tables were written against.
uint16_t cached(int address, int width)
{
    switch (address) {
    case 44: return 0x5A;
    case 45: return 0xA5;
    case 49: return 0x66;
    default: break;
    }
    const auto value = uint16_t(0x9C35u ^ (unsigned(address) * 0x0107u));
    return width == 16 ? value : uint16_t(value & 0xFF);
}

struct Call
{
    QString name;
    QList<int> args;
};

// "write_reg_bits(44,1,0,1)" as a name and its arguments.
Call call_of(const QString& write)
{
    static const QRegularExpression call(QStringLiteral("^(\\w+)\\(([\\d,]+)\\)$"));
    const QRegularExpressionMatch match = call.match(write);
    Call c;
    if (!match.hasMatch())
        return c;
    c.name = match.captured(1);
    for (const QString& arg : match.captured(2).split(QLatin1Char(',')))
        c.args << arg.toInt();
    return c;
}

QList<Call> calls_of(const QString& writes)
{
    QList<Call> calls;
    for (const QString& write : writes.split(QStringLiteral("; "), Qt::SkipEmptyParts))
        calls << call_of(write);
    return calls;
}

// The frame a request of the option tables becomes: the whole register as given, a field
// merged into the cached value, or the board command.
QString frame_of(const Call& c)
{
    const bool wide = c.name.endsWith(QLatin1String("_16"));
    const int width = wide ? 16 : 8;
    QByteArray payload;
    if (c.name == QLatin1String("set_pins") && c.args.size() == 1)
        return txb_test::hex_of(txb_test::frame('S', 'P', QByteArray(1, char(c.args[0]))));
    if (c.name == QLatin1String("set_sample_rate") && c.args.size() == 1)
        return txb_test::hex_of(txb_test::frame('S', 'S', QByteArray(1, char(c.args[0]))));
    uint32_t value = 0;
    if ((c.name == QLatin1String("write_reg") || c.name == QLatin1String("write_reg_16")) && c.args.size() == 2) {
        value = uint32_t(c.args[1]);
    } else if ((c.name == QLatin1String("write_reg_bits") || c.name == QLatin1String("write_reg_bits_16")) &&
               c.args.size() == 4) {
        uint32_t mask = 0;
        for (int bit = c.args[2]; bit <= c.args[3]; ++bit)
            mask |= 1u << bit;
        value = (uint32_t(c.args[1]) << c.args[2]) | (cached(c.args[0], width) & ~mask);
    } else {
        return QStringLiteral("unexpected: ") + c.name;
    }
    EmuRegisterService::append_word(payload, uint16_t(c.args[0]), width);
    EmuRegisterService::append_word(payload, uint16_t(value & (wide ? 0xFFFF : 0xFF)), width);
    return txb_test::hex_of(txb_test::frame('S', 'W', payload));
}

}  // namespace

// Every option of the register-programmed families (and the analog TVG37x), chosen through
// the board object's setters on a sensor object built from the board's report: the request
// frames of the option tables, register fields merged into the registers' reported values
// (8 or 16 bits wide by the type code), then the commit.
class TestTxbFamilyWrites : public QObject
{
    Q_OBJECT

    void check_option(int pins = 0)
    {
        const OptionRow row = OptionRow::fetch();
        const QString& family = row.family;
        const QString& built = row.built;
        const QString& selected = row.selected;
        const int slot = row.slot;
        const int index = row.index;
        const QString& text = row.text;
        const QString& writes = row.writes;

        QTXB txb(1);
        // The first four families' tables name the class; the others the reported family.
        const bool by_class = family.endsWith(QLatin1String("_c"));
        const QString reported = by_class ? accel_options::reported_family(family) : family;
        QByteArray bytes = EmuFrame::encode('S', 0xDE, EmuSensorService::report_payload(0, {{reported, {built}}}));
        txb.parser.parse(bytes);
        QVERIFY(txb.sensor);
        if (by_class)
            QCOMPARE(QString::fromLatin1(txb.sensor->metaObject()->className()), family);
        const int width = SensorCatalogue::register_width(txb.sensor->type);

        // The register values as the board reported them, handed to the map directly (the
        // values message itself is the register sync's).
        const QList<Call> calls = calls_of(writes);
        QList<int> addresses = {44, 45, 49};
        for (const Call& c : calls)
            if (c.name.startsWith(QLatin1String("write_reg")) && !addresses.contains(c.args.value(0)))
                addresses << c.args.value(0);
        std::vector<uint8_t> values{uint8_t(addresses.size()), 0};
        for (int address : addresses) {
            QByteArray record;
            EmuRegisterService::append_word(record, uint16_t(address), width);
            EmuRegisterService::append_word(record, cached(address, width), width);
            values.insert(values.end(), record.begin(), record.end());
        }
        QVERIFY(txb.registry.on_register_values(values, width));
        // The pin byte the analog families' operations start from.
        txb.last_status = uint8_t(pins);
        for (const QString& pick : selected.split(QLatin1Char(','), Qt::SkipEmptyParts))
            txb.sensor->select_model(reported, pick);

        const double scale_before = txb.sensor->accel_scale;
        const double max_before = txb.sensor->accel_max;
        Recorder recorder(txb);
        const auto option = uint8_t(index);
        switch (slot) {
        case QSensors::slot_operating_mode: txb.set_operating_mode(option); break;
        case QSensors::slot_accel_range: txb.set_accel_range(option); break;
        case QSensors::slot_self_test: txb.set_self_test(option); break;
        case QSensors::slot_sample_rate: txb.set_sample_rate_option(option); break;
        case QSensors::slot_data_rate: txb.set_data_rate_option(option); break;
        case QSensors::slot_data_type: txb.set_data_type(option); break;
        case QSensors::slot_data_bits: txb.set_data_bits(option); break;
        case QSensors::slot_temperature: txb.set_temperature(option); break;
        case QSensors::slot_external_adc: txb.set_external_adc(option); break;
        case QSensors::slot_fir_filter: txb.set_fir_filter(option); break;
        default: QFAIL("no setter for this setting");
        }

        QStringList expected;
        for (const Call& c : calls)
            expected << frame_of(c);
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
        // The scale is the board's to change, when it shows the new range.
        QCOMPARE(txb.sensor->accel_scale, scale_before);
        QCOMPARE(txb.sensor->accel_max, max_before);
    }

    // The other families' tables carry the pin byte of the newest sample block.
    void check_with_pins()
    {
        QFETCH(int, pins);
        check_option(pins);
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


    void imu_options_data() { family_options::imu_rows(true); }
    void imu_options() { check_with_pins(); }
    void gyro_options_data() { family_options::gyro_rows(true); }
    void gyro_options() { check_with_pins(); }
    void tvg37x_options_data() { family_options::tvg37x_rows(true); }
    void tvg37x_options() { check_with_pins(); }
    void tva73xd_options_data() { family_options::tva73xd_rows(true); }
    void tva73xd_options() { check_with_pins(); }
    void tva76x_options_data() { family_options::tva76x_rows(true); }
    void tva76x_options() { check_with_pins(); }
    void tva78x_options_data() { family_options::tva78x_rows(true); }
    void tva78x_options() { check_with_pins(); }
    void tva3xx_options_data() { family_options::tva3xx_rows(true); }
    void tva3xx_options() { check_with_pins(); }
};

QTEST_MAIN(TestTxbFamilyWrites)
#include "tst_txb_family_writes.moc"
