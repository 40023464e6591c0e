// The register map's pure parts: reading typed and saved numbers, the cell formats, the
// bit-field arithmetic of edits, and the lines of a ".klrc" file.
#include <QtTest>

#include "RegisterBits.h"
#include "RegisterFileLine.h"
#include "RegisterText.h"

// Checks the number, bit and line functions on their own, without a window or a sensor, which is
// why the main function below needs no GUI. Each works on its arguments alone, so the tests can
// run in any order. Together they cover the path of a register value: typed or read from a file
// line, parsed, reduced to its bits, merged with the bits that may not change, and formatted again
// for a cell or a saved line.
class TestRegisterHelpers : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<uint>("value");
        QTest::addColumn<uint>("low_16_bits");
        QTest::newRow("decimal first") << "10" << true << 10u << 10u;
        QTest::newRow("0x prefix") << "0x10" << true << 16u << 16u;
        // Decimal is tried first and hexadecimal when that fails: "10" is ten, but "1F" can only
        // be 31.
        QTest::newRow("hexadecimal without prefix") << "1F" << true << 31u << 31u;
        QTest::newRow("blanks around") << " 7 " << true << 7u << 7u;
        QTest::newRow("decimal cell") << "  5" << true << 5u << 5u;
        QTest::newRow("hex cell") << "0x00FF" << true << 255u << 255u;
        // parse() returns the full number and leaves the cut to the caller: 0x12345 becomes 0x2345
        // in 16 bits. Width checks depend on seeing the uncut value.
        QTest::newRow("above 16 bits") << "0x12345" << true << 0x12345u << 0x2345u;
        QTest::newRow("largest") << "4294967295" << true << 4294967295u << 0xFFFFu;
        QTest::newRow("letters") << "zz" << false << 0u << 0u;
        QTest::newRow("empty") << "" << false << 0u << 0u;
        // One past the largest 32-bit number is an error with the result 0; it does not wrap
        // around.
        QTest::newRow("past 32 bits") << "0x100000000" << false << 0u << 0u;
        QTest::newRow("negative") << "-1" << false << 0u << 0u;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(uint, value);
        QFETCH(uint, low_16_bits);
        // Starts as the opposite of the expected answer, so the test fails if parse() leaves the
        // flag unset.
        bool parsed = !ok;
        const uint32_t result = RegisterText::parse(text, &parsed);
        QCOMPARE(parsed, ok);
        QCOMPARE(uint(result), value);
        QCOMPARE(uint(uint16_t(result)), low_16_bits);
    }

    void format_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("base");
        QTest::addColumn<QString>("text");
        QTest::newRow("8-bit hex") << 10u << 8 << 16 << "0x0A";
        QTest::newRow("8-bit decimal") << 10u << 8 << 10 << " 10";
        // The width sets a minimum of digits: 300 needs three in hexadecimal and is shown whole,
        // not cut to 0x2C.
        QTest::newRow("8-bit above 255") << 300u << 8 << 16 << "0x12C";
        QTest::newRow("16-bit hex") << 0x730u << 16 << 16 << "0x0730";
        // Decimal cells are padded with blanks to the longest number of the width, five places for
        // 16 bits and three for 8. The blanks must not disturb the reading back.
        QTest::newRow("16-bit decimal") << 7u << 16 << 10 << "    7";
        QTest::newRow("16-bit largest") << 65535u << 16 << 10 << "65535";
    }
    void format()
    {
        QFETCH(uint, value);
        QFETCH(int, width);
        QFETCH(int, base);
        QFETCH(QString, text);
        QCOMPARE(RegisterText::format(value, width, base), text);
        // What is shown reads back as the value.
        bool ok = false;
        QCOMPARE(uint(RegisterText::parse(text, &ok)), value);
        QVERIFY(ok);
    }

    void widths()
    {
        for (int type = 0; type <= 40; ++type) {
            // Types 2 to 17 are 8 bits wide and 20 to 24 are 16. Everything else up to 40, with 18
            // and 19 between the two ranges, gives 0.
            const int expected = type >= 20 && type <= 24 ? 16 : type >= 2 && type <= 17 ? 8 : 0;
            QCOMPARE(RegisterText::width_for_type(type), expected);
        }
    }

    void fields_data()
    {
        QTest::addColumn<uint>("register_value");
        QTest::addColumn<int>("first_bit");
        QTest::addColumn<int>("last_bit");
        QTest::addColumn<uint>("typed");
        QTest::addColumn<int>("width");
        QTest::addColumn<uint>("field");
        QTest::addColumn<uint>("result");
        QTest::newRow("fits") << 0x0Au << 0 << 3 << 5u << 8 << 5u << 0x05u;
        // The field has 4 bits, so 0x13, or 19, is taken modulo 16 and leaves 3; the old 0xA in
        // those bits is replaced.
        QTest::newRow("modulo the field width") << 0x0Au << 0 << 3 << 0x13u << 8 << 3u << 0x03u;
        // 3 modulo 2 is 1, and moved to bit 3 it is 0x08.
        QTest::newRow("one bit") << 0x00u << 3 << 3 << 3u << 8 << 1u << 0x08u;
        QTest::newRow("16-bit high byte") << 0x1234u << 8 << 15 << 0x1ABu << 16 << 0xABu << 0xAB34u;
        QTest::newRow("16-bit low byte") << 0x1234u << 0 << 7 << 0xCDu << 16 << 0xCDu << 0x12CDu;
        // The result is cut to the register's width as well: 0x12C loses its ninth bit and is
        // 0x2C, and setting bit 7 gives 0xAC.
        QTest::newRow("8-bit register above 255") << 0x12Cu << 7 << 7 << 1u << 8 << 1u << 0xACu;
        QTest::newRow("whole 16 bits") << 0u << 0 << 15 << 0x12345u << 16 << 0x2345u << 0x2345u;
    }
    void fields()
    {
        QFETCH(uint, register_value);
        QFETCH(int, first_bit);
        QFETCH(int, last_bit);
        QFETCH(uint, typed);
        QFETCH(int, width);
        QFETCH(uint, field);
        QFETCH(uint, result);
        QCOMPARE(uint(RegisterBits::reduced_field(typed, first_bit, last_bit)), field);
        // Gets the number as typed, not the reduced one, so with_field() has to reduce it itself
        // or it would spill into the neighbouring bits.
        QCOMPARE(uint(RegisterBits::with_field(register_value, first_bit, last_bit, typed, width)), result);
    }

    void read_only_bits_data()
    {
        QTest::addColumn<uint>("typed");
        QTest::addColumn<uint>("table");
        QTest::addColumn<uint>("read_only");
        QTest::addColumn<uint>("result");
        // Bits set in the read-only mask come from the table, the others from the typed value: the
        // upper half of 0x0A is 0 and the lower half of 0xFF is F, hence 0x0F.
        QTest::newRow("upper half read-only") << 0xFFu << 0x0Au << 0xF0u << 0x0Fu;
        QTest::newRow("nothing read-only") << 0x1234u << 0u << 0u << 0x1234u;
        QTest::newRow("all read-only") << 0x1234u << 0x0730u << 0xFFFFu << 0x0730u;
    }
    void read_only_bits()
    {
        QFETCH(uint, typed);
        QFETCH(uint, table);
        QFETCH(uint, read_only);
        QFETCH(uint, result);
        QCOMPARE(uint(RegisterBits::keep_read_only(typed, uint16_t(table), uint16_t(read_only))), result);
        QCOMPARE(uint(RegisterBits::mask(4, 7)), 0xF0u);
        // Bits past 15 are left out, so a range of 8 to 20 gives the same mask as 8 to 15.
        QCOMPARE(uint(RegisterBits::mask(8, 20)), 0xFF00u);
    }

    void file_lines()
    {
        QCOMPARE(RegisterFileLine::sensor_line(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685")),
                 QByteArray("TVA6xx(D),TVA685\n"));
        // Each cell is written as shown, padding included, and followed by a comma, the last one
        // too. No cells therefore give a bare line feed.
        QCOMPARE(RegisterFileLine::register_line({"0x2C", "RATE", " 10", " 10", "w"}), QByteArray("0x2C,RATE, 10, 10,w,\n"));
        QCOMPARE(RegisterFileLine::register_line({}), QByteArray("\n"));
    }

    void sensor_lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::newRow("as saved") << QByteArray("TVA6xx(D),TVA685\n") << "TVA6xx(D)" << "TVA685";
        QTest::newRow("CR LF") << QByteArray("TVA6xx(D),TVA685\r\n") << "TVA6xx(D)" << "TVA685";
        QTest::newRow("carriage return inside kept") << QByteArray("TVA6xx(D),TVA\r685\n") << "TVA6xx(D)" << "TVA\r685";
        QTest::newRow("no line feed") << QByteArray("TVA6xx(D),TVA685") << "TVA6xx(D)" << "TVA685";
        // Without a comma the whole line is the family, line feed included, and the model is
        // empty.
        QTest::newRow("no comma") << QByteArray("TVA6xx(D)\n") << "TVA6xx(D)\n" << "";
        // The first comma separates; a later one belongs to the model.
        QTest::newRow("comma in the model") << QByteArray("F,M,N\n") << "F" << "M,N";
        QTest::newRow("empty") << QByteArray() << "" << "";
    }
    void sensor_lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, family);
        QFETCH(QString, model);
        const RegisterFileLine::Sensor sensor = RegisterFileLine::parse_sensor_line(line);
        QCOMPARE(sensor.family, family);
        QCOMPARE(sensor.model, model);
    }

    void register_lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("as saved") << QByteArray("0x2C,RATE, 10,0x0A,w,\n") << "0x2C" << "RATE" << " 10";
        // With three fields the value runs to the end of the line and keeps its line feed, while
        // the CR of a CR LF is dropped.
        QTest::newRow("three fields") << QByteArray("0x2C,RATE,0x0A\n") << "0x2C" << "RATE" << "0x0A\n";
        QTest::newRow("three fields, CR LF") << QByteArray("0x2C,RATE,0x0A\r\n") << "0x2C" << "RATE" << "0x0A\n";
        // Missing fields come back empty, and the line feed lands in the address.
        QTest::newRow("empty line") << QByteArray("\n") << "\n" << "" << "";
    }
    void register_lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(QString, value);
        const RegisterFileLine::Register fields = RegisterFileLine::parse_register_line(line);
        QCOMPARE(fields.address, address);
        QCOMPARE(fields.name, name);
        QCOMPARE(fields.value, value);
    }
};

QTEST_GUILESS_MAIN(TestRegisterHelpers)
#include "tst_register_helpers.moc"
