// The register map on any sequence of register messages. Each message of the input is a kind
// byte (values or structure, 8- or 16-bit), a little-endian u16 length and that many payload
// bytes. A rejected message must leave the map as it was; an accepted values message must
// leave every address it carried holding its last value; an accepted structure must keep the
// entry's value and width. The text renderers and lookups then run over the whole map.

#include <QString>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "FuzzApp.h"
#include "QRegistry.h"

namespace {

// Compares field by field, bitfields in order, so a rejected message that altered even a default
// value or an access mark counts as a change.
bool same(const QRegistry::Register_t& a, const QRegistry::Register_t& b)
{
    if (a.name != b.name || a.value != b.value || a.address != b.address || a.default_value != b.default_value ||
        a.access != b.access || a.width != b.width || a.bitfields.size() != b.bitfields.size())
        return false;
    // The sizes were found equal above, so index i is valid in both lists.
    for (qsizetype i = 0; i < a.bitfields.size(); ++i) {
        const QRegistry::Bitfield_t& x = a.bitfields[i];
        const QRegistry::Bitfield_t& y = b.bitfields[i];
        if (x.name != y.name || x.first_bit != y.first_bit || x.last_bit != y.last_bit || x.access != y.access)
            return false;
    }
    return true;
}

// Order counts as well: the same registers in another order are a different map.
bool same(const std::vector<QRegistry::Register_t>& a, const std::vector<QRegistry::Register_t>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

// The records of a values message as the board meant them: address -> last value.
std::map<uint16_t, uint16_t> records_of(const std::vector<uint8_t>& payload, int width)
{
    // Expects a payload that on_register_values() has accepted: the record count is taken from the
    // payload itself and the reads below are not checked against its size.
    std::map<uint16_t, uint16_t> records;
    const std::size_t w = width == 16 ? 2 : 1;
    const std::size_t n = std::size_t(payload[0]) | std::size_t(payload[1]) << 8;
    for (std::size_t i = 0; i < n; ++i) {
        // Records follow the two count bytes and take an address and a value of w bytes each. At
        // width 16 record 1 starts at 2 + 1 * 2 * 2 = 6, at width 8 at 4.
        const std::size_t at = 2 + i * 2 * w;
        const uint16_t address = w == 2 ? uint16_t(payload[at] | payload[at + 1] << 8) : payload[at];
        const uint16_t value = w == 2 ? uint16_t(payload[at + 2] | payload[at + 3] << 8) : payload[at + 1];
        // Assignment overwrites, so an address that occurs twice keeps its later value, which is
        // what the map must hold too.
        records[address] = value;
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    FuzzApp::init((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new map for each input, so the outcome depends on that input alone and a failing one can
    // be replayed by itself.
    QRegistry registry;
    int requests = 0;
    QObject::connect(&registry, &QRegistry::request_register_structure, &registry, [&requests] { ++requests; });

    std::size_t at = 0;
    // A message needs its three header bytes; one or two bytes left at the end are ignored.
    while (at + 3 <= size) {
        const uint8_t kind = data[at];
        // A length field beyond the input is cut to what is left: 500 announced with 10 bytes
        // remaining gives a payload of 10. Truncated messages therefore still reach the map.
        const std::size_t length = std::min<std::size_t>(std::size_t(data[at + 1]) | std::size_t(data[at + 2]) << 8,
                                                         size - at - 3);
        const std::vector<uint8_t> payload(data + at + 3, data + at + 3 + length);
        at += 3 + length;
        const int width = kind & 1 ? 16 : 8;
        // A full copy, not a reference: it is compared after the message was applied, and `old`
        // below points into it, so that pointer survives changes to the live entries.
        const std::vector<QRegistry::Register_t> before = registry.entries;
        const uint64_t count_before = registry.message_count;

        if (kind & 2) {
            QString error;
            bool ok = false;
            // The static parser runs first on the same payload and gives the expected result
            // without touching the map. `parsed` is used only when ok is true.
            const QRegistry::Register_t parsed = QRegistry::parse_register_structure(payload, width, &ok);
            const QRegistry::Register_t* old = nullptr;
            // Takes the first entry with the parsed address as it was before the message. Without
            // one `old` stays null and the entry check further down is skipped.
            for (const QRegistry::Register_t& entry : before)
                if (ok && entry.address == parsed.address && !old)
                    old = &entry;
            const bool applied = registry.on_register_structure(payload, width, &error);
            if (applied != ok)
                FuzzApp::fail("structure parse and apply disagree");
            if (!applied && (!same(before, registry.entries) || error.isEmpty()))
                FuzzApp::fail("a rejected structure changed the map or gave no reason");
            // Holds for accepted messages as well: a structure for an address that is not in the
            // map must not create an entry.
            if (registry.entries.size() != before.size())
                FuzzApp::fail("a structure message added or removed an entry");
            // Value and width must come from the entry before the message, the bitfields from the
            // new structure, and the name must have its fixed size.
            if (applied && old) {
                const QRegistry::Register_t* now = registry.find_register(parsed.address);
                if (!now || now->value != old->value || now->width != old->width || now->name.size() != QRegistry::name_size ||
                    now->bitfields.size() != parsed.bitfields.size())
                    FuzzApp::fail("an applied structure did not complete its entry as parsed");
            }
        } else {
            QString error;
            const bool applied = registry.on_register_values(payload, width, &error);
            if (!applied) {
                if (!same(before, registry.entries) || registry.message_count != count_before || error.isEmpty())
                    FuzzApp::fail("a rejected values message changed the map or gave no reason");
            } else {
                if (registry.message_count != count_before + 1)
                    FuzzApp::fail("an applied values message was not counted once");
                // Looks at the addresses the message carried, with duplicates already reduced to
                // their last value.
                for (const auto& [address, value] : records_of(payload, width)) {
                    const QRegistry::Register_t* entry = registry.find_register(address);
                    if (!entry || entry->value != value)
                        FuzzApp::fail("an applied values message did not store its last value per address");
                }
            }
        }
    }

    // Everything a view reads.
    const int width = size > 0 && data[0] & 1 ? 16 : 8;
    // The one width taken from the first kind byte is used for all entries, whatever width later
    // messages had.
    for (const QRegistry::Register_t& entry : registry.entries) {
        const QString text = QRegistry::register_to_text(entry, width);
        if (!text.endsWith(QLatin1String("\n\n")))
            FuzzApp::fail("a register block does not end with its empty line");
        for (const QRegistry::Bitfield_t& field : entry.bitfields) {
            const unsigned value = field.field_value(entry);
            // Moves the value back to its register position and looks for bits outside the mask.
            // With first bit 4 and mask 0x70, value 5 gives 0x50 and passes, while 9 gives 0x90
            // and fails. From first bit 16 on the value must be 0; that case is split off because
            // a shift by 32 or more is undefined.
            if (field.first_bit < 16 ? ((value << field.first_bit) & ~unsigned(field.mask())) != 0 : value != 0)
                FuzzApp::fail("a field value has bits outside its field");
            // The text is dropped; the call is there to run the renderer on this field.
            QRegistry::bitfield_to_text(field, entry, width);
        }
        if (registry.find_register(entry.address) == nullptr)
            FuzzApp::fail("an entry cannot be found by its address");
    }
    const int unnamed = registry.count_unnamed();
    // An empty map has no unnamed entries either, yet it must not count as complete.
    if (registry.is_complete() != (unnamed == 0 && !registry.entries.empty()))
        FuzzApp::fail("completeness disagrees with the unnamed count");
    // A copy takes the entries but starts its message count at 0.
    const QRegistry copy(registry);
    if (!same(copy.entries, registry.entries) || copy.message_count != 0)
        FuzzApp::fail("a copy of the map differs from it");
    return 0;
}
