#include "QTXB.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QIODevice>
#include <QMetaMethod>
#include <QMetaType>
#include <QMutexLocker>

#include "CsvLayout.h"
#include "Frame.h"
#include "QCsvWriter.h"
#include "QFileAsync.h"
#include "QPayload.h"
#include "QPayload_TVA21x.h"
#include "QPayload_TVA3xx.h"
#include "QPayload_TVA64xD.h"
#include "QPayload_TVA652.h"
#include "QPayload_TVA655.h"
#include "QPayload_TVA69x.h"
#include "QPayload_TVA6xxA.h"
#include "QPayload_TVA6xxD.h"
#include "QPayload_TVA720.h"
#include "QPayload_TVA73xA.h"
#include "QPayload_TVA73xD.h"
#include "QPayload_TVA746.h"
#include "QPayload_TVA76x.h"
#include "QPayload_TVA770.h"
#include "QPayload_TVA78x.h"
#include "QPayload_TVA80x.h"
#include "QPayload_TVG37x.h"
#include "QPayload_TVGx5x.h"
#include "QPayload_TVGxxx.h"
#include "QPayload_TVI208.h"
#include "QPayload_TVI460.h"
#include "QPayload_TVI73x.h"
#include "QPayload_TVI81x.h"
#include "QPayload_TVI94x.h"
#include "QPayload_TVR410.h"
#include "QSensors.h"
#include "SensorCatalogue.h"
#include "SettingSync.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

using Payload = std::vector<uint8_t>;

void append_u16(QByteArray& bytes, uint16_t value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

void append_u32(QByteArray& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((value >> shift) & 0xFF));
}

// Little-endian u32 at position; the caller has checked the bounds.
uint32_t read_u32(const Payload& payload, std::size_t position)
{
    return uint32_t(payload[position]) | uint32_t(payload[position + 1]) << 8 |
           uint32_t(payload[position + 2]) << 16 | uint32_t(payload[position + 3]) << 24;
}

// Bytes from position to the end, one character per byte.
QString latin1_text(const Payload& payload, std::size_t position)
{
    if (position >= payload.size())
        return QString();
    return QString::fromLatin1(reinterpret_cast<const char*>(payload.data() + position),
                               qsizetype(payload.size() - position));
}

// Bits first..last of a register `width` bits wide, both ends included; empty when
// first > last. Bits past the register's width select nothing.
uint32_t field_mask(uint8_t first_bit, uint8_t last_bit, int width)
{
    uint32_t mask = 0;
    for (int bit = first_bit; bit <= last_bit && bit < width; ++bit)
        mask |= 1u << bit;
    return mask;
}

// value << first_bit, kept to 32 bits: a shift past the register's width leaves nothing.
uint32_t shifted(uint32_t value, uint8_t first_bit)
{
    return first_bit < 16 ? value << first_bit : 0;
}

}  // namespace

QTXB::QTXB(int mode_)
    : QObject(nullptr)
    , mode(mode_)
{
    qRegisterMetaType<QTXB*>("QTXB*");

    if (mode == 0) {
        // Parser and relay live in this thread, so the relay copies each message inside the
        // parser's emission; its own signal comes from the relay thread, and the messages
        // reach on_payload() here, in order, on a later turn of the event loop.
        connect(&parser, &QParser::PayloadReceived, &messenger, &QMessenger::enqueue);
        connect(&messenger, &QMessenger::PayloadReceived, this, &QTXB::relay, Qt::DirectConnection);
    } else if (mode == 1) {
        connect(&parser, &QParser::PayloadReceived, this, &QTXB::on_payload);
    }

    connect(&registry, &QRegistry::request_register_structure, this, &QTXB::request_register_structure);
    connect(&update, &QUpdate::erase_flash, this, &QTXB::erase_flash);
    connect(&update, &QUpdate::get_id, this, &QTXB::get_id);
    connect(&update, &QUpdate::write_flash, this, &QTXB::write_flash);
    connect(&update, &QUpdate::read_flash, this, &QTXB::read_flash);
    connect(&update, &QUpdate::confirm_update, this, &QTXB::confirm_update);
    connect(&update, &QUpdate::txb_reset, this, &QTXB::reset_txb);
    connect(&update, &QUpdate::request_TXB_mode, this, &QTXB::request_txb_mode);

    parser.set_sync_bytes(0xAA, 0xBB);
}

QTXB::~QTXB()
{
    stop_record_file_load();
    // Nothing more may be handed to this object: the relay thread is stopped before the
    // hand-over members go (a pass in progress ends between two messages).
    disconnect(&messenger, nullptr, this, nullptr);
    {
        QMutexLocker lock(&messenger.queue_mutex);
        messenger.queue.clear();
    }
    messenger.requestInterruption();
    messenger.wait();
    // A recording still running keeps every line already queued: each writer writes out its
    // queue before its file is closed.
    recording = false;
    close_writers();
    delete sensor;
    sensor = nullptr;
}

// --- Link ---------------------------------------------------------------------------------

void QTXB::reset_link()
{
    parser.reset();
    QMutexLocker lock(&messenger.queue_mutex);
    messenger.queue.clear();
}

bool QTXB::send_frame(uint8_t cmd, uint8_t sub, const QByteArray& payload, QString* error)
{
    QByteArray frame;
    if (!Frame::build(cmd, sub, payload, frame, error))
        return false;
    emit Write(frame);
    return true;
}

void QTXB::send_byte(uint8_t cmd, uint8_t sub, uint8_t value)
{
    send_frame(cmd, sub, QByteArray(1, char(value)));
}

void QTXB::relay(QParser::Message_t& message)
{
    bool post = false;
    {
        QMutexLocker lock(&relay_mutex);
        // The relay releases its copy right after the emission: take it over.
        relayed.append(std::move(message));
        post = !relay_posted;
        relay_posted = true;
    }
    if (post)
        QMetaObject::invokeMethod(this, &QTXB::deliver_relayed, Qt::QueuedConnection);
}

void QTXB::deliver_relayed()
{
    // Takes what was relayed up to now, behind what is still waiting; later messages come
    // with the next posted call. A handler that runs a nested event loop continues from the
    // same list, so the order holds.
    {
        QMutexLocker lock(&relay_mutex);
        relay_posted = false;
        if (relay_ready.isEmpty())
            relay_ready.swap(relayed);
        else
            relay_ready.append(std::move(relayed));
        relayed.clear();
    }
    while (!relay_ready.isEmpty()) {
        QParser::Message_t message = relay_ready.takeFirst();
        on_payload(message);
    }
}

Sensor_Detect_Status QTXB::poll(uint64_t n)
{
    if (n != 0 && message_count % n == 0) {
        if (sensor_state == Sensor_Detect_Status::Unknown)
            request_sensor_model();
        if (!firmware_received)
            request_firmware_version();
    }
    return sensor_state;
}

// --- Board, sensor and register commands --------------------------------------------------

void QTXB::request_txb_mode()
{
    send_frame(0xFF, 0x18, QByteArray());
}

void QTXB::request_firmware_version()
{
    send_frame('M', 'B', QByteArray());
}

void QTXB::request_ble_firmware_version()
{
    send_frame('b', 'f', QByteArray());
}

void QTXB::request_battery_state()
{
    send_frame('M', 'b', QByteArray());
}

void QTXB::request_sensor_model()
{
    send_frame('S', 'N', QByteArray());
}

void QTXB::request_register_structure(uint16_t address)
{
    QByteArray payload;
    append_u16(payload, address);
    send_frame('S', 'I', payload);
}

void QTXB::request_unnamed_registers()
{
    for (const QRegistry::Register_t& reg : registry.entries) {
        if (reg.name.isEmpty() || reg.name == QLatin1String("UNKNOWN"))
            request_register_structure(reg.address);
    }
}

void QTXB::set_registry_update_rate(uint8_t rate)
{
    send_byte('S', 'U', rate);
}

void QTXB::commit_settings()
{
    send_frame('S', 'O', QByteArray());
}

void QTXB::select_family(uint8_t index)
{
    send_byte('S', 'C', index);
}

void QTXB::set_filter_type(uint8_t index)
{
    // Only a choice the sensor offers goes to the board.
    if (!sensor || index >= sensor->settings[QSensors::slot_filter_type].options.size())
        return;
    send_byte('S', 'F', index);
    commit_settings();
}

void QTXB::write_reg(uint8_t address, uint8_t value)
{
    QByteArray payload;
    payload.append(char(address));
    payload.append(char(value));
    send_frame('S', 'W', payload);
}

void QTXB::write_reg_16(uint16_t address, uint16_t value)
{
    QByteArray payload;
    append_u16(payload, address);
    append_u16(payload, value);
    send_frame('S', 'W', payload);
}

void QTXB::set_pins(uint8_t pins)
{
    send_byte('S', 'P', pins);
}

void QTXB::set_sample_rate(uint8_t code)
{
    send_byte('S', 'S', code);
}

void QTXB::set_data_rate(uint8_t code)
{
    send_byte('S', 'D', code);
}

void QTXB::write_reg_bits(uint8_t address, uint8_t value, uint8_t first_bit, uint8_t last_bit)
{
    const QRegistry::Register_t* reg = registry.find_register(address);
    if (!reg)
        return;
    const uint32_t mask = field_mask(first_bit, last_bit, 8);
    write_reg(address, uint8_t((shifted(value, first_bit) | (reg->value & ~mask)) & 0xFF));
}

void QTXB::write_reg_mask(uint8_t address, uint8_t value, uint8_t mask)
{
    const QRegistry::Register_t* reg = registry.find_register(address);
    if (!reg)
        return;
    write_reg(address, uint8_t((value | (~uint32_t(mask) & reg->value)) & 0xFF));
}

void QTXB::write_reg_bits_16(uint16_t address, uint16_t value, uint8_t first_bit, uint8_t last_bit)
{
    const QRegistry::Register_t* reg = registry.find_register(address);
    if (!reg)
        return;
    const uint32_t mask = field_mask(first_bit, last_bit, 16);
    write_reg_16(address, uint16_t((shifted(value, first_bit) | (reg->value & ~mask)) & 0xFFFF));
}

void QTXB::write_reg_mask_16(uint16_t address, uint16_t value, uint16_t mask)
{
    const QRegistry::Register_t* reg = registry.find_register(address);
    if (!reg)
        return;
    write_reg_16(address, uint16_t((value | (~uint32_t(mask) & reg->value)) & 0xFFFF));
}

// --- Magnetometer -------------------------------------------------------------------------

void QTXB::request_magnet_configuration()
{
    send_frame('m', 'A', QByteArray());
}

void QTXB::set_magnet_range(uint8_t index)
{
    send_byte('m', 'R', index);
}

void QTXB::set_magnet_data_rate(int index)
{
    // Choices 0..7 are the low rates (even codes), 8..11 the high ones (odd codes).
    const int code = index <= 7 ? 2 * index : (11 - index) * 16 + 1;
    send_byte('m', 'D', uint8_t(code & 0xFF));
}

void QTXB::set_magnet_self_test(uint8_t index)
{
    send_byte('m', 'S', index);
}

void QTXB::set_magnet_enabled(uint8_t on)
{
    send_byte('m', 'P', on);
}

void QTXB::set_magnet_temperature(int index)
{
    send_byte('m', 'T', uint8_t((index - 62) & 0xFF));
}

// --- Boot loader and firmware update ------------------------------------------------------

void QTXB::enter_boot_mode()
{
    send_frame(0xFF, 0x10, QByteArray());
}

void QTXB::reset_txb()
{
    QByteArray payload;
    append_u32(payload, 0x08100000);
    send_frame(0xFF, 0x14, payload);
}

void QTXB::erase_flash(uint32_t address, uint32_t size)
{
    QByteArray payload;
    append_u32(payload, address);
    append_u32(payload, size);
    send_frame(0xFF, 0x11, payload);
}

void QTXB::get_id()
{
    send_frame(0xFF, 0x15, QByteArray());
}

bool QTXB::write_flash(uint8_t* data, uint32_t address, uint32_t size)
{
    // Checked before the block is touched: a size the frame cannot carry is refused whole.
    if (size > uint32_t(Frame::max_payload - 8) || (size != 0 && !data))
        return false;
    QByteArray payload;
    payload.reserve(8 + qsizetype(size));
    append_u32(payload, address);
    append_u32(payload, size);
    payload.append(reinterpret_cast<const char*>(data), qsizetype(size));
    return send_frame(0xFF, 0x12, payload);
}

void QTXB::read_flash(uint32_t address, uint32_t size)
{
    QByteArray payload;
    append_u32(payload, address);
    append_u32(payload, size);
    send_frame(0xFF, 0x13, payload);
}

void QTXB::confirm_update()
{
    send_frame(0xFF, 0x1C, QByteArray());
}

// --- SD card, BLE dongle, current measurement, calibration --------------------------------

void QTXB::request_sd_status()
{
    send_frame('s', 'C', QByteArray());
}

void QTXB::refresh_sd_status()
{
    send_frame('s', 'C', QByteArray());
}

void QTXB::start_sd_record()
{
    send_frame('s', 'r', QByteArray());
}

void QTXB::pause_sd_record()
{
    send_frame('s', 'p', QByteArray());
}

void QTXB::stop_sd_record()
{
    send_frame('s', 's', QByteArray());
}

void QTXB::format_sd_card()
{
    send_frame('s', 'e', QByteArray());
}

bool QTXB::download_sd_file(const QString& name)
{
    return send_frame('s', 'd', name.toLatin1());
}

bool QTXB::request_sd_file_size(const QString& name)
{
    return send_frame('s', 'f', name.toLatin1());
}

bool QTXB::delete_sd_file(const QString& name)
{
    return send_frame('s', 'c', name.toLatin1());
}

void QTXB::enter_ble_boot_mode()
{
    send_frame('b', 0xBB, QByteArray());
}

void QTXB::set_current_measurement(uint8_t mode_code)
{
    send_byte('c', 0xCA, mode_code);
}

bool QTXB::upload_calibration(QIODevice* file, QString* error)
{
    if (!file || !file->isOpen() || !file->isReadable()) {
        if (error)
            *error = QStringLiteral("The calibration file is not open for reading; nothing was sent.");
        return false;
    }
    // One byte more than a frame holds tells an oversized file without reading it whole.
    const QByteArray bytes = file->read(Frame::max_payload + 1);
    if (bytes.isEmpty()) {
        // An empty payload would ask the board for its stored file instead.
        if (error)
            *error = QStringLiteral("The calibration file is empty; nothing was sent.");
        return false;
    }
    if (bytes.size() > Frame::max_payload) {
        if (error)
            *error = QStringLiteral("The calibration file is larger than %1 bytes, the most one upload "
                                    "can carry; nothing was sent.")
                         .arg(Frame::max_payload);
        return false;
    }
    return send_frame(0x97, 0x00, bytes, error);
}

void QTXB::download_calibration()
{
    send_frame(0x97, 0x00, QByteArray());
}

void QTXB::request_calibration_state()
{
    send_frame(0x97, 0x01, QByteArray());
}

void QTXB::clear_calibration()
{
    send_frame(0x97, 0x02, QByteArray());
}

bool QTXB::send_sensor_identity(const QString& family, const QString& model)
{
    QByteArray payload = family.toUtf8();
    payload.append('\t');
    payload.append(model.toUtf8());
    payload.append('\t');
    return send_frame(0x97, 's', payload);
}

// --- Setting setters ----------------------------------------------------------------------

bool QTXB::store_setting(int slot, uint8_t index)
{
    if (!sensor)
        return false;
    sensor->settings[slot].index = index;
    return true;
}

int QTXB::packed_setting(int slot_x) const
{
    // Self test x, y, z are adjacent slots; each filter's axes lie three slots apart.
    const int step = slot_x == QSensors::slot_self_test_x ? 1 : 3;
    return sensor->settings[slot_x].index | sensor->settings[slot_x + step].index << 4 |
           sensor->settings[slot_x + 2 * step].index << 8;
}

void QTXB::set_operating_mode(uint8_t index)
{
    if (!store_setting(QSensors::slot_operating_mode, index))
        return;
    sensor->apply_operating_mode(index, last_status);
    commit_settings();
}

void QTXB::set_accel_range(uint8_t index)
{
    // A range without its record has no scale to switch to: the choice is not sent.
    if (!sensor || index >= sensor->accel_ranges.size() || !sensor->accel_ranges[index])
        return;
    store_setting(QSensors::slot_accel_range, index);
    sensor->apply_accel_range(index, last_status);
    if (index < sensor->accel_ranges.size() && sensor->accel_ranges[index]) {
        const QSensors::Range_t& range = *sensor->accel_ranges[index];
        sensor->accel_scale = range.accel_scale;
        sensor->accel_min = range.accel_min;
        sensor->accel_max = range.accel_max;
    }
    commit_settings();
}

void QTXB::set_sample_rate_option(uint8_t index)
{
    if (!store_setting(QSensors::slot_sample_rate, index))
        return;
    sensor->apply_sample_rate(index);
    commit_settings();
}

void QTXB::set_data_rate_option(uint8_t index)
{
    if (!store_setting(QSensors::slot_data_rate, index))
        return;
    sensor->apply_data_rate(index);
    commit_settings();
}

void QTXB::set_data_type(uint8_t index)
{
    if (!store_setting(QSensors::slot_data_type, index))
        return;
    sensor->apply_data_type(index);
    commit_settings();
}

void QTXB::set_data_bits(uint8_t index)
{
    if (!store_setting(QSensors::slot_data_bits, index))
        return;
    sensor->apply_data_bits(index);
    commit_settings();
}

void QTXB::set_temperature(uint8_t index)
{
    if (!store_setting(QSensors::slot_temperature, index))
        return;
    sensor->apply_temperature(index);
    commit_settings();
}

void QTXB::set_external_adc(uint8_t index)
{
    if (!store_setting(QSensors::slot_external_adc, index))
        return;
    sensor->apply_external_adc(index);
    commit_settings();
}

void QTXB::set_self_test(uint8_t index)
{
    if (!store_setting(QSensors::slot_self_test, index))
        return;
    sensor->apply_self_test(index, last_status);
    commit_settings();
}

// One per-axis choice re-sends the code of all three axes.
void QTXB::set_axis_self_test(int slot, uint8_t index)
{
    if (!store_setting(slot, index))
        return;
    sensor->apply_self_test(packed_setting(QSensors::slot_self_test_x), last_status);
    commit_settings();
}

void QTXB::set_axis_filter(int slot, uint8_t index, void (QSensors::*apply)(int))
{
    if (!store_setting(slot, index))
        return;
    // The x, y and z slots of one filter lie three apart, starting at 14, 15 or 16.
    const int slot_x = QSensors::slot_high_pass_filter_x + (slot - QSensors::slot_high_pass_filter_x) % 3;
    (sensor->*apply)(packed_setting(slot_x));
    commit_settings();
}

void QTXB::set_self_test_x(uint8_t index)
{
    set_axis_self_test(QSensors::slot_self_test_x, index);
}

void QTXB::set_self_test_y(uint8_t index)
{
    set_axis_self_test(QSensors::slot_self_test_y, index);
}

void QTXB::set_self_test_z(uint8_t index)
{
    set_axis_self_test(QSensors::slot_self_test_z, index);
}

void QTXB::set_high_pass_filter_x(uint8_t index)
{
    set_axis_filter(QSensors::slot_high_pass_filter_x, index, &QSensors::apply_high_pass_filter);
}

void QTXB::set_high_pass_filter_y(uint8_t index)
{
    set_axis_filter(QSensors::slot_high_pass_filter_y, index, &QSensors::apply_high_pass_filter);
}

void QTXB::set_high_pass_filter_z(uint8_t index)
{
    set_axis_filter(QSensors::slot_high_pass_filter_z, index, &QSensors::apply_high_pass_filter);
}

void QTXB::set_low_pass_filter_x(uint8_t index)
{
    set_axis_filter(QSensors::slot_low_pass_filter_x, index, &QSensors::apply_low_pass_filter);
}

void QTXB::set_low_pass_filter_y(uint8_t index)
{
    set_axis_filter(QSensors::slot_low_pass_filter_y, index, &QSensors::apply_low_pass_filter);
}

void QTXB::set_low_pass_filter_z(uint8_t index)
{
    set_axis_filter(QSensors::slot_low_pass_filter_z, index, &QSensors::apply_low_pass_filter);
}

void QTXB::set_iir_filter_x(uint8_t index)
{
    set_axis_filter(QSensors::slot_iir_filter_x, index, &QSensors::apply_iir_filter);
}

void QTXB::set_iir_filter_y(uint8_t index)
{
    set_axis_filter(QSensors::slot_iir_filter_y, index, &QSensors::apply_iir_filter);
}

void QTXB::set_iir_filter_z(uint8_t index)
{
    set_axis_filter(QSensors::slot_iir_filter_z, index, &QSensors::apply_iir_filter);
}

void QTXB::set_high_pass_filter(uint8_t index)
{
    if (!store_setting(QSensors::slot_high_pass_filter, index))
        return;
    sensor->apply_high_pass_filter(index);
    commit_settings();
}

void QTXB::set_low_pass_filter(uint8_t index)
{
    if (!store_setting(QSensors::slot_low_pass_filter, index))
        return;
    sensor->apply_low_pass_filter(index);
    commit_settings();
}

void QTXB::set_iir_filter(uint8_t index)
{
    if (!store_setting(QSensors::slot_iir_filter, index))
        return;
    sensor->apply_iir_filter(index);
    commit_settings();
}

void QTXB::set_fir_filter(uint8_t index)
{
    if (!store_setting(QSensors::slot_fir_filter, index))
        return;
    sensor->apply_fir_filter(index);
    commit_settings();
}

void QTXB::set_high_pass_filter_path(uint8_t index)
{
    if (!store_setting(QSensors::slot_high_pass_filter_path, index))
        return;
    sensor->apply_high_pass_filter_path(index);
    commit_settings();
}

// --- Dispatcher ---------------------------------------------------------------------------

void QTXB::on_payload(QParser::Message_t& message)
{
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
        if (p.size() >= 1)
            emit changeRegistryUpdateRate(registry_update_rate(p[0]));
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
        update.on_board_id(message);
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

// --- Sensor streams and reports -----------------------------------------------------------
// Each stream handler starts with its gate: poll() re-asks what is still unanswered, and the
// samples count only once a sensor is detected and initialised.

namespace {

// The catalogue of a detected sensor report: block 1 (lines of TAB-separated model names,
// each line ended by LF) and block 2 (family names, each ended by TAB), each after its length
// byte. Text after the last LF or TAB is not part of a record. False with `error` set when the
// report cannot name a sensor: a block past the payload's end, no complete line, or more names
// than lines.
bool parse_sensor_report(const Payload& payload, QList<QSensors::Family_t>& catalogue, QString& error)
{
    const std::size_t size = payload.size();
    if (size < 2) {
        error = QStringLiteral("it has no catalogue block");
        return false;
    }
    const std::size_t lines_length = payload[1];
    const std::size_t lines_at = 2;
    if (size < lines_at + lines_length + 1) {
        error = QStringLiteral("its %1-byte catalogue block runs past the end of the %2-byte payload")
                    .arg(lines_length)
                    .arg(size);
        return false;
    }
    const std::size_t names_length = payload[lines_at + lines_length];
    const std::size_t names_at = lines_at + lines_length + 1;
    if (size < names_at + names_length) {
        error = QStringLiteral("its %1-byte family-name block runs past the end of the %2-byte payload")
                    .arg(names_length)
                    .arg(size);
        return false;
    }

    QList<QSensors::Family_t> records;
    QSensors::Family_t record;
    QString text;
    for (std::size_t i = lines_at; i < lines_at + lines_length; ++i) {
        const uint8_t byte = payload[i];
        if (byte == '\t' || byte == '\n') {
            record.models.append(text);
            text.clear();
            if (byte == '\n') {
                records.append(record);
                record = QSensors::Family_t();
            }
        } else {
            text.append(QChar(byte));
        }
    }
    if (records.isEmpty()) {
        error = QStringLiteral("its catalogue holds no complete line");
        return false;
    }

    qsizetype named = 0;
    text.clear();
    for (std::size_t i = names_at; i < names_at + names_length; ++i) {
        const uint8_t byte = payload[i];
        if (byte != '\t') {
            text.append(QChar(byte));
            continue;
        }
        if (named == records.size()) {
            error = QStringLiteral("it names more families than its %1 catalogue lines").arg(records.size());
            return false;
        }
        records[named++].name = text;
        text.clear();
    }
    catalogue = std::move(records);
    return true;
}

// The scaled channels of one decoded one-sample block; null where the family has none.
struct OneSample
{
    const double* accel = nullptr;          // x, y, z
    const double* angular_accel = nullptr;  // x, y, z
    const double* gyro = nullptr;
    int gyro_axes = 0;
    const double* temperature = nullptr;
    const double* external_adc = nullptr;
};

// Scales of the current stream: the sensor's in live mode, 1.0 (and offsets 0.0) in file
// mode, whose lists keep the raw codes.
struct Scales
{
    bool raw;
    double operator()(double scale) const { return raw ? 1.0 : scale; }
    double offset(double value) const { return raw ? 0.0 : value; }
};

template <typename Block>
Block* block_as(QPayload& block)
{
    return qobject_cast<Block*>(&block);
}

// The three-axis accelerometer blocks that carry nothing else.
template <typename Block>
bool accel_block(QPayload& payload, double scale, OneSample& one)
{
    Block* block = block_as<Block>(payload);
    if (!block)
        return false;
    block->scale_accel(scale);
    one.accel = block->accel;
    return true;
}

// The temperature setter of a block, with the sensor's offset where the setter takes one.
template <typename Block>
void scale_temperature(Block& block, const QSensors& sensor, const Scales& s)
{
    if constexpr (std::is_invocable_v<decltype(&Block::scale_temperature), Block&, double, double>)
        block.scale_temperature(s(sensor.temperature_scale), s.offset(sensor.temperature_offset));
    else
        block.scale_temperature(s(sensor.temperature_scale));
}

// The three-axis accelerometer blocks with a temperature word.
template <typename Block>
bool accel_temperature_block(QPayload& payload, const QSensors& sensor, const Scales& s, OneSample& one)
{
    Block* block = block_as<Block>(payload);
    if (!block)
        return false;
    block->scale_accel(s(sensor.accel_scale));
    scale_temperature(*block, sensor, s);
    one.accel = block->accel;
    one.temperature = &block->temperature;
    return true;
}

// The IMU blocks: both triads and the temperature.
template <typename Block>
bool imu_block(QPayload& payload, const QSensors& sensor, const Scales& s, OneSample& one)
{
    if (!accel_temperature_block<Block>(payload, sensor, s, one))
        return false;
    Block* block = block_as<Block>(payload);
    block->scale_gyro(s(sensor.gyro_scale));
    one.gyro = block->gyro;
    one.gyro_axes = 3;
    return true;
}

// The first of a block's channel values, be it one value or an array of them.
const double* first_of(const double& value)
{
    return &value;
}
template <std::size_t N>
const double* first_of(const double (&values)[N])
{
    return values;
}

// The gyroscope blocks: one or two rates and the temperature.
template <typename Block>
bool rate_block(QPayload& payload, const QSensors& sensor, const Scales& s, OneSample& one, int axes)
{
    Block* block = block_as<Block>(payload);
    if (!block)
        return false;
    block->scale_rate(s(sensor.gyro_scale));
    scale_temperature(*block, sensor, s);
    one.gyro = first_of(block->rate);
    one.gyro_axes = axes;
    one.temperature = &block->temperature;
    return true;
}

// Magnitude of the newest x, y, z entries; unchanged while a list is empty.
void newest_norm(const QList<double> (&series)[3], double& norm)
{
    if (series[0].isEmpty() || series[1].isEmpty() || series[2].isEmpty())
        return;
    const double x = series[0].last(), y = series[1].last(), z = series[2].last();
    norm = std::sqrt(x * x + y * y + z * z);
}

}  // namespace

void QTXB::on_sensor_model(QParser::Message_t& message)
{
    const Payload& p = message.payload;
    if (p.empty()) {
        qWarning("Sensor report without a status ignored.");
        return;
    }
    const auto status = Sensor_Detect_Status(p[0]);
    // A repeated report changes nothing; a new detection needs a status change in between.
    if (status == sensor_state)
        return;
    if (p[0] & 0xFD) {
        sensor_state = status;
        emit sensor_model_not_detected(status);
        return;
    }

    // Nothing is stored before the whole report has proved usable, so that a state of 0 or 2
    // always comes with a sensor object built from this report.
    QList<QSensors::Family_t> catalogue;
    QString error;
    if (parse_sensor_report(p, catalogue, error) &&
        !select_sensor(catalogue.first().name, catalogue.first().models.first()))
        error = QStringLiteral("the family \"%1\" is not supported").arg(catalogue.first().name);
    if (!error.isEmpty()) {
        qWarning("Sensor report ignored: %s.", qPrintable(error));
        sensor_state = Sensor_Detect_Status::FamilyNotDetected;
        emit sensor_model_not_detected(sensor_state);
        return;
    }
    sensor->catalogue = std::make_unique<QList<QSensors::Family_t>>(std::move(catalogue));
    sensor_state = status;
    emit sensor_model_detected(sensor_state);
}

bool QTXB::select_sensor(const QString& family, const QString& model)
{
    // Built first: a family the program cannot build leaves the current object in place.
    std::unique_ptr<QSensors> created = SensorCatalogue::create(family, model);
    if (!created)
        return false;
    delete sensor;
    sensor = created.release();
    sensor->family = family;
    view_rate = sensor->default_sample_rate;

    connect(sensor, &QSensors::set_pins, this, &QTXB::set_pins);
    connect(sensor, &QSensors::write_reg, this, &QTXB::write_reg);
    connect(sensor, &QSensors::write_reg_bits, this, &QTXB::write_reg_bits);
    connect(sensor, &QSensors::write_reg_mask, this, &QTXB::write_reg_mask);
    connect(sensor, &QSensors::write_reg_16, this, &QTXB::write_reg_16);
    connect(sensor, &QSensors::write_reg_bits_16, this, &QTXB::write_reg_bits_16);
    connect(sensor, &QSensors::write_reg_mask_16, this, &QTXB::write_reg_mask_16);
    connect(sensor, &QSensors::set_sample_rate, this, &QTXB::set_sample_rate);
    connect(sensor, &QSensors::set_data_rate, this, &QTXB::set_data_rate);
    return true;
}

void QTXB::on_sensor_data(QParser::Message_t& message)
{
    if (poll(1000) != Sensor_Detect_Status::Detected || !sensor)
        return;
    // Null for a type without decoder and for a block shorter than its layout: both dropped.
    const std::unique_ptr<QPayload> block(
        QPayload::create(message.payload, sensor->type, sensor->data_bits, sensor->model_code));
    if (!block)
        return;
    last_rate_code = block->rate_code;
    last_status = block->status;
    if (!take_samples(*block))
        return;
    take_interrupt_lines(block->status);
    if (!time_series.isEmpty())
        last_time = time_series.last();
    record_data_block(*block);

    // One value for the whole process, as there is one listener at most.
    static double notified_time = 0;
    if (notify_data_received && block->time > notified_time + 0.01) {
        notified_time = block->time;
        emit Data_Received();
    }
    // The analog families have no registers: their settings follow the pin states and the
    // rate of every block.
    if (sensor->type >= 27 && sensor->type <= 33)
        SettingSync::from_sample_block(*sensor, block->status, block->sample_rate);
}

bool QTXB::take_samples(QPayload& block)
{
    const Scales s{decodes_raw_codes()};
    const QSensors& sn = *sensor;
    OneSample one;
    bool taken = false;
    switch (sn.type) {
    case 2:
        taken = accel_block<QPayload_TVA6xxD>(block, s(sn.accel_scale), one);
        break;
    case 3:
    case 4:
        taken = accel_block<QPayload_TVA64xD>(block, s(sn.accel_scale), one);
        break;
    case 5:
        taken = accel_block<QPayload_TVA69x>(block, s(sn.accel_scale), one);
        break;
    case 6:
        taken = accel_block<QPayload_TVA720>(block, s(sn.accel_scale), one);
        break;
    case 9:
        taken = accel_block<QPayload_TVA78x>(block, s(sn.accel_scale), one);
        break;
    case 7:
        taken = accel_temperature_block<QPayload_TVA73xD>(block, sn, s, one);
        break;
    case 8:
        taken = accel_temperature_block<QPayload_TVA76x>(block, sn, s, one);
        break;
    case 24:
        taken = accel_temperature_block<QPayload_TVA3xx>(block, sn, s, one);
        break;
    case 10:
        if (auto* b = block_as<QPayload_TVR410>(block)) {
            b->scale_angular_accel(s(sn.angular_accel_scale));
            one.angular_accel = b->angular_accel;
            taken = true;
        }
        break;
    case 11:
        if (accel_temperature_block<QPayload_TVA770>(block, sn, s, one)) {
            auto* b = block_as<QPayload_TVA770>(block);
            b->scale_external_adc(s(sn.external_adc_scale));
            one.external_adc = &b->external_adc;
            taken = true;
        }
        break;
    case 12:
        taken = rate_block<QPayload_TVGxxx>(block, sn, s, one, 1);
        break;
    case 13:
        taken = rate_block<QPayload_TVGx5x>(block, sn, s, one, 2);
        break;
    case 20:
        taken = imu_block<QPayload_TVI73x>(block, sn, s, one);
        break;
    case 21:
        taken = imu_block<QPayload_TVI81x>(block, sn, s, one);
        break;
    case 22:
        taken = imu_block<QPayload_TVI460>(block, sn, s, one);
        break;
    case 23:
        taken = imu_block<QPayload_TVI94x>(block, sn, s, one);
        break;
    default:
        // Multi-sample blocks, each sample with its own time.
        return take_sample_block(block);
    }
    if (!taken)
        return false;

    if (keep_series) {
        time_series.append(block.time);
        for (int k = 0; one.accel && k < 3; ++k)
            accel_series[k].append(one.accel[k]);
        for (int k = 0; one.angular_accel && k < 3; ++k)
            angular_accel_series[k].append(one.angular_accel[k]);
        for (int k = 0; k < one.gyro_axes; ++k)
            gyro_series[k].append(one.gyro[k]);
        if (one.temperature)
            temperature_series.append(*one.temperature);
        if (one.external_adc)
            external_adc_series.append(*one.external_adc);
    }
    if (one.accel)
        newest_norm(accel_series, accel_norm);
    if (one.angular_accel)
        newest_norm(angular_accel_series, angular_accel_norm);
    if (one.temperature && !temperature_series.isEmpty())
        last_temperature = temperature_series.last();
    if (one.external_adc && !external_adc_series.isEmpty())
        last_external_adc = external_adc_series.last();
    return true;
}

namespace {

// The channels of one decoded multi-sample block, each `count` samples long, with the time of
// each sample; null where the family has no such channel.
struct ManySamples
{
    const double* times = nullptr;
    int count = 0;
    const double* accel[3] = {};
    const double* gyro = nullptr;  // x only
    const double* temperature = nullptr;
    // The newest temperature is the block's first sample's (else its last).
    bool first_temperature = false;
};

// The first `wanted` samples of a block, but never more than the decoder holds.
int samples_of(int wanted, std::size_t held)
{
    return std::clamp(wanted, 0, int(held));
}

template <typename Block>
bool triad_block(QPayload& payload, double scale, int wanted, ManySamples& many)
{
    Block* block = block_as<Block>(payload);
    if (!block)
        return false;
    block->scale_accel(scale);
    many.times = block->times;
    many.count = samples_of(wanted, Block::samples);
    for (int k = 0; k < 3; ++k)
        many.accel[k] = block->accel[k];
    return true;
}

template <typename Block>
bool triad_temperature_block(QPayload& payload, double scale, double temperature_scale, double offset, int wanted,
                             ManySamples& many)
{
    if (!triad_block<Block>(payload, scale, wanted, many))
        return false;
    Block* block = block_as<Block>(payload);
    block->scale_temperature(temperature_scale, offset);
    many.temperature = block->temperature;
    return true;
}

template <typename Block>
bool axis_block(QPayload& payload, double scale, int wanted, ManySamples& many)
{
    Block* block = block_as<Block>(payload);
    if (!block)
        return false;
    block->scale_accel(scale);
    many.times = block->times;
    many.count = samples_of(wanted, Block::samples);
    many.accel[0] = block->accel;
    return true;
}

}  // namespace

bool QTXB::take_sample_block(QPayload& block)
{
    const Scales s{decodes_raw_codes()};
    QSensors& sn = *sensor;
    // The sensor's block size; the count of a type 16 block comes from the block itself.
    const int wanted = sn.samples_per_packet;
    ManySamples many;
    bool taken = false;
    switch (sn.type) {
    case 15:
        taken = triad_block<QPayload_TVA655>(block, s(sn.accel_scale), wanted, many);
        break;
    case 16:
        if (auto* b = block_as<QPayload_TVA80x>(block)) {
            b->scale_accel(s(sn.accel_scale));
            b->scale_temperature(s(sn.temperature_scale));
            sn.samples_per_packet = b->count;
            many.times = b->times;
            many.count = b->count;
            for (int k = 0; k < 3; ++k)
                many.accel[k] = b->accel[k];
            many.temperature = b->temperature;
            many.first_temperature = true;
            taken = true;
        }
        break;
    case 27:
        if (auto* b = block_as<QPayload_TVG37x>(block)) {
            b->scale_rate(s(sn.gyro_scale));
            b->scale_temperature(s(sn.temperature_scale), s.offset(sn.temperature_offset));
            many.times = b->times;
            many.count = samples_of(wanted, QPayload_TVG37x::samples);
            many.gyro = b->rate;
            many.temperature = b->temperature;
            taken = true;
        }
        break;
    case 28:
        taken = axis_block<QPayload_TVA21x>(block, s(sn.accel_scale), wanted, many);
        break;
    case 29:
        taken = axis_block<QPayload_TVI208>(block, s(sn.accel_scale), wanted, many);
        break;
    case 30:
        taken = triad_temperature_block<QPayload_TVA73xA>(block, s(sn.accel_scale), s(sn.temperature_scale),
                                                           s.offset(sn.temperature_offset), wanted, many);
        break;
    case 31:
        taken = triad_block<QPayload_TVA6xxA>(block, s(sn.accel_scale), wanted, many);
        break;
    case 32:
        taken = triad_block<QPayload_TVA652>(block, s(sn.accel_scale), wanted, many);
        break;
    case 33:
        taken = triad_temperature_block<QPayload_TVA746>(block, s(sn.accel_scale), s(sn.temperature_scale),
                                                          s.offset(sn.temperature_offset), wanted, many);
        break;
    default:
        break;
    }
    if (!taken)
        return false;

    if (keep_series) {
        for (int i = 0; i < many.count; ++i) {
            time_series.append(many.times[i]);
            for (int k = 0; k < 3; ++k) {
                if (many.accel[k])
                    accel_series[k].append(many.accel[k][i]);
            }
            if (many.gyro)
                gyro_series[0].append(many.gyro[i]);
            if (many.temperature)
                temperature_series.append(many.temperature[i]);
        }
    }
    if (many.accel[0] && many.accel[1] && many.accel[2])
        newest_norm(accel_series, accel_norm);
    if (many.temperature && many.count > 0)
        last_temperature = many.temperature[many.first_temperature ? 0 : many.count - 1];
    return true;
}

void QTXB::take_interrupt_lines(uint8_t status)
{
    // The status byte holds the line levels; a block whose time does not pass the newest
    // interrupt sample (also one from the interrupt stream) adds nothing.
    const uint8_t lines = sensor->interrupt_mask;
    if (lines == 0 || time_series.isEmpty())
        return;
    const double newest = time_series.last();
    if (!interrupt_time_series.isEmpty() && newest <= interrupt_time_series.last())
        return;
    interrupt_time_series.append(newest);
    for (int k = 0; k < 3; ++k)
        if (lines & (1 << k))
            interrupt_series[k].append(uint8_t((status >> k) & 1));
}


// The settings shown follow the registers only once every register of the map is known; a
// message whose counts do not fit its payload changes nothing.
void QTXB::on_register_values(QParser::Message_t& message, int width)
{
    if (poll(10) != Sensor_Detect_Status::Detected)
        return;
    QString error;
    if (!registry.on_register_values(message.payload, width, &error)) {
        qWarning().noquote() << error;
        return;
    }
    if (!registry.is_complete())
        return;
    settings_refreshed = true;
    register_map_complete = true;
    if (sensor)
        SettingSync::from_registers(*sensor, registry, last_rate_code, drdy_rate_in_use);
}

void QTXB::on_interrupt_data(QParser::Message_t& message)
{
    if (poll(2000) != Sensor_Detect_Status::Detected)
        return;
    const Payload& p = message.payload;
    if (p.size() < 9 || !sensor)
        return;
    uint64_t ticks = 0;
    for (int i = 0; i < 8; ++i)
        ticks |= uint64_t(p[std::size_t(i)]) << (8 * i);
    const double t = double(ticks) / 100000.0;
    const uint8_t levels = p[8];

    if (sensor->interrupt_mask != 0 && (interrupt_time_series.isEmpty() || t > interrupt_time_series.last())) {
        interrupt_time_series.append(t);
        for (int k = 0; k < 3; ++k)
            if (sensor->interrupt_mask & (1u << k))
                interrupt_series[k].append(uint8_t((levels >> k) & 1));
    }
    // Recorded even when the series did not advance.
    if (recording && record_interrupts && interrupt_writer) {
        QString row;
        CsvLayout::append_interrupt_row(row, t, levels, sensor->type);
        if (interrupt_writer->append(row))
            ++interrupt_lines;
    }
}

// --- Record-file loading ------------------------------------------------------------------
// The reader thread reads the file and waits while each chunk is parsed here, in the main
// thread, so the lists and the sensor object are only ever touched by this thread.

template <typename F>
void QTXB::for_each_series(F&& f)
{
    f(time_series);
    f(interrupt_time_series);
    for (int axis = 0; axis < 3; ++axis) {
        f(angular_accel_series[axis]);
        f(accel_series[axis]);
        f(gyro_series[axis]);
        f(interrupt_series[axis]);
        f(magnet_series[axis]);
    }
    f(temperature_series);
    f(external_adc_series);
    f(magnet_time_series);
    f(magnet_temperature_series);
    f(magnet_norm_series);
    f(last_time);
    f(accel_norm);
    f(angular_accel_norm);
    f(last_temperature);
    f(last_magnet_temperature);
    f(last_external_adc);
    f(last_rate_code);
    f(last_status);
}

void QTXB::swap_samples(SampleStash& stash)
{
    std::size_t values = 0, levels = 0, newest = 0, codes = 0;
    const auto slot = [](auto& stored, std::size_t& index) -> auto& {
        if (stored.size() <= index)
            stored.resize(index + 1);
        return stored[index++];
    };
    for_each_series([&](auto& member) {
        using T = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<T, QList<double>>) {
            member.swap(slot(stash.values, values));
        } else if constexpr (std::is_same_v<T, QList<uint8_t>>) {
            member.swap(slot(stash.levels, levels));
        } else if constexpr (std::is_same_v<T, double>) {
            std::swap(member, slot(stash.newest, newest));
        } else {
            uint32_t& stored = slot(stash.codes, codes);
            const uint32_t value = member;
            member = T(stored);
            stored = value;
        }
    });
}

bool QTXB::load_record_file(const QString& path, bool export_csv)
{
    if (file_reader)
        return false;
    auto* reader = new QFileAsync(path);
    file_reader = reader;
    connect(reader, &QFileAsync::PacketLoaded, this,
            [this](QByteArray bytes) { parser.parse(bytes); }, Qt::BlockingQueuedConnection);
    connect(reader, &QFileAsync::Progress, this, &QTXB::on_load_progress);
    connect(reader, &QThread::finished, this, &QTXB::on_load_finished);

    // An export re-reads a file whose samples the lists may already hold. Its pass decodes
    // into empty lists, as a first load would (so its report counts the file once), in the
    // units the CSV headers name; the lists as they were come back at its end.
    export_pass = export_csv;
    export_errors.clear();
    if (export_csv) {
        export_stash = std::make_unique<SampleStash>();
        swap_samples(*export_stash);
        export_errors_connection = connect(this, &QTXB::recording_failed, this,
                                           [this](const QString& text) { export_errors << text; });
    }
    if (export_csv && sensor_state != Sensor_Detect_Status::Detected && record_magnet)
        start_magnet_export();
    else
        set_recording(export_csv);

    reader->start(QThread::InheritPriority);
    return true;
}

void QTXB::on_load_progress(size_t loaded, size_t total)
{
    reserve_series_for(loaded, total);
    emit Report(QString::number(loaded) + QLatin1String(" of ") + QString::number(total) +
                QLatin1String(" bytes parsed"));
    emit Progress(total != 0 ? loaded * 100 / total : 100);
}

void QTXB::reserve_series_for(size_t loaded, size_t total)
{
    // A long file grows each list to millions of entries. Left to itself a list grows by
    // reallocation, which copies it again and again; here each list is given, once its
    // density is known, the room the rest of the file will probably need, and grows by copying
    // only when the file turns out denser than it began.
    if (loaded < 4 * size_t(QFileAsync::chunk_size) || loaded >= total)
        return;
    for_each_series([&](auto& member) {
        using T = std::decay_t<decltype(member)>;
        if constexpr (!std::is_arithmetic_v<T>) {
            const double projected = double(member.size()) * double(total) / double(loaded);
            if (projected > double(member.capacity()) && projected < double(std::numeric_limits<qsizetype>::max() / 16))
                member.reserve(qsizetype(projected * 1.05) + 1024);
        }
    });
}

void QTXB::on_load_finished()
{
    file_reader = nullptr;  // the reader deletes itself

    QString report;
    const auto group = [&](qsizetype count, std::initializer_list<int> flags, const char* text,
                           bool line_end) {
        if (count == 0)
            return;
        for (int flag : flags)
            channel_flags[flag] = true;
        report += QLatin1String(text) + QString::number(count);
        if (line_end)
            report += QLatin1String("\r\n");
    };
    group(accel_series[0].size(), {0, 1, 2}, "Total loaded Accel samples: ", true);
    group(angular_accel_series[0].size(), {3, 4, 5}, "Total loaded angular_Accel samples: ", true);
    group(gyro_series[0].size(), {6, 7, 8}, "Total loaded Gyro samples: ", true);
    group(interrupt_series[0].size(), {9, 10, 11}, "Total loaded Interrupt samples: ", true);
    group(magnet_series[0].size(), {15, 16, 17}, "Total loaded Magnet samples: ", false);
    if (!magnet_series[0].isEmpty() && !magnet_temperature_series.isEmpty())
        channel_flags[19] = true;

    if (export_pass) {
        const QString failure = finish_export();
        if (!failure.isEmpty()) {
            emit Message(QStringLiteral("Export failed"), failure);
            emit FileLoaded(false);
            return;
        }
        emit Message(QStringLiteral("Load report"), report);
        emit FileLoaded(true);
        return;
    }

    if (report.isEmpty()) {
        // Without a usable sensor report there is nothing to say: the caller tells the user.
        if (sensor_state != Sensor_Detect_Status::Detected) {
            emit FileLoaded(recording);
            set_recording(false);
            return;
        }
        report = QStringLiteral("File is empty or corrupted.");
    }
    emit Message(QStringLiteral("Load report"), report);
    emit FileLoaded(recording);
    set_recording(false);
}

void QTXB::start_magnet_export()
{
    // A file without a usable sensor report can still hold the board's magnetometer samples,
    // which need no sensor: they alone are written. (Live recording refuses to start without
    // a sensor, since its data samples would be lost; a file's are lost either way.)
    set_recording(false);
    data_lines = 0;
    interrupt_lines = 0;
    magnet_lines = 0;
    magnet_writer = open_writer(magnet_file_name, CsvLayout::magnet_header());
    if (!magnet_writer->is_open()) {
        report_recording_errors(QStringLiteral("Recording not started: "), close_writers());
        return;
    }
    recording = true;
}

QString QTXB::finish_export()
{
    // A file that stopped the recording has said why; the files are complete on disk before
    // the end is announced.
    const bool written = recording;
    const bool data_file_open = data_writer != nullptr;
    set_recording(false);
    end_export_pass();

    QStringList failures = export_errors;
    export_errors.clear();
    if (failures.isEmpty() && !written)
        failures << QStringLiteral("No file was written.");
    if (failures.isEmpty() && data_file_open && data_lines == 0)
        failures << QStringLiteral("No data row was written to %1: the file holds no sensor data after its "
                                   "sensor report.").arg(data_file_name);
    if (failures.isEmpty() && data_lines + interrupt_lines + magnet_lines == 0)
        failures << QStringLiteral("No row was written: the file holds no samples to export.");
    return failures.join(QLatin1String("\r\n"));
}

void QTXB::end_export_pass()
{
    if (!export_pass)
        return;
    disconnect(export_errors_connection);
    export_pass = false;
    swap_samples(*export_stash);
    export_stash.reset();
}

void QTXB::stop_record_file_load()
{
    if (!file_reader)
        return;
    QFileAsync* reader = file_reader;
    file_reader = nullptr;
    // The reader may be waiting for a chunk to be parsed by this (the main) thread. Once it is
    // cut off from this object and its waiting call is dropped (which releases it), nothing
    // can make it wait for this thread again, so waiting for it here cannot deadlock.
    reader->requestInterruption();
    disconnect(reader, nullptr, this, nullptr);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    reader->wait();
    delete reader;
    end_export_pass();
}

// Magnetometer samples are taken whatever the sensor state. The sample is 12 bytes: a 32-bit
// time (the axes start at byte 4), x, y, z and the temperature.
void QTXB::on_magnet_data(QParser::Message_t& message)
{
    if (!keep_series)
        return;
    const Payload& p = message.payload;
    if (p.size() < 12)
        return;
    const double t = double(read_u32(p, 0)) * 0.00001;
    auto raw = [&p](std::size_t position) { return int16_t(uint16_t(p[position] | p[position + 1] << 8)); };
    double field[3];
    for (int k = 0; k < 3; ++k) {
        field[k] = double(raw(4 + 2 * std::size_t(k))) * magnet_scale;
        magnet_series[k].append(field[k]);
    }
    magnet_time_series.append(t);
    magnet_norm_series.append(std::sqrt(field[0] * field[0] + field[1] * field[1] + field[2] * field[2]));
    last_magnet_temperature = double(raw(10)) * magnet_temperature_scale;
    magnet_temperature_series.append(last_magnet_temperature);

    if (recording && record_magnet && magnet_writer) {
        QString row;
        CsvLayout::append_magnet_row(row, t, field);
        if (magnet_writer->append(row))
            ++magnet_lines;
    }
}

// --- PC recording -------------------------------------------------------------------------

void QTXB::record_data_block(QPayload& decoder)
{
    if (!recording || !data_writer || !sensor)
        return;
    // A block without a calibration layout would give bare times: never into that file.
    if (calibration_format && !decoder.has_calibration_row())
        return;
    decoder.select_columns(*sensor);
    const QString rows = calibration_format ? decoder.to_calibration_csv(',', '\n') : decoder.to_csv(',', '\n');
    if (data_writer->append(rows))
        data_lines += sensor->samples_per_packet;
}

void QTXB::set_recording(bool on)
{
    // Files still open (a paused recording) are finished before new ones are opened.
    recording = false;
    calibration_format = false;
    report_recording_errors(QStringLiteral("Recording stopped: "), close_writers());
    if (!on)
        return;

    data_lines = 0;
    interrupt_lines = 0;
    magnet_lines = 0;
    if (!sensor || sensor_state != Sensor_Detect_Status::Detected) {
        emit recording_failed(QStringLiteral("Recording not started: no sensor is detected."));
        return;
    }
    data_writer = open_writer(data_file_name, data_csv_header());
    if (record_interrupts)
        interrupt_writer = open_writer(interrupt_file_name, interrupt_csv_header());
    if (record_magnet)
        magnet_writer = open_writer(magnet_file_name, CsvLayout::magnet_header());
    for (QCsvWriter* writer : {data_writer, interrupt_writer, magnet_writer}) {
        if (writer && !writer->is_open()) {
            report_recording_errors(QStringLiteral("Recording not started: "), close_writers());
            return;
        }
    }
    recording = true;
}

void QTXB::set_calibration_recording(bool on)
{
    recording = false;
    report_recording_errors(QStringLiteral("Recording stopped: "), close_writers());
    if (!on)
        return;

    calibration_format = true;
    data_lines = 0;
    if (!sensor || sensor_state != Sensor_Detect_Status::Detected) {
        emit recording_failed(QStringLiteral("Calibration recording not started: no sensor is detected."));
        return;
    }
    if (!CsvLayout::has_calibration_layout(sensor->type)) {
        const QString name = sensor->family.isEmpty() ? QStringLiteral("type %1").arg(sensor->type) : sensor->family;
        emit recording_failed(
            QStringLiteral("Calibration recording not started: samples of %1 have no calibration layout.").arg(name));
        return;
    }
    data_writer = open_writer(data_file_name, calibration_csv_header());
    if (!data_writer->is_open()) {
        report_recording_errors(QStringLiteral("Calibration recording not started: "), close_writers());
        return;
    }
    recording = true;
}

QString QTXB::data_csv_header() const
{
    return sensor ? CsvLayout::data_header(*sensor, accel_in_ms2) : QString();
}

QString QTXB::calibration_csv_header() const
{
    return sensor ? CsvLayout::calibration_header(*sensor) : QString();
}

QString QTXB::interrupt_csv_header() const
{
    return sensor ? CsvLayout::interrupt_header(sensor->type) : QString();
}

QCsvWriter* QTXB::open_writer(const QString& path, const QString& header)
{
    auto* writer = new QCsvWriter(path);
    if (!writer->is_open())
        return writer;
    // The report comes from the writer's thread. It stops the recording it belongs to; once
    // that recording has ended, closing the file has reported the error already.
    const uint64_t run = recording_run;
    connect(writer, &QCsvWriter::failed, this, [this, run](const QString&) {
        if (run != recording_run)
            return;
        recording = false;
        report_recording_errors(QStringLiteral("Recording stopped: "), close_writers());
    });
    writer->append(header);
    return writer;
}

QStringList QTXB::close_writers()
{
    ++recording_run;
    QStringList errors;
    for (QCsvWriter** slot : {&data_writer, &interrupt_writer, &magnet_writer}) {
        QCsvWriter* writer = std::exchange(*slot, nullptr);
        if (!writer)
            continue;
        // A failure of the last write is read below, not delivered into this loop.
        disconnect(writer, nullptr, this, nullptr);
        writer->close();
        const QString error = writer->error_string();
        if (!error.isEmpty())
            errors << error;
        delete writer;
    }
    return errors;
}

void QTXB::report_recording_errors(const QString& lead, const QStringList& errors)
{
    for (const QString& error : errors)
        emit recording_failed(lead + error);
}
