/*
 * Drives a board object and checks the bytes it puts on the link. A Recorder attached to the
 * object collects outgoing frames as hex text and decoded events as strings; the tests compare
 * these straight after a call, so sending has to finish within the call. Sensor settings take a
 * longer path: the board object stores the chosen index, passes it to the sensor object it owns,
 * and a commit frame goes out. A recording sensor makes the middle part visible. The other tests
 * cover the register map's cached values, polling, refused input, link reset, defaults and what
 * destruction must finish.
 */
#include <QtTest>

#include <QBuffer>

#include <functional>
#include <memory>
#include <vector>

#include "QCsvWriter.h"
#include "QSensors.h"
#include "QTXB.h"
#include "TxbRecorder.h"

using txb_test::frame_hex;
using txb_test::Recorder;

namespace {

// A family that records which operation the board object called, and with what.
class RecordingSensor : public QSensors
{
public:
    // Fills in the little that the board object looks up before it acts: three range records, so
    // accel range indexes 0 to 2 are accepted and 3 is not, and three filter type options, which
    // set the same limit for set_filter_type.
    RecordingSensor()
    {
        // The records differ from one another so that a mixed-up index would show: index 0 is -2
        // to 2 at scale 0.001, index 2 is -6 to 6 at scale 0.003.
        for (int i = 0; i < 3; ++i) {
            auto* range = new Range_t;
            range->accel_min = -2.0 * (i + 1);
            range->accel_max = 2.0 * (i + 1);
            range->accel_scale = 0.001 * (i + 1);
            accel_ranges.append(range);
        }
        settings[slot_filter_type].options = QStringList{"Sinc3", "Sinc4", "FIR"};
    }

    // Operating mode, accel range and self test are also given the pin state, which the board
    // object takes from its last_status; the other operations get the value alone. The uint8_t
    // arguments widen to int in log, so they are formatted as numbers and not as characters.
    void apply_operating_mode(uint8_t index, uint8_t pins) override { log("operating_mode", index, pins); }
    void apply_accel_range(uint8_t index, uint8_t pins) override { log("accel_range", index, pins); }
    void apply_self_test(int code, uint8_t pins) override { log("self_test", code, pins); }
    void apply_sample_rate(uint8_t index) override { log("sample_rate", index); }
    void apply_data_rate(uint8_t index) override { log("data_rate", index); }
    void apply_data_type(uint8_t index) override { log("data_type", index); }
    void apply_data_bits(uint8_t index) override { log("data_bits", index); }
    void apply_temperature(uint8_t index) override { log("temperature", index); }
    void apply_external_adc(uint8_t index) override { log("external_adc", index); }
    void apply_high_pass_filter(int code) override { log("high_pass_filter", code); }
    void apply_high_pass_filter_path(uint8_t index) override { log("high_pass_filter_path", index); }
    void apply_low_pass_filter(int code) override { log("low_pass_filter", code); }
    void apply_iir_filter(int code) override { log("iir_filter", code); }
    void apply_fir_filter(uint8_t index) override { log("fir_filter", index); }

    // One entry per call in call order, so comparing the whole list also catches an operation that
    // was applied twice or one that should not have run.
    QStringList calls;

private:
    // Builds the text the tests compare with, values in hex: log("operating_mode", 2, 6) gives
    // "operating_mode(0x2, pins 0x6)". The default of -1 lies outside uint8_t, so it can mark a
    // call without pins while pins of 0 are still printed.
    void log(const char* name, int value, int pins = -1)
    {
        QString text = QStringLiteral("%1(0x%2").arg(QLatin1String(name)).arg(value, 0, 16);
        if (pins >= 0)
            text += QStringLiteral(", pins 0x%1").arg(pins, 0, 16);
        calls << text + QLatin1Char(')');
    }
};

// One row of the sender table: a row label, the call to make on a new board object, and the frames
// that must come out of it in that order. Frames are hex text, and spaces in them only group the
// digits, since the test removes them before it compares.
struct SenderCase
{
    const char* name;
    std::function<void(QTXB&)> call;
    QStringList frames;
};

// A frame is AA BB, two command bytes, the payload length, the payload and a checksum, with both
// numbers 16-bit little-endian. The checksum adds up the bytes after AA BB: for 53 49 02 00 23 01
// that is 0xC2, sent as c2 00. The rows written out in full check this layout independently of
// frame_hex, on which the others rely.
const std::vector<SenderCase>& sender_cases()
{
    // Built on first use and then kept, so an index taken by the data function still names the
    // same case in the test. An argument is not always the byte that is sent: magnet rate index 7
    // goes out as 0e and index 8 as 31.
    static const std::vector<SenderCase> cases = {
        // Exact bytes, worked out by hand.
        {"register structure 0x0123", [](QTXB& t) { t.request_register_structure(0x0123); },
         {"aabb534902002301c200"}},
        {"firmware version", [](QTXB& t) { t.request_firmware_version(); }, {"aabb4d4200008f00"}},
        {"reset board", [](QTXB& t) { t.reset_txb(); }, {"aabbff14 0400 00001008 2f01"}},

        {"board mode", [](QTXB& t) { t.request_txb_mode(); }, {frame_hex(0xFF, 0x18)}},
        {"BLE firmware", [](QTXB& t) { t.request_ble_firmware_version(); }, {frame_hex('b', 'f')}},
        {"battery", [](QTXB& t) { t.request_battery_state(); }, {frame_hex('M', 'b')}},
        {"sensor model", [](QTXB& t) { t.request_sensor_model(); }, {frame_hex('S', 'N')}},
        {"register update rate 10", [](QTXB& t) { t.set_registry_update_rate(10); }, {frame_hex('S', 'U', "0a")}},
        {"register update rate never", [](QTXB& t) { t.set_registry_update_rate(0); }, {frame_hex('S', 'U', "00")}},
        {"commit", [](QTXB& t) { t.commit_settings(); }, {frame_hex('S', 'O')}},
        {"family choice", [](QTXB& t) { t.select_family(3); }, {frame_hex('S', 'C', "03")}},
        {"8-bit register write", [](QTXB& t) { t.write_reg(0x2D, 0x08); }, {frame_hex('S', 'W', "2d08")}},
        {"16-bit register write", [](QTXB& t) { t.write_reg_16(0x0064, 0x2710); },
         {frame_hex('S', 'W', "6400 1027")}},
        {"pins", [](QTXB& t) { t.set_pins(0x05); }, {frame_hex('S', 'P', "05")}},
        {"ADC sample rate code", [](QTXB& t) { t.set_sample_rate(7); }, {frame_hex('S', 'S', "07")}},
        {"data rate code", [](QTXB& t) { t.set_data_rate(2); }, {frame_hex('S', 'D', "02")}},

        {"magnet configuration", [](QTXB& t) { t.request_magnet_configuration(); }, {frame_hex('m', 'A')}},
        {"magnet range 16 G", [](QTXB& t) { t.set_magnet_range(3); }, {frame_hex('m', 'R', "03")}},
        {"magnet rate 0.625 Hz", [](QTXB& t) { t.set_magnet_data_rate(0); }, {frame_hex('m', 'D', "00")}},
        {"magnet rate 80 Hz", [](QTXB& t) { t.set_magnet_data_rate(7); }, {frame_hex('m', 'D', "0e")}},
        {"magnet rate 155 Hz", [](QTXB& t) { t.set_magnet_data_rate(8); }, {frame_hex('m', 'D', "31")}},
        {"magnet rate 300 Hz", [](QTXB& t) { t.set_magnet_data_rate(9); }, {frame_hex('m', 'D', "21")}},
        {"magnet rate 560 Hz", [](QTXB& t) { t.set_magnet_data_rate(10); }, {frame_hex('m', 'D', "11")}},
        {"magnet rate 1000 Hz", [](QTXB& t) { t.set_magnet_data_rate(11); }, {frame_hex('m', 'D', "01")}},
        {"magnet self test", [](QTXB& t) { t.set_magnet_self_test(1); }, {frame_hex('m', 'S', "01")}},
        {"magnet enable", [](QTXB& t) { t.set_magnet_enabled(1); }, {frame_hex('m', 'P', "01")}},
        {"magnet temperature off", [](QTXB& t) { t.set_magnet_temperature(0); }, {frame_hex('m', 'T', "c2")}},
        {"magnet temperature on", [](QTXB& t) { t.set_magnet_temperature(1); }, {frame_hex('m', 'T', "c3")}},

        {"boot mode", [](QTXB& t) { t.enter_boot_mode(); }, {frame_hex(0xFF, 0x10)}},
        {"erase", [](QTXB& t) { t.erase_flash(0x08100000, 0x400); },
         {frame_hex(0xFF, 0x11, "00001008 00040000")}},
        {"get ID", [](QTXB& t) { t.get_id(); }, {frame_hex(0xFF, 0x15)}},
        {"write block",
         [](QTXB& t) {
             // The data contains AA BB, the same bytes that open a frame, and they must go out
             // unchanged. The payload is the address 0x08100400 as 00 04 10 08, the size 3 as 03
             // 00 00 00, then the three bytes.
             uint8_t block[] = {0x01, 0xAA, 0xBB};
             t.write_flash(block, 0x08100400, 3);
         },
         {frame_hex(0xFF, 0x12, "00041008 03000000 01aabb")}},
        {"read block", [](QTXB& t) { t.read_flash(0x08100400, 1024); },
         {frame_hex(0xFF, 0x13, "00041008 00040000")}},
        {"confirm", [](QTXB& t) { t.confirm_update(); }, {frame_hex(0xFF, 0x1C)}},

        {"SD status", [](QTXB& t) { t.request_sd_status(); }, {frame_hex('s', 'C')}},
        {"SD status refresh", [](QTXB& t) { t.refresh_sd_status(); }, {frame_hex('s', 'C')}},
        {"SD record start", [](QTXB& t) { t.start_sd_record(); }, {frame_hex('s', 'r')}},
        {"SD pause", [](QTXB& t) { t.pause_sd_record(); }, {frame_hex('s', 'p')}},
        {"SD stop", [](QTXB& t) { t.stop_sd_record(); }, {frame_hex('s', 's')}},
        {"SD format", [](QTXB& t) { t.format_sd_card(); }, {frame_hex('s', 'e')}},
        {"SD download", [](QTXB& t) { t.download_sd_file(QStringLiteral("Rec_01.klr")); },
         {frame_hex('s', 'd', "5265635f30312e6b6c72")}},
        {"SD download, one byte per character", [](QTXB& t) { t.download_sd_file(QStringLiteral("caf\u00e9")); },
         {frame_hex('s', 'd', "636166e9")}},
        {"SD file size", [](QTXB& t) { t.request_sd_file_size(QStringLiteral("A.klr")); },
         {frame_hex('s', 'f', "412e6b6c72")}},
        {"SD delete", [](QTXB& t) { t.delete_sd_file(QStringLiteral("A.klr")); },
         {frame_hex('s', 'c', "412e6b6c72")}},
        {"BLE boot", [](QTXB& t) { t.enter_ble_boot_mode(); }, {frame_hex('b', 0xBB)}},
        {"current query", [](QTXB& t) { t.set_current_measurement(0); }, {frame_hex('c', 0xCA, "00")}},
        {"current automatic precise", [](QTXB& t) { t.set_current_measurement(5); },
         {frame_hex('c', 0xCA, "05")}},

        {"calibration download", [](QTXB& t) { t.download_calibration(); }, {frame_hex(0x97, 0x00)}},
        {"calibration state", [](QTXB& t) { t.request_calibration_state(); }, {frame_hex(0x97, 0x01)}},
        {"calibration clear", [](QTXB& t) { t.clear_calibration(); }, {frame_hex(0x97, 0x02)}},
        {"calibration upload",
         [](QTXB& t) {
             // Upload uses the same command bytes, 97 00, as the calibration download request, so
             // only the payload tells the two apart.
             QBuffer file;
             file.setData(QByteArray("\x01\x02\x03", 3));
             file.open(QIODevice::ReadOnly);
             file.read(1);  // only what remains goes out
             // In a lambda, a failing QVERIFY records the failure and returns from the lambda
             // only; the calling test goes on to its own comparison.
             QVERIFY(t.upload_calibration(&file));
         },
         {frame_hex(0x97, 0x00, "0203")}},
        {"sensor identity, UTF-8 names",
         [](QTXB& t) { t.send_sensor_identity(QStringLiteral("TVA6xxD"), QStringLiteral("TVA6\u00b5")); },
         {frame_hex(0x97, 's', "5456413678784409 54564136c2b5 09")}},
    };
    return cases;
}

}  // namespace

class TestTxbCommands : public QObject
{
    Q_OBJECT

private slots:
    void sender_frames_data();
    void sender_frames();
    void boot_loader_and_register_map_requests_are_wired();
    void merge_writers_data();
    void merge_writers();
    void register_writes_held_by_the_map_data();
    void register_writes_held_by_the_map();
    void poll_data();
    void poll();
    void setters_data();
    void setters();
    void range_setter_leaves_the_scale_to_the_board();
    void filter_type();
    void refused_payloads();
    void unnamed_registers();
    void reset_link_drops_a_half_frame();
    void construction_defaults();
    void destruction_finishes_a_running_recording();
};

// The rows carry just an index into the table. A std::function would have to be declared to Qt's
// meta-type system before it could be a column, and the labels already identify a failing row.
void TestTxbCommands::sender_frames_data()
{
    QTest::addColumn<int>("index");
    const auto& cases = sender_cases();
    for (int i = 0; i < int(cases.size()); ++i)
        QTest::newRow(cases[size_t(i)].name) << i;
}

// The board object is new for each row, so nothing cached by one sender can affect the next. The
// Recorder has to be attached before the call, or it would miss the frames.
void TestTxbCommands::sender_frames()
{
    QFETCH(int, index);
    const SenderCase& c = sender_cases()[size_t(index)];
    QTXB txb(1);
    Recorder recorder(txb);
    c.call(txb);
    QStringList expected;
    for (const QString& f : c.frames)
        expected << QString(f).remove(QLatin1Char(' '));
    QCOMPARE(recorder.frames, expected);
    // Sending must not look like receiving: a request may not raise the events that belong to the
    // board's answers.
    QVERIFY(recorder.events.isEmpty());
}

// The firmware update machine and the register map ask for frames through signals that the
// constructor wires to the senders.
void TestTxbCommands::boot_loader_and_register_map_requests_are_wired()
{
    // The signals are emitted from outside the objects that own them, which Qt allows because
    // signals are public. The frames are compared as one list, so a signal wired to the wrong
    // sender, wired twice or not wired at all changes the result.
    QTXB txb(0);
    Recorder recorder(txb);
    uint8_t block[] = {0x55};
    // 2048 is 0x800, which becomes 00 08 00 00 as a 32-bit little-endian number after the address.
    emit txb.update.erase_flash(0x08100000, 2048);
    emit txb.update.get_id();
    emit txb.update.write_flash(block, 0x08100000, 1);
    emit txb.update.read_flash(0x08100000, 1);
    emit txb.update.confirm_update();
    emit txb.update.txb_reset();
    emit txb.update.request_TXB_mode();
    emit txb.registry.request_register_structure(0x2D);
    QCOMPARE(recorder.frames, (QStringList{
                                  frame_hex(0xFF, 0x11, "00001008 00080000"),
                                  frame_hex(0xFF, 0x15),
                                  frame_hex(0xFF, 0x12, "00001008 01000000 55"),
                                  frame_hex(0xFF, 0x13, "00001008 01000000"),
                                  frame_hex(0xFF, 0x1C),
                                  frame_hex(0xFF, 0x14, "00001008"),
                                  frame_hex(0xFF, 0x18),
                                  frame_hex('S', 'I', "2d00"),
                              }));
}

// The merge writers take the cached value, clear the field, OR in the new value and send the whole
// register. For the mask row: 0xFF without 0x0C is 0xF3, and with 0x04 added it is 0xF7. An empty
// frame list means the write must not go out, which is the case when the map has no cached value
// to merge into.
void TestTxbCommands::merge_writers_data()
{
    QTest::addColumn<int>("width");       // of the cached register
    QTest::addColumn<int>("cached");      // -1: the register is not in the map
    QTest::addColumn<QString>("writer");  // "bits" or "mask"
    QTest::addColumn<int>("value");
    // The mask rows use only this column; their last-bit column is 0 and is ignored.
    QTest::addColumn<int>("a");           // first bit, or the mask
    QTest::addColumn<int>("b");           // last bit
    QTest::addColumn<QStringList>("frames");

    QTest::newRow("bit 3 already set") << 8 << 0x0A << "bits" << 1 << 3 << 3 << QStringList{frame_hex('S', 'W', "2d0a")};
    QTest::newRow("bit 3 set into 0x02") << 8 << 0x02 << "bits" << 1 << 3 << 3 << QStringList{frame_hex('S', 'W', "2d0a")};
    // The value is not cut to the field: clearing bits 0 and 1 of 0xFF leaves 0xFC, and OR with 5
    // (binary 101) gives 0xFD. Bit 2 of the value falls outside the field and would also be set in
    // a register where it was clear.
    QTest::newRow("value wider than its field") << 8 << 0xFF << "bits" << 5 << 0 << 1 << QStringList{frame_hex('S', 'W', "2dfd")};
    // With the first bit above the last there is nothing to clear, yet the value is still shifted
    // and merged: 0x81 with 1 shifted by 4 gives 0x91.
    QTest::newRow("first bit after last: no bit cleared") << 8 << 0x81 << "bits" << 1 << 4 << 2 << QStringList{frame_hex('S', 'W', "2d91")};
    QTest::newRow("field past bit 7 keeps the register") << 8 << 0x5A << "bits" << 3 << 9 << 12 << QStringList{frame_hex('S', 'W', "2d5a")};
    // A shift by 200 exceeds the width of an int, which C++ leaves undefined, so the expected
    // result cannot be left to a plain shift. The register must go out unchanged.
    QTest::newRow("shift past every bit") << 8 << 0x5A << "bits" << 0xFF << 200 << 255 << QStringList{frame_hex('S', 'W', "2d5a")};
    QTest::newRow("mask") << 8 << 0xFF << "mask" << 0x04 << 0x0C << 0 << QStringList{frame_hex('S', 'W', "2df7")};
    QTest::newRow("mask, value bits outside it reach the register") << 8 << 0x00 << "mask" << 0x81 << 0x01 << 0 << QStringList{frame_hex('S', 'W', "2d81")};
    QTest::newRow("bits, register not in the map") << 8 << -1 << "bits" << 1 << 3 << 3 << QStringList{};
    QTest::newRow("mask, register not in the map") << 8 << -1 << "mask" << 1 << 1 << 0 << QStringList{};

    // Bits 8 to 11 of 0xFFFF are cleared, giving 0xF0FF, and 5 shifted by 8 makes it 0xF5FF.
    // Address and value are both sent low byte first: 64 00, then ff f5.
    QTest::newRow("16-bit bits") << 16 << 0xFFFF << "bits16" << 0x5 << 8 << 11 << QStringList{frame_hex('S', 'W', "6400 fff5")};
    QTest::newRow("16-bit bits, top bit") << 16 << 0x0001 << "bits16" << 1 << 15 << 15 << QStringList{frame_hex('S', 'W', "6400 0180")};
    // Only the part of the value that still fits after the shift survives: 0x1234 keeps its low
    // twelve bits as 0x0234, and 0xFFFF shifted by 12 adds 0xF000, so 0xF234 goes out as 34 f2.
    QTest::newRow("16-bit value shifted out") << 16 << 0x1234 << "bits16" << 0xFFFF << 12 << 15 << QStringList{frame_hex('S', 'W', "6400 34f2")};
    QTest::newRow("16-bit mask") << 16 << 0xFFFF << "mask16" << 0x0100 << 0x0F00 << 0 << QStringList{frame_hex('S', 'W', "6400 fff1")};
    QTest::newRow("16-bit bits, register not in the map") << 16 << -1 << "bits16" << 1 << 0 << 0 << QStringList{};
    QTest::newRow("16-bit mask, register not in the map") << 16 << -1 << "mask16" << 1 << 1 << 0 << QStringList{};
}

// Puts the register in the map with a known value, runs one writer, then checks both the frame and
// the value the map holds afterwards. The second check matters because two merges in a row would
// otherwise lose the first one's bits.
void TestTxbCommands::merge_writers()
{
    QFETCH(int, width);
    QFETCH(int, cached);
    QFETCH(QString, writer);
    QFETCH(int, value);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QStringList, frames);

    QTXB txb(1);
    // The two addresses differ so that an 8-bit and a 16-bit row cannot be confused; both fit in
    // the uint8_t that the 8-bit writers take.
    const uint16_t address = width == 8 ? 0x2D : 0x64;
    // Another register is in the map either way, so a lookup that ignores the address shows.
    txb.registry.entries.emplace_back(uint16_t(0x10), QStringLiteral("OTHER"), uint16_t(0), int('w'), width);
    txb.registry.entries.back().value = 0x3C;
    if (cached >= 0) {
        txb.registry.entries.emplace_back(address, QStringLiteral("CTRL"), uint16_t(0), int('w'), width);
        txb.registry.entries.back().value = uint16_t(cached);
    }
    Recorder recorder(txb);
    // The last branch takes whatever name is left, here mask16, so a new writer name in the data
    // needs a branch of its own above it.
    if (writer == "bits")
        txb.write_reg_bits(uint8_t(address), uint8_t(value), uint8_t(a), uint8_t(b));
    else if (writer == "mask")
        txb.write_reg_mask(uint8_t(address), uint8_t(value), uint8_t(a));
    else if (writer == "bits16")
        txb.write_reg_bits_16(address, uint16_t(value), uint8_t(a), uint8_t(b));
    else
        txb.write_reg_mask_16(address, uint16_t(value), uint16_t(a));
    for (QString& f : frames)
        f.remove(QLatin1Char(' '));
    QCOMPARE(recorder.frames, frames);

    // The map holds what was sent, so the next merge starts from it; nothing sent, nothing changes.
    if (cached >= 0) {
        uint16_t held = uint16_t(cached);
        if (!frames.isEmpty()) {
            // After the six header bytes: the address, then the value, little-endian.
            const QByteArray payload = QByteArray::fromHex(frames.first().mid(12).toLatin1());
            // For the frame payload 2d 0a the value is byte 1. For 64 00 ff f5 it is bytes 2 and
            // 3, low byte first, so 0xF5FF. The casts to uint8_t keep bytes from 0x80 up from
            // being sign-extended where char is signed.
            held = width == 8 ? uint8_t(payload[1]) : uint16_t(uint8_t(payload[2]) | uint8_t(payload[3]) << 8);
        }
        // The lookup is dereferenced without a check, which holds only because this branch added
        // the register itself; find_register returns null for an address the map lacks.
        QCOMPARE(txb.registry.find_register(address)->value, held);
    }
}

// A write updates the cached value only if the register is writable and as wide as the write. Were
// a refused write cached, the next merge would start from a value the board never took.
void TestTxbCommands::register_writes_held_by_the_map_data()
{
    QTest::addColumn<int>("width");    // of the register in the map
    QTest::addColumn<char>("access");  // of the register in the map
    QTest::addColumn<int>("write");    // width of the write
    QTest::addColumn<int>("held");     // the map's value afterwards

    // The register holds 0x0A as reported; the host writes 0x0C (0x1234 for 16 bits).
    QTest::newRow("8-bit register") << 8 << 'w' << 8 << 0x0C;
    QTest::newRow("16-bit register") << 16 << 'w' << 16 << 0x1234;
    // The board takes no write of these: the map keeps what it reported.
    QTest::newRow("read-only register") << 8 << 'r' << 8 << 0x0A;
    // The value 0x0C would fit in the wider register, so it is the mismatch in width that decides
    // and not the size of the number.
    QTest::newRow("8-bit write to a 16-bit register") << 16 << 'w' << 8 << 0x0A;
    QTest::newRow("16-bit write to an 8-bit register") << 8 << 'w' << 16 << 0x0A;
}

// Plain writes, unlike the merge writers, need no cached value, so what is checked here is the map
// and the register_written signal instead of the frame.
void TestTxbCommands::register_writes_held_by_the_map()
{
    QFETCH(int, width);
    QFETCH(char, access);
    QFETCH(int, write);
    QFETCH(int, held);

    QTXB txb(1);
    txb.registry.entries.emplace_back(uint16_t(0x10), QStringLiteral("OTHER"), uint16_t(0), int('w'), width);
    // The neighbour at 0x10 starts with a value of its own, which shows that a write to 0x2C
    // changes that register alone.
    txb.registry.entries.back().value = 0x3C;
    txb.registry.entries.emplace_back(uint16_t(0x2C), QStringLiteral("RATE"), uint16_t(0), int(access), width);
    txb.registry.entries.back().value = 0x0A;
    QSignalSpy written(&txb, &QTXB::register_written);
    if (write == 8)
        txb.write_reg(0x2C, 0x0C);
    else
        txb.write_reg_16(0x2C, 0x1234);
    // A write to a register the map lacks holds nothing.
    txb.write_reg(0x2D, 0x08);

    QCOMPARE(txb.registry.find_register(0x2C)->value, uint16_t(held));
    QCOMPARE(txb.registry.find_register(0x10)->value, uint16_t(0x3C));
    QVERIFY(!txb.registry.find_register(0x2D));
    // The signal goes with a changed cache: one for the accepted write, none for a refused one. A
    // held value of 0x0A can stand for "refused" because neither written value equals it. The
    // later write to 0x2D must not add a signal either.
    QCOMPARE(written.count(), held == 0x0A ? 0 : 1);
    if (!written.isEmpty())
        QCOMPARE(written.first().value(0).value<uint16_t>(), uint16_t(0x2C));
}

// poll acts when the message count is a multiple of n, and then asks only for what is still
// unanswered: S N for the sensor and M B for the firmware version, in that order. With a count of
// 20, n of 10 and the sensor already reported, only M B goes out.
void TestTxbCommands::poll_data()
{
    QTest::addColumn<quint64>("count");
    QTest::addColumn<quint64>("n");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("firmware_shown");
    QTest::addColumn<QStringList>("frames");

    const QString sn = frame_hex('S', 'N');
    const QString mb = frame_hex('M', 'B');
    QTest::newRow("multiple, nothing answered") << quint64(2000) << quint64(1000) << 5 << false << QStringList{sn, mb};
    QTest::newRow("one past a multiple") << quint64(2001) << quint64(1000) << 5 << false << QStringList{};
    QTest::newRow("one before a multiple") << quint64(1999) << quint64(1000) << 5 << false << QStringList{};
    QTest::newRow("count 0 is a multiple") << quint64(0) << quint64(10) << 5 << false << QStringList{sn, mb};
    QTest::newRow("sensor reported") << quint64(20) << quint64(10) << 0 << false << QStringList{mb};
    QTest::newRow("sensor not inserted is a report too") << quint64(20) << quint64(10) << 1 << false << QStringList{mb};
    QTest::newRow("firmware shown") << quint64(4000) << quint64(2000) << 5 << true << QStringList{sn};
    QTest::newRow("everything answered") << quint64(4000) << quint64(2000) << 0 << true << QStringList{};
    // This count is a multiple of 1000 only when handled as an unsigned 64-bit number. Read as
    // signed it is -616, and cut to 32 bits it is 4294966680, and neither divides by 1000.
    QTest::newRow("largest count") << quint64(18446744073709551000ull) << quint64(1000) << 5 << false << QStringList{sn, mb};
    // Zero has to be caught before the remainder is taken, since an integer remainder by 0 is
    // undefined in C++.
    QTest::newRow("n of 0 never polls") << quint64(0) << quint64(0) << 5 << false << QStringList{};
}

void TestTxbCommands::poll()
{
    QFETCH(quint64, count);
    QFETCH(quint64, n);
    QFETCH(int, state);
    QFETCH(bool, firmware_shown);
    QFETCH(QStringList, frames);

    QTXB txb(1);
    Recorder recorder(txb);
    // The fields are set directly, so each row starts from an exact state without feeding in
    // thousands of messages.
    txb.message_count = count;
    txb.sensor_state = Sensor_Detect_Status(state);
    txb.firmware_received = firmware_shown;
    // The return value is the state as it stood; asking again does not change it.
    QCOMPARE(int(txb.poll(n)), state);
    QCOMPARE(recorder.frames, frames);
}

// Each row names the setter, the index passed in, the slot that must hold it afterwards and the
// one sensor call it must cause.
void TestTxbCommands::setters_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("preset");  // slot, index pairs set before the call
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("call");

    using L = QList<int>;
    QTest::newRow("operating mode") << "operating_mode" << 2 << L{} << 0 << "operating_mode(0x2, pins 0x6)";
    QTest::newRow("sample rate option") << "sample_rate_option" << 3 << L{} << 4 << "sample_rate(0x3)";
    QTest::newRow("data rate option") << "data_rate_option" << 1 << L{} << 5 << "data_rate(0x1)";
    QTest::newRow("data type") << "data_type" << 1 << L{} << 6 << "data_type(0x1)";
    QTest::newRow("data bits") << "data_bits" << 1 << L{} << 7 << "data_bits(0x1)";
    QTest::newRow("temperature") << "temperature" << 1 << L{} << 8 << "temperature(0x1)";
    QTest::newRow("external ADC") << "external_adc" << 1 << L{} << 9 << "external_adc(0x1)";
    QTest::newRow("self test") << "self_test" << 1 << L{} << 10 << "self_test(0x1, pins 0x6)";
    // The per-axis settings are packed into one code with four bits per axis: x lowest, then y,
    // then z. Here y is set to 2 while x holds 1 and z holds 0, giving 0x021. The stored indexes
    // of the other axes must be included, or changing one axis would reset the other two.
    QTest::newRow("self test y") << "self_test_y" << 2 << L{11, 1, 13, 0} << 12 << "self_test(0x21, pins 0x6)";
    QTest::newRow("self test x") << "self_test_x" << 3 << L{12, 1, 13, 2} << 11 << "self_test(0x213, pins 0x6)";
    QTest::newRow("self test z") << "self_test_z" << 1 << L{} << 13 << "self_test(0x100, pins 0x6)";
    QTest::newRow("high pass y") << "high_pass_filter_y" << 2 << L{14, 1, 20, 0} << 17 << "high_pass_filter(0x21)";
    QTest::newRow("high pass x") << "high_pass_filter_x" << 1 << L{17, 2, 20, 3} << 14 << "high_pass_filter(0x321)";
    QTest::newRow("high pass z") << "high_pass_filter_z" << 4 << L{} << 20 << "high_pass_filter(0x400)";
    // The last pair puts 7 into slot 14, which belongs to the high pass filter. It must not appear
    // in the low pass code, so the row shows that the code is built from slots 15, 18 and 21
    // alone: 1, 2 and 3 give 0x321.
    QTest::newRow("low pass x") << "low_pass_filter_x" << 1 << L{18, 2, 21, 3, 14, 7} << 15 << "low_pass_filter(0x321)";
    QTest::newRow("low pass y") << "low_pass_filter_y" << 5 << L{} << 18 << "low_pass_filter(0x50)";
    QTest::newRow("low pass z") << "low_pass_filter_z" << 2 << L{15, 1} << 21 << "low_pass_filter(0x201)";
    QTest::newRow("IIR x") << "iir_filter_x" << 1 << L{19, 1, 22, 1, 15, 9} << 16 << "iir_filter(0x111)";
    QTest::newRow("IIR y") << "iir_filter_y" << 3 << L{} << 19 << "iir_filter(0x30)";
    QTest::newRow("IIR z") << "iir_filter_z" << 1 << L{16, 2} << 22 << "iir_filter(0x102)";
    QTest::newRow("high pass") << "high_pass_filter" << 2 << L{} << 23 << "high_pass_filter(0x2)";
    QTest::newRow("low pass") << "low_pass_filter" << 2 << L{} << 24 << "low_pass_filter(0x2)";
    QTest::newRow("IIR") << "iir_filter" << 2 << L{} << 25 << "iir_filter(0x2)";
    QTest::newRow("FIR") << "fir_filter" << 2 << L{} << 26 << "fir_filter(0x2)";
    QTest::newRow("high pass path") << "high_pass_filter_path" << 1 << L{} << 27 << "high_pass_filter_path(0x1)";
}

namespace {

// Turns the setter name from a data row into a member function call, so one test body can serve
// all the setters that take a single index.
void call_setter(QTXB& txb, const QString& name, uint8_t index)
{
    static const QHash<QString, void (QTXB::*)(uint8_t)> setters = {
        {"operating_mode", &QTXB::set_operating_mode},
        {"accel_range", &QTXB::set_accel_range},
        {"sample_rate_option", &QTXB::set_sample_rate_option},
        {"data_rate_option", &QTXB::set_data_rate_option},
        {"data_type", &QTXB::set_data_type},
        {"data_bits", &QTXB::set_data_bits},
        {"temperature", &QTXB::set_temperature},
        {"external_adc", &QTXB::set_external_adc},
        {"self_test", &QTXB::set_self_test},
        {"self_test_x", &QTXB::set_self_test_x},
        {"self_test_y", &QTXB::set_self_test_y},
        {"self_test_z", &QTXB::set_self_test_z},
        {"high_pass_filter_x", &QTXB::set_high_pass_filter_x},
        {"high_pass_filter_y", &QTXB::set_high_pass_filter_y},
        {"high_pass_filter_z", &QTXB::set_high_pass_filter_z},
        {"low_pass_filter_x", &QTXB::set_low_pass_filter_x},
        {"low_pass_filter_y", &QTXB::set_low_pass_filter_y},
        {"low_pass_filter_z", &QTXB::set_low_pass_filter_z},
        {"iir_filter_x", &QTXB::set_iir_filter_x},
        {"iir_filter_y", &QTXB::set_iir_filter_y},
        {"iir_filter_z", &QTXB::set_iir_filter_z},
        {"high_pass_filter", &QTXB::set_high_pass_filter},
        {"low_pass_filter", &QTXB::set_low_pass_filter},
        {"iir_filter", &QTXB::set_iir_filter},
        {"fir_filter", &QTXB::set_fir_filter},
        {"high_pass_filter_path", &QTXB::set_high_pass_filter_path},
    };
    // value() returns a null member pointer for an unknown name, and calling through that is
    // undefined. The check leaves this function first, though the calling test still carries on
    // after it.
    QVERIFY2(setters.contains(name), qPrintable(name));
    (txb.*setters.value(name))(index);
}

}  // namespace

void TestTxbCommands::setters()
{
    QFETCH(QString, setter);
    QFETCH(int, index);
    QFETCH(QList<int>, preset);
    QFETCH(int, slot);
    QFETCH(QString, call);

    {
        // Without a sensor object there is nothing to store into, and nothing goes out.
        QTXB bare(1);
        Recorder recorder(bare);
        call_setter(bare, setter, uint8_t(index));
        QVERIFY(recorder.frames.isEmpty());
    }

    QTXB txb(1);
    auto* sensor = new RecordingSensor;
    txb.sensor = sensor;
    // This becomes the pins value 0x6 in the recorded operating mode and self test calls.
    txb.last_status = 0x06;
    // The list is read as slot and index pairs: 11, 1, 13, 0 puts 1 into slot 11 and 0 into slot
    // 13. They are stored directly, so the presets cause no sensor calls or frames of their own.
    for (int i = 0; i + 1 < preset.size(); i += 2)
        sensor->settings[preset[i]].index = uint8_t(preset[i + 1]);
    Recorder recorder(txb);
    call_setter(txb, setter, uint8_t(index));
    QCOMPARE(sensor->calls, QStringList{call});
    // Checked apart from the call because the stored index is what later codes for the
    // neighbouring axes are built from.
    QCOMPARE(int(sensor->settings[slot].index), index);
    QCOMPARE(recorder.frames, QStringList{frame_hex('S', 'O')});
}

// The choice is stored and sent; the scale and limits stay those of the range the samples on
// their way were taken at, until the board shows the new one (tst_register_sync).
void TestTxbCommands::range_setter_leaves_the_scale_to_the_board()
{
    QTXB txb(1);
    auto* sensor = new RecordingSensor;
    txb.sensor = sensor;
    // These are the values of range 0, while the call below picks range 2 with scale 0.003 and
    // limits of 6, so an early switch would show in the comparisons.
    sensor->accel_scale = 0.001;
    sensor->accel_min = -2.0;
    sensor->accel_max = 2.0;
    Recorder recorder(txb);

    txb.set_accel_range(2);
    QCOMPARE(sensor->calls, QStringList{"accel_range(0x2, pins 0x0)"});
    QCOMPARE(int(sensor->settings[QSensors::slot_accel_range].index), 2);
    QCOMPARE(sensor->accel_scale, 0.001);
    QCOMPARE(sensor->accel_min, -2.0);
    QCOMPARE(sensor->accel_max, 2.0);
    QCOMPARE(recorder.frames, QStringList{frame_hex('S', 'O')});

    // An option without its range record: nothing is stored, applied or sent.
    recorder.clear();
    sensor->calls.clear();
    // The sensor has three range records, so 2 is the last valid index. The stored index must
    // remain 2, or the settings would name a range that was never applied.
    txb.set_accel_range(3);
    QVERIFY(sensor->calls.isEmpty());
    QVERIFY(recorder.frames.isEmpty());
    QCOMPARE(int(sensor->settings[QSensors::slot_accel_range].index), 2);
    QCOMPARE(sensor->accel_scale, 0.001);

    // The record is deleted before its pointer is overwritten, as nothing else in the list would
    // still refer to it. The following call checks that the entry itself is tested and not just
    // the list length.
    delete sensor->accel_ranges[1];
    sensor->accel_ranges[1] = nullptr;  // a hole in the list is treated the same
    txb.set_accel_range(1);
    QVERIFY(recorder.frames.isEmpty());
    // With an empty list even index 0 is out of range.
    sensor->clear_accel_ranges();
    txb.set_accel_range(0);
    QVERIFY(recorder.frames.isEmpty());
}

// Unlike the other setters, this one sends a frame of its own, S F with the index, ahead of the
// commit. The number of options in the sensor's filter type slot limits the index, so without a
// sensor nothing is sent.
void TestTxbCommands::filter_type()
{
    QTXB txb(1);
    Recorder recorder(txb);
    txb.set_filter_type(1);  // no sensor, no option list
    QVERIFY(recorder.frames.isEmpty());

    auto* sensor = new RecordingSensor;
    txb.sensor = sensor;
    txb.set_filter_type(2);
    QCOMPARE(recorder.frames, (QStringList{frame_hex('S', 'F', "02"), frame_hex('S', 'O')}));
    // The choice is not stored: the board reports it back.
    QCOMPARE(int(sensor->settings[QSensors::slot_filter_type].index), 0);

    recorder.clear();
    txb.set_filter_type(3);  // past the three options
    QVERIFY(recorder.frames.isEmpty());
}

// A payload the length field cannot hold is refused whole, and the caller learns it.
void TestTxbCommands::refused_payloads()
{
    QTXB txb(1);
    Recorder recorder(txb);
    QString error;

    // The length field is 16 bits wide, so 65535 is the largest payload. 65536 would wrap to a
    // length of 0 and leave the receiver to read the data as further frames.
    QVERIFY(!txb.send_frame('x', 'y', QByteArray(65536, 'a'), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(recorder.frames.isEmpty());

    QBuffer big;
    big.setData(QByteArray(65536, '\x11'));
    big.open(QIODevice::ReadOnly);
    error.clear();
    QVERIFY(!txb.upload_calibration(&big, &error));
    QVERIFY2(error.contains(QLatin1String("65535")), qPrintable(error));
    QVERIFY(recorder.frames.isEmpty());

    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    error.clear();
    // Without data the frame would be 97 00 with an empty payload, which is exactly the
    // calibration download request.
    QVERIFY(!txb.upload_calibration(&empty, &error));
    QVERIFY(!error.isEmpty());
    QBuffer closed;
    // No error pointer is passed here, so a refusal has to work without one, for a device that is
    // not open as well as for a null device.
    QVERIFY(!txb.upload_calibration(&closed));
    QVERIFY(!txb.upload_calibration(nullptr));
    QVERIFY(recorder.frames.isEmpty());

    QBuffer largest;
    largest.setData(QByteArray(65535, '\x22'));
    largest.open(QIODevice::ReadOnly);
    QVERIFY(txb.upload_calibration(&largest));
    QCOMPARE(recorder.frames.size(), 1);
    // Six header bytes and two checksum bytes surround the payload, and each byte takes two hex
    // digits.
    QCOMPARE(recorder.frames[0].size(), (65535 + 8) * 2);
    QVERIFY(recorder.frames[0].startsWith(QLatin1String("aabb9700ffff22")));

    recorder.clear();
    // Address and size take 8 bytes of the payload, so 65527 data bytes are the most that fit:
    // 65527 + 8 = 65535. The vector is one byte longer so that the refused size also describes
    // memory that exists.
    std::vector<uint8_t> block(65528, 0x33);
    QVERIFY(!txb.write_flash(block.data(), 0x08100000, 65528));
    QVERIFY(!txb.write_flash(nullptr, 0x08100000, 4));
    QVERIFY(recorder.frames.isEmpty());
    QVERIFY(txb.write_flash(block.data(), 0x08100000, 65527));
    QCOMPARE(recorder.frames.size(), 1);
    // A null pointer is accepted with a size of 0, as no data byte has to be read; with a size of
    // 4 it is refused.
    QVERIFY(txb.write_flash(nullptr, 0x08100000, 0));

    recorder.clear();
    QVERIFY(!txb.download_sd_file(QString(65536, QLatin1Char('n'))));
    // Either name alone would fit, so the limit has to apply to the joined payload: 40000 + 40000
    // characters plus a tab after each is 80002 bytes.
    QVERIFY(!txb.send_sensor_identity(QString(40000, QLatin1Char('f')), QString(40000, QLatin1Char('m'))));
    QVERIFY(recorder.frames.isEmpty());
}

// Asks again for registers whose name is empty or exactly "UNKNOWN". The requests follow the order
// of the map and not the addresses, so 0x30 comes before 0x20.
void TestTxbCommands::unnamed_registers()
{
    QTXB txb(1);
    auto add = [&](uint16_t address, const QString& name) {
        txb.registry.entries.emplace_back(address, name, uint16_t(0), int('w'), 8);
    };
    add(0x30, QStringLiteral("UNKNOWN"));
    add(0x10, QStringLiteral("CTRL1"));
    add(0x20, QString());
    add(0x05, QStringLiteral("unknown"));  // a real name in other letter case
    Recorder recorder(txb);
    txb.request_unnamed_registers();
    QCOMPARE(recorder.frames, (QStringList{frame_hex('S', 'I', "3000"), frame_hex('S', 'I', "2000")}));
}

void TestTxbCommands::reset_link_drops_a_half_frame()
{
    QTXB txb(1);
    Recorder recorder(txb);
    // Five bytes end in the middle of the length field. If the parser kept its position, the AA
    // that opens the next frame would be taken as the high length byte and that frame would be
    // lost.
    QByteArray half = txb_test::frame('M', 'b', QByteArray("\x02\x50", 2)).left(5);
    txb.parser.parse(half);
    {
        // The queue is changed under its mutex, and the inner scope releases it before reset_link
        // runs, so a lock taken in there cannot deadlock with this one.
        QMutexLocker lock(&txb.messenger.queue_mutex);
        txb.messenger.queue.append(QParser::Message_t{});
    }
    txb.reset_link();
    QVERIFY(txb.messenger.queue.isEmpty());

    QByteArray whole = txb_test::frame('M', 'b', QByteArray("\x04\x63", 2));
    txb.parser.parse(whole);
    QCOMPARE(recorder.events, QStringList{"battery_state_received(4, 99)"});
    // The dropped half frame does not count as an error, because the reset discards it before any
    // check can fail.
    QCOMPARE(txb.parser.error_count, 0);
    // 5 bytes of the half frame plus 10 of the whole one, which has 8 bytes of framing and 2 of
    // payload.
    QCOMPARE(txb.parser.byte_count, 5 + 10);  // the counters keep their values
}

void TestTxbCommands::construction_defaults()
{
    QTXB txb(0);
    QCOMPARE(txb.sensor_state, Sensor_Detect_Status::Unknown);
    // QCOMPARE compares doubles with a relative tolerance, so the division does not have to match
    // to the last bit.
    QCOMPARE(txb.magnet_scale, 1.0 / 1711);
    QCOMPARE(txb.magnet_min, -16.0);
    QCOMPARE(txb.magnet_max, 16.0);
    QCOMPARE(txb.magnet_temperature_scale, 0.125);
    QCOMPARE(txb.view_rate, 3.906);
    QCOMPARE(int(txb.time_scope), 1);
    QVERIFY(txb.keep_series && txb.accel_in_ms2 && txb.fft_amplitude && txb.drdy_rate_in_use);
    QVERIFY(!txb.recording && !txb.notify_data_received && !txb.firmware_received);
    QVERIFY(!txb.sensor && !txb.data_writer && !txb.interrupt_writer && !txb.magnet_writer);
    QCOMPARE(txb.message_count, quint64(0));
    QCOMPARE(int(txb.parser.sync1), 0xAA);
    QCOMPARE(int(txb.parser.sync2), 0xBB);
    // The pointer type must be registered under this name for code that looks the type up by its
    // text.
    QVERIFY(QMetaType::fromName("QTXB*").isValid());

    // The board object owns its sensor object.
    QPointer<QSensors> sensor;
    {
        QTXB owner(1);
        owner.sensor = new RecordingSensor;
        // A QPointer turns null when its object is destroyed, so it can be read after the block
        // without touching freed memory. The tests that assign a sensor rely on this ownership and
        // do not delete it themselves.
        sensor = owner.sensor;
    }
    QVERIFY(sensor.isNull());
}

// Leaves a recording without stopping it: the end of the inner block destroys the board object,
// and by then all appended lines have to be in the files. The directory is declared outside the
// block so that it is still there for reading.
void TestTxbCommands::destruction_finishes_a_running_recording()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString names[3] = {dir.filePath("data.csv"), dir.filePath("interrupts.csv"), dir.filePath("magnet.csv")};
    {
        QTXB txb(0);
        txb.recording = true;
        txb.data_writer = new QCsvWriter(names[0]);
        txb.interrupt_writer = new QCsvWriter(names[1]);
        txb.magnet_writer = new QCsvWriter(names[2]);
        // Two thousand lines per file make it likely that some are still waiting to be written
        // when the destructor starts, so a lost tail would show.
        for (int i = 0; i < 2000; ++i) {
            txb.data_writer->append(QStringLiteral("d%1\n").arg(i));
            txb.magnet_writer->append(QStringLiteral("m%1\n").arg(i));
        }
        txb.interrupt_writer->append(QStringLiteral("i\n"));
    }
    for (const QString& name : names) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QList<QByteArray> lines = file.readAll().split('\n');
        if (name.endsWith(QLatin1String("interrupts.csv"))) {
            QCOMPARE(lines, (QList<QByteArray>{"i", ""}));
            continue;
        }
        // Each line ends in a newline, so splitting leaves an empty last element and 2000 lines
        // give 2001 parts. The last real one is at index 1999; mid(1) drops its leading d or m, so
        // one check serves both files.
        QCOMPARE(lines.size(), 2001);
        QCOMPARE(lines[1999].mid(1), QByteArray("1999"));
    }
}

// Supplies main and runs the private slots in the order they are declared, using a slot with the
// _data suffix as the row source of its test. The .moc include has to come after the class,
// because a Q_OBJECT class defined in a source file needs its generated code compiled into the
// same unit.
QTEST_MAIN(TestTxbCommands)
#include "tst_txb_commands.moc"
