// The texts of the SD card, current and magnetometer tabs at their unit boundaries, and the
// check that turns a card file's name into a file name of the PC.
#include <QtTest>

#include <QTemporaryDir>

#include "BoardToolTexts.h"
#include "CardFileName.h"
#include "QTXB.h"

using Range = BoardToolTexts::CurrentRange;
// Puts the range type into Qt's meta-type system, which addColumn and QFETCH need to carry it
// through the data table. The macro specialises a template, so it stands at global scope, ahead of
// the class that uses it.
Q_DECLARE_METATYPE(BoardToolTexts::CurrentRange)

class TestBoardToolTexts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slot ending in _data first and then calls the slot of the plain name once
    // per row. The size is in KiB and the unit steps by 1024: 1048576 KiB / 1024 / 1024 gives 1.00
    // GB.
    void card_size_data()
    {
        QTest::addColumn<quint64>("kib");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << QStringLiteral("0.00 MB)");
        // The unit is chosen before rounding: 1048575 / 1024 = 1023.999, still below the GB step,
        // so two decimals show 1024.00 MB.
        QTest::newRow("last MB") << quint64(1048575) << QStringLiteral("1024.00 MB)");
        QTest::newRow("first GB") << quint64(1048576) << QStringLiteral("1.00 GB)");
        QTest::newRow("last GB") << quint64(1073741823) << QStringLiteral("1024.00 GB)");
        QTest::newRow("first TB") << quint64(1073741824) << QStringLiteral("1.00 TB)");
        // The unsigned division gives 2147483647 KiB, one short of 2 TB, which rounds up to 2.00.
        QTest::newRow("largest card") << quint64(0xFFFFFFFFu / 2) << QStringLiteral("2.00 TB)");
    }
    void card_size()
    {
        QFETCH(quint64, kib);
        QFETCH(QString, text);
        QCOMPARE(BoardToolTexts::card_size(kib), text);
    }

    // File sizes step by 1000, unlike the card size with its 1024. Below 1000 the count is shown
    // whole, above it with two decimals: 999999 / 1000 = 999.999 becomes 1000.00 KBytes.
    void file_size_data()
    {
        QTest::addColumn<quint32>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << quint32(0) << QStringLiteral("Size is 0 Bytes (F)");
        QTest::newRow("999") << quint32(999) << QStringLiteral("Size is 999 Bytes (F)");
        QTest::newRow("1000") << quint32(1000) << QStringLiteral("Size is 1.00 KBytes (F)");
        QTest::newRow("999999") << quint32(999999) << QStringLiteral("Size is 1000.00 KBytes (F)");
        QTest::newRow("1000000") << quint32(1000000) << QStringLiteral("Size is 1.00 MBytes (F)");
        QTest::newRow("999999999") << quint32(999999999) << QStringLiteral("Size is 1000.00 MBytes (F)");
        // From 10^9 bytes on, the result is an empty text. QString() equals any empty string, so
        // this row does not tell a null string from an empty one.
        QTest::newRow("1000000000 is not shown") << quint32(1000000000) << QString();
    }
    void file_size()
    {
        QFETCH(quint32, bytes);
        QFETCH(QString, text);
        QCOMPARE(BoardToolTexts::file_size(bytes, QStringLiteral("F")), text);
    }

    // Both times are in milliseconds, and a start of 0 means that no start is known, whatever the
    // present time is.
    void duration_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("text");
        QTest::newRow("no start confirmed") << 0 << qint64(5000) << QStringLiteral("(Not available)");
        QTest::newRow("whole seconds") << 1000 << qint64(13000) << QStringLiteral("12 s");
        QTest::newRow("milliseconds") << 250 << qint64(1484) << QStringLiteral("1.234 s");
        // 123456789 ms are 123456.789 s; six significant digits leave 123457, so long records lose
        // their fraction.
        QTest::newRow("six digits") << 1 << qint64(123456790) << QStringLiteral("123457 s");
    }
    void duration()
    {
        QFETCH(int, start);
        QFETCH(qint64, now);
        QFETCH(QString, text);
        QCOMPARE(BoardToolTexts::record_duration(start, now), text);
    }

    // The packet count is the largest 32-bit unsigned value, which a signed conversion on the way
    // would turn into -1. The duration goes in as finished text, so the "(Not available)" of
    // record_duration() fits here unchanged.
    void record_report()
    {
        QCOMPARE(BoardToolTexts::record_report(QStringLiteral("REC_001.klr"), 100, 2, 10, 4294967295u,
                                               QStringLiteral("(Not available)")),
                 QStringLiteral("File \"REC_001.klr\" record stoped.\r\n100 data sample recorded.\r\n"
                                "2 interrupt sample recorded.\r\n10 magnet sample recorded.\r\n"
                                "4294967295 packet recorded.\r\nFile duration is (Not available)"));
    }

    // The question before a format names what it erases, one file or many, and says where the
    // card's files are not known.
    void format_question_data()
    {
        // A count of -1 means unknown and is kept apart from 0, a card that is known to list
        // nothing; both still warn that the card may hold something.
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("text");
        QTest::newRow("not known") << -1
                                   << "The SD card's files are not known; formatting erases whatever it holds. "
                                      "Format the card?";
        QTest::newRow("none listed") << 0
                                     << "The SD card lists no files; formatting erases whatever it holds. Format "
                                        "the card?";
        QTest::newRow("one") << 1 << "The SD card holds 1 file; formatting erases it. Format the card?";
        QTest::newRow("two") << 2 << "The SD card holds 2 files; formatting erases them all. Format the card?";
    }
    void format_question()
    {
        QFETCH(int, files);
        QFETCH(QString, text);
        QCOMPARE(BoardToolTexts::format_question(files), text);
    }

    // Automatic picks the unit from the value and shows two decimals; a fixed range keeps its unit
    // and shows three.
    void current_data()
    {
        QTest::addColumn<quint32>("nanoamps");
        QTest::addColumn<Range>("range");
        QTest::addColumn<QString>("text");
        QTest::newRow("auto 0") << quint32(0) << Range::Automatic << QStringLiteral("0.00 nA");
        QTest::newRow("auto 999") << quint32(999) << Range::Automatic << QStringLiteral("999.00 nA");
        QTest::newRow("auto 1000") << quint32(1000) << Range::Automatic << QStringLiteral("1.00 uA");
        QTest::newRow("auto 999999") << quint32(999999) << Range::Automatic << QStringLiteral("1000.00 uA");
        QTest::newRow("auto 1000000") << quint32(1000000) << Range::Automatic << QStringLiteral("1.00 mA");
        QTest::newRow("auto 999999999") << quint32(999999999) << Range::Automatic << QStringLiteral("1000.00 mA");
        // Automatic has no unit from 10^9 nA on and returns an empty text.
        QTest::newRow("auto 1000000000 unchanged") << quint32(1000000000) << Range::Automatic << QString();
        QTest::newRow("mA 1200") << quint32(1200) << Range::MilliAmp << QStringLiteral("0.001 mA");
        QTest::newRow("uA 1200") << quint32(1200) << Range::MicroAmp << QStringLiteral("1.200 uA");
        // A fixed range has no such upper end: 4294967295 nA / 10^6 = 4294.967 mA.
        QTest::newRow("mA largest") << quint32(4294967295u) << Range::MilliAmp << QStringLiteral("4294.967 mA");
    }
    void current()
    {
        QFETCH(quint32, nanoamps);
        QFETCH(Range, range);
        QFETCH(QString, text);
        QCOMPARE(BoardToolTexts::current(nanoamps, range), text);
    }

    // The board's rate codes decode to the data-rate combo's texts, item by item: the index the
    // command sends for item i (2 i below 8, ((11 - i) << 4) | 1 from 8) comes back as item i.
    void magnet_rate_codes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QStringList items = {"0.625 Hz", "1.25 Hz", "2.5 Hz", "5 Hz", "10 Hz", "20 Hz",
                                   "40 Hz", "80 Hz", "155 Hz", "300 Hz", "560 Hz", "1000 Hz"};
        // Worked through: item 7 is 2 * 7 = 0x0E, item 8 is (3 << 4) | 1 = 0x31 and item 11 is (0
        // << 4) | 1 = 0x01. Bit 0 tells the two groups apart, so 0x00 and 0x01 are the slowest and
        // the fastest rate.
        const int codes[12] = {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E, 0x31, 0x21, 0x11, 0x01};
        for (int i = 0; i < 12; ++i)
            QTest::addRow("item %d", i) << codes[i] << items[i];
    }
    void magnet_rate_codes()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        // Decoder and text table are checked as one chain, so a failing row may come from either.
        QCOMPARE(BoardToolTexts::magnet_rate(QTXB::magnet_rate_from_code(uint8_t(code))), text);
    }

    // Only the part after the last slash or backslash counts, and .klr is appended to it. An empty
    // result means that the name is refused.
    void card_file_name_data()
    {
        QTest::addColumn<QString>("card_name");
        QTest::addColumn<QString>("local");
        QTest::newRow("plain") << QStringLiteral("REC_001") << QStringLiteral("REC_001.klr");
        // The suffix is added even where it is already there, so the card files REC_001 and
        // REC_001.klr get different local names.
        QTest::newRow("already .klr") << QStringLiteral("REC_001.klr") << QStringLiteral("REC_001.klr.klr");
        QTest::newRow("card folder") << QStringLiteral("/DIR/REC_001") << QStringLiteral("REC_001.klr");
        QTest::newRow("backslash") << QStringLiteral("DIR\\REC_002") << QStringLiteral("REC_002.klr");
        QTest::newRow("climbing out") << QStringLiteral("../../x") << QStringLiteral("x.klr");
        QTest::newRow("Latin-1") << QString::fromLatin1("r\xE9sum\xE9") << QString::fromLatin1("r\xE9sum\xE9.klr");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("folder only") << QStringLiteral("/DIR/") << QString();
        QTest::newRow("dot") << QStringLiteral(".") << QString();
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
        QTest::newRow("dot dot after folder") << QStringLiteral("a/..") << QString();
        QTest::newRow("drive or stream") << QStringLiteral("a:b") << QString();
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << QString();
        QTest::newRow("\\x01") << QStringLiteral("\x01") << QString();
        QTest::newRow("DEL") << QStringLiteral("a\x7F") << QString();
        // 0x85 is a control character in Latin-1, while the 0xE9 of the row above is a letter and
        // is kept.
        QTest::newRow("C1 control") << QString::fromLatin1("a\x85") << QString();
    }
    void card_file_name()
    {
        QFETCH(QString, card_name);
        QFETCH(QString, local);
        QString reason;
        QCOMPARE(CardFileName::local_name(card_name, &reason), local);
        // A reason is given exactly when the name is refused; an accepted name must leave it
        // empty.
        QCOMPARE(reason.isEmpty(), !local.isEmpty());
    }

    // The folder's file system counts bytes: 128 two-byte letters are 256 of them.
    void names_too_long_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("too_long");
        QTest::newRow("255 bytes") << QString(251, QLatin1Char('x')) + ".klr" << false;
        QTest::newRow("256 bytes") << QString(252, QLatin1Char('x')) + ".klr" << true;
        // U+00E9 is one QChar but two bytes in UTF-8, so a check on QString::size() would see 128
        // in the next row and let it pass.
        QTest::newRow("127 two-byte letters, 254 bytes") << QString(127, QChar(0xE9)) << false;
        QTest::newRow("128 two-byte letters, 256 bytes") << QString(128, QChar(0xE9)) << true;
    }
    void names_too_long()
    {
        QFETCH(QString, name);
        QFETCH(bool, too_long);
        QTemporaryDir folder;
        QCOMPARE(CardFileName::too_long_for(folder.path(), name), too_long);
        // What the folder takes can be created there.
        if (!too_long) {
            QFile file(folder.filePath(name));
            // NewOnly fails if the file exists, so success proves that the name was created here.
            // Only the accepted rows are tried on the disk.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        }
    }

    // Control characters become \x and two lower-case hex digits. The colon stays as it is,
    // although local_name() refuses it, since this text is only for display.
    void printable_name()
    {
        QCOMPARE(CardFileName::printable(QString(QStringLiteral("a") + QChar(0) + QStringLiteral("\x1F:b"))),
                 QStringLiteral("a\\x00\\x1f:b"));
    }
};

// Runs under QCoreApplication without a display, so the functions tested here must not need
// widgets.
QTEST_GUILESS_MAIN(TestBoardToolTexts)
#include "tst_board_tool_texts.moc"
