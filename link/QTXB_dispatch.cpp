#include "QTXB.h"

#include <QDebug>
#include <QMetaMethod>

#include "QSensors.h"
#include "QTXB_bytes.h"

using namespace txb_bytes;

// --- Dispatcher ---------------------------------------------------------------------------

namespace {

// The replies whose whole payload the protocol fixes, with its size. A frame of one of these
// kinds that claims more cannot be one, so the parser refuses it at once and searches its
// bytes again. Replies that end in a name or text, carry a list, a register message, file
// data or a block read back, or whose payload nobody examines, are not here: they take any
// 16-bit length, and so does the magnetometer sample, whose layout fixes only its first 12
// bytes.
struct FixedReply
{
    uint8_t cmd;
    uint8_t sub;
    uint16_t size;
};

constexpr FixedReply fixed_replies[] = {
    {'M', 'b', 2},     // battery state, percent
    {'S', 'A', 1},     // filter type
    {'S', 'U', 1},     // register update rate
    {'S', 0xCC, 9},    // interrupt sample: time, line levels
    {'b', 0xBB, 1},    // BLE boot mode
    {'c', 0xCA, 5},    // current state, current
    {'m', 'A', 5},     // magnetometer configuration
    {'m', 'D', 1},
    {'m', 'P', 1},
    {'m', 'R', 1},
    {'m', 'S', 1},
    {'m', 'T', 1},
    {'s', 0xCE, 1},    // format
    {'s', 0xF6, 1},    // download done
    {'s', 0xF8, 5},    // download size
    {'s', 0xF9, 1},    // rename
    {'s', 0xFB, 1},    // pause
    {'s', 0xFC, 17},   // stop with its four counts
    {'s', 0xFD, 1},    // delete
    {'s', 0xFE, 1},    // recording error
    {'s', 0xFF, 5},    // file size
    {0x97, 0x01, 1},   // calibration state
    {0x97, 0x02, 0},   // calibration cleared
    {0xFF, 0x18, 1},   // board mode
};

}  // namespace

void QTXB::bound_fixed_replies()
{
    for (const FixedReply& reply : fixed_replies)
        parser.set_longest_payload(reply.cmd, reply.sub, reply.size);
}

void QTXB::on_payload(QParser::Message_t& message)
{
    // The rest of a record file after it changes sensor is not decoded.
    if (sensor_change.frame != 0)
        return;
    ++message_count;
    switch (message.cmd) {
    case 'M':
        dispatch_board(message);
        break;
    case 'S':
        dispatch_sensor(message);
        break;
    case 'b':
        dispatch_ble(message);
        break;
    case 'c':
        if (message.sub == 0xCA && message.payload.size() >= 5)
            emit current_status(CurrentState(message.payload[0]), read_u32(message.payload, 1));
        break;
    case 'm':
        dispatch_magnet(message);
        break;
    case 's':
        dispatch_sd(message);
        break;
    case 0x97:
        dispatch_calibration(message);
        break;
    case 0xFF:
        dispatch_boot(message);
        break;
    default:
        break;
    }
}

void QTXB::dispatch_board(QParser::Message_t& message)
{
    const Payload& p = message.payload;
    switch (message.sub) {
    case 'B':
        board_firmware = latin1_text(p, 0);
        emit board_firmware_received(this);
        break;
    case 'b':
        // Whatever it reports, it is the point of the stream where the board answered.
        if (const SettingSync::Unconfirmed::Reached reached = unconfirmed_writes.request_answered();
            !reached.writes.isEmpty())
            take_reached(reached);
        if (p.size() >= 2)
            emit battery_state_received(BatteryState(p[0]), p[1]);
        break;
    default:
        break;
    }
}

void QTXB::dispatch_sensor(QParser::Message_t& message)
{
    const Payload& p = message.payload;
    switch (message.sub) {
    case 'A':
        // The board's filter type; an index the sensor has no option for is dropped.
        if (p.size() >= 1 && sensor && p[0] < sensor->settings[QSensors::slot_filter_type].options.size())
            sensor->settings[QSensors::slot_filter_type].index = p[0];
        break;
    case 'U':
        if (p.size() >= 1) {
            registry_rate = p[0];
            emit changeRegistryUpdateRate(registry_update_rate(p[0]));
        }
        break;
    case 0xCC:
        on_interrupt_data(message);
        break;
    case 0xDE:
        on_sensor_model(message);
        break;
    case 0xE0:
        registry.on_register_structure(p, 8);
        break;
    case 0xE1:
        on_register_values(message, 8);
        break;
    case 0xE2:
        on_sensor_data(message);
        break;
    case 0xE3:
        registry.on_register_structure(p, 16);
        break;
    case 0xE4:
        on_register_values(message, 16);
        break;
    default:
        break;
    }
}

void QTXB::dispatch_ble(QParser::Message_t& message)
{
    const Payload& p = message.payload;
    switch (message.sub) {
    case 'f':
        ble_firmware = latin1_text(p, 0);
        emit ble_firmware_received();
        break;
    case 0xBB:
        if (p.size() >= 1)
            emit b_boot(p[0] != 0);
        break;
    default:
        break;
    }
}

void QTXB::dispatch_magnet(QParser::Message_t& message)
{
    const Payload& p = message.payload;
    switch (message.sub) {
    case 0x10:
        on_magnet_data(message);
        return;
    case 'A':
        if (p.size() < 5)
            return;
        apply_magnet_range(p[0]);
        magnet_rate = magnet_rate_from_code(p[1]);
        magnet_self_test = p[2] != 0;
        magnet_temperature_enabled = p[3] != 0;
        magnet_enabled = p[4];
        break;
    case 'D':
        if (p.size() < 1)
            return;
        magnet_rate = magnet_rate_from_code(p[0]);
        break;
    case 'P':
        if (p.size() < 1)
            return;
        magnet_enabled = p[0];
        break;
    case 'R':
        if (p.size() < 1)
            return;
        apply_magnet_range(p[0]);
        break;
    case 'S':
        if (p.size() < 1)
            return;
        magnet_self_test = p[0] != 0;
        break;
    case 'T':
        if (p.size() < 1)
            return;
        magnet_temperature_enabled = p[0] != 0;
        break;
    default:
        break;
    }
    emit magnet_configuration_updated();
}

bool QTXB::apply_magnet_range(uint8_t index)
{
    // Only the four ranges exist; any other index would give a range of 0 gauss and a
    // division by zero in the scale.
    if (index > 3)
        return false;
    magnet_range = uint8_t(4 * index + 4);
    magnet_max = magnet_range;
    magnet_min = -double(magnet_range);
    magnet_scale = 1.0 / (6842.0 / (magnet_range / 4));
    return true;
}

double QTXB::magnet_rate_from_code(uint8_t code)
{
    static const double low_rates[8] = {0.625, 1.25, 2.5, 5, 10, 20, 40, 80};
    static const double high_rates[4] = {1000, 560, 300, 155};
    if ((code & 1) == 0)
        return low_rates[(code >> 1) & 7];
    return high_rates[(code >> 4) & 3];
}

void QTXB::dispatch_sd(QParser::Message_t& message)
{
    const Payload& p = message.payload;
    switch (message.sub) {
    case 0xCD:
        on_sd_status(message);
        break;
    case 0xCE:
        if (p.size() >= 1)
            emit sd_format(SDformatState(p[0]));
        break;
    case 0xCF:
        on_sd_file_list(message);
        break;
    case 0xF6:
        if (p.size() >= 1)
            emit sd_file_download_done(p[0] != 0);
        break;
    case 0xF7:
        if (p.size() >= 4)
            emit sd_file_download(uint64_t(read_u32(p, 0)) * 512, Payload(p.begin() + 4, p.end()));
        break;
    case 0xF8:
        if (p.size() >= 5)
            emit sd_file_download_size(p[0] != 0, read_u32(p, 1));
        break;
    case 0xF9:
        if (p.size() >= 1)
            emit sd_file_rename(p[0] != 0);
        break;
    case 0xFA:
        if (p.size() >= 1)
            emit sd_file_start(p[0] != 0, latin1_text(p, 1));
        break;
    case 0xFB:
        if (p.size() >= 1)
            emit sd_file_pause(p[0] != 0);
        break;
    case 0xFC:
        if (p.size() >= 17)
            emit sd_file_stop(p[0] != 0, read_u32(p, 1), read_u32(p, 5), read_u32(p, 9), read_u32(p, 13));
        break;
    case 0xFD:
        if (p.size() >= 1)
            emit sd_file_delete(p[0] != 0);
        break;
    case 0xFE:
        if (p.size() >= 1)
            emit sd_file_error(p[0] != 0);
        break;
    case 0xFF:
        if (p.size() >= 5)
            emit sd_file_size(p[0] != 0, read_u32(p, 1));
        break;
    default:
        break;
    }
}

void QTXB::on_sd_status(const QParser::Message_t& message)
{
    const Payload& p = message.payload;
    if (p.empty())
        return;
    const uint8_t state = p[0];
    uint64_t size_kib = 0;
    QString name;
    if (state == uint8_t(SDcardState::Detected)) {
        if (p.size() < 5)
            return;
        size_kib = read_u32(p, 1) / 2;  // 512-byte sectors
    } else if (state == uint8_t(SDcardState::Recording) || state == uint8_t(SDcardState::Paused)) {
        name = latin1_text(p, 1);
    }
    emit sd_status(SDcardState(state), size_kib, name);
}

void QTXB::on_sd_file_list(const QParser::Message_t& message)
{
    auto* list = new QList<QString>;
    QString name;
    for (uint8_t byte : message.payload) {
        if (byte == '\t') {
            list->append(name);
            name.clear();
        } else {
            name.append(QChar(byte));
        }
    }
    // The list belongs to the receiver (the SD card view deletes it); with nobody listening
    // it is released here.
    if (!isSignalConnected(QMetaMethod::fromSignal(&QTXB::sd_file_list))) {
        delete list;
        return;
    }
    emit sd_file_list(list);
}

void QTXB::dispatch_calibration(QParser::Message_t& message)
{
    const Payload& p = message.payload;
    switch (message.sub) {
    case 0x00:
        if (p.empty())
            emit calibration_file_uploaded();
        else
            emit sensor_calibration_file(p);
        break;
    case 0x01:
        if (p.size() >= 1 && p[0] <= 2)
            emit sensor_calibrated(calibration_state(p[0]));
        break;
    case 0x02:
        emit sensor_calibration_cleared();
        break;
    default:
        break;
    }
}

void QTXB::dispatch_boot(QParser::Message_t& message)
{
    switch (message.sub) {
    case 0x13:
        if (update.verify_block(message))
            update.run_step();
        else
            update.on_negative_reply();
        break;
    case 0x15:
        if (update.on_board_id(message))
            update.run_step();
        break;
    case 0x16:
        update.run_step();
        break;
    case 0x17:
        update.on_negative_reply();
        break;
    case 0x18:
        if (!message.payload.empty()) {
            const uint8_t board_mode = message.payload[0];
            update.on_mode_reply();
            emit txb_mode_detected(TXB_Mode_Status(board_mode));
        }
        break;
    default:
        break;
    }
}
