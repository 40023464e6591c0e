/*
 * Exercises QRegistry by feeding it hand-built binary messages and checking the entries, the
 * signals it emits and the text it renders. Value messages create or update entries by address and
 * trigger request_register_structure for entries that still lack a name. Structure messages then
 * fill in the name, reset value, access and bitfields of an entry that already exists. The helpers
 * up front encode such messages from readable arguments and flatten the registry state into lists
 * that QCOMPARE can check in one step. Tests that need a registry build their own, so no state
 * passes from one to the next.
 */
#include <QtTest>

#include "QRegistry.h"

namespace {

// Turns hex text into the byte vector that the registry's handlers take. QByteArray::fromHex skips
// characters that are not hex digits, which is why the messages below can use spaces to set off
// the count and the records.
std::vector<uint8_t> bytes(const QByteArray& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// Pads with spaces to the fixed name_size so that the bytes after the name land at their expected
// offsets. A longer name is not cut: the padding is then empty and everything behind the name
// shifts.
QByteArray name_hex(const char* name)
{
    QByteArray padded(name);
    padded.append(QByteArray(QRegistry::name_size - padded.size(), ' '));
    return padded.toHex();
}

// One bitfield record: first bit, last bit, 20 name bytes, access.
QByteArray field_hex(int first, int last, const char* name, char access)
{
    // Bit numbers are zero-padded to two hex digits, so 3 becomes "03" and 200 becomes "c8". They
    // must stay within 0 to 255, since a third digit would misalign the record. A record is 1 + 1
    // + 20 + 1 = 23 bytes.
    return QByteArray::number(first, 16).rightJustified(2, '0') + QByteArray::number(last, 16).rightJustified(2, '0')
           + name_hex(name) + QByteArray(1, access).toHex();
}

// Structure message: address, name, reset value, access, bitfield count, records.
std::vector<uint8_t> structure(int width, uint16_t address, const char* name, uint16_t reset, char access,
                               const QList<QByteArray>& fields)
{
    // Addresses and reset values take two bytes when width is 16 and one byte for any other width.
    const int digits = width == 16 ? 4 : 2;
    // Encodes low byte first: at width 16, 0x1006 becomes "0610". At width 8 the high byte is
    // dropped without notice, so callers must pass values up to 0xFF.
    auto word = [digits](uint16_t v) {
        QByteArray le = QByteArray::number(v & 0xFF, 16).rightJustified(2, '0');
        if (digits == 4)
            le += QByteArray::number(v >> 8, 16).rightJustified(2, '0');
        return le;
    };
    // Without bitfields the message is 1 + 20 + 1 + 1 + 1 = 24 bytes at width 8, and 26 at width
    // 16. The bitfield count is a single byte, so at most 255 fields can be encoded.
    QByteArray hex = word(address) + name_hex(name) + word(reset) + QByteArray(1, access).toHex()
                     + QByteArray::number(int(fields.size()), 16).rightJustified(2, '0');
    for (const QByteArray& field : fields)
        hex += field;
    return bytes(hex);
}

// Parsed names keep their trailing padding, so expected names must be padded the same way before
// they are compared.
QString padded(const char* name)
{
    return QString::fromLatin1(name).leftJustified(QRegistry::name_size, QLatin1Char(' '));
}

// Collects the first signal argument of every recorded emission, in order of emission, so a test
// can check both which addresses were asked for and how often.
QList<uint16_t> requested(const QSignalSpy& spy)
{
    QList<uint16_t> addresses;
    for (const QList<QVariant>& call : spy)
        addresses << call.at(0).value<uint16_t>();
    return addresses;
}

// "address=value:name" per entry, in map order.
QStringList summary(const QRegistry& registry)
{
    QStringList lines;
    // Address and value are printed in lower-case hex without leading zeros, and the width follows
    // in decimal as a fourth part. The name is trimmed so that expectations need no padding:
    // "2d=8:POWER_CTL:8".
    for (const QRegistry::Register_t& reg : registry.entries)
        lines << QStringLiteral("%1=%2:%3:%4")
                     .arg(reg.address, 0, 16)
                     .arg(reg.value, 0, 16)
                     .arg(reg.name.trimmed())
                     .arg(reg.width);
    return lines;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot with a companion named with the suffix _data
// runs once per row of that companion, and QFETCH reads the row's columns by name and type, so
// both must match the addColumn calls.
class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void values_messages_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QList<uint16_t>>("requests");

        // The count at the head is two bytes, low byte first, at either width. A count of zero is
        // still a valid message: it is accepted and counted but adds no entries.
        QTest::newRow("no register") << 8 << QByteArray("0000") << QStringList() << QList<uint16_t>();
        QTest::newRow("two new 8-bit registers")
            << 8 << QByteArray("0200 2C11 2D22") << QStringList{"2c=11:UNKNOWN:8", "2d=22:UNKNOWN:8"}
            << QList<uint16_t>{0x2C, 0x2D};
        // Address and value are both low byte first: 6400 is address 0x64 and 1027 is value
        // 0x2710.
        QTest::newRow("16-bit record") << 16 << QByteArray("0100 6400 1027") << QStringList{"64=2710:UNKNOWN:16"}
                                       << QList<uint16_t>{0x64};
        QTest::newRow("address twice: last value wins, one request")
            << 8 << QByteArray("0200 3001 3002") << QStringList{"30=2:UNKNOWN:8"} << QList<uint16_t>{0x30};
        QTest::newRow("bytes past the records ignored")
            << 8 << QByteArray("0100 2C11 FFFF") << QStringList{"2c=11:UNKNOWN:8"} << QList<uint16_t>{0x2C};
    }

    void values_messages()
    {
        QFETCH(int, width);
        QFETCH(QByteArray, message);
        QFETCH(QStringList, entries);
        QFETCH(QList<uint16_t>, requests);

        QRegistry registry;
        QSignalSpy spy(&registry, &QRegistry::request_register_structure);
        QVERIFY(registry.on_register_values(bytes(message), width));
        QCOMPARE(registry.message_count, uint64_t(1));
        QCOMPARE(summary(registry), entries);
        QCOMPARE(requested(spy), requests);
        // Value messages carry no names, so every entry they create counts as unnamed.
        QCOMPARE(registry.count_unnamed(), int(entries.size()));
        // This also holds for the row with no registers: an empty registry is not complete, even
        // though nothing in it is unnamed.
        QVERIFY(!registry.is_complete());
    }

    void unanswered_request_repeats_every_tenth_message()
    {
        QRegistry registry;
        QSignalSpy spy(&registry, &QRegistry::request_register_structure);
        const auto message = bytes("0200 2C00 2D00");
        QVector<int> after;
        // The count is taken after each message, so after.at(n) belongs to message n + 1.
        for (int i = 1; i <= 20; ++i) {
            registry.on_register_values(message, 8);
            after << int(spy.count());
        }
        QCOMPARE(after.at(0), 2);   // at once, for both new entries
        QCOMPARE(after.at(8), 2);   // nothing on messages 2..9
        QCOMPARE(after.at(9), 4);   // the 10th repeats both
        QCOMPARE(after.at(18), 4);
        QCOMPARE(after.at(19), 6);  // and the 20th
        QCOMPARE(requested(spy).mid(2, 2), (QList<uint16_t>{0x2C, 0x2D}));

        // Once named, an entry is never asked for again.
        QVERIFY(registry.on_register_structure(structure(8, 0x2C, "THRESH", 0, 'w', {}), 8));
        // These are messages 21 to 30. Only the 30th repeats requests, and by then 0x2D is the one
        // entry still unnamed, so a single emission follows the six already recorded.
        for (int i = 0; i < 10; ++i)
            registry.on_register_values(message, 8);
        QCOMPARE(requested(spy).mid(6), QList<uint16_t>{0x2D});
    }

    void structure_completes_entry()
    {
        QRegistry registry;
        registry.on_register_values(bytes("0200 2C0A 2D08"), 8);
        const auto message = structure(8, 0x2D, "POWER_CTL", 0x00, 'w',
                                       {field_hex(3, 3, "MEASURE", 'w'), field_hex(0, 1, "WAKEUP", 'r')});
        QVERIFY(registry.on_register_structure(message, 8));

        // find_register gives a pointer to the entry, or null for an address that has none, as
        // checked for 0x2E at the end.
        const QRegistry::Register_t* reg = registry.find_register(0x2D);
        QVERIFY(reg);
        QCOMPARE(reg->name, padded("POWER_CTL"));
        QCOMPARE(reg->value, uint16_t(0x08));  // values and width stay
        QCOMPARE(reg->width, 8);
        QCOMPARE(reg->access, int('w'));
        QCOMPARE(reg->bitfields.size(), 2);
        // Bitfields keep the order of the message and are not sorted by bit: MEASURE on bit 3
        // comes first, WAKEUP on bits 0-1 second.
        const QRegistry::Bitfield_t& measure = reg->bitfields.at(0);
        QCOMPARE(measure.name, padded("MEASURE"));
        QCOMPARE(measure.first_bit, uint8_t(3));
        QCOMPARE(measure.last_bit, uint8_t(3));
        QCOMPARE(measure.access, int('w'));
        QCOMPARE(measure.width, 8);
        // The field value is the register value masked and shifted down to the first bit: (0x08 &
        // 0x08) >> 3 = 1.
        QCOMPARE(measure.field_value(*reg), uint16_t(1));
        QCOMPARE(reg->bitfields.at(1).mask(), uint16_t(0x03));

        QCOMPARE(registry.count_unnamed(), 1);
        QVERIFY(!registry.is_complete());
        QVERIFY(registry.on_register_structure(structure(8, 0x2C, "BW_RATE", 0x0A, 'w', {}), 8));
        // Completion needs every entry to be named. It was still false above while 0x2C had no
        // structure.
        QVERIFY(registry.is_complete());
        QVERIFY(!registry.find_register(0x2E));
    }

    void structure_16_bit()
    {
        QRegistry registry;
        // The record 0610 3412 is address 0x1006 with value 0x1234. Bits 8-15 give the mask
        // 0xFF00, so the field reads 0x12.
        registry.on_register_values(bytes("0100 0610 3412"), 16);
        QVERIFY(registry.on_register_structure(
            structure(16, 0x1006, "MSC_CTRL", 0x00C1, 'w', {field_hex(8, 15, "SYNC", 'w')}), 16));
        const QRegistry::Register_t* reg = registry.find_register(0x1006);
        QVERIFY(reg);
        QCOMPARE(reg->default_value, uint16_t(0x00C1));
        QCOMPARE(reg->bitfields.at(0).mask(), uint16_t(0xFF00));
        QCOMPARE(reg->bitfields.at(0).field_value(*reg), uint16_t(0x12));
        QCOMPARE(reg->bitfields.at(0).width, 8);  // 8 on every parsed field
    }

    void structure_for_unseen_address_is_dropped()
    {
        QRegistry registry;
        // The return value says that the message was well formed, not that an entry changed: it is
        // true here although nothing is stored.
        QVERIFY(registry.on_register_structure(structure(8, 0x2D, "POWER_CTL", 0, 'w', {}), 8));
        QVERIFY(registry.entries.empty());
        QVERIFY(!registry.is_complete());
        QSignalSpy spy(&registry, &QRegistry::request_register_structure);
        registry.on_register_values(bytes("0100 2D08"), 8);
        // The dropped structure leaves no trace, so the address is requested like any other new
        // one once a value for it arrives.
        QCOMPARE(requested(spy), QList<uint16_t>{0x2D});
    }

    void padding_name_counts_as_named()
    {
        QRegistry registry;
        registry.on_register_values(bytes("0100 2D08"), 8);
        auto message = structure(8, 0x2D, "", 0, 'w', {});
        // Overwrites the 20 name bytes, which follow the single address byte at width 8, with
        // zeros. The resulting name has no visible characters, yet the entry must stop counting as
        // unnamed, or its structure would be requested again and again.
        std::fill(message.begin() + 1, message.begin() + 21, uint8_t(0));
        QVERIFY(registry.on_register_structure(message, 8));
        QCOMPARE(registry.entries.at(0).name.size(), 20);
        QCOMPARE(registry.count_unnamed(), 0);
        QVERIFY(registry.is_complete());
    }

    // Each message must be rejected whole; the map and the count stay as they were and the
    // next sound message is applied normally.
    void malformed_messages_data()
    {
        QTest::addColumn<bool>("is_structure");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("message");

        QTest::newRow("values: empty") << false << 8 << QByteArray();
        QTest::newRow("values: half a count") << false << 8 << QByteArray("01");
        QTest::newRow("values: 2 records, 1 present") << false << 8 << QByteArray("0200 2C11");
        QTest::newRow("values: last record cut") << false << 8 << QByteArray("0200 2C11 2D");
        QTest::newRow("values 16: last byte missing") << false << 16 << QByteArray("0100 6400 10");
        QTest::newRow("values: count 65535, no records") << false << 16 << QByteArray("FFFF");

        // Both heads stop right after the access byte, so a row can leave out the bitfield count
        // or append one that does not fit the records behind it.
        const QByteArray head8 = QByteArray("2C") + name_hex("BW_RATE") + "0A" + QByteArray("w").toHex();
        const QByteArray head16 = QByteArray("2C00") + name_hex("BW_RATE") + "0A00" + QByteArray("w").toHex();
        QTest::newRow("structure: empty") << true << 8 << QByteArray();
        // left(20) applies to the name alone and keeps 20 hex digits, which is 10 of the 20 name
        // bytes.
        QTest::newRow("structure: name cut") << true << 8 << QByteArray("2C") + name_hex("BW_RATE").left(20);
        QTest::newRow("structure: no bitfield count") << true << 8 << head8;
        QTest::newRow("structure 16: no bitfield count") << true << 16 << head16;
        QTest::newRow("structure: 2 bitfields, 1 present")
            << true << 8 << head8 + "02" + field_hex(0, 3, "RATE", 'w');
        QTest::newRow("structure: bitfield record cut")
            << true << 8 << head8 + "01" + field_hex(0, 3, "RATE", 'w').chopped(2);
        QTest::newRow("structure: 255 bitfields, none present") << true << 16 << head16 + "FF";
    }

    void malformed_messages()
    {
        QFETCH(bool, is_structure);
        QFETCH(int, width);
        QFETCH(QByteArray, message);

        QRegistry registry;
        registry.on_register_values(bytes(width == 16 ? "0100 2C00 0500" : "0100 2C05"), width);
        // The spy is attached after the first message, so the request for the new entry is not
        // recorded and any emission seen here would come from the rejected message.
        QSignalSpy spy(&registry, &QRegistry::request_register_structure);

        QString error;
        const bool applied = is_structure ? registry.on_register_structure(bytes(message), width, &error)
                                          : registry.on_register_values(bytes(message), width, &error);
        QVERIFY(!applied);
        QVERIFY2(error.contains(QLatin1String("rejected")) || error.contains(QLatin1String("no register count")),
                 qPrintable(error));
        QCOMPARE(registry.message_count, uint64_t(1));
        QCOMPARE(summary(registry), QStringList{QStringLiteral("2c=5:UNKNOWN:%1").arg(width)});
        QCOMPARE(spy.count(), 0);

        QVERIFY(registry.on_register_structure(structure(width, 0x2C, "BW_RATE", 0x0A, 'w', {}), width));
        QVERIFY(registry.on_register_values(bytes(width == 16 ? "0100 2C00 0700" : "0100 2C07"), width));
        QCOMPARE(summary(registry), QStringList{QStringLiteral("2c=7:BW_RATE:%1").arg(width)});
        // Only accepted value messages are counted: the first one and the last one. Neither the
        // rejected message nor the structure message adds to it.
        QCOMPARE(registry.message_count, uint64_t(2));
    }

    void parse_bitfield_advances()
    {
        const auto record = bytes(field_hex(2, 5, "ODR", 'w') + field_hex(7, 7, "SLEEP", 'r'));
        std::size_t position = 0;
        bool ok = false;
        const QRegistry::Bitfield_t first = QRegistry::parse_bitfield(record, position, 8, &ok);
        QVERIFY(ok);
        // On success the position moves past one 23-byte record, which lets a caller read
        // consecutive records by passing the same variable again.
        QCOMPARE(position, std::size_t(23));
        QCOMPARE(first.last_bit, uint8_t(5));
        const QRegistry::Bitfield_t second = QRegistry::parse_bitfield(record, position, 8, &ok);
        QVERIFY(ok);
        QCOMPARE(second.name, padded("SLEEP"));
        QCOMPARE(position, std::size_t(46));
        // The position now equals the size of the buffer, so no record is left and ok must turn
        // false.
        QRegistry::parse_bitfield(record, position, 8, &ok);
        QVERIFY(!ok);
    }

    void text_rendering_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("first_bit");
        QTest::addColumn<int>("last_bit");
        QTest::addColumn<QString>("text");

        // Names appear in the text with their full padding. A field on one bit shows a single
        // number, other fields show first-last, and a blank line closes the register.
        const QString name = padded("POWER_CTL");
        const QString field = padded("MEASURE");
        QTest::newRow("8-bit, one bit") << 8 << 3 << 3
                                        << "0x2D\t" + name + "\t0x08\t0x00\tw\n  3\t" + field + "\t0x01\t0x00\tw\n\n";
        QTest::newRow("8-bit, bits 0-1") << 8 << 0 << 1
                                         << "0x2D\t" + name + "\t0x08\t0x00\tw\n  0-1\t" + field
                                                + "\t0x00\t0x00\tw\n\n";
        QTest::newRow("8-bit, bit 7") << 8 << 7 << 7
                                      << "0x2D\t" + name + "\t0x08\t0x00\tw\n  7\t" + field + "\t0x00\t0x00\tw\n\n";
        // Bits 2-4 give the mask 0x1C, so the value 0x08 reads as (0x08 & 0x1C) >> 2 = 2. At width
        // 16 numbers are printed with four hex digits instead of two.
        QTest::newRow("16-bit, bits 2-4")
            << 16 << 2 << 4 << "0x002D\t" + name + "\t0x0008\t0x0000\tw\n  2-4\t" + field + "\t0x0002\t0x0000\tw\n\n";
        QTest::newRow("first past last: empty mask")
            << 8 << 5 << 2 << "0x2D\t" + name + "\t0x08\t0x00\tw\n  5-2\t" + field + "\t0x00\t0x00\tw\n\n";
        QTest::newRow("bits past 16 select nothing")
            << 16 << 200 << 255 << "0x002D\t" + name + "\t0x0008\t0x0000\tw\n  200-255\t" + field + "\t0x0000\t0x0000\tw\n\n";
    }

    void text_rendering()
    {
        QFETCH(int, width);
        QFETCH(int, first_bit);
        QFETCH(int, last_bit);
        QFETCH(QString, text);

        QRegistry registry;
        registry.on_register_values(bytes(width == 16 ? "0100 2D00 0800" : "0100 2D08"), width);
        QVERIFY(registry.on_register_structure(
            structure(width, 0x2D, "POWER_CTL", 0, 'w', {field_hex(first_bit, last_bit, "MEASURE", 'w')}), width));
        const QRegistry::Register_t& reg = registry.entries.at(0);
        QCOMPARE(QRegistry::register_to_text(reg, width), text);
    }

    void text_of_register_without_structure()
    {
        // Built directly, without any message, so the name is unpadded and the access is 0, which
        // leaves the access column empty.
        QRegistry::Register_t reg(0xAB, QStringLiteral("UNKNOWN"), 0, 0, 8);
        reg.value = 0xFF;
        QCOMPARE(QRegistry::register_to_text(reg, 8), QStringLiteral("0xAB\tUNKNOWN\t0xFF\t0x00\t\n\n"));
        // The number of digits follows the width argument, not the width stored in the register,
        // which is still 8 here.
        QCOMPARE(QRegistry::register_to_text(reg, 16), QStringLiteral("0x00AB\tUNKNOWN\t0x00FF\t0x0000\t\n\n"));
    }

    void copy_keeps_entries_not_count()
    {
        QObject owner;
        // The owner deletes this registry when the test ends. The copy below gets no parent and
        // lives on the stack.
        auto* registry = new QRegistry(&owner);
        registry->on_register_values(bytes("0200 2C0A 2D08"), 8);
        registry->on_register_structure(structure(8, 0x2D, "POWER_CTL", 0, 'w', {field_hex(3, 3, "MEASURE", 'w')}),
                                        8);

        const QRegistry copy(*registry);
        QVERIFY(copy.parent() == nullptr);
        QCOMPARE(copy.message_count, uint64_t(0));
        QCOMPARE(summary(copy), summary(*registry));
        QCOMPARE(copy.entries.at(1).bitfields.at(0).name, padded("MEASURE"));

        const QMetaType type = QMetaType::fromType<QRegistry>();
        QVERIFY(type.isValid());
        // Given a source object, create copy-constructs a new one, and without an argument it
        // default-constructs. The caller owns the result either way and must hand it back to
        // destroy of the same type.
        void* made = type.create(registry);
        QCOMPARE(static_cast<QRegistry*>(made)->entries.size(), std::size_t(2));
        type.destroy(made);
        made = type.create();
        QVERIFY(static_cast<QRegistry*>(made)->entries.empty());
        type.destroy(made);
    }
};

// Supplies main and runs the class above. Because Q_OBJECT is used in a .cpp file, the generated
// .moc has to be included at the end for the meta-object code to be compiled in.
QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
