/*
 * Serves register layouts and the register update rate to the host, both from data kept in the
 * object. A structure request is looked up by address and the first match is encoded; a rate
 * request stores its first byte and echoes the rate in force. The accessors take the board's
 * mutex, since tests may change the table or rate while the board runs.
 */
#include "EmuRegisterService.h"

#include "EmuBoard.h"

EmuRegisterService::EmuRegisterService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuRegisterService::requests() const
{
    return {{'S', 'U'}, {'S', 'I'}};
}

namespace {

QByteArray name_bytes(const QByteArray& name)
{
    return name.leftJustified(20, ' ', true);
}

}  // namespace

void EmuRegisterService::append_word(QByteArray& bytes, uint16_t value, int width)
{
    if (width == 16)
        EmuFrame::append_u16(bytes, value);
    else
        bytes += char(value & 0xFF);
}

// The width decides how address and reset value are encoded, so the fixed part is 24 bytes for an
// 8-bit and 26 for a 16-bit register. Each bitfield adds 23: an 8-bit register with two of them
// takes 24 + 46 = 70 bytes.
QByteArray EmuRegisterService::structure_payload(const Register& reg)
{
    QByteArray payload;
    append_word(payload, reg.address, reg.width);
    payload += name_bytes(reg.name);
    append_word(payload, reg.default_value, reg.width);
    payload += reg.access;
    payload += char(reg.bitfields.size());
    for (const Bitfield& field : reg.bitfields) {
        payload += char(field.first_bit);
        payload += char(field.last_bit);
        payload += name_bytes(field.name);
        payload += field.access;
    }
    return payload;
}

void EmuRegisterService::handle(const EmuFrame& request)
{
    if (request.sub == 'I') {
        if (request.payload.size() < 2)
            return;
        // Low byte first: 0x34 0x12 gives 0x1234. Without the uint8_t casts a byte of 0x80 or more
        // could turn negative and set the high bits.
        const uint16_t address = uint16_t(uint8_t(request.payload[0]) | uint8_t(request.payload[1]) << 8);
        for (const Register& reg : sensor_registers) {
            if (reg.address == address) {
                board.send('S', reg.width == 16 ? 0xE3 : 0xE0, structure_payload(reg));
                return;
            }
        }
        return;
    }
    // A request without a rate only asks for the current one.
    if (!request.payload.isEmpty())
        rate = static_cast<uint8_t>(request.payload[0]);
    board.send('S', 'U', QByteArray(1, char(rate)));
}

uint8_t EmuRegisterService::update_rate() const
{
    std::lock_guard lock(board.mutex());
    return rate;
}

void EmuRegisterService::set_update_rate(uint8_t new_rate)
{
    std::lock_guard lock(board.mutex());
    rate = new_rate;
    board.reschedule();  // the register values follow the new rate
}

void EmuRegisterService::set_registers(const QList<Register>& registers)
{
    std::lock_guard lock(board.mutex());
    sensor_registers = registers;
}
