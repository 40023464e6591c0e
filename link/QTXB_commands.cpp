#include "QTXB.h"

#include <QIODevice>

#include "Frame.h"
#include "QSensors.h"
#include "QTXB_bytes.h"

using namespace txb_bytes;

namespace {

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
    // The board answers it, in order: where the answer comes in its stream, the writes sent
    // before it have reached the board.
    unconfirmed_writes.request_sent();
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
    rate_after_values.reset();
    registry_rate = rate;
    send_byte('S', 'U', rate);
}

void QTXB::request_register_values_once()
{
    constexpr uint8_t asking_rate = 10;
    if (!rate_after_values)
        rate_after_values = registry_rate;
    send_byte('S', 'U', asking_rate);
}

void QTXB::end_register_values_request()
{
    if (const std::optional<uint8_t> rate = rate_after_values)
        set_registry_update_rate(*rate);
}

void QTXB::commit_settings()
{
    send_frame('S', 'O', QByteArray());
}

void QTXB::select_family(uint8_t index)
{
    // The board may stream the new family's blocks before it reports the family.
    forget_block_length();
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
    follow_register_write(address, value, 8);
}

void QTXB::write_reg_16(uint16_t address, uint16_t value)
{
    QByteArray payload;
    append_u16(payload, address);
    append_u16(payload, value);
    send_frame('S', 'W', payload);
    follow_register_write(address, value, 16);
}

// After a register write: the sensor now holds the value, and so does the map, which Write Map
// compares against and a saved register file is made from. What the sensor's samples are taken
// at follows the board's stream: its answer, or, where it gives none, its answer to the request
// sent right behind the write, which marks where the write reached it (SettingSync::Unconfirmed);
// blocks it sent before it took the write may still be on their way.
void QTXB::follow_register_write(uint16_t address, uint16_t value, int width)
{
    if (!registry.on_register_written(address, value, width))
        return;
    emit register_written(address);
    if (sensor && sensor_state == Sensor_Detect_Status::Detected && registry.is_complete()) {
        unconfirmed_writes.written({address, value, width}, newest_block_stamp());
        request_battery_state();
    }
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
    // The range's scale and limits come with the board's answer (follow_board()).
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
