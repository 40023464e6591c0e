#include "EmuRegisterFileService.h"

#include "EmuBoard.h"
#include "EmuFrame.h"
#include "EmuSystemService.h"

namespace {

using Register = EmuRegisterFileService::Register;
using Bitfield = EmuRegisterService::Bitfield;

struct FamilyTable
{
    QStringList names;
    QList<Register> registers;
};

// The digital three-axis accelerometers of one register layout: rate register 0x2C
// (bits 0-3), power register 0x2D (bit 3 measurement), format register 0x31 (range in the
// low bits, bit 7 self test), and a read-only identity register.
QList<Register> accelerometer_layout(uint8_t identity, uint8_t range_last_bit)
{
    return {
        {0x00, "DEVICE_ID", identity, 'r', 8, {{0, 7, "ID", 'r'}}},
        {0x2C, "RATE", 0x0A, 'w', 8, {{0, 3, "RATE", 'w'}, {4, 7, "RESERVED", 'r'}}},
        {0x2D, "POWER", 0x00, 'w', 8, {{3, 3, "MEASURE", 'w'}}},
        {0x31, "FORMAT", 0x00, 'w', 8, {{0, range_last_bit, "RANGE", 'w'}, {7, 7, "SELF_TEST", 'w'}}},
    };
}

// Per axis a self-test register and a filter register: high-pass enable in bit 7, IIR enable
// in bit 6, the high-pass corner in bits 4-5, the IIR corner in bits 2-3, low-pass in bits 0-1.
QList<Register> axis_filter_layout()
{
    QList<Register> registers = {{0x00, "DEVICE_ID", 0x55, 'r', 8, {{0, 7, "ID", 'r'}}}};
    const char axes[] = {'X', 'Y', 'Z'};
    for (int axis = 0; axis < 3; ++axis) {
        const auto base = uint16_t(0x84 + 2 * axis);
        const QByteArray suffix = QByteArray("_") + axes[axis];
        registers.append({base, "SELF_TEST" + suffix, 0x00, 'w', 8, {{0, 2, "ST", 'w'}}});
        registers.append({uint16_t(base + 1), "FILTER" + suffix, 0x00, 'w', 8,
                          {{0, 1, "LPF", 'w'}, {2, 3, "IIR_CORNER", 'w'}, {4, 5, "HPF_CORNER", 'w'},
                           {6, 6, "IIR_EN", 'w'}, {7, 7, "HPF_EN", 'w'}}});
    }
    return registers;
}

// Clock register 0x25, mode register 0x26 (mode in bits 0-4, range in 6-7), power register
// 0x27, self test 0x38 (bits 5-7), filter register 0x50 (high-pass, its path, low-pass).
QList<Register> power_mode_layout()
{
    return {
        {0x00, "DEVICE_ID", 0x80, 'r', 8, {{0, 7, "ID", 'r'}}},
        {0x25, "CLOCK", 0x00, 'w', 8, {{0, 1, "CLK_SEL", 'w'}}},
        {0x26, "MODE", 0x00, 'w', 8, {{0, 4, "MODE", 'w'}, {6, 7, "RANGE", 'w'}}},
        {0x27, "POWER", 0x00, 'w', 8, {{4, 7, "POWER", 'w'}}},
        {0x38, "SELF_TEST", 0x00, 'w', 8, {{5, 7, "ST", 'w'}}},
        {0x50, "FILTER", 0x00, 'w', 8, {{0, 2, "HPF", 'w'}, {3, 3, "HPF_PATH", 'w'}, {4, 5, "LPF", 'w'}}},
    };
}

// The TVA73x(D): output rate 0x28 (bits 0-3), range 0x2C (bits 0-1, counted from 1), power
// control 0x2D (standby, temperature off, data-ready off), self test 0x2E (ST1, ST2).
QList<Register> tva73x_layout()
{
    return {
        {0x00, "DEVICE_ID", 0xAD, 'r', 8, {{0, 7, "ID", 'r'}}},
        {0x28, "FILTER", 0x02, 'w', 8, {{0, 3, "ODR", 'w'}, {4, 6, "HPF_CORNER", 'w'}}},
        {0x2C, "RANGE", 0x01, 'w', 8, {{0, 1, "RANGE", 'w'}, {6, 7, "I2C_HS", 'w'}}},
        {0x2D, "POWER_CTL", 0x01, 'w', 8, {{0, 0, "STANDBY", 'w'}, {1, 1, "TEMP_OFF", 'w'}, {2, 2, "DRDY_OFF", 'w'}}},
        {0x2E, "SELF_TEST", 0x00, 'w', 8, {{0, 0, "ST1", 'w'}, {1, 1, "ST2", 'w'}}},
    };
}

// The TVA76x and TVA770: control 0x2C (rate in bits 0-2, range in bits 6-7), power 0x2D
// (mode in bits 0-1), self test 0x2E; the TVA770 also enables its external ADC (0x3C) and
// temperature (0x3D) in bit 0.
QList<Register> tva76x_layout(uint8_t identity, bool adc_and_temperature)
{
    QList<Register> registers = {
        {0x00, "DEVICE_ID", identity, 'r', 8, {{0, 7, "ID", 'r'}}},
        {0x2C, "BW_RATE", 0x04, 'w', 8, {{0, 2, "RATE", 'w'}, {6, 7, "RANGE", 'w'}}},
        {0x2D, "POWER_CTL", 0x00, 'w', 8, {{0, 1, "MEASURE", 'w'}}},
        {0x2E, "SELF_TEST", 0x00, 'w', 8, {{0, 0, "ST", 'w'}, {1, 1, "ST_FORCE", 'w'}}},
    };
    if (adc_and_temperature) {
        registers.append({0x3C, "ADC_CTL", 0x00, 'w', 8, {{0, 0, "ADC_EN", 'w'}}});
        registers.append({0x3D, "TEMP_CTL", 0x00, 'w', 8, {{0, 0, "TEMP_EN", 'w'}}});
    }
    return registers;
}

// The TVA78x and TVR410: output rate 0x3D (bits 5-7), power 0x3F (mode in bits 0-1, bit 3
// ends a self test), self test 0x40 (bits 0-1, bit 3).
QList<Register> fixed_range_layout(uint8_t identity)
{
    return {
        {0x00, "DEVICE_ID", identity, 'r', 8, {{0, 7, "ID", 'r'}}},
        {0x3D, "RATE", 0x20, 'w', 8, {{5, 7, "ODR", 'w'}}},
        {0x3F, "POWER_CTL", 0x00, 'w', 8, {{0, 1, "MODE", 'w'}, {3, 3, "ST_END", 'w'}}},
        {0x40, "SELF_TEST", 0x00, 'w', 8, {{0, 1, "ST", 'w'}, {3, 3, "ST_CLR", 'w'}}},
    };
}

// The digital gyroscopes: the TVGx5x keeps temperature (bit 0), mode (bit 1), range (bits
// 2-3) and self test (bit 4) in control register 0x10; the TVGxxx has nothing to set.
QList<Register> gyro_layout(uint8_t identity, bool control)
{
    QList<Register> registers = {{0x00, "DEVICE_ID", identity, 'r', 8, {{0, 7, "ID", 'r'}}}};
    if (control)
        registers.append({0x10, "CONTROL", 0x00, 'w', 8,
                          {{0, 0, "TEMP_EN", 'w'}, {1, 1, "MEASURE", 'w'}, {2, 3, "RANGE", 'w'}, {4, 4, "ST", 'w'}}});
    else
        registers.append({0x0C, "STATUS", 0x00, 'r', 8, {{0, 7, "STATUS", 'r'}}});
    return registers;
}

// The TVI73x, TVI81x and TVI94x IMUs, 16-bit registers: FIR filter 0x5C (bits 0-2), burst
// control 0x60 (bit 8 delta outputs, bit 9 32-bit words), decimation 0x64, product 0x72.
QList<Register> imu_layout(uint16_t product)
{
    return {
        {0x5C, "FILT_CTRL", 0x0000, 'w', 16, {{0, 2, "FIR_SIZE", 'w'}}},
        {0x60, "MSC_CTRL", 0x0000, 'w', 16, {{0, 1, "SYNC", 'w'}, {8, 8, "BURST_SEL", 'w'}, {9, 9, "BURST32", 'w'}}},
        {0x64, "DEC_RATE", 0x0001, 'w', 16, {{0, 10, "DEC", 'w'}}},
        {0x72, "PROD_ID", product, 'r', 16, {{0, 15, "PROD_ID", 'r'}}},
    };
}

// The TVI460, 16-bit registers: outputs 0x34 (bits 0-5 rates, 6-11 deltas, bit 15 32-bit
// words), self test 0x39 (bit 6), decimation 0x3A, product 0x7E.
QList<Register> tvi460_layout()
{
    return {
        {0x34, "OUTPUT_CTRL", 0x003F, 'w', 16,
         {{0, 5, "RATE_OUT", 'w'}, {6, 11, "DELTA_OUT", 'w'}, {15, 15, "BURST32", 'w'}}},
        {0x39, "SELF_TEST", 0x0000, 'w', 16, {{6, 6, "ST", 'w'}}},
        {0x3A, "DEC_RATE", 0x0007, 'w', 16, {{0, 12, "DEC", 'w'}}},
        {0x7E, "PROD_ID", 0x0460, 'r', 16, {{0, 15, "PROD_ID", 'r'}}},
    };
}

// The TVA3xx, 16-bit registers: self test 0x16 (bits 0-7), identity 0x00.
QList<Register> tva3xx_layout()
{
    return {
        {0x00, "WHO_AM_I", 0x0300, 'r', 16, {{0, 15, "ID", 'r'}}},
        {0x16, "SELF_TEST", 0x0000, 'w', 16, {{0, 7, "ST", 'w'}}},
    };
}

const QList<FamilyTable>& tables()
{
    static const QList<FamilyTable> all = {
        {{"TVA6xx(D)"}, accelerometer_layout(0x61, 1)},
        {{"TVA720"}, accelerometer_layout(0x72, 1)},
        {{"TVA64x(D)", "TVA647"}, accelerometer_layout(0x64, 1)},
        {{"TVA69x"}, accelerometer_layout(0x69, 3)},
        {{"TVA655"}, axis_filter_layout()},
        {{"TVA80x"}, power_mode_layout()},
        {{"TVA73x(D)"}, tva73x_layout()},
        {{"TVA76x"}, tva76x_layout(0x76, false)},
        {{"TVA770"}, tva76x_layout(0x77, true)},
        {{"TVA78x"}, fixed_range_layout(0x78)},
        {{"TVR410"}, fixed_range_layout(0x41)},
        {{"TVGxxx"}, gyro_layout(0x12, false)},
        {{"TVGx5x"}, gyro_layout(0x25, true)},
        {{"TVI73x"}, imu_layout(0x0730)},
        {{"TVI81x"}, imu_layout(0x0810)},
        {{"TVI94x"}, imu_layout(0x0940)},
        {{"TVI460"}, tvi460_layout()},
        {{"TVA3xx"}, tva3xx_layout()},
    };
    return all;
}

}  // namespace

EmuRegisterFileService::EmuRegisterFileService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuRegisterFileService::requests() const
{
    return {{'S', 'W'}};
}

QList<Register> EmuRegisterFileService::family_table(const QString& family)
{
    for (const FamilyTable& t : tables()) {
        if (t.names.contains(family))
            return t.registers;
    }
    return {};
}

QStringList EmuRegisterFileService::families()
{
    QStringList names;
    for (const FamilyTable& t : tables())
        names += t.names;
    return names;
}

bool EmuRegisterFileService::load_family(const QString& family)
{
    const QList<Register> registers = family_table(family);
    if (registers.isEmpty())
        return false;
    load_table(registers);
    return true;
}

void EmuRegisterFileService::load_table(const QList<Register>& registers)
{
    std::lock_guard lock(board.mutex());
    table = registers;
    contents.clear();
    for (const Register& reg : table)
        contents.append(reg.default_value);
    board.registers().set_registers(table);
    board.reschedule();
}

QList<Register> EmuRegisterFileService::registers() const
{
    std::lock_guard lock(board.mutex());
    return table;
}

std::optional<uint16_t> EmuRegisterFileService::value(uint16_t address) const
{
    std::lock_guard lock(board.mutex());
    for (int i = 0; i < table.size(); ++i) {
        if (table[i].address == address)
            return contents[i];
    }
    return std::nullopt;
}

bool EmuRegisterFileService::set_value(uint16_t address, uint16_t new_value)
{
    std::lock_guard lock(board.mutex());
    for (int i = 0; i < table.size(); ++i) {
        if (table[i].address == address) {
            contents[i] = table[i].width == 16 ? new_value : uint16_t(new_value & 0xFF);
            return true;
        }
    }
    return false;
}

void EmuRegisterFileService::handle(const EmuFrame& request)
{
    const QByteArray& p = request.payload;
    int width = 0;
    uint16_t address = 0;
    uint16_t new_value = 0;
    if (p.size() == 2) {
        width = 8;
        address = uint8_t(p[0]);
        new_value = uint8_t(p[1]);
    } else if (p.size() == 4) {
        width = 16;
        address = uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
        new_value = uint16_t(uint8_t(p[2]) | uint8_t(p[3]) << 8);
    } else {
        return;
    }
    for (int i = 0; i < table.size(); ++i) {
        const Register& reg = table[i];
        if (reg.address != address)
            continue;
        if (reg.width == width && reg.access != 'r') {
            contents[i] = new_value;
            ++writes;
        }
        if (answers_writes) {
            board.send('S', reg.width == 16 ? 0xE4 : 0xE1, values_payload({reg}, {contents[i]}, reg.width));
            ++sent;
        }
        return;
    }
}

void EmuRegisterFileService::set_answers_writes(bool on)
{
    std::lock_guard lock(board.mutex());
    answers_writes = on;
}

void EmuRegisterFileService::set_period(int period)
{
    std::lock_guard lock(board.mutex());
    period_override_ms = period > 0 ? period : 0;
    board.reschedule();
}

int EmuRegisterFileService::period_ms() const
{
    const int rate = board.registers().update_rate();
    if (rate == 0 || table.isEmpty())
        return 0;
    return period_override_ms > 0 ? period_override_ms : 1000 / rate;
}

EmuService::Clock::time_point EmuRegisterFileService::next_tick() const
{
    const int period = period_ms();
    if (period == 0)
        return Clock::time_point::max();
    return last_sent + std::chrono::milliseconds(period);
}

void EmuRegisterFileService::tick(Clock::time_point now)
{
    last_sent = now;
    // The boot loader does not read the sensor's registers.
    if (board.system().mode() != 1)
        send_values();
}

QByteArray EmuRegisterFileService::values_payload(const QList<Register>& registers, const QList<uint16_t>& values,
                                                  int width)
{
    QByteArray records;
    uint16_t count = 0;
    for (int i = 0; i < registers.size() && i < values.size(); ++i) {
        if (registers[i].width != width)
            continue;
        EmuRegisterService::append_word(records, registers[i].address, width);
        EmuRegisterService::append_word(records, values[i], width);
        ++count;
    }
    if (count == 0)
        return QByteArray();
    QByteArray payload;
    EmuFrame::append_u16(payload, count);
    return payload + records;
}

void EmuRegisterFileService::send_values()
{
    for (const int width : {8, 16}) {
        const QByteArray payload = values_payload(table, contents, width);
        if (!payload.isEmpty()) {
            board.send('S', width == 16 ? 0xE4 : 0xE1, payload);
            ++sent;
        }
    }
}

int EmuRegisterFileService::values_messages_sent() const
{
    std::lock_guard lock(board.mutex());
    return sent;
}

int EmuRegisterFileService::writes_applied() const
{
    std::lock_guard lock(board.mutex());
    return writes;
}
