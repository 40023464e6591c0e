#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The sensor's register map as the board reports it. Values messages add every address not
// seen before as "UNKNOWN" and ask the board for its structure; structure messages then
// name the entries and add their bitfields. Entries are never removed.
//
// Register messages come from the board: a message whose counts do not fit its payload is
// rejected whole (nothing read past its end, nothing applied) and the next one is handled
// normally.
class QRegistry : public QObject
{
    Q_OBJECT

public:
    struct Register_t;

    struct Bitfield_t
    {
        QString name;
        uint8_t first_bit = 0;
        uint8_t last_bit = 0;
        int access = 0;
        int width = 8;

        // Bits first_bit..last_bit, both included; empty when first_bit > last_bit.
        uint16_t mask() const;
        // (register value AND mask) >> first_bit.
        uint16_t field_value(const Register_t& reg) const;
    };

    struct Register_t
    {
        Register_t(uint16_t address, const QString& name, uint16_t default_value, int access, int width);

        QString name;
        uint16_t value = 0;
        uint16_t address = 0;
        uint16_t default_value = 0;
        int access = 0;
        QList<Bitfield_t> bitfields;
        int width = 8;
    };

    static constexpr int bitfield_record_size = 23;
    static constexpr int name_size = 20;

    explicit QRegistry(QObject* parent = nullptr);
    QRegistry(const QRegistry& other);
    ~QRegistry() override;

    // Address and value of each register of a values message, in the message's order.
    using Values = std::vector<std::pair<uint16_t, uint16_t>>;
    // 'S',0xE1 (width 8) and 'S',0xE4 (width 16). Returns false, with the reason in *error,
    // when the message was rejected; *carried gets the registers of an applied message.
    bool on_register_values(const std::vector<uint8_t>& payload, int width, QString* error = nullptr,
                            Values* carried = nullptr);
    // 'S',0xE0 (width 8) and 'S',0xE3 (width 16). A structure for an address the map does not
    // hold is dropped (returns true: the message itself was sound).
    bool on_register_structure(const std::vector<uint8_t>& payload, int width, QString* error = nullptr);
    // The host wrote a whole register (`width` bits): the sensor now holds the value, and so does
    // the map until the board reports otherwise. A register the map lacks, a read-only one and
    // one of the other width take no write on the board either; they stay as they are (false).
    bool on_register_written(uint16_t address, uint16_t value, int width);

    // With *ok false (and *error set) when the message does not hold what its counts say.
    static Register_t parse_register_structure(const std::vector<uint8_t>& payload, int width,
                                               bool* ok = nullptr, QString* error = nullptr);
    // Reads one 23-byte record at position and advances position by 23.
    static Bitfield_t parse_bitfield(const std::vector<uint8_t>& payload, std::size_t& position, int width,
                                     bool* ok = nullptr);

    Register_t* find_register(uint16_t address);
    int count_unnamed() const;
    bool is_complete() const;

    // An address or value as "0x%02X" (8-bit registers) or "0x%04X" (16-bit ones).
    static QString hex(uint16_t value, int width);
    static QString register_to_text(const Register_t& reg, int width);
    static QString bitfield_to_text(const Bitfield_t& field, const Register_t& reg, int width);

    std::vector<Register_t> entries;
    uint64_t message_count = 0;

signals:
    void request_register_structure(uint16_t _address);
};

Q_DECLARE_METATYPE(QRegistry)
