/*
 * Drives QCsvReader over small and very large files in a temporary directory and checks what it
 * leaves in columns and error. A test builds the bytes, writes them with write_file, sets
 * wanted_columns, then either calls load_file in its own thread or sets file_name and calls start.
 * A threaded load is awaited in two steps: the queued DataLoaded raises a counter in the test's
 * thread, then wait() lets the reader's thread end before columns is read or the reader is started
 * again. Refusals are compared as complete messages, so wording, line number and column name are
 * fixed here.
 */
#include <QtTest>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "QCsvReader.h"

using Table = QHash<QString, QList<double>>;

namespace {

// Counts DataLoaded in the test's thread. The reader emits from its own thread: a spy
// connected directly would append from there while the test reads it.
struct LoadedCount : QObject
{
    explicit LoadedCount(QCsvReader& reader)
    {
        // With this as context, the lambda runs in the thread this object lives in, so count needs
        // no lock. It stays unchanged until that thread's event loop runs, which
        // QTRY_COMPARE_WITH_TIMEOUT sees to while it waits.
        connect(&reader, &QCsvReader::DataLoaded, this, [this] { ++count; }, Qt::QueuedConnection);
    }
    int count = 0;
};

// Every header text the cases below read; their other columns are skipped.
const QStringList read_columns{"Time(s)", "Ax(m/s2)", "A", "B", "C", "", "I", "V", "W", "T"};

}  // namespace

class TestCsvReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // Counting up files gives each call a new name (in1.csv, in2.csv), so no test reads an earlier
    // one's content. A failed open or a short write returns a null string, which isEmpty()
    // reveals. The QFile closes on return, flushing its buffer before a reader opens the path.
    QString write_file(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("in%1.csv").arg(++files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }
    int files = 0;

private slots:
    void initTestCase()
    {
        // A failure here makes QTest skip the tests, all of which put their paths in this
        // directory.
        QVERIFY(dir.isValid());
    }

    void columns_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Table>("expected");
        QTest::addColumn<QString>("error");  // the reason of a refusal, which leaves the table empty

        QTest::newRow("two columns") << QByteArray("Time(s),Ax(m/s2)\n0,1.5\n0.001,2.5\n")
                                     << Table{{"Time(s)", {0, 0.001}}, {"Ax(m/s2)", {1.5, 2.5}}} << QString();
        // The expected table has no keys at all: a wanted column without rows must not appear as
        // an empty list.
        QTest::newRow("header only") << QByteArray("Time(s),Ax(m/s2)\n") << Table{} << QString();
        QTest::newRow("empty file") << QByteArray() << Table{} << QString();
        QTest::newRow("extra fields ignored") << QByteArray("A,B\n1,2,3,4\n") << Table{{"A", {1}}, {"B", {2}}}
                                              << QString();
        QTest::newRow("repeated header keeps the later column")
            << QByteArray("A,B,A\n1,2,3\n4,5,6\n") << Table{{"A", {3, 6}}, {"B", {2, 5}}} << QString();
        QTest::newRow("empty and blank lines are no rows")
            << QByteArray("\n  \nA,B\n\n1,2\n   \n\r\n3,4\n\n\n") << Table{{"A", {1, 3}}, {"B", {2, 4}}} << QString();
        QTest::newRow("only blank lines after the header") << QByteArray("A,B\n\n \n") << Table{} << QString();
        // The literal is split after the byte order mark because A is a hex digit and would be
        // taken into the \xBF escape. If the mark stayed in the header, the first name would not
        // match "A".
        QTest::newRow("CRLF, blanks, signs")
            << QByteArray("\xEF\xBB\xBF" "A,B,C\r\n 1.5 ,2,3\r\n+2,-3e-2,\t4 \r\n-1,0,.5\r\n")
            << Table{{"A", {1.5, 2, -1}}, {"B", {2, -0.03, 0}}, {"C", {3, 4, 0.5}}} << QString();
        // The empty cell in "3,,4" lies under note, which is not wanted, so it is no reason to
        // refuse the row.
        QTest::newRow("columns not wanted are skipped, text in them too")
            << QByteArray("A,note,B,Z\n1,first,2,x\n3,,4\n") << Table{{"A", {1, 3}}, {"B", {2, 4}}} << QString();
        QTest::newRow("last line without line feed") << QByteArray("A\n1\n2") << Table{{"A", {1, 2}}} << QString();
        QTest::newRow("empty header fields kept")
            << QByteArray("A,,B\n1,2,3\n") << Table{{"A", {1}}, {"", {2}}, {"B", {3}}} << QString();

        // Refused as a whole: the reason names the line and the column.
        const QString no_number =
            QStringLiteral("Line %1 holds no number in the column \"%2\": the file is not loaded.");
        QTest::newRow("nan") << QByteArray("A,B\n1,2\n3,nan\n") << Table{} << no_number.arg(3).arg("B");
        QTest::newRow("inf") << QByteArray("A,B\n1,inf\n") << Table{} << no_number.arg(2).arg("B");
        // 1e999 is beyond the largest double, about 1.8e308.
        QTest::newRow("out of range") << QByteArray("A,B\n1e999,1\n") << Table{} << no_number.arg(2).arg("A");
        QTest::newRow("text, after blank lines")
            << QByteArray("A,B\n\n1,2\n\n3,x\n") << Table{} << no_number.arg(5).arg("B");
        QTest::newRow("two signs") << QByteArray("A,B\r\n++1,2\r\n") << Table{} << no_number.arg(2).arg("A");
        QTest::newRow("empty field") << QByteArray("A,B\n1,2\n,3\n") << Table{} << no_number.arg(3).arg("A");
        // A cell missing from a short row would read as 0, a number the file does not hold.
        const QString no_cell = QStringLiteral("Line %1 has no cell in the column \"%2\": the file is not loaded.");
        QTest::newRow("short row") << QByteArray("A,B\n7\n1,2\n") << Table{} << no_cell.arg(2).arg("B");
        QTest::newRow("short row, CR LF, after a blank line")
            << QByteArray("A,note,B\r\n1,x,2\r\n\r\n3,y\r\n") << Table{} << no_cell.arg(4).arg("B");
        // With B and C both missing, the first of them in the header is named.
        QTest::newRow("short row missing two columns")
            << QByteArray("A,B,C\n1,2,3\n4\n") << Table{} << no_cell.arg(3).arg("B");
        // The message lists the wanted names in the order of read_columns, so the text is built
        // from that list.
        QTest::newRow("none of the columns")
            << QByteArray("X,Y\n1,2\n") << Table{}
            << QStringLiteral("The file has none of the columns ") + read_columns.join(QLatin1String(", ")) +
                   QLatin1Char('.');
    }

    void columns()
    {
        QFETCH(QByteArray, content);
        // The alias Table is needed in this macro: the comma in the full QHash type would split
        // its arguments.
        QFETCH(Table, expected);
        QFETCH(QString, error);
        const QString path = write_file(content);
        QVERIFY(!path.isEmpty());
        QCsvReader reader;
        reader.wanted_columns = read_columns;
        // A leftover column from before the load must be gone afterwards, whether the file is
        // read, empty or refused.
        reader.columns.insert(QStringLiteral("stale"), {1});
        reader.load_file(path);
        QCOMPARE(reader.columns, expected);
        QCOMPARE(reader.error, error);
    }

    // A header of a million names over 2,000 rows: only the wanted columns get a list, so the
    // load takes kilobytes for them, not 16 GB for the header's width.
    void wide_header_allocates_only_the_wanted_columns()
    {
        constexpr int rows = 2000;
        QByteArray content("Time(s),Ax(m/s2)");
        // A million commas make 1,000,002 header fields. A list of 2,000 doubles of 8 bytes for
        // each would come to the 16 GB.
        content += QByteArray(1000000, ',');
        content += "\n";
        for (int i = 0; i < rows; ++i)
            content += QByteArray::number(i * 0.01, 'f', 2) + ",1." + QByteArray::number(i % 7) + '\n';
        const QString path = write_file(content);
        QVERIFY(!path.isEmpty());
        QCsvReader reader;
        reader.wanted_columns = {"Time(s)", "Ax(m/s2)", "Az(m/s2)"};
        reader.load_file(path);
        QCOMPARE(reader.error, QString());
        // Az(m/s2) is wanted but not in the header; it gets no entry and does not cause a refusal.
        QCOMPARE(reader.columns.size(), 2);
        QCOMPARE(reader.columns.value(QStringLiteral("Ax(m/s2)")).size(), rows);
        // Row 9 was written as 1. followed by 9 % 7 = 2, hence 1.2.
        QCOMPARE(reader.columns.value(QStringLiteral("Ax(m/s2)")).at(9), 1.2);
        QCOMPARE(reader.columns.value(QStringLiteral("Time(s)")).last(), (rows - 1) * 0.01);
    }

    // The reader's thread: a load emits DataLoaded, a missing file too, with an empty table
    // and no warning.
    void thread_emits_data_loaded()
    {
        QCsvReader reader;
        reader.wanted_columns = read_columns;
        LoadedCount loaded(reader);
        reader.file_name = write_file("T,V\n0,1\n1,2\n");
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count, 1, 10000);
        // DataLoaded can arrive while the thread is still finishing, and start() does nothing on a
        // running thread, so the second load depends on this wait.
        reader.wait();
        QCOMPARE(reader.columns.value(QStringLiteral("V")), QList<double>({1, 2}));

        reader.file_name = dir.filePath(QStringLiteral("missing.csv"));
        // Set after the first load, this makes a warning during the load of the missing file fail
        // the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count, 2, 10000);
        reader.wait();
        QVERIFY(reader.columns.isEmpty());
    }

    // A header or row past 8 MiB refuses the file, says which line, and leaves the table empty;
    // a line just within the bound is read. Through the thread, the load still ends with
    // DataLoaded.
    void long_lines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("refused_line");  // 0: read
        QTest::addColumn<int>("rows");
        constexpr int bound = 8 << 20;
        const QByteArray commas(bound, ',');
        // The A before the commas makes this header one byte longer than the bound.
        QTest::newRow("header of commas") << QByteArray("A") + commas + "\n1\n" << 1 << 0;
        QTest::newRow("long row") << QByteArray("A,B\n1,2\n") + QByteArray(bound + 1, '7') + "\n3,4\n" << 3 << 0;
        QTest::newRow("long last line, no line feed") << QByteArray("\nA,B\n1,2\n") + QByteArray(bound + 1, ' ') << 4 << 0;
        // The row is 2 + (bound - 3) + 1 = bound bytes without its line feed, the longest that
        // must still be read.
        QTest::newRow("row at the bound") << QByteArray("A,B\n1,") + QByteArray(bound - 3, ' ') + "2\n3,4\n" << 0 << 2;
    }

    void long_lines()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, refused_line);
        QFETCH(int, rows);
        const QString path = write_file(content);
        QVERIFY(!path.isEmpty());
        QCsvReader reader;
        reader.wanted_columns = read_columns;
        const QString reason =
            refused_line
                ? QStringLiteral("Line %1 of %2 is longer than 8 MiB: the file is not loaded.").arg(refused_line).arg(path)
                : QString();
        if (refused_line)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(reason));
        else
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        reader.load_file(path);
        QCOMPARE(reader.error, reason);
        QCOMPARE(reader.columns.value(QStringLiteral("A")).size(), rows);
        if (!rows)
            QVERIFY(reader.columns.isEmpty());

        LoadedCount loaded(reader);
        reader.file_name = path;
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count, 1, 60000);
        reader.wait();
        QCOMPARE(reader.columns.value(QStringLiteral("A")).size(), rows);
    }

    // A file larger than one read, with rows that straddle the reads and one row longer than
    // a read, keeps every value in its place.
    void rows_across_reads()
    {
        constexpr int rows = 400000;
        // At two bytes a field the row stays below the 8 MiB bound, so it is read, and its fields
        // beyond the three header columns are ignored.
        constexpr int wide = 2500000;  // fields of the long row, about 5 MB
        QByteArray content("I,V,W\n");
        content.reserve(rows * 20 + wide * 2);
        for (int i = 0; i < rows; ++i) {
            content += QByteArray::number(i) + ',' + QByteArray::number(i * 0.25, 'f', 2) + ",0\n";
            if (i == rows / 2) {
                content += "-1,-2,-3";
                for (int k = 0; k < wide; ++k)
                    content += ",9";
                content += '\n';
            }
        }
        QCsvReader reader;
        reader.wanted_columns = read_columns;
        reader.load_file(write_file(content));
        const QList<double> index = reader.columns.value(QStringLiteral("I"));
        const QList<double> value = reader.columns.value(QStringLiteral("V"));
        const QList<double> w = reader.columns.value(QStringLiteral("W"));
        QCOMPARE(index.size(), rows + 1);
        QCOMPARE(value.size(), rows + 1);
        int i = 0;
        for (qsizetype r = 0; r < index.size(); ++r) {
            // The long row follows the row for i = 200000, so it sits at index 200001. Skipping
            // ++i there keeps i in step: index 200002 must hold 200001. A lost, doubled or shifted
            // row would break the match from there on.
            if (r == rows / 2 + 1) {
                QCOMPARE(index[r], -1.0);
                QCOMPARE(w[r], -3.0);
                continue;
            }
            QCOMPARE(index[r], double(i));
            QCOMPARE(value[r], i * 0.25);
            QCOMPARE(w[r], 0.0);
            ++i;
        }
    }
};

// A QCoreApplication without a GUI is enough: the queued DataLoaded calls need just an event loop.
QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
