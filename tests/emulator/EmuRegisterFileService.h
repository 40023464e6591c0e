#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "EmuRegisterService.h"
#include "EmuService.h"

// The sensor's registers as the board holds them. Each family the emulator knows has a small
// register table of its own (address, name, width, reset value, access, bitfields); loading
// it sets every register to its reset value and hands the structures to the register
// service, which answers the structure requests ('S','I').
//
// While the host asks for register values ('S','U' with a rate above 0 Hz), the board sends
// all of them at that rate: 'S',0xE1 for 8-bit and 'S',0xE4 for 16-bit registers, each a u16
// count followed by address and value per register (one byte each, or u16 each).
//
// A register write ('S','W': u8 address and u8 value, or u16 address and u16 value) changes
// the register at once, so the next values message shows it; the board answers none of them.
// Writes to a read-only register ('r'), to a register the sensor lacks, or of the other width
// change nothing.
//
// A board that answers writes (set_answers_writes()) sends, whatever the registry update
// rate, a values message of the written register as it now holds it: the host learns in the
// board's own stream from where on the sensor runs at the write. A write that changes nothing
// is answered with the value kept; a write to a register the sensor lacks is not answered.
class EmuRegisterFileService : public EmuService
{
public:
    using Register = EmuRegisterService::Register;

    explicit EmuRegisterFileService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;
    Clock::time_point next_tick() const override;
    void tick(Clock::time_point now) override;

    // The table of a family name as the board reports it; empty for a family without one.
    static QList<Register> family_table(const QString& family);
    // Every family name with a table.
    static QStringList families();

    // Loads the family's table with its reset values; false, and nothing changes, for a
    // family without a table.
    bool load_family(const QString& family);
    // Any other register table, with its reset values (a sensor of a test's own).
    void load_table(const QList<Register>& registers);
    QList<Register> registers() const;

    // Null when the sensor has no such register.
    std::optional<uint16_t> value(uint16_t address) const;
    // A change made on the board itself (the register keeps its width); false without such a
    // register.
    bool set_value(uint16_t address, uint16_t value);

    // Sends the values every `period_ms` instead of at the requested rate, while the host has
    // asked for them at all; 0 goes back to the requested rate. For tests that need many
    // values messages.
    void set_period(int period_ms);

    // Whether each write is answered (see above); a board does not answer them at first.
    void set_answers_writes(bool on);

    // Values messages of both kinds: those sent at the rate and the answers to writes.
    int values_messages_sent() const;
    int writes_applied() const;

    // A values message for the registers of one width, or empty when there are none.
    static QByteArray values_payload(const QList<Register>& registers, const QList<uint16_t>& values, int width);

private:
    int period_ms() const;  // 0: no values wanted
    void send_values();

    QList<Register> table;
    QList<uint16_t> contents;  // index-aligned with table
    Clock::time_point last_sent{};
    int period_override_ms = 0;
    int sent = 0;
    int writes = 0;
    bool answers_writes = false;
};
