#pragma once

#include "EmuService.h"

// The sensor's registers as the board serves them: the rate of the register-values stream
// ('S','U'), which the board stores and reports back, and the structure of one register
// ('S','I' with a u16 address), answered 'S',0xE0 for an 8-bit and 'S',0xE3 for a 16-bit
// register: address, 20 name bytes, reset value, access character, bitfield count, then
// per bitfield first bit, last bit, 20 name bytes, access character. An address the sensor
// does not have is not answered.
class EmuRegisterService : public EmuService
{
public:
    struct Bitfield
    {
        uint8_t first_bit = 0;
        uint8_t last_bit = 0;
        QByteArray name;  // padded or cut to 20 bytes
        char access = 'w';
    };
    struct Register
    {
        uint16_t address = 0;
        QByteArray name;  // padded or cut to 20 bytes
        uint16_t default_value = 0;
        char access = 'w';
        int width = 8;
        QList<Bitfield> bitfields;
    };

    explicit EmuRegisterService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    uint8_t update_rate() const;  // Hz: 0 (never), 1, 2, 5, 10
    void set_update_rate(uint8_t rate);
    void set_registers(const QList<Register>& registers);

    // The structure message of a register, as the board sends it.
    static QByteArray structure_payload(const Register& reg);
    // An address or value of a register message: one byte for 8-bit, u16 for 16-bit registers.
    static void append_word(QByteArray& bytes, uint16_t value, int width);

private:
    QList<Register> sensor_registers;
    uint8_t rate = 0;
};
