/*
 * Feeds hand-built frames to the parser of a QTXB and checks what comes out: signals and outgoing
 * frames noted by a Recorder, changed members, and the parser's and dispatcher's counters. The
 * number given to the QTXB constructor decides how a frame travels on: with 1 it is dispatched
 * inside parse(), with 0 on a later event loop turn, and with 2 it is parsed but not dispatched.
 * Most checks are table driven, a _data slot supplying rows and its partner building a fresh QTXB
 * for each row, so no state passes between rows. The reply table serves two tests, one taking its
 * rows singly and one joining them into a single stream.
 */
#include <QtTest>

#include <vector>

#include "QSensors.h"
#include "QTXB.h"
#include "TxbRecorder.h"

using txb_test::frame;
using txb_test::frame_hex;
using txb_test::from_hex;
using txb_test::Recorder;

namespace {

// One row of the reply table: the frame to send and the signals it must cause. The test name, the
// command pair and the payload go into the data rows unchanged.
struct Reply
{
    const char* name;
    uint8_t cmd;
    uint8_t sub;
    // Hex text, low byte first for multi-byte numbers. Spaces only group the fields for the
    // reader.
    const char* payload_hex;
    // Above zero, it also makes replies_data() add a second row with the payload cut to minimum -
    // 1 bytes. Zero means that any length is valid, so no such row exists.
    int minimum;  // payload bytes the reply needs
    // Signals in the text form the Recorder writes, in order. An empty list means that the frame
    // is counted but raises no signal, and then the snapshot must not change either.
    QStringList events;
};

// Every reply the dispatcher turns into a signal, and the pairs it must leave alone.
const std::vector<Reply>& reply_table()
{
    // Built once, on first use. Worked values: e8030000 is 0x3E8, so 1000. The SD size is halved:
    // c8000000 is 200 and gives 100, while ffffffff gives 2147483647. A download chunk starts with
    // a block number that is multiplied by 512: 3 gives 1536, and 0x00800000 gives 4294967296,
    // which no longer fits 32 bits. For 0x97 0x00 the payload length picks the signal: empty is
    // the upload acknowledgement, anything else is file content.
    static const std::vector<Reply> table = {
        {"firmware", 'M', 'B', "76332e3332", 0, {"board_firmware_received(this)"}},
        {"firmware, empty", 'M', 'B', "", 0, {"board_firmware_received(this)"}},
        {"battery", 'M', 'b', "0250", 2, {"battery_state_received(2, 80)"}},
        {"battery, state outside the list", 'M', 'b', "0764", 2, {"battery_state_received(7, 100)"}},
        {"register update rate", 'S', 'U', "05", 1, {"changeRegistryUpdateRate(5)"}},
        {"register update rate outside the list", 'S', 'U', "07", 1, {"changeRegistryUpdateRate(7)"}},
        {"filter type without a sensor", 'S', 'A', "01", 1, {}},
        {"BLE firmware", 'b', 'f', "76312e30", 0, {"ble_firmware_received()"}},
        {"BLE boot done", 'b', 0xBB, "01", 1, {"b_boot(true)"}},
        {"BLE boot refused", 'b', 0xBB, "00", 1, {"b_boot(false)"}},
        {"current", 'c', 0xCA, "00 e8030000", 5, {"current_status(0, 1000)"}},
        {"current, largest value", 'c', 0xCA, "07 ffffffff", 5, {"current_status(7, 4294967295)"}},
        {"magnet configuration", 'm', 'A', "03 0e 01 00 01", 5, {"magnet_configuration_updated()"}},
        {"magnet rate", 'm', 'D', "31", 1, {"magnet_configuration_updated()"}},
        {"magnet enable", 'm', 'P', "01", 1, {"magnet_configuration_updated()"}},
        {"magnet range", 'm', 'R', "02", 1, {"magnet_configuration_updated()"}},
        {"magnet self test", 'm', 'S', "01", 1, {"magnet_configuration_updated()"}},
        {"magnet temperature", 'm', 'T', "01", 1, {"magnet_configuration_updated()"}},
        {"magnet, other sub-command", 'm', 'Q', "", 0, {"magnet_configuration_updated()"}},
        {"SD detected", 's', 0xCD, "01 c8000000", 5, {"sd_status(1, 100, \"\")"}},
        {"SD detected, largest card", 's', 0xCD, "01 ffffffff", 5, {"sd_status(1, 2147483647, \"\")"}},
        {"SD recording", 's', 0xCD, "04 5265632e6b6c72", 1, {"sd_status(4, 0, \"Rec.klr\")"}},
        {"SD paused", 's', 0xCD, "05 e9", 1, {"sd_status(5, 0, \"\u00e9\")"}},
        {"SD recording, no name", 's', 0xCD, "04", 1, {"sd_status(4, 0, \"\")"}},
        {"SD corrupted, bytes after it ignored", 's', 0xCD, "02 4142", 1, {"sd_status(2, 0, \"\")"}},
        {"SD state outside the list", 's', 0xCD, "09", 1, {"sd_status(9, 0, \"\")"}},
        {"SD formatted", 's', 0xCE, "01", 1, {"sd_format(1)"}},
        {"SD format state outside the list", 's', 0xCE, "07", 1, {"sd_format(7)"}},
        {"SD list, text after the last TAB dropped", 's', 0xCF, "61 09 62 09 63", 0,
         {"sd_file_list([\"a\", \"b\"])"}},
        {"SD list, empty name between two TABs", 's', 0xCF, "61 09 09 6263 09", 0,
         {"sd_file_list([\"a\", \"\", \"bc\"])"}},
        {"SD list, empty", 's', 0xCF, "", 0, {"sd_file_list([])"}},
        {"SD download done", 's', 0xF6, "01", 1, {"sd_file_download_done(true)"}},
        {"SD download chunk", 's', 0xF7, "03000000 aabbcc", 4, {"sd_file_download(1536, aabbcc)"}},
        {"SD download chunk past 4 GiB", 's', 0xF7, "00008000", 4, {"sd_file_download(4294967296, )"}},
        {"SD download size", 's', 0xF8, "01 00100000", 5, {"sd_file_download_size(true, 4096)"}},
        {"SD rename", 's', 0xF9, "00", 1, {"sd_file_rename(false)"}},
        {"SD record started", 's', 0xFA, "01 412e6b6c72", 1, {"sd_file_start(true, \"A.klr\")"}},
        {"SD record refused", 's', 0xFA, "00", 1, {"sd_file_start(false, \"\")"}},
        {"SD paused reply", 's', 0xFB, "01", 1, {"sd_file_pause(true)"}},
        {"SD stopped", 's', 0xFC, "01 01000000 02000000 03000000 04000000", 17,
         {"sd_file_stop(true, 1, 2, 3, 4)"}},
        {"SD deleted", 's', 0xFD, "01", 1, {"sd_file_delete(true)"}},
        {"SD error", 's', 0xFE, "01", 1, {"sd_file_error(true)"}},
        {"SD file size", 's', 0xFF, "01 ffffffff", 5, {"sd_file_size(true, 4294967295)"}},
        {"calibration upload acknowledged", 0x97, 0x00, "", 0, {"calibration_file_uploaded()"}},
        {"calibration file read back", 0x97, 0x00, "0102", 0, {"sensor_calibration_file(0102)"}},
        {"calibrated", 0x97, 0x01, "02", 1, {"sensor_calibrated(2)"}},
        {"not calibrated", 0x97, 0x01, "00", 1, {"sensor_calibrated(0)"}},
        {"calibration state outside the list", 0x97, 0x01, "03", 1, {}},
        {"calibration cleared", 0x97, 0x02, "", 0, {"sensor_calibration_cleared()"}},
        {"board mode, no update running", 0xFF, 0x18, "02", 1, {"txb_mode_detected(2)"}},
        {"board mode outside the list", 0xFF, 0x18, "09", 1, {"txb_mode_detected(9)"}},
        {"flash read-back, no update running", 0xFF, 0x13, "0000000000000000 ff", 0, {}},
        {"board ID, no update running", 0xFF, 0x15, "01020304", 0, {}},
        {"acknowledgement, no update running", 0xFF, 0x16, "", 0, {}},
        {"refusal, no update running", 0xFF, 0x17, "", 0, {}},

        // Pairs the dispatcher does not know: counted, nothing else.
        {"unknown command", 'Z', 'Z', "01", 0, {}},
        {"unknown board sub-command", 'M', 'x', "01", 0, {}},
        {"unknown sensor sub-command", 'S', 'Z', "01", 0, {}},
        {"unknown BLE sub-command", 'b', 'x', "01", 0, {}},
        {"unknown current sub-command", 'c', 0x01, "0000000000", 0, {}},
        {"unknown SD sub-command", 's', 0x01, "01", 0, {}},
        {"unknown calibration sub-command", 0x97, 0x05, "01", 0, {}},
        {"unknown boot-loader sub-command", 0xFF, 0x99, "01", 0, {}},
        {"all zero", 0x00, 0x00, "", 0, {}},
    };
    return table;
}

// The members a reply may change; a reply that is ignored must leave all of them as they were.
QString snapshot(const QTXB& t)
{
    // One string for all members lets a failed QCOMPARE print both states side by side. The scale
    // is written with 17 significant digits, enough to tell any two different doubles apart; the
    // default of 6 would hide a small change.
    return QStringLiteral("fw %1|ble %2|en %3|range %4|rate %5|st %6|temp %7|scale %8|min %9|max %10")
        .arg(t.board_firmware, t.ble_firmware)
        .arg(t.magnet_enabled)
        .arg(t.magnet_range)
        .arg(t.magnet_rate)
        .arg(t.magnet_self_test)
        .arg(t.magnet_temperature_enabled)
        .arg(t.magnet_scale, 0, 'g', 17)
        .arg(t.magnet_min)
        .arg(t.magnet_max);
}

// Offers three filter options, so the valid indexes are 0 to 2. filter_type_report() relies on
// that count when it sends 3 as the first index out of range.
class FilterSensor : public QSensors
{
public:
    FilterSensor() { settings[slot_filter_type].options = QStringList{"Sinc3", "Sinc4", "FIR"}; }
};

// The sensor report of one family with one model, as the board sends it.
QByteArray sensor_report(uint8_t status, const QByteArray& family, const QByteArray& model)
{
    // Every model ends in a newline and every family in a TAB, and each of the two lists has its
    // length in one byte before it. TVA685 with TVA6xx(D) gives status, 7, seven bytes, 10, ten
    // bytes: 20 in all.
    const QByteArray lines = model + '\n';
    const QByteArray names = family + '\t';
    // Each length is cast to a single char, so a list must stay within 255 bytes or its length
    // byte would wrap.
    return QByteArray(1, char(status)) + char(lines.size()) + lines + char(names.size()) + names;
}

// Builds the 24-byte description of an 8-bit register: one address byte, 20 name bytes, then reset
// value, access letter and bitfield count at one byte each.
QByteArray register_structure_8(uint8_t address, const char* name)
{
    QByteArray payload;
    payload.append(char(address));
    // The last argument cuts longer names to 20 characters, so the fields behind the name keep
    // their offsets whatever name is passed.
    payload.append(QByteArray(name).leftJustified(20, ' ', true));
    payload.append(char(0x00));  // reset value
    payload.append('w');
    payload.append(char(0));     // no bitfields
    return payload;
}

}  // namespace

// Qt Test finds test functions through the private slots and pairs X with X_data by name alone.
// Renaming one without the other leaves the test without its rows, and the QFETCH calls then fail.
class TestTxbDispatch : public QObject
{
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void dispatch_nothing_mode_stays_silent();
    void live_mode_dispatches_through_the_relay();
    void magnet_configuration_data();
    void magnet_configuration();
    void magnet_rate_codes_data();
    void magnet_rate_codes();
    void firmware_texts();
    void file_list_without_listener_is_released();
    void filter_type_report();
    void register_structure_reaches_the_map();
    void stream_handlers_poll_data();
    void stream_handlers_poll();
    void replies_longer_than_their_layout_data();
    void replies_longer_than_their_layout();
    void sample_block_length_follows_the_reports_data();
    void sample_block_length_follows_the_reports();
};

// Turns each table entry into one row, and into a second, truncated one where the reply has a
// minimum length.
void TestTxbDispatch::replies_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("events");

    for (const Reply& r : reply_table()) {
        const QByteArray payload = from_hex(r.payload_hex);
        QTest::newRow(r.name) << int(r.cmd) << int(r.sub) << payload << r.events;
        // One byte short of what the reply needs: counted, but no signal and nothing read.
        if (r.minimum > 0 && payload.size() >= r.minimum) {
            const QByteArray name = QByteArray(r.name) + ", one byte short";
            // Cuts from the minimum, not from the payload's end. The SD recording entry has eight
            // bytes but a minimum of 1, so its short row is empty, while the current entry is cut
            // from five bytes to four.
            QTest::newRow(name.constData()) << int(r.cmd) << int(r.sub) << payload.left(r.minimum - 1)
                                            << QStringList{};
        }
    }
}

void TestTxbDispatch::replies()
{
    QFETCH(int, cmd);
    QFETCH(int, sub);
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, events);

    // A fresh object per row, and the frame in one piece: the parser's payload then holds
    // exactly the frame's bytes, so a read past its end shows under the address sanitizer.
    QTXB txb(1);
    Recorder recorder(txb);
    // Taken before the parse, because it is the reference for replies that must be ignored.
    const QString before = snapshot(txb);
    QByteArray bytes = frame(uint8_t(cmd), uint8_t(sub), payload);
    txb.parser.parse(bytes);

    // A short or unknown reply still counts as one good frame and one message: it is the
    // dispatcher that drops it, after the parser has accepted it.
    QCOMPARE(txb.parser.good_frames, 1);
    QCOMPARE(txb.message_count, quint64(1));
    QCOMPARE(recorder.events, events);
    // None of these replies may make the program send a frame of its own.
    QVERIFY(recorder.frames.isEmpty());
    // Checked only for rows without signals, since a reply that raises one, such as a magnet
    // configuration, may change these members.
    if (events.isEmpty())
        QCOMPARE(snapshot(txb), before);
}

void TestTxbDispatch::dispatch_nothing_mode_stays_silent()
{
    // Mode 2 runs the parser as usual but hands nothing on, so good_frames grows while
    // message_count stays at zero.
    QTXB txb(2);
    Recorder recorder(txb);
    QByteArray stream;
    for (const Reply& r : reply_table())
        stream += frame(r.cmd, r.sub, from_hex(r.payload_hex));
    const QString before = snapshot(txb);
    txb.parser.parse(stream);
    // Gives queued work a chance to run. Without it, a dispatch merely postponed to the event
    // loop, as in mode 0, would go unnoticed here.
    QCoreApplication::processEvents();

    // Shows that the silence below comes from the mode and not from frames the parser failed to
    // accept.
    QCOMPARE(txb.parser.good_frames, int(reply_table().size()));
    QCOMPARE(txb.message_count, quint64(0));
    QVERIFY(recorder.events.isEmpty());
    QVERIFY(recorder.frames.isEmpty());
    QCOMPARE(snapshot(txb), before);
}

// In live mode a message is dispatched on a later turn of the event loop, never inside the
// parser's call, and messages keep their order.
void TestTxbDispatch::live_mode_dispatches_through_the_relay()
{
    QTXB txb(0);
    Recorder recorder(txb);
    // Three different commands in one read, so each raises a different signal and a swapped order
    // shows in the event list.
    QByteArray bytes = frame('M', 'b', from_hex("0250")) + frame(0x97, 0x02, {}) + frame('s', 0xFD, from_hex("01"));
    txb.parser.parse(bytes);
    // No event loop turn has happened since parse(), so any event here would mean a dispatch from
    // inside the parser's call.
    QVERIFY(recorder.events.isEmpty());
    QCOMPARE(txb.message_count, quint64(0));
    // Runs the event loop until the lists match or the time limit passes. The extra parentheses
    // around the list keep the preprocessor from taking its commas as macro argument separators.
    QTRY_COMPARE(recorder.events, (QStringList{"battery_state_received(2, 80)", "sensor_calibration_cleared()",
                                               "sd_file_delete(true)"}));
    QCOMPARE(txb.message_count, quint64(3));
}

// A row may chain several frames; the columns give the state after the last one. This shows which
// settings a later frame replaces and which it must leave alone.
void TestTxbDispatch::magnet_configuration_data()
{
    QTest::addColumn<QByteArray>("stream");
    // Range in gauss, with 0 standing for a range that was never set.
    QTest::addColumn<int>("range");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("self_test");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<int>("enabled");
    // Number of update signals over the whole stream. A frame with an ignored range index still
    // raises one, while a configuration that is too short raises none.
    QTest::addColumn<int>("updates");

    // The scale before any range has arrived. It is close to the 16 G scale of 4.0 / 6842 but not
    // equal, and the difference is far above QCOMPARE's tolerance for doubles, so the two cannot
    // be confused.
    const double defaults = 1.0 / 1711;
    auto m = [](uint8_t sub, const char* hex) { return frame('m', sub, from_hex(hex)); };
    // For index i from 0 to 3 the range is 4 * (i + 1) and the scale (i + 1) / 6842. Index 2 thus
    // gives 12 and 3 / 6842.
    QTest::newRow("range 4 G") << m('R', "00") << 4 << 1.0 / 6842 << 0.0 << false << false << 0 << 1;
    QTest::newRow("range 8 G") << m('R', "01") << 8 << 2.0 / 6842 << 0.0 << false << false << 0 << 1;
    QTest::newRow("range 12 G") << m('R', "02") << 12 << 3.0 / 6842 << 0.0 << false << false << 0 << 1;
    QTest::newRow("range 16 G") << m('R', "03") << 16 << 4.0 / 6842 << 0.0 << false << false << 0 << 1;
    QTest::newRow("range index 4 ignored") << m('R', "04") << 0 << defaults << 0.0 << false << false << 0 << 1;
    QTest::newRow("range index 63 ignored") << m('R', "3f") << 0 << defaults << 0.0 << false << false << 0 << 1;
    // The valid index 1 comes first, so the test sees the range staying at 8 and not falling back
    // to the starting value. Both frames signal, hence two updates.
    QTest::newRow("range index 255 keeps the last range") << m('R', "01") + m('R', "ff") << 8 << 2.0 / 6842
                                                          << 0.0 << false << false << 0 << 2;
    // Byte order is range index, rate code, self test, temperature, enabled. Here index 3 gives 16
    // G and rate code 0x0e gives 80 Hz.
    QTest::newRow("whole configuration") << m('A', "03 0e 01 01 01") << 16 << 4.0 / 6842 << 80.0 << true << true
                                         << 1 << 1;
    QTest::newRow("configuration, enabled byte kept as received")
        << m('A', "00 31 00 00 07") << 4 << 1.0 / 6842 << 155.0 << false << false << 7 << 1;
    // Only the range byte of the second frame is dropped. Its rate code 0x01 and its self test,
    // temperature and enabled bytes still take effect, so 12 G stays while the rate becomes 1000
    // Hz.
    QTest::newRow("configuration with a bad range keeps the range")
        << m('A', "02 00 00 00 00") + m('A', "3f 01 01 00 01") << 12 << 3.0 / 6842 << 1000.0 << true << false << 1 << 2;
    // The second frame has four of the five bytes needed. It is dropped as a whole, so not even
    // the fields that did arrive are applied.
    QTest::newRow("short configuration changes nothing")
        << m('A', "03 0e 01 01 01") + m('A', "00 00 00 00") << 16 << 4.0 / 6842 << 80.0 << true << true << 1 << 1;
    // Any non-zero self test byte counts as on, here 5. No range frame is sent, so range and scale
    // keep their starting values.
    QTest::newRow("single settings") << m('D', "21") + m('S', "05") + m('T', "01") + m('P', "01") << 0 << defaults
                                     << 300.0 << true << true << 1 << 4;
    // Everything is switched on first, so that the three single frames have something to clear.
    // Range and rate must survive them.
    QTest::newRow("single settings off") << m('A', "03 0e 01 01 01") + m('S', "00") + m('T', "00") + m('P', "00")
                                         << 16 << 4.0 / 6842 << 80.0 << false << false << 0 << 4;
}

void TestTxbDispatch::magnet_configuration()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, range);
    QFETCH(double, scale);
    QFETCH(double, rate);
    QFETCH(bool, self_test);
    QFETCH(bool, temperature);
    QFETCH(int, enabled);
    QFETCH(int, updates);

    QTXB txb(1);
    Recorder recorder(txb);
    txb.parser.parse(stream);
    QCOMPARE(int(txb.magnet_range), range);
    QCOMPARE(txb.magnet_scale, scale);
    // The limits are plus and minus the range. Before a valid range arrives they stand at 16 and
    // -16, although the range itself is still 0.
    QCOMPARE(txb.magnet_max, range ? double(range) : 16.0);
    QCOMPARE(txb.magnet_min, range ? -double(range) : -16.0);
    QCOMPARE(txb.magnet_rate, rate);
    QCOMPARE(txb.magnet_self_test, self_test);
    QCOMPARE(txb.magnet_temperature_enabled, temperature);
    QCOMPARE(txb.magnet_enabled, enabled);
    QCOMPARE(recorder.events.size(), updates);
    QVERIFY(std::isfinite(txb.magnet_scale));
}

// Bit 0 of the code picks the table. Even codes use bits 1 to 3 for the eight low rates, odd codes
// use bits 4 and 5 for the four high ones.
void TestTxbDispatch::magnet_rate_codes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("hz");
    const double low[8] = {0.625, 1.25, 2.5, 5, 10, 20, 40, 80};
    // Index i sits in bits 1 to 3, so the code is 2 * i: 0x00 gives 0.625 Hz and 0x0e gives 80 Hz.
    for (int i = 0; i < 8; ++i)
        QTest::addRow("low code 0x%02x", 2 * i) << 2 * i << low[i];
    QTest::newRow("0x01") << 0x01 << 1000.0;
    QTest::newRow("0x11") << 0x11 << 560.0;
    QTest::newRow("0x21") << 0x21 << 300.0;
    QTest::newRow("0x31") << 0x31 << 155.0;
    // 0xF0 is even and its bits 1 to 3 are zero, so it reads as code 0x00 despite the four high
    // bits.
    QTest::newRow("high bits ignored, even") << 0xF0 << 0.625;
    // 0xFF is odd and has bits 4 and 5 set, which selects the fourth high rate just as 0x31 does.
    QTest::newRow("high bits ignored, odd") << 0xFF << 155.0;
    QTest::newRow("0x4E") << 0x4E << 80.0;
}

void TestTxbDispatch::magnet_rate_codes()
{
    QFETCH(int, code);
    QFETCH(double, hz);
    QTXB txb(1);
    QByteArray bytes = frame('m', 'D', QByteArray(1, char(code)));
    txb.parser.parse(bytes);
    QCOMPARE(txb.magnet_rate, hz);
    // The static conversion must agree with the rate stored through a whole frame.
    QCOMPARE(QTXB::magnet_rate_from_code(uint8_t(code)), hz);
}

void TestTxbDispatch::firmware_texts()
{
    QTXB txb(1);
    // 300 bytes is more than a one-byte length can express, so a length cut to eight bits would
    // show in the size check.
    QByteArray text(300, 'x');
    text[0] = char(0xE9);  // one character per byte, by its code
    // A zero byte is part of the text. Treating the payload as a C string would stop at it and
    // give 299 characters.
    text[299] = char(0x00);
    QByteArray bytes = frame('M', 'B', text) + frame('b', 'f', QByteArray("BLE 1.2"));
    txb.parser.parse(bytes);
    QCOMPARE(txb.board_firmware.size(), 300);
    // A lone 0xE9 is not valid UTF-8, so decoding the text that way would not yield this
    // character.
    QCOMPARE(txb.board_firmware.at(0), QChar(0xE9));
    QCOMPARE(txb.board_firmware.at(299), QChar(0));
    QCOMPARE(txb.ble_firmware, QStringLiteral("BLE 1.2"));

    // An empty reply replaces the earlier text; it is not skipped as if nothing had arrived.
    bytes = frame('M', 'B', {});
    txb.parser.parse(bytes);
    QVERIFY(txb.board_firmware.isEmpty());
}

// The list belongs to whoever listens; with nobody listening the leak check would show it.
void TestTxbDispatch::file_list_without_listener_is_released()
{
    // No Recorder is attached, and the case depends on that: a Recorder would be the listener that
    // takes the list over.
    QTXB txb(1);
    QByteArray bytes = frame('s', 0xCF, QByteArray("a\tb\t"));
    txb.parser.parse(bytes);
    QCOMPARE(txb.message_count, quint64(1));
}

void TestTxbDispatch::filter_type_report()
{
    QTXB txb(1);
    auto* sensor = new FilterSensor;
    txb.sensor = sensor;
    Recorder recorder(txb);
    // Sends one report and returns the index the sensor holds afterwards. The calls below build on
    // each other, as each starts from the index the previous one left.
    auto feed = [&](const char* hex) {
        QByteArray bytes = frame('S', 'A', from_hex(hex));
        txb.parser.parse(bytes);
        return int(sensor->settings[QSensors::slot_filter_type].index);
    };
    QCOMPARE(feed("02"), 2);
    QCOMPARE(feed("03"), 2);  // past the three options: dropped
    // An empty report carries no index and must not be read as 0.
    QCOMPARE(feed(""), 2);
    // Shows that a valid report still works after the two dropped ones, and that 0 is accepted as
    // an index.
    QCOMPARE(feed("00"), 0);
    QVERIFY(recorder.events.isEmpty());
    QVERIFY(recorder.frames.isEmpty());
}

void TestTxbDispatch::register_structure_reaches_the_map()
{
    QTXB txb(1);
    // The registers are entered beforehand under a placeholder name, since the test looks at how a
    // report fills in an entry that already exists.
    txb.registry.entries.emplace_back(uint16_t(0x2D), QStringLiteral("UNKNOWN"), uint16_t(0), 0, 8);
    txb.registry.entries.emplace_back(uint16_t(0x0064), QStringLiteral("UNKNOWN"), uint16_t(0), 0, 16);

    QByteArray bytes = frame('S', 0xE0, register_structure_8(0x2D, "CTRL_REG1"));
    QByteArray wide;
    // The 16-bit form has a two-byte address and a two-byte reset value, low byte first: 6400 is
    // 0x0064, and 0100 further down is 1.
    wide.append(from_hex("6400"));
    wide.append(QByteArray("DEC_RATE").leftJustified(20, ' '));
    wide.append(from_hex("0100"));
    wide.append('r');
    wide.append(char(0));
    bytes += frame('S', 0xE3, wide);
    txb.parser.parse(bytes);

    // The name travels padded to 20 characters with spaces, so it is trimmed before the
    // comparison.
    QCOMPARE(txb.registry.find_register(0x2D)->name.trimmed(), QStringLiteral("CTRL_REG1"));
    QCOMPARE(txb.registry.find_register(0x64)->name.trimmed(), QStringLiteral("DEC_RATE"));
    QCOMPARE(txb.registry.find_register(0x64)->default_value, uint16_t(1));
    QCOMPARE(txb.message_count, quint64(2));
}

void TestTxbDispatch::stream_handlers_poll_data()
{
    QTest::addColumn<int>("sub");
    // Value of message_count before the frame arrives. The frame itself is counted before its
    // handler looks, so 999 makes it the 1000th message.
    QTest::addColumn<quint64>("count_before");
    // Sensor state at that moment. With 5, both requests are expected; with 2, the sensor request
    // is left out and only the firmware request remains.
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("frames");

    const QString sn = frame_hex('S', 'N');
    const QString mb = frame_hex('M', 'B');
    // The rows fix a different rhythm for each kind: sensor data asks at message 1000 but not at
    // 10, interrupts at 2000 but not at 1000, and register values already at 10.
    QTest::newRow("sensor data, 1000th message") << 0xE2 << quint64(999) << 5 << QStringList{sn, mb};
    QTest::newRow("sensor data, 1001st message") << 0xE2 << quint64(1000) << 5 << QStringList{};
    QTest::newRow("sensor data, 10th message") << 0xE2 << quint64(9) << 5 << QStringList{};
    QTest::newRow("interrupt, 2000th message") << 0xCC << quint64(1999) << 5 << QStringList{sn, mb};
    QTest::newRow("interrupt, 1000th message") << 0xCC << quint64(999) << 5 << QStringList{};
    QTest::newRow("8-bit values, 10th message") << 0xE1 << quint64(9) << 5 << QStringList{sn, mb};
    QTest::newRow("16-bit values, 20th message, sensor reported") << 0xE4 << quint64(19) << 2 << QStringList{mb};
    QTest::newRow("8-bit values, 11th message") << 0xE1 << quint64(10) << 5 << QStringList{};
}

void TestTxbDispatch::stream_handlers_poll()
{
    QFETCH(int, sub);
    QFETCH(quint64, count_before);
    QFETCH(int, state);
    QFETCH(QStringList, frames);

    QTXB txb(1);
    Recorder recorder(txb);
    // Setting the counter directly replaces sending hundreds of frames to reach the message of
    // interest.
    txb.message_count = count_before;
    txb.sensor_state = Sensor_Detect_Status(state);
    // Nine bytes because an interrupt sample has exactly that size; one more and the parser would
    // refuse the frame. The other kinds use the same payload.
    QByteArray bytes = frame('S', uint8_t(sub), from_hex("0000000000000000 00"));
    txb.parser.parse(bytes);
    // The order matters as well: the sensor request goes out before the firmware request.
    QCOMPARE(recorder.frames, frames);
    QVERIFY(recorder.events.isEmpty());
}

// A reply whose payload the protocol fixes cannot be longer: such a frame is refused at once,
// and the reply right after it is dispatched without waiting for the length it claimed. Kinds
// whose payload grows with what the board holds, and kinds the dispatcher does not know, take
// any length.
void TestTxbDispatch::replies_longer_than_their_layout_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("sub");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("refused");

    // Payload sizes of kinds with a fixed layout. When a layout changes, its entry here has to
    // change with it.
    const struct
    {
        const char* name;
        uint8_t cmd;
        uint8_t sub;
        int size;
    } fixed[] = {
        {"battery", 'M', 'b', 2},
        {"filter type", 'S', 'A', 1},
        {"register update rate", 'S', 'U', 1},
        {"interrupt sample", 'S', 0xCC, 9},
        {"BLE boot mode", 'b', 0xBB, 1},
        {"current", 'c', 0xCA, 5},
        {"magnet configuration", 'm', 'A', 5},
        {"magnet range", 'm', 'R', 1},
        {"SD format", 's', 0xCE, 1},
        {"SD download size", 's', 0xF8, 5},
        {"SD stopped", 's', 0xFC, 17},
        {"SD file size", 's', 0xFF, 5},
        {"calibration state", 0x97, 0x01, 1},
        {"calibration cleared", 0x97, 0x02, 0},
        {"board mode", 0xFF, 0x18, 1},
    };
    // Tests both sides of the limit: a battery reply passes with 2 bytes and is refused with 3,
    // and calibration cleared passes with 0 and is refused with 1.
    for (const auto& r : fixed) {
        QTest::addRow("%s, its size", r.name) << int(r.cmd) << int(r.sub) << r.size << false;
        QTest::addRow("%s, one byte more", r.name) << int(r.cmd) << int(r.sub) << r.size + 1 << true;
    }
    // The remaining rows use 65535, the largest value a 16-bit length can hold, for kinds that
    // have no upper limit of their own.
    QTest::newRow("firmware text, 65535 bytes") << int('M') << int('B') << 65535 << false;
    QTest::newRow("SD status with a name, 65535 bytes") << int('s') << 0xCD << 65535 << false;
    QTest::newRow("SD record start with a name, 65535 bytes") << int('s') << 0xFA << 65535 << false;
    QTest::newRow("magnet sample, 65535 bytes") << int('m') << 0x10 << 65535 << false;
    QTest::newRow("magnet, other sub-command, 65535 bytes") << int('m') << int('Q') << 65535 << false;
    QTest::newRow("boot-loader acknowledgement, 65535 bytes") << 0xFF << 0x16 << 65535 << false;
    QTest::newRow("unknown kind, 65535 bytes") << int('Z') << int('Z') << 65535 << false;
}

void TestTxbDispatch::replies_longer_than_their_layout()
{
    QFETCH(int, cmd);
    QFETCH(int, sub);
    QFETCH(int, length);
    QFETCH(bool, refused);

    // Zero bytes: no first sync byte inside, so a refused frame hides no other frame.
    QByteArray payload(length, char(0));
    if (cmd == 's' && sub == 0xCD)
        payload[0] = char(4);  // recording: a name follows
    QTXB txb(1);
    Recorder recorder(txb);
    // The firmware reply behind the tested frame shows whether the parser picks up again directly
    // after a refusal.
    QByteArray bytes = frame(uint8_t(cmd), uint8_t(sub), payload) + frame('M', 'B', QByteArray("end"));
    txb.parser.parse(bytes);

    QCOMPARE(txb.parser.bad_frames, refused ? 1 : 0);
    // The trailing firmware frame is good in either case, so a refusal leaves 1 and an accepted
    // frame makes it 2.
    QCOMPARE(txb.parser.good_frames, refused ? 1 : 2);
    QCOMPARE(txb.message_count, quint64(refused ? 1 : 2));
    // Only the last event is compared, because an accepted first frame may have raised a signal of
    // its own.
    QCOMPARE(recorder.events.last(), QStringLiteral("board_firmware_received(this)"));
    QCOMPARE(txb.board_firmware, QStringLiteral("end"));
}

// Sample blocks take any length until the board names its family; from the frame after its
// report on, no more than the family's longest block. In live mode a report reaches the
// dispatcher only on a later turn of the event loop, yet the block right behind it in the same
// read is already measured against the family it names, not the one dispatched before. A
// report the dispatcher ignores (a live report at an unchanged status, whatever it names)
// leaves the bound of the sensor kept; a record file that goes on to another sensor decodes
// nothing more, and its blocks take any length.
void TestTxbDispatch::sample_block_length_follows_the_reports_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("earlier");  // frames dispatched before the block's read
    QTest::addColumn<QString>("then");        // what the program does next, if anything
    QTest::addColumn<QByteArray>("reports");  // frames in the block's read, before it
    QTest::addColumn<int>("length");          // of the block's payload
    QTest::addColumn<bool>("refused");
    // A record file that names another sensor ends there: the block is taken whole by the
    // parser but not decoded as the first sensor's.
    QTest::addColumn<bool>("file_ends");

    const QByteArray small = frame('S', 0xDE, sensor_report(0, "TVA6xx(D)", "TVA685"));    // 17 bytes
    const QByteArray analog = frame('S', 0xDE, sensor_report(0, "TVA73x(A)", "TVA741B"));  // 1035 bytes
    const QByteArray unknown = frame('S', 0xDE, sensor_report(0, "TVX999", "TVX999"));
    // Status 2 still names the family, so the block limit applies although the sensor is not
    // initialised.
    const QByteArray not_initialised = frame('S', 0xDE, sensor_report(2, "TVA6xx(D)", "TVA685"));
    const QByteArray not_inserted = frame('S', 0xDE, QByteArray(1, char(1)));
    const QByteArray no_family = frame('S', 0xDE, QByteArray(1, char(0)));
    const QByteArray none;
    const QString nothing;
    for (int mode : {0, 1}) {
        // Adds the mode to the row name so that the live and file variants stay distinct, and
        // returns the row so that the values can be streamed into it.
        const auto row = [mode](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", name, mode ? "file" : "live");
        };
        row("no report yet, 65000 bytes") << mode << none << nothing << none << 65000 << false << false;
        row("TVA6xx(D), its block") << mode << small << nothing << none << 17 << false << false;
        row("TVA6xx(D), one byte more") << mode << small << nothing << none << 18 << true << false;
        row("TVA6xx(D) not initialised, one byte more") << mode << not_initialised << nothing << none << 18 << true << false;
        // The report and the block arrive together, with no event loop turn between them. The
        // 17-byte limit must hold already, so 18 bytes are refused in live mode too.
        row("TVA6xx(D) in the block's read") << mode << none << nothing << small << 18 << true << false;
        // Live, the second report repeats status 0 and is ignored, so the limit stays at 17 and
        // 1035 bytes are refused. In a file the change of sensor ends the decoding, so the block
        // is accepted by the parser but not dispatched.
        row("TVA6xx(D), then TVA73x(A) in the block's read") << mode << small << nothing << analog << 1035 << (mode == 0) << (mode == 1);
        // The reverse order: live, the larger limit of the first family stays, so 1035 bytes still
        // pass.
        row("TVA73x(A), then TVA6xx(D) in the block's read") << mode << analog << nothing << small << 1035 << false << (mode == 1);
        // In a file the second report ends the file either way: only the live rule is at stake.
        if (mode == 0)
            row("TVA6xx(D) and TVA73x(A), both in the block's read") << mode << none << nothing << small + analog << 1035 << true << false;
        row("TVA6xx(D), then a family the program lacks") << mode << small << nothing << unknown << 1035 << (mode == 0) << (mode == 1);
        // Without a family name there is nothing to replace the old limit with, so 17 bytes
        // remains the bound in both modes.
        row("TVA6xx(D), then a report naming no family") << mode << small << nothing << no_family << 18 << true << false;
        // Once no sensor is inserted the limit is lifted, as it also is after a link reset or a
        // newly chosen family in the rows that follow.
        row("TVA6xx(D), then no sensor inserted") << mode << small << nothing << not_inserted << 1035 << false << false;
        row("TVA6xx(D), then the link reset") << mode << small << QStringLiteral("reset_link") << none << 1035 << false << false;
        row("TVA6xx(D), then another family chosen")
            << mode << small << QStringLiteral("select_family") << none << 1035 << false << false;
    }
}

void TestTxbDispatch::sample_block_length_follows_the_reports()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, earlier);
    QFETCH(QString, then);
    QFETCH(QByteArray, reports);
    QFETCH(int, length);
    QFETCH(bool, refused);
    QFETCH(bool, file_ends);

    QTXB txb(mode);
    txb.parser.parse(earlier);
    // In live mode this waits until the earlier reports have been dispatched, so that the step
    // below acts on a QTXB that already knows its sensor. In file mode it holds at once.
    QTRY_COMPARE(txb.message_count, quint64(txb.parser.good_frames));
    if (then == QLatin1String("reset_link"))
        txb.reset_link();
    else if (then == QLatin1String("select_family"))
        txb.select_family(1);

    // The parser's counter runs on, so the frames accepted so far are kept as the base for the
    // check below.
    const int taken = txb.parser.good_frames;
    QByteArray bytes = reports + frame('S', 0xE2, QByteArray(length, char(0)));
    txb.parser.parse(bytes);
    QCOMPARE(txb.parser.bad_frames, refused ? 1 : 0);
    // A parser that believed the length of a refused block would still be collecting its bytes and
    // be in another state.
    QCOMPARE(txb.parser.state, 0);  // nothing held back, waiting for more
    // Counts the reports in this read by their first four bytes: the two sync bytes, then 'S'
    // (0x53) and 0xDE.
    const int reported = int(reports.count(QByteArray::fromHex("aabb53de")));
    QCOMPARE(txb.parser.good_frames, taken + reported + (refused ? 0 : 1));
    // The counts differ by the one block that is parsed but not dispatched after a file has ended.
    // For the file row with TVA6xx(D) then TVA73x(A), three good frames make two messages.
    QTRY_COMPARE(txb.message_count, quint64(txb.parser.good_frames - (file_ends ? 1 : 0)));
}

// Supplies main() with an application object, which the event loop waits above need. The moc
// include after it belongs here because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestTxbDispatch)
#include "tst_txb_dispatch.moc"
