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
        connect(&reader, &QCsvReader::DataLoaded, this, [this] { ++count; }, Qt::QueuedConnection);
    }
    int count = 0;
};

}  // namespace

class TestCsvReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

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
        QVERIFY(dir.isValid());
    }

    void columns_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Table>("expected");

        QTest::newRow("two columns") << QByteArray("Time(s),Ax(m/s2)\n0,1.5\n0.001,2.5\n")
                                     << Table{{"Time(s)", {0, 0.001}}, {"Ax(m/s2)", {1.5, 2.5}}};
        QTest::newRow("header only") << QByteArray("Time(s),Ax(m/s2)\n") << Table{};
        QTest::newRow("empty file") << QByteArray() << Table{};
        QTest::newRow("short row leaves 0") << QByteArray("A,B\n7\n1,2\n") << Table{{"A", {7, 1}}, {"B", {0, 2}}};
        QTest::newRow("extra fields ignored") << QByteArray("A,B\n1,2,3,4\n") << Table{{"A", {1}}, {"B", {2}}};
        QTest::newRow("repeated header keeps the later column")
            << QByteArray("A,B,A\n1,2,3\n4,5,6\n") << Table{{"A", {3, 6}}, {"B", {2, 5}}};
        QTest::newRow("empty and blank lines are no rows")
            << QByteArray("\n  \nA,B\n\n1,2\n   \n\r\n3,4\n\n\n") << Table{{"A", {1, 3}}, {"B", {2, 4}}};
        QTest::newRow("only blank lines after the header") << QByteArray("A,B\n\n \n") << Table{};
        QTest::newRow("CRLF, blanks, signs, not-a-number fields")
            << QByteArray("\xEF\xBB\xBF" "A,B,C\r\n 1.5 ,x,\r\n+2,-3e-2,nan\r\n1e999,++1,.5\r\n")
            << Table{{"A", {1.5, 2, 0}}, {"B", {0, -0.03, 0}}, {"C", {0, 0, 0.5}}};
        QTest::newRow("last line without line feed") << QByteArray("A\n1\n2") << Table{{"A", {1, 2}}};
        QTest::newRow("empty header fields kept") << QByteArray("A,,B\n1,2,3\n")
                                                  << Table{{"A", {1}}, {"", {2}}, {"B", {3}}};
    }

    void columns()
    {
        QFETCH(QByteArray, content);
        QFETCH(Table, expected);
        const QString path = write_file(content);
        QVERIFY(!path.isEmpty());
        QCsvReader reader;
        reader.columns.insert(QStringLiteral("stale"), {1});
        reader.load_file(path);
        QCOMPARE(reader.columns, expected);
    }

    // The reader's thread: a load emits DataLoaded, a missing file too, with an empty table
    // and no warning.
    void thread_emits_data_loaded()
    {
        QCsvReader reader;
        LoadedCount loaded(reader);
        reader.file_name = write_file("T,V\n0,1\n1,2\n");
        reader.start();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count, 1, 10000);
        reader.wait();
        QCOMPARE(reader.columns.value(QStringLiteral("V")), QList<double>({1, 2}));

        reader.file_name = dir.filePath(QStringLiteral("missing.csv"));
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
        QTest::newRow("header of commas") << QByteArray("A") + commas + "\n1\n" << 1 << 0;
        QTest::newRow("long row") << QByteArray("A,B\n1,2\n") + QByteArray(bound + 1, '7') + "\n3,4\n" << 3 << 0;
        QTest::newRow("long last line, no line feed") << QByteArray("\nA,B\n1,2\n") + QByteArray(bound + 1, ' ') << 4 << 0;
        QTest::newRow("row at the bound") << QByteArray("A,B\n1") + QByteArray(bound - 1, ' ') + "\n3,4\n" << 0 << 2;
    }

    void long_lines()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, refused_line);
        QFETCH(int, rows);
        const QString path = write_file(content);
        QVERIFY(!path.isEmpty());
        QCsvReader reader;
        if (refused_line)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Line %1 of %2 is longer than 8 MiB: the file is not loaded.")
                                                              .arg(refused_line)
                                                              .arg(path)));
        else
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        reader.load_file(path);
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
        constexpr int wide = 2500000;  // fields of the long row, about 5 MB
        QByteArray content("I,V,W\n");
        content.reserve(rows * 20 + wide * 2);
        for (int i = 0; i < rows; ++i) {
            content += QByteArray::number(i) + ',' + QByteArray::number(i * 0.25, 'f', 2) + '\n';
            if (i == rows / 2) {
                content += "-1,-2,-3";
                for (int k = 0; k < wide; ++k)
                    content += ",9";
                content += '\n';
            }
        }
        QCsvReader reader;
        reader.load_file(write_file(content));
        const QList<double> index = reader.columns.value(QStringLiteral("I"));
        const QList<double> value = reader.columns.value(QStringLiteral("V"));
        const QList<double> w = reader.columns.value(QStringLiteral("W"));
        QCOMPARE(index.size(), rows + 1);
        QCOMPARE(value.size(), rows + 1);
        int i = 0;
        for (qsizetype r = 0; r < index.size(); ++r) {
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

QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
