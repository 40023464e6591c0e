#include <QtTest>

#include <QLocale>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "EmuFrame.h"
#include "EmuFrameParser.h"
#include "EmuStreamService.h"
#include "QSensors.h"
#include "QTXB.h"
#include "SensorCatalogue.h"

// The settings, rates, decimation and delta flag a board object derives from the register
// values the board reports ('S',0xE1 and 'S',0xE4) and from the rate codes of its sample
// blocks ('S',0xE2), fed through the dispatcher.

namespace {

using Registers = QList<QPair<uint16_t, uint16_t>>;

// A board object with a detected sensor, its messages handed to the dispatcher one by one as
// they arrive: a record-file decoder by default, or the live board object.
struct Board
{
    explicit Board(QSensors* sensor, QTXB::Mode mode = QTXB::RecordFile)
        : txb(mode)
    {
        txb.sensor = sensor;
        txb.sensor_state = Sensor_Detect_Status::Detected;
        txb.firmware_received = true;
    }

    QSensors& sensor() { return *txb.sensor; }

    void values(const Registers& registers, int width = 8)
    {
        QParser::Message_t message;
        message.cmd = 'S';
        message.sub = width == 16 ? 0xE4 : 0xE1;
        const int w = width == 16 ? 2 : 1;
        message.payload = {uint8_t(registers.size() & 0xFF), uint8_t(registers.size() >> 8)};
        for (const auto& [address, value] : registers) {
            for (int i = 0; i < w; ++i)
                message.payload.push_back(uint8_t(address >> (8 * i)));
            for (int i = 0; i < w; ++i)
                message.payload.push_back(uint8_t(value >> (8 * i)));
        }
        message.length = uint16_t(message.payload.size());
        txb.on_payload(message);
    }

    // A sample block of the emulated board's layout for the sensor's type.
    void block(uint64_t ticks, uint8_t status, const QList<int32_t>& codes)
    {
        QParser::Message_t message;
        message.cmd = 'S';
        message.sub = 0xE2;
        const QByteArray payload = EmuStreamService::block_payload(txb.sensor->type, 0, ticks, status, codes);
        message.payload.assign(payload.cbegin(), payload.cend());
        message.length = uint16_t(message.payload.size());
        txb.on_payload(message);
    }

    // A sample block of `bytes` bytes, header included, with a rate code and zero samples.
    void block(uint16_t rate_code, int bytes)
    {
        QParser::Message_t message;
        message.cmd = 'S';
        message.sub = 0xE2;
        message.payload.assign(std::size_t(bytes), 0);
        message.payload[0] = uint8_t(rate_code & 0xFF);
        message.payload[1] = uint8_t(rate_code >> 8);
        message.length = uint16_t(message.payload.size());
        txb.on_payload(message);
    }

    // Every register known by name, as after the board has answered the structure requests.
    void name_registers()
    {
        for (QRegistry::Register_t& reg : txb.registry.entries)
            reg.name = QStringLiteral("REG_%1").arg(reg.address);
    }

    // The board's answer to a battery request: a state and a charge.
    void battery(uint8_t state = 4, uint8_t percent = 57)
    {
        QParser::Message_t message;
        message.cmd = 'M';
        message.sub = 'b';
        message.payload = {state, percent};
        message.length = 2;
        txb.on_payload(message);
    }

    // The map learns the registers, then a complete values message carries them.
    void complete_map(const Registers& registers, int width = 8)
    {
        values(registers, width);
        name_registers();
        values(registers, width);
    }

    QTXB txb;
};

template <typename T>
const T& fetched(const char* name)
{
    return *static_cast<const T*>(QTest::qData(name, qMetaTypeId<T>()));
}

// A row of the tests of unanswered writes: the live board object of the row's sensor with the
// map built, the host's writes, and the rate and range index (-1: none to check) they lead to;
// the blocks carry 100 on every channel.
struct WriteRow
{
    WriteRow()
    {
        board.complete_map(fetched<Registers>("map"), width);
        rate_before = sensor.sample_rate;
        scale_before = sensor.accel_scale;
        scale_after = range >= 0 ? sensor.accel_ranges[range]->accel_scale : scale_before;
    }

    void write_all()
    {
        for (const auto& [address, value] : write) {
            if (width == 16)
                board.txb.write_reg_16(address, value);
            else
                board.txb.write_reg(uint8_t(address), uint8_t(value));
        }
    }

    const Registers write = fetched<Registers>("write");
    const int width = fetched<int>("width");
    const double rate = fetched<double>("rate");
    const int range = fetched<int>("range");
    const bool block_before = fetched<bool>("block_before");
    Board board{SensorCatalogue::create(fetched<QString>("family"), fetched<QString>("model")).release(),
                QTXB::LiveBoard};
    QSensors& sensor = board.sensor();
    const QList<int32_t> codes = QList<int32_t>(EmuStreamService::channel_count(sensor.type), 100);
    const QList<double>& x = board.txb.accel_series[0];
    double rate_before = 0;
    double scale_before = 0;
    double scale_after = 0;
};

QSensors::Setting_t& add_setting(QSensors& sensor, int slot, uint16_t address, const QList<uint16_t>& masks,
                                 const QList<uint16_t>& values, const QStringList& options)
{
    QSensors::Setting_t& setting = sensor.settings[slot];
    setting.address = address;
    setting.masks = masks;
    setting.values = values;
    setting.options = options;
    sensor.active_settings.append(&setting);
    return setting;
}

// The registers as the sensor holds them after the host's writes on the reported values.
Registers held_after(const Registers& reported, const Registers& writes)
{
    Registers held = reported;
    for (const auto& [address, value] : writes) {
        for (auto& reg : held) {
            if (reg.first == address)
                reg.second = value;
        }
    }
    return held;
}

QStringList texts(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("option %1").arg(i);
    return list;
}

// One case of the rate rules; a start value is what the object holds before the message, an
// expected value equal to it means "unchanged".
struct RateCase
{
    const char* name;
    int type;
    Registers registers;
    int width = 8;
    uint16_t rate_code = 0;
    bool drdy = true;
    QStringList rate_options;  // slot 4, not re-derived from registers here
    bool rate_has_values = false;
    QStringList data_options;  // slot 5
    uint8_t mode_index = 0;    // slot 0
    uint8_t rate_index = 0;
    uint8_t data_index = 0;
    double expected_rate = -1;  // -1: unchanged
    int expected_rate_index = -1;
    int expected_data_index = -1;
    int expected_decimation = -1;
    int expected_delta = -1;
};

constexpr double start_rate = -1;
constexpr int start_decimation = -7;
constexpr uint8_t start_delta = 9;

const QStringList type7_rates = {"1",   "5",   "10",   "25",   "50",  "100",
                                 "200", "400", "1000", "1600", "3200"};  // 11 options
const QStringList type16_data = {"1000", "4000", "8000", "16000", "32000"};

const std::vector<RateCase>& rate_cases()
{
    static const std::vector<RateCase> table = [] {
        std::vector<RateCase> t;
        auto row = [&t](const char* name, int type) -> RateCase& {
            t.push_back(RateCase{});
            t.back().name = name;
            t.back().type = type;
            return t.back();
        };
        // Rates from the text of the current sample-rate option, as decimal numbers.
        for (int type : {2, 3, 4, 5, 6, 8, 9, 10, 11}) {
            RateCase& r = row("option text, integer", type);
            r.rate_options = {"3200", "1600", "800"};
            r.rate_index = 2;
            r.expected_rate = 800;
        }
        auto text_row = [&](const char* name, const char* text, double rate) {
            RateCase& r = row(name, 2);
            r.rate_options = {"3200", QString::fromLatin1(text)};
            r.rate_index = 1;
            r.expected_rate = rate;
        };
        text_row("option text 12.5", "12.5", 12.5);
        text_row("option text 6.25", "6.25", 6.25);
        text_row("option text 3.906", "3.906", 3.906);
        text_row("option text 3.13", "3.13", 3.13);
        text_row("option text 0.1", "0.1", 0.1);
        text_row("option text with blanks", " 25 ", 25);
        text_row("option text not a number", "Off", 0);
        text_row("option text with an exponent", "1e3", 0);
        text_row("option text with a comma", "12,5", 0);
        text_row("option text past 32 bits", "2147483648", 0);
        text_row("option text at the 32-bit limit", "2147483647", 2147483647.0);
        text_row("option text nan", "nan", 0);
        {
            RateCase& r = row("index past the options: unchanged", 2);
            r.rate_options = {"800"};
            r.rate_index = 1;
        }
        row("no options: unchanged", 5);

        // Type 7: the rate code picks the sample-rate option, counted from the last. The rows
        // use the sample rate (no data-ready) unless they say otherwise.
        auto type7_row = [&](const char* name, uint16_t code, uint8_t index, int expected_index,
                             double rate) -> RateCase& {
            RateCase& r = row(name, 7);
            r.rate_code = code;
            r.drdy = false;
            r.rate_options = type7_rates;
            r.rate_has_values = true;
            r.rate_index = index;
            r.expected_rate_index = expected_index;
            r.expected_rate = rate;
            return r;
        };
        {
            RateCase& r = type7_row("type 7 rate code 2, data rate in use", 2, 0, 8, 4000);
            r.drdy = true;
            r.data_options = {"1000", "4000"};
            r.data_index = 1;
        }
        type7_row("type 7 rate code 2, sample rate in use", 2, 0, 8, 1000);
        type7_row("type 7 rate code 0: the last option", 0, 0, 10, 3200);
        type7_row("type 7 rate code 10: the first option", 10, 4, 0, 1);
        type7_row("type 7 only the low byte of the code counts", 0x0109, 0, 1, 5);
        type7_row("type 7 rate code 11 is past the options: unchanged", 11, 3, -1, 25);
        type7_row("type 7 without option values keeps the index", 2, 3, -1, 25).rate_has_values = false;

        // Fixed rates.
        row("type 12", 12).expected_rate = 500;
        {
            RateCase& r = row("type 13: the first option", 13);
            r.rate_options = {"4250", "1000"};
            r.rate_index = 1;
            r.expected_rate = 4250;
        }
        row("type 13 without options: unchanged", 13);
        row("type 15", 15).expected_rate = 48000;
        row("type 24", 24).expected_rate = 2000;

        // Type 16: the rate code gives the rate; options follow it.
        for (auto [mode, index, name] : {std::tuple{5, 3, "type 16 code 3, mode 5: data rate x4"},
                                         std::tuple{4, 3, "type 16 code 3, mode 4: data rate x4"},
                                         std::tuple{6, 3, "type 16 code 3, mode 6: data rate x4"},
                                         std::tuple{8, 2, "type 16 code 3, mode 8: data rate x2"},
                                         std::tuple{0, 1, "type 16 code 3, mode 0: data rate x1"},
                                         std::tuple{10, 1, "type 16 code 3, mode 10: data rate x1"}}) {
            RateCase& r = row(name, 16);
            r.rate_code = 3;
            r.mode_index = uint8_t(mode);
            r.data_options = type16_data;
            r.expected_rate = 4000;
            r.expected_data_index = index;
        }
        {
            RateCase& r = row("type 16 code 124: no data-rate option fits", 16);
            r.rate_code = 124;
            r.data_options = type16_data;
            r.data_index = 2;
            r.expected_rate = 125000;
        }
        {
            RateCase& r = row("type 16 code 200: the last option of that text", 16);
            r.rate_code = 200;
            r.rate_options = {"100", "200", "400", "200"};
            r.expected_rate = 200;
            r.expected_rate_index = 3;
        }
        {
            RateCase& r = row("type 16 code 125: no option of that text", 16);
            r.rate_code = 125;
            r.rate_options = {"100", "200"};
            r.rate_index = 1;
            r.expected_rate = 125;
        }

        // IMUs: decimation registers (16 bits wide), rates in floating point, delta output.
        struct Decimation
        {
            const char* name;
            QList<int> types;
            Registers registers;
            double rate;     // -1: unchanged
            int decimation;  // -1: unchanged
            int delta;
        };
        const Decimation decimations[] = {
            {"IMU register 100 holding 1999", {20, 21, 23}, {{100, 1999}, {96, 0x0100}}, 1, 1999, 1},
            {"type 20 register 100 holding 0", {20}, {{100, 0}, {96, 0x00FF}}, 2000, 0, 0},
            {"type 20 register 100 holding 2: not rounded down", {20}, {{100, 2}, {96, 0x0300}}, 2000.0 / 3.0, 2, 1},
            {"type 20 register 100 holding 65535", {20}, {{100, 65535}, {96, 0}}, 2000.0 / 65536.0, 65535, 0},
            {"type 20 without register 100: rate and decimation unchanged", {20}, {{96, 0x0100}}, -1, -1, 1},
            {"type 22 register 58 holding 3, delta bits set", {22}, {{58, 3}, {52, 0x0040}}, 2000, 3, 1},
            {"type 22 register 52 without delta bits", {22}, {{58, 2}, {52, 0x0003}}, 8000.0 / 3.0, 2, 0},
            {"type 22 highest delta bit", {22}, {{58, 0}, {52, 0x0800}}, 8000, 0, 1},
        };
        for (const Decimation& d : decimations) {
            for (int type : d.types) {
                RateCase& r = row(d.name, type);
                r.registers = d.registers;
                r.width = 16;
                r.expected_rate = d.rate;
                r.expected_decimation = d.decimation;
                r.expected_delta = d.delta;
            }
        }

        // Analog families take their rate from the sample blocks; other codes leave it.
        for (int type : {27, 30, 33, 14, 0}) {
            RateCase& r = row("rate left to the sample blocks or unknown", type);
            r.rate_options = {"1000"};
        }
        return t;
    }();
    return table;
}

}  // namespace

class TestRegisterSync : public QObject
{
    Q_OBJECT

private slots:
    // Option j is current when (register AND mask j) equals value j; the last match wins.
    void setting_index_data()
    {
        QTest::addColumn<QList<uint16_t>>("masks");
        QTest::addColumn<QList<uint16_t>>("values");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("width");
        QTest::addColumn<uint16_t>("value");
        QTest::addColumn<int>("expected");  // the index starts at 1

        const QList<uint16_t> three = {0x03, 0x03, 0x03};
        const QList<uint16_t> codes = {0x00, 0x01, 0x03};
        QTest::newRow("0x07 selects option 2") << three << codes << 3 << 8 << uint16_t(0x07) << 2;
        QTest::newRow("0x04 selects option 0") << three << codes << 3 << 8 << uint16_t(0x04) << 0;
        QTest::newRow("0x02 matches none: unchanged") << three << codes << 3 << 8 << uint16_t(0x02) << 1;
        QTest::newRow("two matches: the higher wins")
            << QList<uint16_t>{0x08, 0x00, 0x08} << QList<uint16_t>{0x08, 0x00, 0x00} << 3 << 8 << uint16_t(0x08)
            << 1;
        QTest::newRow("a mask of 0 always matches") << QList<uint16_t>{0x0F, 0x00} << QList<uint16_t>{0x05, 0x00}
                                                    << 2 << 8 << uint16_t(0x05) << 1;
        QTest::newRow("16-bit register, high bits") << QList<uint16_t>{0xF000, 0xF000}
                                                    << QList<uint16_t>{0x1000, 0x3000} << 2 << 16
                                                    << uint16_t(0x3ABC) << 1;
        QTest::newRow("more masks than options: only the options count")
            << three << QList<uint16_t>{0x00, 0x01, 0x02} << 2 << 8 << uint16_t(0x02) << 1;
        QTest::newRow("masks without options: left alone") << three << codes << 0 << 8 << uint16_t(0x00) << 1;
        QTest::newRow("fewer values than masks") << three << QList<uint16_t>{0x00, 0x03} << 3 << 8
                                                 << uint16_t(0x03) << 1;
    }

    void setting_index()
    {
        QFETCH(QList<uint16_t>, masks);
        QFETCH(QList<uint16_t>, values);
        QFETCH(int, options);
        QFETCH(int, width);
        QFETCH(uint16_t, value);
        QFETCH(int, expected);

        Board board(new QSensors);
        board.sensor().type = width == 16 ? 24 : 2;
        QSensors::Setting_t& setting =
            add_setting(board.sensor(), QSensors::slot_self_test, 0x31, masks, values, texts(options));
        setting.index = 1;
        board.complete_map({{0x31, value}}, width);
        QVERIFY(board.txb.register_map_complete);
        QCOMPARE(int(setting.index), expected);
    }

    void settings_in_list_order_and_skips()
    {
        Board board(new QSensors);
        board.sensor().type = 2;
        QSensors::Setting_t& mode = add_setting(board.sensor(), QSensors::slot_operating_mode, 0x2D, {8, 8}, {0, 8},
                                                {"Standby", "Measurement"});
        // No masks: not held in a register, so never re-derived (its address is not in the map).
        QSensors::Setting_t& plain = add_setting(board.sensor(), QSensors::slot_temperature, 0x77, {}, {}, {"a", "b"});
        plain.index = 1;
        // A register the map does not hold leaves its setting as it is.
        QSensors::Setting_t& missing =
            add_setting(board.sensor(), QSensors::slot_self_test, 0x40, {1, 1}, {0, 1}, {"off", "on"});
        missing.index = 1;
        // A slot the family does not show is not touched even when its register is reported.
        QSensors::Setting_t& hidden = board.sensor().settings[QSensors::slot_data_type];
        hidden.address = 0x2D;
        hidden.masks = {8, 8};
        hidden.values = {0, 8};
        hidden.options = {"x", "y"};

        board.complete_map({{0x2D, 0x08}, {0x31, 0x00}});
        QCOMPARE(int(mode.index), 1);
        QCOMPARE(int(plain.index), 1);
        QCOMPARE(int(missing.index), 1);
        QCOMPARE(int(hidden.index), 0);
        QVERIFY(!board.txb.registry.find_register(0x77));
    }

    void rate_rules_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < rate_cases().size(); ++i) {
            const RateCase& r = rate_cases()[i];
            QTest::addRow("%s (type %d)", r.name, r.type) << int(i);
        }
    }

    void rate_rules()
    {
        QFETCH(int, index);
        const RateCase& r = rate_cases()[size_t(index)];

        Board board(new QSensors);
        QSensors& s = board.sensor();
        s.type = r.type;
        s.sample_rate = start_rate;
        s.decimation = start_decimation;
        s.delta_output = start_delta;
        s.settings[QSensors::slot_operating_mode].index = r.mode_index;
        QSensors::Setting_t& rate = s.settings[QSensors::slot_sample_rate];
        rate.options = r.rate_options;
        rate.index = r.rate_index;
        if (r.rate_has_values) {
            for (int i = 0; i < r.rate_options.size(); ++i)
                rate.values << uint16_t(i);
        }
        QSensors::Setting_t& data = s.settings[QSensors::slot_data_rate];
        data.options = r.data_options;
        data.index = r.data_index;
        board.txb.last_rate_code = r.rate_code;
        board.txb.drdy_rate_in_use = r.drdy;

        // Some register is always reported, so the map can be complete.
        Registers registers = r.registers;
        if (registers.isEmpty())
            registers = {{0x01, 0x00}};
        board.complete_map(registers, r.width);
        QVERIFY(board.txb.settings_refreshed);

        QCOMPARE(s.sample_rate, r.expected_rate);
        QCOMPARE(int(rate.index), r.expected_rate_index < 0 ? r.rate_index : r.expected_rate_index);
        QCOMPARE(int(data.index), r.expected_data_index < 0 ? r.data_index : r.expected_data_index);
        QCOMPARE(s.decimation, r.expected_decimation < 0 ? start_decimation : r.expected_decimation);
        QCOMPARE(int(s.delta_output), r.expected_delta < 0 ? start_delta : r.expected_delta);
    }

    // The real families: the rate register selects the option, whose text is the rate.
    void family_rates_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<uint16_t>("register44");
        QTest::addColumn<int>("expected_index");
        QTest::addColumn<double>("expected_rate");

        QTest::newRow("TVA6xx(D) 3200") << "TVA6xx(D)" << "TVA685" << uint16_t(0x0F) << 0 << 3200.0;
        QTest::newRow("TVA6xx(D) 12.5") << "TVA6xx(D)" << "TVA685" << uint16_t(0x07) << 8 << 12.5;
        QTest::newRow("TVA6xx(D) 6.25") << "TVA6xx(D)" << "TVA685" << uint16_t(0x06) << 9 << 6.25;
        QTest::newRow("TVA6xx(D) 3.13, upper bits ignored") << "TVA6xx(D)" << "TVA685" << uint16_t(0xF5) << 10
                                                            << 3.13;
        QTest::newRow("TVA6xx(D) 0.1") << "TVA6xx(D)" << "TVA685" << uint16_t(0x00) << 15 << 0.1;
        QTest::newRow("TVA69x reversed: 25") << "TVA69x" << "TVA692" << uint16_t(0x08) << 8 << 25.0;
        QTest::newRow("TVA69x reversed: 0.2") << "TVA69x" << "TVA692" << uint16_t(0x01) << 1 << 0.2;
        QTest::newRow("TVA720 6.25") << "TVA720" << "TVA720" << uint16_t(0x06) << 9 << 6.25;
        QTest::newRow("TVA720 code without option: default kept") << "TVA720" << "TVA720" << uint16_t(0x03) << 0
                                                                  << 3200.0;
        QTest::newRow("TVA647 12.5") << "TVA647" << "TVA647" << uint16_t(0x07) << 8 << 12.5;
    }

    void family_rates()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(uint16_t, register44);
        QFETCH(int, expected_index);
        QFETCH(double, expected_rate);

        std::unique_ptr<QSensors> sensor = SensorCatalogue::create(family, model);
        QVERIFY(sensor);
        Board board(sensor.release());
        board.complete_map({{0x2C, register44}, {0x2D, 0x08}, {0x31, 0x81}});
        QCOMPARE(int(board.sensor().settings[QSensors::slot_sample_rate].index), expected_index);
        QCOMPARE(board.sensor().sample_rate, expected_rate);
        QCOMPARE(int(board.sensor().settings[QSensors::slot_operating_mode].index), 1);
        QCOMPARE(int(board.sensor().settings[QSensors::slot_accel_range].index), 1);
        QCOMPARE(int(board.sensor().settings[QSensors::slot_self_test].index), 1);
    }

    // The other register-programmed families as built from the board's report: register
    // values (8- or 16-bit by the type code) give the setting indexes, the rate, the IMU
    // decimation and the delta flag. Keys: "s<slot>" an option index, "rate", "decimation",
    // "delta".
    void more_family_registers_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<Registers>("registers");
        QTest::addColumn<int>("rate_code");  // of the newest sample block
        QTest::addColumn<bool>("drdy");
        QTest::addColumn<QStringList>("expected");
        using S = QSensors;
        auto slot = [](int s, int index) { return QStringLiteral("s%1=%2").arg(s).arg(index); };

        QTest::newRow("TVI812 delta, 32-bit, 1 Hz")
            << "TVI81x" << "TVI812" << Registers{{100, 1999}, {96, 0x0300}, {92, 0x0005}} << 0 << true
            << QStringList{slot(S::slot_data_type, 1), slot(S::slot_data_bits, 1), slot(S::slot_fir_filter, 5),
                           "rate=1", "decimation=1999", "delta=1"};
        QTest::newRow("TVI731 2000 Hz, delta bit without its setting")
            << "TVI73x" << "TVI731_1Q" << Registers{{100, 0}, {96, 0x0100}, {92, 0x0003}} << 0 << true
            << QStringList{slot(S::slot_fir_filter, 3), "rate=2000", "decimation=0", "delta=1"};
        QTest::newRow("TVI948 decimation 3")
            << "TVI94x" << "TVI948_3Q" << Registers{{100, 3}, {96, 0x0000}, {92, 0x0006}} << 0 << true
            << QStringList{slot(S::slot_data_type, 0), slot(S::slot_data_bits, 0), slot(S::slot_fir_filter, 6),
                           "rate=500", "delta=0"};
        // 0x0040 is neither output choice: the data type stays; any of bits 6-11 means delta.
        QTest::newRow("TVI460 2000 Hz, delta")
            << "TVI460" << "TVI460" << Registers{{58, 3}, {52, 0x0040}, {57, 0x0040}} << 0 << true
            << QStringList{slot(S::slot_data_type, 0), slot(S::slot_self_test, 1), "rate=2000", "decimation=3",
                           "delta=1"};
        QTest::newRow("TVI460 8000 Hz, 32-bit rates")
            << "TVI460" << "TVI460" << Registers{{58, 0}, {52, 0x803F}, {57, 0x0000}} << 0 << true
            << QStringList{slot(S::slot_data_type, 0), slot(S::slot_data_bits, 1), slot(S::slot_self_test, 0),
                           "rate=8000", "delta=0"};
        QTest::newRow("TVG258") << "TVGx5x" << "TVG258" << Registers{{16, 0x1B}} << 0 << true
                                << QStringList{slot(S::slot_operating_mode, 1), slot(S::slot_temperature, 1),
                                               slot(S::slot_self_test, 1), "rate=4125"};
        QTest::newRow("TVG252") << "TVGx5x" << "TVG252" << Registers{{16, 0x02}} << 0 << true
                                << QStringList{slot(S::slot_operating_mode, 1), slot(S::slot_temperature, 0),
                                               "rate=4250"};
        // A part the class does not list has no rate option to read: the rate stays.
        QTest::newRow("TVGx5x unlisted part") << "TVGx5x" << "TVG250" << Registers{{16, 0x03}} << 0 << true
                                              << QStringList{slot(S::slot_operating_mode, 1),
                                                             slot(S::slot_temperature, 1), "rate=1"};
        QTest::newRow("TVGxxx") << "TVGxxx" << "TVG120" << Registers{{1, 0}} << 0 << true << QStringList{"rate=500"};
        const Registers tva735 = {{40, 0x05}, {44, 0x03}, {45, 0x06}, {46, 0x02}};
        QTest::newRow("TVA735 data-ready rate")
            << "TVA73x(D)" << "TVA735" << tva735 << 2 << true
            << QStringList{slot(S::slot_data_rate, 5), slot(S::slot_sample_rate, 8), slot(S::slot_accel_range, 2),
                           slot(S::slot_operating_mode, 4), slot(S::slot_self_test, 2), "rate=125"};
        QTest::newRow("TVA735 timer rate") << "TVA73x(D)" << "TVA735" << tva735 << 2 << false
                                           << QStringList{slot(S::slot_sample_rate, 8), "rate=15.625"};
        QTest::newRow("TVA76x") << "TVA76x" << "TVA764" << Registers{{44, 0x83}, {45, 0x02}, {46, 0x01}} << 0 << true
                                << QStringList{slot(S::slot_sample_rate, 2), slot(S::slot_accel_range, 2),
                                               slot(S::slot_operating_mode, 0), slot(S::slot_self_test, 0),
                                               "rate=100"};
        QTest::newRow("TVA770")
            << "TVA770" << "TVA770" << Registers{{44, 0x45}, {45, 0x02}, {46, 0x03}, {60, 0x01}, {61, 0x00}} << 0
            << true
            << QStringList{slot(S::slot_sample_rate, 0), slot(S::slot_accel_range, 1), slot(S::slot_operating_mode, 1),
                           slot(S::slot_self_test, 3), slot(S::slot_external_adc, 1), slot(S::slot_temperature, 0),
                           "rate=400"};
        for (const char* family : {"TVA78x", "TVR410"})
            QTest::addRow("%s", family)
                << family << "TVA782" << Registers{{61, 0x80}, {63, 0x03}, {64, 0x00}} << 0 << true
                << QStringList{slot(S::slot_sample_rate, 4), slot(S::slot_operating_mode, 0),
                               slot(S::slot_self_test, 1), "rate=6400"};
        QTest::newRow("TVA3xx") << "TVA3xx" << "" << Registers{{22, 42}} << 0 << true
                                << QStringList{slot(S::slot_self_test, 2), "rate=2000"};
    }

    void more_family_registers()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(Registers, registers);
        QFETCH(int, rate_code);
        QFETCH(bool, drdy);
        QFETCH(QStringList, expected);

        std::unique_ptr<QSensors> sensor = SensorCatalogue::create(family, model);
        QVERIFY(sensor);
        const int width = SensorCatalogue::register_width(sensor->type);
        Board board(sensor.release());
        board.txb.last_rate_code = uint16_t(rate_code);
        board.txb.drdy_rate_in_use = drdy;
        board.complete_map(registers, width);
        QSensors& s = board.sensor();
        for (const QString& item : expected) {
            const QString key = item.section(QLatin1Char('='), 0, 0);
            const QString value = item.section(QLatin1Char('='), 1);
            QString actual;
            if (key == QLatin1String("rate"))
                actual = QString::number(s.sample_rate, 'g', 10);
            else if (key == QLatin1String("decimation"))
                actual = QString::number(s.decimation);
            else if (key == QLatin1String("delta"))
                actual = QString::number(s.delta_output);
            else
                actual = QString::number(s.settings[key.mid(1).toInt()].index);
            QCOMPARE(key + QLatin1Char('=') + actual, item);
        }
    }

    // Rate texts are read the same whatever the user's locale.
    void decimal_rates_ignore_the_locale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Board board(new QSensors);
        board.sensor().type = 2;
        QSensors::Setting_t& rate = board.sensor().settings[QSensors::slot_sample_rate];
        rate.options = {"12.5", "12,5"};
        board.complete_map({{0x2C, 0}});
        const double first = board.sensor().sample_rate;
        rate.index = 1;
        board.values({{0x2C, 0}});
        const double second = board.sensor().sample_rate;
        QLocale::setDefault(saved);
        QCOMPARE(first, 12.5);
        QCOMPARE(second, 0.0);
    }

    // Until every register has its structure, only the values are kept.
    void incomplete_map_changes_no_setting()
    {
        Board board(new QSensors);
        board.sensor().type = 2;
        board.sensor().sample_rate = start_rate;
        QSensors::Setting_t& mode =
            add_setting(board.sensor(), QSensors::slot_operating_mode, 0x2D, {8, 8}, {0, 8}, {"Standby", "On"});
        board.sensor().settings[QSensors::slot_sample_rate].options = {"800"};

        board.values({{0x2D, 0x08}});
        QCOMPARE(board.txb.registry.find_register(0x2D)->value, uint16_t(0x08));
        QCOMPARE(int(mode.index), 0);
        QCOMPARE(board.sensor().sample_rate, start_rate);
        QVERIFY(!board.txb.settings_refreshed && !board.txb.register_map_complete);

        // One register named, a new one still unknown: not complete yet.
        board.name_registers();
        board.values({{0x2D, 0x08}, {0x2C, 0x0D}});
        QCOMPARE(int(mode.index), 0);
        QVERIFY(!board.txb.register_map_complete);

        board.name_registers();
        board.values({{0x2D, 0x08}});
        QCOMPARE(int(mode.index), 1);
        QCOMPARE(board.sensor().sample_rate, 800.0);
        QVERIFY(board.txb.settings_refreshed && board.txb.register_map_complete);
    }

    // A message whose count runs past its payload is refused whole; the next sound one counts.
    void malformed_message_is_rejected()
    {
        Board board(new QSensors);
        board.sensor().type = 2;
        QSensors::Setting_t& mode =
            add_setting(board.sensor(), QSensors::slot_operating_mode, 0x2D, {8, 8}, {0, 8}, {"Standby", "On"});
        board.complete_map({{0x2D, 0x00}, {0x2C, 0x0A}});
        board.txb.settings_refreshed = false;
        const uint64_t applied = board.txb.registry.message_count;

        QParser::Message_t message;
        message.cmd = 'S';
        message.sub = 0xE1;
        message.payload = {0x03, 0x00, 0x2D, 0x08, 0x2C, 0x0F};  // three registers announced, two sent
        message.length = uint16_t(message.payload.size());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Register values message rejected"));
        board.txb.on_payload(message);
        QCOMPARE(board.txb.registry.find_register(0x2D)->value, uint16_t(0x00));
        QCOMPARE(board.txb.registry.find_register(0x2C)->value, uint16_t(0x0A));
        QCOMPARE(board.txb.registry.message_count, applied);
        QCOMPARE(int(mode.index), 0);
        QVERIFY(!board.txb.settings_refreshed);

        message.payload = {0x01};  // not even a count
        message.length = 1;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no register count"));
        board.txb.on_payload(message);
        QVERIFY(!board.txb.settings_refreshed);

        board.values({{0x2D, 0x08}, {0x2C, 0x0F}});
        QCOMPARE(int(mode.index), 1);
        QVERIFY(board.txb.settings_refreshed);
    }

    // Register values count only while the sensor is detected and initialised.
    void dropped_unless_detected_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("detected, not initialised") << 2;
        QTest::newRow("no report yet") << 5;
        QTest::newRow("detached") << 4;
    }

    void dropped_unless_detected()
    {
        QFETCH(int, state);
        Board board(new QSensors);
        board.sensor().type = 2;
        board.txb.sensor_state = Sensor_Detect_Status(state);
        board.complete_map({{0x2D, 0x08}});
        QVERIFY(board.txb.registry.entries.empty());
        QCOMPARE(board.txb.registry.message_count, uint64_t(0));
        QVERIFY(!board.txb.settings_refreshed && !board.txb.register_map_complete);
    }

    // A register the host writes is what the sensor now holds, and the map holds it at once;
    // the settings it holds and the rate they give follow the board's answer, a values message
    // of the written register, as they follow its reports: until then the samples on their way
    // were taken at what the board showed before.
    void host_write_takes_effect_at_the_answer_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<Registers>("map");
        QTest::addColumn<int>("width");
        QTest::addColumn<Registers>("writes");
        QTest::addColumn<double>("rate");
        const Registers accel{{0x2C, 0x0A}, {0x2D, 0x08}, {0x31, 0x00}};
        const QString tva = QStringLiteral("TVA6xx(D)");
        const QString tva685 = QStringLiteral("TVA685");
        QTest::newRow("rate 400 Hz") << tva << tva685 << accel << 8 << Registers{{0x2C, 0x0C}} << 400.0;
        QTest::newRow("rate 200 Hz, range beside")
            << tva << tva685 << accel << 8 << Registers{{0x2C, 0x0B}, {0x31, 0x02}} << 200.0;
        QTest::newRow("IMU decimation 9, data type beside")
            << QStringLiteral("TVI81x") << QStringLiteral("TVI817_1Q") << Registers{{100, 19}, {96, 0}} << 16
            << Registers{{100, 9}, {96, 0}} << 200.0;
    }

    void host_write_takes_effect_at_the_answer()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(Registers, map);
        QFETCH(int, width);
        QFETCH(Registers, writes);
        QFETCH(double, rate);
        Board board(SensorCatalogue::create(family, model).release());
        board.complete_map(map, width);
        board.sensor().sample_rate = 1.0;
        board.txb.settings_refreshed = false;

        for (const auto& [address, value] : writes) {
            if (width == 16)
                board.txb.write_reg_16(address, value);
            else
                board.txb.write_reg(uint8_t(address), uint8_t(value));
        }
        for (const auto& [address, value] : held_after(map, writes))
            QCOMPARE(board.txb.registry.find_register(address)->value, value);
        QCOMPARE(board.sensor().sample_rate, 1.0);
        QVERIFY(!board.txb.settings_refreshed);

        for (const auto& written : writes)
            board.values({written}, width);
        QCOMPARE(board.sensor().sample_rate, rate);
        QVERIFY(board.txb.settings_refreshed);
        if (width == 8) {
            const QSensors::Setting_t& shown = board.sensor().settings[QSensors::slot_sample_rate];
            QCOMPARE(shown.options.value(shown.index), QString::number(rate));
        }
    }

    // Each block is scaled by the range the board showed before it in its stream: a block on
    // its way when the host chose another range keeps the scale before, the board's answer
    // brings the chosen range's scale and limits for the blocks after it, in the unit shown. A
    // record file's blocks stay raw codes for its view to scale, and its scale stays.
    void range_takes_effect_at_the_answer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ms2");
        QTest::newRow("live, m/s2") << int(QTXB::LiveBoard) << true;
        QTest::newRow("live, g") << int(QTXB::LiveBoard) << false;
        QTest::newRow("record file") << int(QTXB::RecordFile) << true;
    }

    void range_takes_effect_at_the_answer()
    {
        QFETCH(int, mode);
        QFETCH(bool, ms2);
        Board board(SensorCatalogue::create(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685")).release(),
                    QTXB::Mode(mode));
        QSensors& sensor = board.sensor();
        const bool live = mode == QTXB::LiveBoard;
        const double unit = ms2 ? 1.0 : 9.78;
        board.txb.accel_in_ms2 = ms2;
        sensor.accel_scale /= unit;  // as the window's unit choice leaves it
        QSignalSpy taken(&board.txb, &QTXB::accel_range_taken);
        board.complete_map({{0x2C, 0x0A}, {0x2D, 0x08}, {0x31, 0x00}});
        const double narrow = sensor.accel_ranges[0]->accel_scale / unit;
        const double wide = sensor.accel_ranges[2]->accel_scale / unit;
        QCOMPARE(sensor.accel_scale, narrow);

        board.block(100000, 0, {100, -100, 50});
        board.txb.set_accel_range(2);
        board.block(100250, 0, {100, -100, 50});  // sent before the board took the write
        QCOMPARE(sensor.accel_scale, narrow);
        QCOMPARE(sensor.accel_max, 2.0);
        board.values({{0x31, 0x02}});
        board.block(100500, 0, {25, -25, 12});

        const QList<double> expected = live ? QList<double>{100 * narrow, 100 * narrow, 25 * wide}
                                            : QList<double>{100, 100, 25};
        QCOMPARE(board.txb.accel_series[0], expected);
        QCOMPARE(sensor.accel_scale, live ? wide : narrow);
        QCOMPARE(sensor.accel_max, live ? 8.0 : 2.0);
        QCOMPARE(taken.count(), live ? 1 : 0);
        // The same range shown again is no news.
        board.values({{0x2C, 0x0A}, {0x2D, 0x08}, {0x31, 0x02}});
        QCOMPARE(taken.count(), live ? 1 : 0);
    }

    // A write the board does not answer (nothing says it must, and with the map built it
    // reports no values), where no answer to the request sent behind it comes either, is taken
    // at the first block stamped more than half a second past the newest block before the
    // write, or past the first block after it when none came before: that block and the ones
    // after it are scaled and timed at it, the log told once. One stamped at the bound is still
    // taken at what the board showed last.
    void unanswered_write_is_taken_past_the_bound_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<Registers>("map");
        QTest::addColumn<int>("width");
        QTest::addColumn<Registers>("write");
        QTest::addColumn<bool>("block_before");  // a block came before the write
        QTest::addColumn<double>("rate");        // Hz after the write is taken
        QTest::addColumn<int>("range");          // range index after it; -1: no range to check
        QTest::addColumn<QString>("written");    // as the notice names it
        const Registers accel{{0x2C, 0x0A}, {0x2D, 0x08}, {0x31, 0x00}};
        const QString tva = QStringLiteral("TVA6xx(D)");
        const QString tva685 = QStringLiteral("TVA685");
        const Registers range{{0x31, 0x02}};
        QTest::newRow("range +-8 g") << tva << tva685 << accel << 8 << range << true << 100.0 << 2
                                     << "register 0x31 = 0x02";
        QTest::newRow("range, no block before the write")
            << tva << tva685 << accel << 8 << range << false << 100.0 << 2 << "register 0x31 = 0x02";
        QTest::newRow("rate 800 Hz") << tva << tva685 << accel << 8 << Registers{{0x2C, 0x0D}} << true << 800.0 << 0
                                     << "register 0x2C = 0x0D";
        QTest::newRow("IMU decimation 9 and data type")
            << QStringLiteral("TVI81x") << QStringLiteral("TVI817_1Q") << Registers{{100, 19}, {96, 0}} << 16
            << Registers{{100, 9}, {96, 0x0100}} << true << 200.0 << -1
            << "registers 0x0064 = 0x0009, 0x0060 = 0x0100";
    }

    void unanswered_write_is_taken_past_the_bound()
    {
        QFETCH(QString, written);
        WriteRow row;
        QVERIFY(row.rate_before != row.rate || row.scale_before != row.scale_after);
        QSignalSpy notices(&row.board.txb, &QTXB::settings_unconfirmed);
        constexpr uint64_t start = 100000;  // 1 s of board time

        if (row.block_before)
            row.board.block(start, 0, row.codes);
        row.write_all();
        if (!row.block_before)
            row.board.block(start, 0, row.codes);  // the stretch begins here
        row.board.block(start + 25000, 0, row.codes);
        QCOMPARE(row.sensor.sample_rate, row.rate_before);
        row.board.block(start + 50000, 0, row.codes);  // at the bound: within it
        QCOMPARE(row.sensor.sample_rate, row.rate_before);
        QCOMPARE(row.sensor.accel_scale, row.scale_before);
        if (row.range >= 0)
            QCOMPARE(row.x.last(), 100 * row.scale_before);
        QCOMPARE(notices.count(), 0);

        row.board.block(start + 50001, 0, row.codes);  // 10 us past it
        QCOMPARE(row.sensor.sample_rate, row.rate);
        QCOMPARE(row.sensor.accel_scale, row.scale_after);
        if (row.range >= 0) {
            QCOMPARE(row.x.last(), 100 * row.scale_after);
            QCOMPARE(row.x[row.x.size() - 2], 100 * row.scale_before);
        }
        if (row.width == 8) {
            const QSensors::Setting_t& shown = row.sensor.settings[QSensors::slot_sample_rate];
            QCOMPARE(shown.options.value(shown.index), QString::number(row.rate));
        }
        row.board.block(start + 100002, 0, row.codes);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(),
                 "The board did not confirm the setting written to " + written +
                     " within 0.5 s of its stream: the samples from board time 1.50001 s on are taken at it.");
    }

    // A write the board does not answer is taken where it reached the board: each write goes
    // out with a battery request right behind it, which the board answers in order once it has
    // taken the write. The blocks before that answer left the board before it took the write and
    // keep what it showed before, a report of the register already on its way with the value
    // before included, which answers nothing; the blocks after it are scaled and timed at the
    // write. The log tells it once, with the first block taken at it, and the samples of the
    // block before, which may have left the board between the write and the request.
    void unanswered_write_is_taken_where_it_reached_the_board_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<Registers>("map");
        QTest::addColumn<int>("width");
        QTest::addColumn<Registers>("write");
        QTest::addColumn<bool>("block_before");  // a block arrives before the write
        QTest::addColumn<bool>("on_the_way");    // blocks come between the write and the answer
        QTest::addColumn<bool>("stale");         // and a report of the registers as they were
        QTest::addColumn<double>("rate");      // Hz after the write is taken
        QTest::addColumn<int>("range");        // range index after it; -1: no range to check
        QTest::addColumn<QString>("notice");   // after "written to "; %1 the first block's stamp
        const Registers accel{{0x2C, 0x0A}, {0x2D, 0x08}, {0x31, 0x00}};
        const QString tva = QStringLiteral("TVA6xx(D)");
        const QString tva685 = QStringLiteral("TVA685");
        const Registers range{{0x31, 0x02}};
        const QString one_in_doubt = QStringLiteral("the sample before them lies within the doubt.");
        QTest::newRow("range +-8 g") << tva << tva685 << accel << 8 << range << true << true << false << 100.0 << 2
                                     << "register 0x31 = 0x02; it took it where the write reached it: the samples "
                                        "from board time %1 s on are taken at it, and " + one_in_doubt;
        QTest::newRow("range +-8 g, the report before it on its way")
            << tva << tva685 << accel << 8 << range << true << true << true << 100.0 << 2
            << "register 0x31 = 0x02; it took it where the write reached it: the samples from board time %1 s on "
               "are taken at it, and " + one_in_doubt;
        // The block before the answer had arrived before the write went out.
        QTest::newRow("range +-8 g, answered before the next block")
            << tva << tva685 << accel << 8 << range << true << false << false << 100.0 << 2
            << "register 0x31 = 0x02; it took it where the write reached it: the samples from board time %1 s on "
               "are taken at it, and no sample before them lies within the doubt.";
        QTest::newRow("range +-8 g, answered before any block")
            << tva << tva685 << accel << 8 << range << false << false << false << 100.0 << 2
            << "register 0x31 = 0x02; it took it where the write reached it: the samples from board time %1 s on "
               "are taken at it, and no sample before them lies within the doubt.";
        QTest::newRow("rate 800 Hz") << tva << tva685 << accel << 8 << Registers{{0x2C, 0x0D}} << true << true << true
                                     << 800.0
                                     << 0
                                     << "register 0x2C = 0x0D; it took it where the write reached it: the samples "
                                        "from board time %1 s on are taken at it, and " + one_in_doubt;
        // Two writes, two requests, two answers before the next block: one notice.
        QTest::newRow("IMU decimation 9 and data type")
            << QStringLiteral("TVI81x") << QStringLiteral("TVI817_1Q") << Registers{{100, 19}, {96, 0}} << 16
            << Registers{{100, 9}, {96, 0x0100}} << true << true << true << 200.0 << -1
            << "registers 0x0064 = 0x0009, 0x0060 = 0x0100; it took it where the write reached it: the samples "
               "from board time %1 s on are taken at it, and " + one_in_doubt;
    }

    void unanswered_write_is_taken_where_it_reached_the_board()
    {
        QFETCH(bool, on_the_way);
        QFETCH(bool, stale);
        QFETCH(QString, notice);
        WriteRow row;
        QVERIFY(row.rate_before != row.rate || row.scale_before != row.scale_after);
        QSignalSpy notices(&row.board.txb, &QTXB::settings_unconfirmed);
        QList<EmuFrame> sent;
        EmuFrameParser cut;
        QObject::connect(&row.board.txb, &QTXB::Write, [&](const QByteArray& bytes) { sent += cut.feed(bytes); });
        constexpr uint64_t start = 100000;  // 1 s of board time

        if (row.block_before)
            row.board.block(start, 0, row.codes);
        row.write_all();
        // Each write, then the request behind it.
        QCOMPARE(sent.size(), 2 * row.write.size());
        for (qsizetype i = 0; i < row.write.size(); ++i) {
            QCOMPARE(sent[2 * i].sub, uint8_t('W'));
            QCOMPARE(sent[2 * i + 1], (EmuFrame{'M', 'b', QByteArray()}));
        }
        if (on_the_way) {
            // Sent before the board took the writes.
            row.board.block(start + 1000, 0, row.codes);
            if (stale)
                row.board.values(fetched<Registers>("map"), row.width);
            row.board.block(start + 2000, 0, row.codes);
            QCOMPARE(row.sensor.sample_rate, row.rate_before);
            QCOMPARE(row.sensor.accel_scale, row.scale_before);
            if (row.range >= 0)
                QCOMPARE(row.x.last(), 100 * row.scale_before);
        }
        for (qsizetype i = 0; i < row.write.size(); ++i)
            row.board.battery();
        QCOMPARE(notices.count(), 0);
        for (const auto& [address, value] : row.write)
            QCOMPARE(row.board.txb.registry.find_register(address)->value, value);

        row.board.block(start + 3000, 0, row.codes);
        QCOMPARE(row.sensor.sample_rate, row.rate);
        QCOMPARE(row.sensor.accel_scale, row.scale_after);
        if (row.range >= 0)
            QCOMPARE(row.x.last(), 100 * row.scale_after);
        if (row.width == 8) {
            const QSensors::Setting_t& shown = row.sensor.settings[QSensors::slot_sample_rate];
            QCOMPARE(shown.options.value(shown.index), QString::number(row.rate));
        }
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(),
                 "The board did not confirm the setting written to " + notice.arg(QStringLiteral("1.03000")));
        // Nothing is left for the stretch that stands in where no answer comes.
        row.board.block(start + 60000, 0, row.codes);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(row.sensor.accel_scale, row.scale_after);
    }

    // A busy window takes the blocks some time after they arrive: the stretch is counted from
    // the newest block that had arrived when the host wrote, not from the newest it had taken,
    // so the blocks still waiting then, sent before the board took the write, keep the scale.
    // Where the frames are cut the stamp is read as the dispatcher reads it, top bit included.
    // Stamps: two blocks before the write, then one within its stretch, one at or just inside
    // its end, one past it.
    void stretch_starts_at_the_newest_block_arrived_data()
    {
        QTest::addColumn<QList<quint64>>("stamps");
        QTest::newRow("from 1 s, at the bound and 10 us past it")
            << QList<quint64>{100000, 140000, 150001, 190000, 190001};
        // Such a stamp's seconds keep about 1/64 s: the stretch's end is kept clear of that.
        constexpr quint64 top = quint64(1) << 63;
        QTest::newRow("top bit of the stamp set")
            << QList<quint64>{top + 100352, top + 139264, top + 149504, top + 174080, top + 204800};
    }

    void stretch_starts_at_the_newest_block_arrived()
    {
        QFETCH(QList<quint64>, stamps);
        Board board(SensorCatalogue::create(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685")).release(),
                    QTXB::LiveBoard);
        QSensors& sensor = board.sensor();
        board.complete_map({{0x2C, 0x0A}, {0x2D, 0x08}, {0x31, 0x00}});
        const double narrow = sensor.accel_scale;
        const double wide = sensor.accel_ranges[2]->accel_scale;
        const QList<double>& z = board.txb.accel_series[2];
        // Through the parser and the relay, as the board's bytes come.
        const auto arrive = [&board](uint64_t ticks) {
            QByteArray bytes = EmuFrame::encode('S', 0xE2, EmuStreamService::block_payload(2, 0, ticks, 0, {0, 0, 100}));
            board.txb.parser.parse(bytes);
        };
        arrive(stamps[0]);
        QTRY_COMPARE(z.size(), 1);
        arrive(stamps[1]);  // arrived, not yet taken
        board.txb.write_reg(0x31, 0x02);
        arrive(stamps[2]);  // past the newest block taken, within the stretch of the one arrived
        arrive(stamps[3]);
        arrive(stamps[4]);
        QTRY_COMPARE(z.size(), 5);
        QCOMPARE(z, (QList<double>{100 * narrow, 100 * narrow, 100 * narrow, 100 * narrow, 100 * wide}));
    }

    // An analog family's block shows its range in its own pins: that block and the ones after
    // it are scaled by that range, whatever the host chose last.
    void analog_block_is_scaled_by_its_pins()
    {
        Board board(SensorCatalogue::create(QStringLiteral("TVA73x(A)"), QStringLiteral("TVA743C")).release(),
                    QTXB::LiveBoard);
        QSensors& sensor = board.sensor();
        sensor.select_model(QStringLiteral("TVA73x(A)"), QStringLiteral("TVA743C"));
        QCOMPARE(sensor.accel_ranges.size(), 2);
        const QSensors::Setting_t& range = sensor.settings[QSensors::slot_accel_range];
        const uint8_t wide_pins = uint8_t(range.values.value(1));
        QVERIFY(wide_pins != 0);
        // 64 samples of x, y, z and temperature, x one code above the midpoint.
        QList<int32_t> codes;
        for (int i = 0; i < 64; ++i)
            codes << (1 << 22) + 1 << (1 << 22) << (1 << 22) << (1 << 22);

        board.txb.set_accel_range(1);  // the pins go out; the board has not taken them yet
        board.block(100000, 0, codes);
        QCOMPARE(board.txb.accel_series[0].last(), sensor.accel_ranges[0]->accel_scale);
        board.block(100640, wide_pins, codes);
        QCOMPARE(board.txb.accel_series[0].first(), sensor.accel_ranges[0]->accel_scale);
        QCOMPARE(board.txb.accel_series[0].last(), sensor.accel_ranges[1]->accel_scale);
        QCOMPARE(board.txb.accel_series[0][64], sensor.accel_ranges[1]->accel_scale);
        QCOMPARE(sensor.accel_max, sensor.accel_ranges[1]->accel_max);
    }

    // The families whose rate the blocks' rate code gives: a block with a new code is the news
    // of a new rate while the board reports no register values (the map built), and the rate
    // and its options follow it at once. What the host wrote since the map was built, as the
    // board answered it, stays, in the map as in the settings. Keys as in more_family_registers.
    void block_rate_code_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<Registers>("map");
        QTest::addColumn<bool>("drdy");
        QTest::addColumn<Registers>("writes");
        QTest::addColumn<int>("block_bytes");  // a block of the family's layout
        QTest::addColumn<int>("rate_code");
        QTest::addColumn<QStringList>("expected");
        using S = QSensors;
        auto slot = [](int s, int index) { return QStringLiteral("s%1=%2").arg(s).arg(index); };

        // Ultra Low Power runs on the board timer; the self test written after the map was built.
        const Registers tva806_ulp = {{38, 0x02}, {56, 0x00}};
        QTest::newRow("TVA806 board timer 2000 Hz")
            << "TVA80x" << "TVA806" << tva806_ulp << false << Registers{{56, 192}} << 19 << 2000
            << QStringList{"rate=2000", slot(S::slot_sample_rate, 4), slot(S::slot_self_test, 1)};
        QTest::newRow("TVA806 board timer 250 Hz")
            << "TVA80x" << "TVA806" << tva806_ulp << false << Registers{{56, 192}} << 19 << 250
            << QStringList{"rate=250", slot(S::slot_sample_rate, 1), slot(S::slot_self_test, 1)};
        // Low Power samples a quarter of the I2S rate: code 1 is 2000 Hz of an 8000 Hz data rate.
        QTest::newRow("TVA806 I2S 8000 Hz in Low Power")
            << "TVA80x" << "TVA806" << Registers{{38, 0x14}, {56, 0x00}} << true << Registers{{56, 192}} << 19 << 1
            << QStringList{"rate=2000", slot(S::slot_operating_mode, 4), slot(S::slot_data_rate, 2),
                           slot(S::slot_self_test, 1)};
        // DRDY OFF: the board timer paces; the timer choice wrote the rate field (to option 8),
        // and the board's rate code of that option is 10 - 8.
        const Registers tva735 = {{40, 0x05}, {44, 0x03}, {45, 0x04}, {46, 0x00}};
        QTest::newRow("TVA735 board timer 15.625 Hz")
            << "TVA73x(D)" << "TVA735" << tva735 << false << Registers{{40, 0x08}} << 22 << 2
            << QStringList{"rate=15.625", slot(S::slot_operating_mode, 3), slot(S::slot_sample_rate, 8),
                           slot(S::slot_data_rate, 8)};
        QTest::newRow("TVA735 board timer 4000 Hz")
            << "TVA73x(D)" << "TVA735" << tva735 << false << Registers{{40, 0x00}} << 22 << 10
            << QStringList{"rate=4000", slot(S::slot_sample_rate, 0), slot(S::slot_data_rate, 0)};
    }

    void block_rate_code()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(Registers, map);
        QFETCH(bool, drdy);
        QFETCH(Registers, writes);
        QFETCH(int, block_bytes);
        QFETCH(int, rate_code);
        QFETCH(QStringList, expected);

        std::unique_ptr<QSensors> sensor = SensorCatalogue::create(family, model);
        QVERIFY(sensor);
        Board board(sensor.release());
        board.txb.drdy_rate_in_use = drdy;
        // The blocks ran at 1000 Hz (code 0) when the map was built.
        board.block(0, block_bytes);
        board.complete_map(map);
        // Each write answered by the board with the register's new value.
        for (const auto& [address, value] : writes) {
            board.txb.write_reg(uint8_t(address), uint8_t(value));
            board.values({{address, value}});
        }
        board.txb.settings_refreshed = false;

        board.block(uint16_t(rate_code), block_bytes);
        QSensors& s = board.sensor();
        for (const QString& item : expected) {
            const QString key = item.section(QLatin1Char('='), 0, 0);
            const QString actual = key == QLatin1String("rate") ? QString::number(s.sample_rate, 'g', 10)
                                                                : QString::number(s.settings[key.mid(1).toInt()].index);
            QCOMPARE(key + QLatin1Char('=') + actual, item);
        }
        for (const auto& [address, value] : held_after(map, writes))
            QCOMPARE(board.txb.registry.find_register(address)->value, value);
        // The window shows the new options.
        QVERIFY(board.txb.settings_refreshed);

        // More blocks of the same code are no news.
        board.txb.settings_refreshed = false;
        board.block(uint16_t(rate_code), block_bytes);
        QVERIFY(!board.txb.settings_refreshed);
    }

    // Without a sensor object there is nothing to re-derive; the map still fills.
    // A card recording asks the board for its register values once, so that the card holds the
    // range its samples are taken at. The update rate goes back only at a values message that
    // carries the range register: an answer to a write of another register, or one already on
    // its way, states no range. A rate set meanwhile stands.
    void values_asked_once_until_the_range_is_stated()
    {
        Board board(SensorCatalogue::create(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685")).release(),
                    QTXB::LiveBoard);
        const Registers map{{0x2C, 0x0A}, {0x2D, 0x08}, {0x31, 0x02}};
        board.complete_map(map);
        QList<EmuFrame> sent;
        EmuFrameParser cut;
        QObject::connect(&board.txb, &QTXB::Write, [&](const QByteArray& bytes) { sent += cut.feed(bytes); });
        const auto rate_frame = [](uint8_t rate) { return EmuFrame{'S', 'U', QByteArray(1, char(rate))}; };

        board.txb.set_registry_update_rate(0);
        board.txb.request_register_values_once();
        QCOMPARE(sent, (QList<EmuFrame>{rate_frame(0), rate_frame(10)}));
        sent.clear();
        board.values({{0x2C, 0x0A}});
        QCOMPARE(sent, QList<EmuFrame>());
        board.values(map);
        QCOMPARE(sent, QList<EmuFrame>{rate_frame(0)});
        sent.clear();
        board.values(map);
        QCOMPARE(sent, QList<EmuFrame>());

        board.txb.request_register_values_once();
        board.txb.set_registry_update_rate(1);
        sent.clear();
        board.values(map);
        QCOMPARE(sent, QList<EmuFrame>());
    }

    void no_sensor_object()
    {
        QTXB txb(1);
        txb.sensor_state = Sensor_Detect_Status::Detected;
        txb.firmware_received = true;
        QParser::Message_t message;
        message.cmd = 'S';
        message.sub = 0xE1;
        message.payload = {0x01, 0x00, 0x2D, 0x08};
        message.length = 4;
        txb.on_payload(message);
        txb.registry.entries.front().name = QStringLiteral("POWER");
        txb.on_payload(message);
        QVERIFY(txb.register_map_complete);
    }
};

QTEST_MAIN(TestRegisterSync)
#include "tst_register_sync.moc"
