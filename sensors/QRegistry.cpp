/*
 * Keeps a register map in step with the board's messages and renders it as text. Values messages
 * update or add entries and emit requests for the structure of unnamed ones; structure messages
 * fill in the names, defaults, access and bitfields. Each handler checks the full length a
 * message's counts call for before it changes the map. The map is a plain vector searched by
 * address, so pointers into it last only until an entry is added.
 */
#include "QRegistry.h"

#include "LittleEndian.h"

namespace {

// Placeholder for a register seen only in a values message; comparing against it decides which
// structures are still requested.
const QString unknown_name = QStringLiteral("UNKNOWN");

// Bytes per address or value: every width other than 16 counts as one byte.
int word_size(int width)
{
    return width == 16 ? 2 : 1;
}

// Little-endian number of `size` bytes (1 or 2) at position; the caller has checked the bounds.
uint16_t read_word(const std::vector<uint8_t>& payload, std::size_t position, int size)
{
    return size == 2 ? little_endian::u16(payload.data() + position) : payload[position];
}

// One character per byte, every byte kept (padding included).
QString read_name(const std::vector<uint8_t>& payload, std::size_t position)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(payload.data() + position), QRegistry::name_size);
}

// (value AND mask) >> first_bit; bit numbers past the register's 16 bits select nothing.
uint16_t extract(uint16_t value, uint16_t mask, uint8_t first_bit)
{
    return first_bit < 16 ? static_cast<uint16_t>((value & mask) >> first_bit) : 0;
}

// A register without structure has access 0: it shows no character rather than a NUL.
QString access_text(int access)
{
    return access > 0 && access <= 0xFFFF ? QString(QChar(access)) : QString();
}

void set_error(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

}  // namespace

// Bits 4 to 6 give 0x70; with a register value of 0x5A, field_value() then yields 0x50 >> 4 = 5.
uint16_t QRegistry::Bitfield_t::mask() const
{
    uint16_t bits = 0;
    // The counter is an int, so a last_bit of 255 cannot wrap it, and the limit of 16 keeps the
    // bits within the result.
    for (int bit = first_bit; bit <= last_bit && bit < 16; ++bit)
        bits = static_cast<uint16_t>(bits | (1u << bit));
    return bits;
}

uint16_t QRegistry::Bitfield_t::field_value(const Register_t& reg) const
{
    return extract(reg.value, mask(), first_bit);
}

QRegistry::Register_t::Register_t(uint16_t address_, const QString& name_, uint16_t default_value_, int access_,
                                  int width_)
    : name(name_)
    , value(0)
    , address(address_)
    , default_value(default_value_)
    , access(access_)
    , width(width_)
{
}

QRegistry::QRegistry(QObject* parent)
    : QObject(parent)
{
}

// A QObject cannot be copied, so the copy is a new object without parent or signal connections; it
// takes the entries and starts its message count at 0.
QRegistry::QRegistry(const QRegistry& other)
    : QObject(nullptr)
    , entries(other.entries)
    , message_count(0)
{
}

QRegistry::~QRegistry() = default;

bool QRegistry::on_register_values(const std::vector<uint8_t>& payload, int width, QString* error, Values* carried)
{
    const int w = word_size(width);
    if (payload.size() < 2) {
        set_error(error, QStringLiteral("Register values message of %1 bytes has no register count")
                             .arg(payload.size()));
        return false;
    }
    const std::size_t n = read_word(payload, 0, 2);
    // Two count bytes, then an address and a value per register: 3 registers need 8 bytes at width
    // 8 and 14 at width 16.
    const std::size_t needed = 2 + n * 2 * w;
    if (payload.size() < needed) {
        set_error(error, QStringLiteral("Register values message rejected: %1 registers need %2 bytes, "
                                        "the message has %3")
                             .arg(n)
                             .arg(needed)
                             .arg(payload.size()));
        return false;
    }

    // Rejected messages return above, so they neither advance the count nor touch *carried.
    ++message_count;
    if (carried) {
        carried->clear();
        carried->reserve(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t position = 2 + i * 2 * w;
        const uint16_t address = read_word(payload, position, w);
        const uint16_t value = read_word(payload, position + w, w);
        if (carried)
            carried->emplace_back(address, value);
        // The pointer is used only in this branch, where no entry is added that could move the
        // vector's storage.
        if (Register_t* reg = find_register(address)) {
            reg->value = value;
            // An unanswered structure request is repeated on every 10th values message.
            if ((reg->name == unknown_name || reg->name.isEmpty()) && message_count % 10 == 0)
                emit request_register_structure(address);
        } else {
            Register_t added(address, unknown_name, 0, 0, width);
            added.value = value;
            // The entry is stored before the signal goes out, so a directly connected slot already
            // finds it in the map.
            entries.push_back(added);
            emit request_register_structure(address);
        }
    }
    return true;
}

bool QRegistry::on_register_structure(const std::vector<uint8_t>& payload, int width, QString* error)
{
    bool ok = false;
    // The message is parsed into a separate object first, so a rejected one leaves the map as it
    // was.
    const Register_t parsed = parse_register_structure(payload, width, &ok, error);
    if (!ok)
        return false;
    if (Register_t* reg = find_register(parsed.address)) {
        // The value and width stay as they are: a structure message carries the default, not the
        // current value. The bitfields are replaced, so a repeated message does not double them.
        reg->name = parsed.name;
        reg->default_value = parsed.default_value;
        reg->access = parsed.access;
        reg->bitfields = parsed.bitfields;
    }
    return true;
}

QRegistry::Register_t QRegistry::parse_register_structure(const std::vector<uint8_t>& payload, int width, bool* ok,
                                                          QString* error)
{
    const int w = word_size(width);
    Register_t reg(0, QString(), 0, 0, width);
    if (ok)
        *ok = false;

    // Address, name, default value, then one byte each for access and bitfield count: 24 bytes at
    // width 8, 26 at width 16. Two bitfields raise the width 8 total to 24 + 2 * 23 = 70.
    const std::size_t header = 2 * w + name_size + 2;
    if (payload.size() < header) {
        set_error(error, QStringLiteral("Register structure message rejected: %1 bytes, at least %2 needed")
                             .arg(payload.size())
                             .arg(header));
        return reg;
    }
    const std::size_t n = payload[2 * w + name_size + 1];
    const std::size_t needed = header + n * bitfield_record_size;
    if (payload.size() < needed) {
        set_error(error, QStringLiteral("Register structure message rejected: %1 bitfields need %2 bytes, "
                                        "the message has %3")
                             .arg(n)
                             .arg(needed)
                             .arg(payload.size()));
        return reg;
    }

    reg.address = read_word(payload, 0, w);
    reg.name = read_name(payload, w);
    reg.default_value = read_word(payload, w + name_size, w);
    reg.access = payload[2 * w + name_size];
    std::size_t position = header;
    // Each call moves position on by one record; the length check above already covers all of
    // them, so no ok flag is passed.
    for (std::size_t i = 0; i < n; ++i)
        reg.bitfields.append(parse_bitfield(payload, position, width));
    if (ok)
        *ok = true;
    return reg;
}

// The width argument is ignored: a bitfield record has the same layout for both register widths.
QRegistry::Bitfield_t QRegistry::parse_bitfield(const std::vector<uint8_t>& payload, std::size_t& position, int,
                                                bool* ok)
{
    Bitfield_t field;
    // Position is compared first because the unsigned subtraction would wrap if it lay past the
    // end.
    const bool fits = position <= payload.size() && payload.size() - position >= bitfield_record_size;
    if (ok)
        *ok = fits;
    if (fits) {
        field.first_bit = payload[position];
        field.last_bit = payload[position + 1];
        field.name = read_name(payload, position + 2);
        // The access byte follows two bit numbers and the 20 name bytes, hence offset 22.
        field.access = payload[position + 22];
    }
    field.width = 8;
    // Advances even when the record did not fit, so a caller looping over records must check ok.
    position += bitfield_record_size;
    return field;
}

bool QRegistry::on_register_written(uint16_t address, uint16_t value, int width)
{
    Register_t* reg = find_register(address);
    // A register whose structure has not arrived has access 0, which is not 'r', so a write to it
    // is accepted.
    if (!reg || reg->access == 'r' || reg->width != width)
        return false;
    // Width 8 keeps the low byte only: 0x1FF is stored as 0xFF.
    reg->value = width == 16 ? value : uint16_t(value & 0xFF);
    return true;
}

// Linear search returning the first match, or null for an unknown address. Do not hold the pointer
// across on_register_values(), which may grow the vector.
QRegistry::Register_t* QRegistry::find_register(uint16_t address)
{
    for (Register_t& reg : entries)
        if (reg.address == address)
            return &reg;
    return nullptr;
}

int QRegistry::count_unnamed() const
{
    int count = 0;
    // Names from structure messages keep their padding and are 20 characters long, so they match
    // neither test, even when blank.
    for (const Register_t& reg : entries)
        if (reg.name == unknown_name || reg.name.isEmpty())
            ++count;
    return count;
}

// An empty map has no unnamed registers either, so it needs the second test to count as
// incomplete.
bool QRegistry::is_complete() const
{
    return count_unnamed() == 0 && !entries.empty();
}

QString QRegistry::hex(uint16_t value, int width)
{
    // The digit counts are minimums: a value above 0xFF prints in full at width 8.
    return width == 16 ? QString::asprintf("0x%04X", value) : QString::asprintf("0x%02X", value);
}

QString QRegistry::register_to_text(const Register_t& reg, int width)
{
    QString text = hex(reg.address, width) + QLatin1Char('\t') + reg.name + QLatin1Char('\t') + hex(reg.value, width)
                   + QLatin1Char('\t') + hex(reg.default_value, width) + QLatin1Char('\t') + access_text(reg.access)
                   + QLatin1Char('\n');
    // Each bitfield line gets one space here and another in bitfield_to_text(); the newline after
    // the loop leaves a blank line between registers, with or without bitfields.
    for (const Bitfield_t& field : reg.bitfields)
        text += QLatin1Char(' ') + bitfield_to_text(field, reg, width);
    text += QLatin1Char('\n');
    return text;
}

QString QRegistry::bitfield_to_text(const Bitfield_t& field, const Register_t& reg, int width)
{
    const QString bits = field.first_bit == field.last_bit
                             ? QString::number(field.first_bit)
                             : QStringLiteral("%1-%2").arg(field.first_bit).arg(field.last_bit);
    // The same mask serves the current and the default value, so the two columns compare directly.
    const uint16_t mask = field.mask();
    return QLatin1Char(' ') + bits + QLatin1Char('\t') + field.name + QLatin1Char('\t')
           + hex(extract(reg.value, mask, field.first_bit), width) + QLatin1Char('\t')
           + hex(extract(reg.default_value, mask, field.first_bit), width) + QLatin1Char('\t')
           + access_text(field.access) + QLatin1Char('\n');
}
