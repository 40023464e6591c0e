/*
 * Plays a host program's QTXB object against an emulated board over a live link and compares what
 * comes back with what is expected. Calls on QTXB go out as frames, the board answers, and the
 * recorder keeps the sent frames and the resulting signals as text that the tests compare in
 * order. Two static tables, one of exchanges and one of longest payloads, feed data-driven tests
 * through a row index. A test puts the board in its starting state, opens the link, sends, and
 * then polls with a timeout, because replies arrive through the event loop. The link is built anew
 * for each test row, so rows share nothing but the constant tables.
 */
#include <QtTest>

#include <QBuffer>

#include <functional>
#include <vector>

#include "EmuBleService.h"
#include "EmuBoard.h"
#include "EmuBootService.h"
#include "EmuCalibrationService.h"
#include "EmuCurrentService.h"
#include "EmuFrame.h"
#include "EmuMagnetService.h"
#include "EmuRegisterService.h"
#include "EmuSdService.h"
#include "EmuSensorService.h"
#include "EmuSystemService.h"
#include "LiveLink.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"
#include "QueueWarningGuard.h"
#include "TxbRecorder.h"

using txb_test::Recorder;

namespace {

// Offers three filter options, so that index 2, which the "filter type" exchange selects, is the
// last valid one.
class FilterSensor : public QSensors
{
public:
    FilterSensor() { settings[slot_filter_type].options = QStringList{"Sinc3", "Sinc4", "FIR"}; }
};

// Byte i is (7 * i + 3) modulo 256: 3, 10, 17 and so on, with index 36 giving 255 and index 37
// wrapping to 6. The sequence repeats after 256 bytes.
QByteArray pattern(int size)
{
    // The array starts with undefined content, so the loop has to write all of it before it is
    // returned.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

// Gives lowercase hex without separators, the form in which the expected events and the recorder's
// frames are written; one different character breaks the comparison.
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// One exchange with the board: what the emulator is set to, what the program sends, the
// signals that must come back in this order, and a check of the stored result.
struct Exchange
{
    // Shown by Qt Test as the name of the data row.
    const char* name;
    // Runs before the link is opened; may be null.
    std::function<void(EmuBoard&, QTXB&)> setup;
    // Must be set, as exchange() calls it without testing it.
    std::function<void(QTXB&)> send;
    // The complete list: an extra, missing or reordered signal fails the row. An empty list means
    // that no signal may be recorded.
    QStringList events;
    // Polled until it returns true or the time runs out, so it must have no side effects and must
    // cope with being called before the replies are in. May be null.
    std::function<bool(EmuBoard&, QTXB&)> check;
};

// Built on the first call and then kept, so exchange_data() and exchange() see the same rows under
// the same indexes.
const std::vector<Exchange>& exchanges()
{
    // Static, so the lambdas below can use it without a capture, and declared before the table
    // because the expected download events are computed from it. Its 1300 bytes make chunks of
    // 512, 512 and 276 at offsets 0, 512 and 1024.
    static const QByteArray card_file = pattern(1300);
    static const std::vector<Exchange> table = {
        {"BLE firmware", [](EmuBoard& b, QTXB&) { b.ble().set_firmware("BLE 2.1"); },
         [](QTXB& t) { t.request_ble_firmware_version(); }, {"ble_firmware_received()"},
         [](EmuBoard&, QTXB& t) { return t.ble_firmware == QLatin1String("BLE 2.1"); }},
        {"BLE boot mode", nullptr, [](QTXB& t) { t.enter_ble_boot_mode(); }, {"b_boot(true)"},
         [](EmuBoard& b, QTXB&) { return b.ble().in_boot_mode(); }},
        {"BLE boot mode refused", [](EmuBoard& b, QTXB&) { b.ble().set_boot_accepted(false); },
         [](QTXB& t) { t.enter_ble_boot_mode(); }, {"b_boot(false)"}, nullptr},

        {"magnet range", nullptr, [](QTXB& t) { t.set_magnet_range(3); }, {"magnet_configuration_updated()"},
         [](EmuBoard&, QTXB& t) { return t.magnet_range == 16 && t.magnet_max == 16 && t.magnet_scale == 1.0 / (6842.0 / 4); }},
        {"magnet rate", nullptr, [](QTXB& t) { t.set_magnet_data_rate(8); }, {"magnet_configuration_updated()"},
         [](EmuBoard&, QTXB& t) { return t.magnet_rate == 155.0; }},
        {"magnet self test", nullptr, [](QTXB& t) { t.set_magnet_self_test(1); }, {"magnet_configuration_updated()"},
         [](EmuBoard&, QTXB& t) { return t.magnet_self_test; }},
        {"magnet enable", nullptr,
         [](QTXB& t) {
             // Each call brings its own update signal. The check looks at the end state on both
             // sides: the value QTXB stored and the board's configuration.
             t.set_magnet_enabled(0);
             t.set_magnet_enabled(1);
         },
         {"magnet_configuration_updated()", "magnet_configuration_updated()"},
         [](EmuBoard& b, QTXB& t) { return t.magnet_enabled == 1 && b.magnet().configuration().enabled == 1; }},
        {"magnet temperature sensor on and off", nullptr,
         [](QTXB& t) {
             // Switched on first, so that the final off state is the result of a change and not
             // just what was there before.
             t.set_magnet_temperature(1);
             t.set_magnet_temperature(0);
         },
         {"magnet_configuration_updated()", "magnet_configuration_updated()"},
         [](EmuBoard& b, QTXB& t) { return !t.magnet_temperature_enabled && b.magnet().configuration().temperature == 0; }},
        {"magnet configuration after settings", nullptr,
         [](QTXB& t) {
             // Two settings followed by a full read: range code 1 must read back as 8 and the
             // temperature sensor as on, while the rate, not touched here, must still be 10.0.
             t.set_magnet_range(1);
             t.set_magnet_temperature(1);
             t.request_magnet_configuration();
         },
         {"magnet_configuration_updated()", "magnet_configuration_updated()", "magnet_configuration_updated()"},
         [](EmuBoard&, QTXB& t) { return t.magnet_range == 8 && t.magnet_temperature_enabled && t.magnet_rate == 10.0; }},

        {"current measurement started, then read", [](EmuBoard& b, QTXB&) { b.current().set_current(1500); },
         [](QTXB& t) {
             // The first call is answered with status 5 and a current of 0; the second, with 0,
             // brings status 0 and the 1500 given to the board.
             t.set_current_measurement(5);
             t.set_current_measurement(0);
         },
         {"current_status(5, 0)", "current_status(0, 1500)"}, nullptr},
        {"current measurement stopped", nullptr,
         [](QTXB& t) {
             // In contrast to the row above, the call with 0 is here answered with status 1 again
             // and no current.
             t.set_current_measurement(1);
             t.set_current_measurement(0);
         },
         {"current_status(1, 0)", "current_status(1, 0)"}, nullptr},

        {"SD status and file list",
         [](EmuBoard& b, QTXB&) {
             // The status reports half the sector count, 200 giving 100. The single status request
             // brings two signals, the status and then the file list.
             b.sd().set_sectors(200);
             b.sd().set_files({{"A.klr", "a"}, {"B.klr", "bb"}});
         },
         [](QTXB& t) { t.request_sd_status(); }, {"sd_status(1, 100, \"\")", "sd_file_list([\"A.klr\", \"B.klr\"])"},
         nullptr},
        {"SD not detected", [](EmuBoard& b, QTXB&) { b.sd().set_state(0); }, [](QTXB& t) { t.refresh_sd_status(); },
         {"sd_status(0, 0, \"\")"}, nullptr},
        {"SD record start, pause, resume, status, stop",
         // A record of known counts, as the card reports it whatever was streamed.
         [](EmuBoard& b, QTXB&) { b.sd().set_record(QByteArray("\xAA\xBB\x4D\x42\x00\x00\x8F\x00", 8), {100, 2, 10, 112}); },
         [](QTXB& t) {
             // The pause call toggles, so the second one resumes the record and the status that
             // follows is 4, with the file's name. The list is still empty at that point; the file
             // is counted on the card only after the stop, when the state is back to 1. The stop
             // reports the four counts given in the setup.
             t.start_sd_record();
             t.pause_sd_record();
             t.pause_sd_record();
             t.request_sd_status();
             t.stop_sd_record();
         },
         {"sd_file_start(true, \"REC_001.klr\")", "sd_file_pause(true)", "sd_file_pause(true)",
          "sd_status(4, 0, \"REC_001.klr\")", "sd_file_list([])", "sd_file_stop(true, 100, 2, 10, 112)"},
         [](EmuBoard& b, QTXB&) { return b.sd().files().size() == 1 && b.sd().state() == 1; }},
        {"SD commands without a recording", nullptr,
         [](QTXB& t) {
             // With no record running, both commands are still answered, with false and zero
             // counts, and do not leave the program waiting.
             t.pause_sd_record();
             t.stop_sd_record();
         },
         {"sd_file_pause(false)", "sd_file_stop(false, 0, 0, 0, 0)"}, nullptr},
        {"SD file size", [](EmuBoard& b, QTXB&) { b.sd().set_files({{"A.klr", card_file}}); },
         [](QTXB& t) {
             // A missing name is answered too, with false and size 0, so two requests give two
             // signals in order.
             t.request_sd_file_size(QStringLiteral("A.klr"));
             t.request_sd_file_size(QStringLiteral("missing.klr"));
         },
         {"sd_file_size(true, 1300)", "sd_file_size(false, 0)"}, nullptr},
        {"SD delete", [](EmuBoard& b, QTXB&) { b.sd().set_files({{"A.klr", "a"}, {"B.klr", "b"}}); },
         [](QTXB& t) {
             // Deleting the same name twice shows both outcomes: the first succeeds, the second
             // finds nothing, and B.klr remains.
             t.delete_sd_file(QStringLiteral("A.klr"));
             t.delete_sd_file(QStringLiteral("A.klr"));
         },
         {"sd_file_delete(true)", "sd_file_delete(false)"},
         [](EmuBoard& b, QTXB&) { return b.sd().files().size() == 1; }},
        {"SD format", [](EmuBoard& b, QTXB&) { b.sd().set_files({{"A.klr", "a"}}); },
         [](QTXB& t) { t.format_sd_card(); }, {"sd_format(2)", "sd_format(1)"},
         [](EmuBoard& b, QTXB&) { return b.sd().files().isEmpty(); }},
        {"SD download", [](EmuBoard& b, QTXB&) { b.sd().set_files({{"A.klr", card_file}}); },
         [](QTXB& t) { t.download_sd_file(QStringLiteral("A.klr")); },
         {"sd_file_download_size(true, 1300)", "sd_file_download(0, " + hex(card_file.mid(0, 512)) + ")",
          "sd_file_download(512, " + hex(card_file.mid(512, 512)) + ")",
          "sd_file_download(1024, " + hex(card_file.mid(1024)) + ")", "sd_file_download_done(true)"},
         nullptr},
        {"SD download of a missing file", nullptr, [](QTXB& t) { t.download_sd_file(QStringLiteral("none.klr")); },
         {"sd_file_download_size(false, 0)"}, nullptr},

        {"calibration upload, read back, clear",
         nullptr,
         [](QTXB& t) {
             // The buffer lives only until this lambda returns, so the upload must have read its
             // content by then.
             QBuffer file;
             // The explicit length of 10 counts the eight letters and the two control bytes; they
             // come back as the hex text in the expected events. The data goes in before open(),
             // because QBuffer ignores setData() on an open buffer.
             file.setData(QByteArray("Settings\x01\x02", 10));
             file.open(QIODevice::ReadOnly);
             t.upload_calibration(&file);
             // Gives no signal of its own, which is why six calls have five events; the check
             // reads the identity from the board, two fields each ended by a tab.
             t.send_sensor_identity(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"));
             t.download_calibration();
             t.request_calibration_state();
             t.clear_calibration();
             t.request_calibration_state();
         },
         {"calibration_file_uploaded()", "sensor_calibration_file(53657474696e67730102)", "sensor_calibrated(2)",
          "sensor_calibration_cleared()", "sensor_calibrated(0)"},
         [](EmuBoard& b, QTXB&) { return b.calibration().identity() == QByteArray("TVA6xx(D)\tTVA685\t"); }},
        {"calibration state of another sensor", [](EmuBoard& b, QTXB&) { b.calibration().set_state(1); },
         [](QTXB& t) { t.request_calibration_state(); }, {"sensor_calibrated(1)"}, nullptr},

        {"register structure, 8 and 16 bits",
         [](EmuBoard& b, QTXB& t) {
             // One register of 8 bits with two bitfields and one of 16 bits with none, so both
             // widths of the reply are covered.
             b.registers().set_registers({{0x2D, "CTRL_REG1", 0x07, 'w', 8, {{0, 2, "ODR", 'w'}, {7, 7, "EN", 'r'}}},
                                          {0x0064, "DEC_RATE", 0x0100, 'w', 16, {}}});
             // The program's registry needs an entry of the right address and width before the
             // reply comes; the reply then replaces the name UNKNOWN and the default value 0. The
             // check also relies on these entries, as it uses the found pointers directly.
             t.registry.entries.emplace_back(uint16_t(0x2D), QStringLiteral("UNKNOWN"), uint16_t(0), 0, 8);
             t.registry.entries.emplace_back(uint16_t(0x64), QStringLiteral("UNKNOWN"), uint16_t(0), 0, 16);
         },
         [](QTXB& t) {
             // The unanswered request sits between two valid ones, so it must not hold up or shift
             // the reply to the third. Three requests therefore give a message count of 2.
             t.request_register_structure(0x2D);
             t.request_register_structure(0x40);  // no such register: not answered
             t.request_register_structure(0x64);
         },
         {},
         [](EmuBoard&, QTXB& t) {
             // No signal marks these replies, so polling this check is what waits for them. Until
             // they arrive the name is still UNKNOWN and the result is false. Names are trimmed
             // because they travel padded with spaces.
             const QRegistry::Register_t* reg = t.registry.find_register(0x2D);
             const QRegistry::Register_t* wide = t.registry.find_register(0x64);
             return reg->name.trimmed() == QLatin1String("CTRL_REG1") && reg->default_value == 0x07 &&
                    reg->bitfields.size() == 2 && reg->bitfields[1].first_bit == 7 &&
                    wide->name.trimmed() == QLatin1String("DEC_RATE") && wide->default_value == 0x0100 &&
                    t.message_count == 2;
         }},
        {"filter type", [](EmuBoard&, QTXB& t) { t.sensor = new FilterSensor; },
         [](QTXB& t) { t.set_filter_type(2); }, {},
         [](EmuBoard& b, QTXB& t) {
             // The choice must be in both places, the program's sensor settings and the board.
             return t.sensor->settings[QSensors::slot_filter_type].index == 2 && b.sensor().filter_type() == 2;
         }},

        {"boot mode, mode request, restart", nullptr,
         [](QTXB& t) {
             // Four calls, four signals. The mode request gives a different answer before and
             // after the restart; the last value, 2, is also what opening_requests() gets from a
             // board that was not sent to boot mode.
             t.enter_boot_mode();
             t.request_txb_mode();
             t.reset_txb();
             t.request_txb_mode();
         },
         {"txb_mode_detected(0)", "txb_mode_detected(1)", "txb_mode_detected(3)", "txb_mode_detected(2)"}, nullptr},
        {"boot-loader requests reach the update machine", nullptr,
         [](QTXB& t) {
             // Local to this lambda, so write_flash() must be done with the pointer when it
             // returns.
             std::vector<uint8_t> block(1024);
             for (size_t i = 0; i < block.size(); ++i)
                 block[i] = uint8_t(i * 3);
             // Erases 0x08100000 to 0x081007FF; the write below fills only the upper 1024 bytes,
             // from 0x08100400, so the lower half shows the erased state.
             t.erase_flash(0x08100000, 2048);
             t.get_id();
             t.write_flash(block.data(), 0x08100400, 1024);
             t.read_flash(0x08100400, 1024);
             t.confirm_update();
             t.write_flash(block.data(), 0x07000000, 1024);  // outside the flash: refused
         },
         {},
         [](EmuBoard& b, QTXB& t) {
             // All six calls are answered, the refused write included, hence the count of 6. The
             // first four block bytes are i * 3, that is 0, 3, 6, 9, while the start of the erased
             // area, never written, must still read 0xFF.
             const QByteArray written = b.boot().flash(0x08100400, 4);
             return t.message_count == 6 && b.boot().confirmed() && written == QByteArray("\x00\x03\x06\x09", 4) &&
                    b.boot().flash(0x08100000, 1) == QByteArray(1, char(0xFF));
         }},
    };
    return table;
}

// The longest payload of one kind of message the emulated board sends, sent by the service
// that owns the kind when `request` is given (after `setup`), else as it stands.
struct Largest
{
    // Shown by Qt Test as the name of the data row.
    const char* name;
    // Together with sub it picks the wanted messages out of the parser's output.
    uint8_t cmd;
    uint8_t sub;
    // Used in both ways of sending: it is what must arrive, and without a request it is also what
    // the board is told to send. With a request, the setup has to make the service produce exactly
    // these bytes.
    QByteArray payload;
    // Runs after the link is open and the sensor detected, unlike the setup of an Exchange.
    std::function<void(EmuBoard&)> setup;
    std::function<void(QTXB&)> request;
};

QByteArray filled(int size, char byte)
{
    return QByteArray(size, byte);
}

// Takes int values so that bytes above 127, such as 0xFF, can stand in the braces without a
// narrowing error; each is then cut to one char.
QByteArray bytes_of(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

// A sensor report whose two catalogue blocks fill their length bytes: 36 lines of models,
// 26 family names, the fitted TVA6xx(D) first.
QByteArray longest_report()
{
    // 35 lines of 7 bytes make 245, and the last line of 10 brings the block to 255, the most its
    // single length byte can hold. Changing a name's length means working out the counts again.
    QByteArray lines;
    for (int i = 0; i < 35; ++i)
        lines += "TVA685\n";
    lines += "TVA682xxx\n";
    // 25 names of 10 bytes make 250, and the last adds 5, again 255.
    QByteArray names;
    for (int i = 0; i < 25; ++i)
        names += "TVA6xx(D)\t";
    names += "TVA1\t";
    // One leading byte, then each block behind its length byte: 1 + 1 + 255 + 1 + 255 = 513 bytes.
    return QByteArray(1, char(0)) + char(lines.size()) + lines + char(names.size()) + names;
}

// A register structure with 255 bitfields.
QByteArray longest_structure(int width)
{
    // Bytes per address and per value: 1 for 8 bits, 2 for 16.
    const int w = width / 8;
    // The head is the address, a name padded to 20 characters, the default value, an access letter
    // and the field count, 24 bytes for 8 bits and 26 for 16. The count is a single byte, so 255
    // is its limit.
    QByteArray bytes = filled(w, 0x20) + QByteArray("CTRL_REG").leftJustified(20, ' ') + filled(w, 0) + 'w' +
                       char(255);
    // Each field takes 2 + 20 + 1 = 23 bytes, 5865 for all of them, giving 5889 bytes in total for
    // 8 bits and 5891 for 16.
    for (int i = 0; i < 255; ++i)
        bytes += bytes_of({i % 8, i % 8}) + QByteArray("BIT").leftJustified(20, ' ') + 'w';
    return bytes;
}

// Register values filling a frame: the same register over and over.
QByteArray longest_values(int width)
{
    const int w = width / 8;
    // Two bytes go to the count, and each entry is an address and a value of w bytes. For 8 bits
    // that is 65533 / 2 = 32766 entries, for 16 bits 65533 / 4 = 16383; both come to 65534 bytes,
    // one short of the 65535 used as the limit here.
    const int count = (65535 - 2) / (2 * w);
    // The count is sent low byte first: 32766 is 0x7FFE and goes out as FE 7F.
    QByteArray bytes = bytes_of({count & 0xFF, count >> 8});
    for (int i = 0; i < count; ++i)
        bytes += filled(w, 0x20) + filled(w, char(i & 0x7F));
    return bytes;
}

// Must give the same names, order and tab endings as the board's own list after fill_files(),
// since the two are compared byte for byte. An entry such as REC_0001.klr with its tab is 13
// bytes, so 5000 files take 65000, still below 65535.
QByteArray card_list(int files)
{
    QByteArray list;
    for (int i = 1; i <= files; ++i)
        list += "REC_" + QByteArray::number(i).rightJustified(4, '0') + ".klr\t";
    return list;
}

// Where a payload has leading fields, the filler is shortened so that the total stays 65535: 1 +
// 65534 for a state and a name, 4 + 65531 for a download chunk.
const std::vector<Largest>& largest_payloads()
{
    // Static, so that the setup lambdas can use it without a capture whenever they run.
    static const QByteArray text = filled(65535, 'T');
    static const std::vector<Largest> table = {
        {"board firmware text", 'M', 'B', text, [](EmuBoard& b) { b.system().set_firmware(text); },
         [](QTXB& t) { t.request_firmware_version(); }},
        {"battery", 'M', 'b', bytes_of({2, 64}), nullptr, nullptr},
        {"board mode", 0xFF, 0x18, bytes_of({2}), nullptr, nullptr},
        {"sensor report, both blocks full", 'S', 0xDE, longest_report(), nullptr, nullptr},
        {"filter type", 'S', 'A', bytes_of({2}), nullptr, nullptr},
        {"register update rate", 'S', 'U', bytes_of({10}), nullptr, nullptr},
        {"interrupt sample", 'S', 0xCC, bytes_of({0x40, 0x42, 0x0F, 0, 0, 0, 0, 0, 3}), nullptr, nullptr},
        {"register structure, 8 bits, 255 fields", 'S', 0xE0, longest_structure(8), nullptr, nullptr},
        {"register structure, 16 bits, 255 fields", 'S', 0xE3, longest_structure(16), nullptr, nullptr},
        {"register values, 8 bits, a frame full", 'S', 0xE1, longest_values(8), nullptr, nullptr},
        {"register values, 16 bits, a frame full", 'S', 0xE4, longest_values(16), nullptr, nullptr},
        {"sensor data block of the family", 'S', 0xE2, filled(17, 0x10), nullptr, nullptr},
        {"BLE firmware text", 'b', 'f', text, [](EmuBoard& b) { b.ble().set_firmware(text); },
         [](QTXB& t) { t.request_ble_firmware_version(); }},
        {"BLE boot mode", 'b', 0xBB, bytes_of({1}), nullptr, nullptr},
        {"current", 'c', 0xCA, bytes_of({0, 0xFF, 0xFF, 0xFF, 0xFF}), nullptr, nullptr},
        {"magnet configuration", 'm', 'A', bytes_of({3, 0x0E, 1, 1, 1}), nullptr, nullptr},
        {"magnet setting", 'm', 'R', bytes_of({3}), nullptr, nullptr},
        {"magnet sample", 'm', 0x10, filled(12, 0x11), nullptr, nullptr},
        {"SD status while recording, with its name", 's', 0xCD, bytes_of({4}) + filled(65534, 'N'), nullptr,
         nullptr},
        {"SD file list of 5000 files", 's', 0xCF, card_list(5000), [](EmuBoard& b) { b.sd().fill_files(5000); },
         [](QTXB& t) { t.request_sd_status(); }},
        {"SD record started, with its name", 's', 0xFA, bytes_of({1}) + filled(65534, 'N'), nullptr, nullptr},
        {"SD paused", 's', 0xFB, bytes_of({1}), nullptr, nullptr},
        {"SD stopped", 's', 0xFC, filled(17, 1), nullptr, nullptr},
        {"SD format", 's', 0xCE, bytes_of({1}), nullptr, nullptr},
        {"SD file size", 's', 0xFF, bytes_of({1, 0xFF, 0xFF, 0xFF, 0xFF}), nullptr, nullptr},
        {"SD deleted", 's', 0xFD, bytes_of({1}), nullptr, nullptr},
        {"SD download size", 's', 0xF8, bytes_of({1, 0xFF, 0xFF, 0xFF, 0xFF}), nullptr, nullptr},
        {"SD download chunk, a frame full", 's', 0xF7, bytes_of({0, 0, 0, 0}) + filled(65531, 'D'), nullptr,
         nullptr},
        {"SD download done", 's', 0xF6, bytes_of({1}), nullptr, nullptr},
        {"calibration file read back", 0x97, 0x00, filled(65535, 'C'),
         [](EmuBoard& b) { b.calibration().set_file(filled(65535, 'C')); }, [](QTXB& t) { t.download_calibration(); }},
        {"calibration state", 0x97, 0x01, bytes_of({2}), nullptr, nullptr},
        {"calibration cleared", 0x97, 0x02, QByteArray(), nullptr, nullptr},
        {"flash read back, a frame full", 0xFF, 0x13, filled(65535, 'F'), nullptr, nullptr},
        {"board ID", 0xFF, 0x15, bytes_of({1, 2, 3, 4}), nullptr, nullptr},
        {"boot-loader acknowledgement", 0xFF, 0x16, QByteArray(), nullptr, nullptr},
        {"boot-loader refusal", 0xFF, 0x17, QByteArray(), nullptr, nullptr},
    };
    return table;
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so a row starts
// with a new link, board and QTXB, with counters and recorded events from nothing but its own run.
class TestTxbEndToEnd : public QObject
{
    Q_OBJECT

    txb_test::LiveLink* link = nullptr;
    // This and the three pointers below refer to members of link; they are not owned and are valid
    // only between init() and cleanup().
    EmuBoard* board = nullptr;
    QSerialPortAsync* port = nullptr;
    QTXB* txb = nullptr;
    Recorder* recorder = nullptr;

    // Kept apart from init() so that a test can prepare the board, or the parser, before any
    // traffic.
    bool open_link() { return link->open(); }

    // Every frame the program emitted reached the board whole and in order.
    void compare_host_frames()
    {
        // Waits for as many frames as the recorder holds at this moment, so call it after the last
        // send.
        QVERIFY(board->wait_for_host_frames(int(recorder->frames.size())));
        QStringList received;
        // Re-encoding the received frames allows a comparison of whole frames as hex text, not
        // just of their payloads.
        for (const EmuFrame& frame : board->host_frames())
            received << hex(frame.encoded());
        QCOMPARE(received, recorder->frames);
    }

private slots:
    // If the link does not start, the function ends here with the link's own error text, before
    // the other pointers are set, and Qt Test does not run the test function.
    void init()
    {
        link = new txb_test::LiveLink;
        QString error;
        QVERIFY2(link->start(&error), qPrintable(error));
        board = &link->board;
        port = &link->port;
        txb = &link->txb;
        recorder = &link->recorder;
    }

    void cleanup()
    {
        // Destroys the board, port, QTXB and recorder along with the link; the pointers to them
        // are cleared so that none outlives its object.
        delete link;
        link = nullptr;
        recorder = nullptr;
        port = nullptr;
        txb = nullptr;
        board = nullptr;
    }

    // Sends the seven requests in one go, without waiting between them, and checks the requests,
    // the order of the replies and the stored results.
    void opening_requests()
    {
        // Created before the link opens, so that its count at the end covers the whole exchange.
        QueueWarningGuard guard;
        board->system().set_firmware("TXB 4.12");
        board->system().set_battery(2, 64);
        // Checked further down field by field: 2 becomes range 12, 0x21 becomes rate 300.0, then
        // self test off, temperature on and enabled 1.
        board->magnet().set_configuration({2, 0x21, 0, 1, 1});
        board->calibration().set_state(2);

        // Half a frame from an earlier connection must not spoil the first reply.
        QByteArray stale = EmuFrame::encode('M', 'b', QByteArray("\x01\x02", 2)).left(5);
        // Fed straight into the parser, ahead of open_link(). The five bytes must leave no trace:
        // the end of the test still expects 7 messages and an error count of 0.
        txb->parser.parse(stale);
        QVERIFY(open_link());
        // Comes before the request, so that the program is already expecting the report when it
        // arrives. Neither this call nor the flag below adds a frame to the seven checked later.
        txb->expect_sensor_report();
        txb->firmware_received = false;
        // The order of these seven calls is the order of both lists below, the expected signals
        // and the expected frames; change them together.
        txb->request_sensor_model();
        txb->request_firmware_version();
        txb->request_txb_mode();
        txb->request_battery_state();
        txb->request_magnet_configuration();
        txb->set_registry_update_rate(10);
        txb->request_calibration_state();

        const QStringList expected = {"sensor_model_detected(0)",
                                      "board_firmware_received(this)",
                                      "txb_mode_detected(2)",
                                      "battery_state_received(2, 64)",
                                      "magnet_configuration_updated()",
                                      "changeRegistryUpdateRate(10)",
                                      "sensor_calibrated(2)"};
        // Waits on the number of events first; the comparison after it then shows the first entry
        // that differs.
        QTRY_COMPARE_WITH_TIMEOUT(recorder->events.size(), expected.size(), 10000);
        QCOMPARE(recorder->events, expected);

        // Compares the requests with frames written out by hand, independent of what the program's
        // side recorded. The only payload is the update rate 10, sent as 0x0A.
        const QList<EmuFrame> requests = board->host_frames();
        const QList<EmuFrame> opening = {{'S', 'N', {}},   {'M', 'B', {}},   {0xFF, 0x18, {}},       {'M', 'b', {}},
                                         {'m', 'A', {}},   {'S', 'U', "\x0A"}, {0x97, 0x01, {}}};
        QCOMPARE(requests.size(), opening.size());
        for (int i = 0; i < opening.size(); ++i)
            QVERIFY2(requests[i] == opening[i], requests[i].describe().constData());
        compare_host_frames();

        // The sensor report is counted with the other six replies, and built the sensor.
        QTRY_COMPARE(txb->message_count, quint64(7));
        QCOMPARE(txb->parser.error_count, 0);
        // The pointer is tested first because the sensor object exists only once its report has
        // been handled.
        QVERIFY(txb->sensor && txb->sensor->family == QLatin1String("TVA6xx(D)"));
        QCOMPARE(txb->board_firmware, QStringLiteral("TXB 4.12"));
        QCOMPARE(int(txb->magnet_range), 12);
        QCOMPARE(txb->magnet_rate, 300.0);
        QVERIFY(txb->magnet_temperature_enabled && !txb->magnet_self_test);
        QCOMPARE(txb->magnet_enabled, 1);
        QCOMPARE(guard.dropped(), 0);
    }

    // A reply cut into many pieces is dispatched once, after its last byte.
    void reply_in_pieces()
    {
        // Set before opening, so that the first reply is already sent in pieces.
        board->set_reply_split(1, 2);
        QVERIFY(open_link());
        txb->request_sd_status();
        // One request, two signals, the status and the file list, and so a message count of 2: the
        // pieces must not be counted on their own.
        QTRY_COMPARE_WITH_TIMEOUT(recorder->events.size(), 2, 10000);
        QCOMPARE(recorder->events[0], QStringLiteral("sd_status(1, 1931264, \"\")"));
        QCOMPARE(txb->message_count, quint64(2));
    }

    void exchange_data()
    {
        // A row carries only an index; the functions and lists stay in the static table and need
        // no registration as Qt metatypes.
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(exchanges().size()); ++i)
            QTest::newRow(exchanges()[size_t(i)].name) << i;
    }

    // Runs in a fixed order: setup, open, send, frames at the board, replies sent, signals, stored
    // result. A failure thus shows at the first stage that went wrong, a lost request before a
    // missing reply.
    void exchange()
    {
        QFETCH(int, index);
        const Exchange& e = exchanges()[size_t(index)];
        QueueWarningGuard guard;
        if (e.setup)
            e.setup(*board, *txb);
        QVERIFY(open_link());
        e.send(*txb);
        compare_host_frames();
        QVERIFY(board->wait_until_sent());
        // Passes at once when no signals are expected; for those rows the polled check below does
        // the waiting.
        QTRY_COMPARE_WITH_TIMEOUT(recorder->events.size(), e.events.size(), 10000);
        if (e.check)
            QTRY_VERIFY_WITH_TIMEOUT(e.check(*board, *txb), 10000);
        // Reaching the expected number does not rule out a surplus signal, so the event loop runs
        // a little longer before the exact comparison.
        QTest::qWait(20);  // nothing more arrives
        QCOMPARE(recorder->events, e.events);
        QCOMPARE(txb->parser.error_count, 0);
        QCOMPARE(guard.dropped(), 0);
    }

    // The longest payload of every kind the board sends reaches the dispatcher whole, with the
    // sensor detected (every bound of the board object in force).
    void largest_payload_arrives_whole_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(largest_payloads().size()); ++i)
            QTest::newRow(largest_payloads()[size_t(i)].name) << i;
    }

    void largest_payload_arrives_whole()
    {
        QFETCH(int, index);
        const Largest& row = largest_payloads()[size_t(index)];
        QueueWarningGuard guard;
        QVERIFY(link->open_with_sensor(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685")));
        // Lets the handling of the detection traffic catch up with the parser, so that the
        // listener below starts from a settled state.
        QTRY_COMPARE_WITH_TIMEOUT(txb->message_count, quint64(txb->parser.good_frames), 10000);
        if (row.setup)
            row.setup(*board);

        QList<QByteArray> received;
        QObject listener;  // goes before the list: the connection ends with the test
        connect(&txb->parser, &QParser::PayloadReceived, &listener, [&](QParser::Message_t& m) {
            // A request can bring more than one kind of message, as request_sd_status() does with
            // the status and the list; only the kind of this row is kept. The bytes are copied, so
            // they stay valid after the signal.
            if (m.cmd == row.cmd && m.sub == row.sub)
                received << QByteArray(reinterpret_cast<const char*>(m.payload.data()), qsizetype(m.payload.size()));
        });
        // With a request the real service builds the payload; otherwise the board sends the
        // table's bytes as they are.
        if (row.request)
            row.request(*txb);
        else
            board->send(row.cmd, row.sub, row.payload);

        // The longer limit leaves time for payloads of up to 65535 bytes.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
        // The size is compared first, as a cut payload is then reported by its two lengths. The
        // content uses a plain check, which keeps tens of thousands of bytes out of the failure
        // text.
        QCOMPARE(received[0].size(), row.payload.size());
        QVERIFY(received[0] == row.payload);
        QCOMPARE(txb->parser.bad_frames, 0);
        QCOMPARE(txb->parser.error_count, 0);
        // The program must also have counted the long message, not just the parser.
        QTRY_COMPARE_WITH_TIMEOUT(txb->message_count, quint64(txb->parser.good_frames), 10000);
        QCOMPARE(guard.dropped(), 0);
    }
};

// Supplies main() with an application object, whose event loop the waiting macros run. The moc
// include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTxbEndToEnd)
#include "tst_txb_e2e.moc"
