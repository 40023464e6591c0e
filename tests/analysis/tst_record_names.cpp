// The rules that name PC-recording files and the status text a recording starts with.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "RecordNames.h"
#include "RecordingRate.h"

// Checks the file names and the status text of a recording as plain values, with no window or
// board. Qt Test runs each private slot as a test and first calls the slot of the same name ending
// in _data, whose rows the test then fetches by column name. The name table already holds finished
// results, so its test only compares; the rate table holds inputs, from which its test fills a
// RecordingRate. The folder test stands alone because it needs a real directory on disk.
class TestRecordNames : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void automatic_folder();
    void rate_message_data();
    void rate_message();
};

void TestRecordNames::names_data()
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    RecordNames names;
    // A fixed clock makes the stamped names predictable; its one-digit month, day, minute and
    // second also show the zero padding, as in 14-03-07.
    names.clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7)); };
    // Expected folder for automatic names that are given none; it depends on the directory the
    // test is started from.
    const QString record = QDir::currentPath() + QStringLiteral("/Record");

    QTest::newRow("suffix added") << RecordNames::with_csv_suffix(QStringLiteral("log")) << QStringLiteral("log.csv");
    QTest::newRow("suffix test is case-sensitive")
        << RecordNames::with_csv_suffix(QStringLiteral("LOG.CSV")) << QStringLiteral("LOG.CSV.csv");
    QTest::newRow("suffix kept") << RecordNames::with_csv_suffix(QStringLiteral("/a/b.csv")) << QStringLiteral("/a/b.csv");
    QTest::newRow("stamp") << RecordNames::stamp(names.clock()) << QStringLiteral("_2024-05-01_14-03-07");
    QTest::newRow("automatic data")
        << names.automatic_name(RecordNames::Data, QStringLiteral("/data"), QStringLiteral("X"))
        << QStringLiteral("/data/Recorded_Data_X_2024-05-01_14-03-07.csv");
    QTest::newRow("automatic interrupts")
        << names.automatic_name(RecordNames::Interrupts, QStringLiteral("/data"), QStringLiteral("X"))
        << QStringLiteral("/data/Recorded_Interrupts_X_2024-05-01_14-03-07.csv");
    // The sensor text is dropped but its separator stays, hence two underscores before the date:
    // one from the separator, one that opens the stamp.
    QTest::newRow("automatic magnet has no sensor text")
        << names.automatic_name(RecordNames::Magnet, QStringLiteral("/data"), QStringLiteral("X"))
        << QStringLiteral("/data/Recorded_Magnet__2024-05-01_14-03-07.csv");
    QTest::newRow("automatic name without a folder")
        << names.automatic_name(RecordNames::Data, QString(), QStringLiteral("X"))
        << record + QStringLiteral("/Recorded_Data_X_2024-05-01_14-03-07.csv");
    // The leading "../../" comes out as four underscores, one for each ".." and each "/", after
    // the separator's own. The colon, backslash and newline become one each, so a model name
    // cannot add folders to the path.
    QTest::newRow("model name with separators")
        << names.automatic_name(RecordNames::Data, QStringLiteral("/data"), QStringLiteral("../../etc/x:y\\z\n"))
        << QStringLiteral("/data/Recorded_Data_____etc_x_y_z__2024-05-01_14-03-07.csv");
    QTest::newRow("start default")
        << RecordNames::start_default(RecordNames::Interrupts, QStringLiteral("A/B"))
        << QStringLiteral("Recorded_Interrupts_A_B.csv");
    // Unlike the automatic name, the separator goes with the sensor text here, and no stamp is
    // added.
    QTest::newRow("start default of the magnet file")
        << RecordNames::start_default(RecordNames::Magnet, QStringLiteral("A")) << QStringLiteral("Recorded_Magnet.csv");
    QTest::newRow("plain name") << RecordNames::plain_name(RecordNames::Magnet, QStringLiteral("/d"))
                                << QStringLiteral("/d/Recorded_Magnet.csv");
}

void TestRecordNames::names()
{
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

void TestRecordNames::automatic_folder()
{
    // The directory exists for the length of this test and is deleted with its contents when dir
    // goes out of scope.
    QTemporaryDir dir;
    const QString record = QDir::currentPath() + QStringLiteral("/Record");
    // Only the folder has to exist: run1.csv itself is never created.
    QCOMPARE(RecordNames::automatic_folder(dir.path() + QStringLiteral("/run1.csv")), dir.path());
    QCOMPARE(RecordNames::automatic_folder(dir.path() + QStringLiteral("/missing/run1.csv")), record);
    // A bare file name carries no folder, so the result is the Record folder and not the current
    // directory.
    QCOMPARE(RecordNames::automatic_folder(QStringLiteral("run1.csv")), record);
    QCOMPARE(RecordNames::automatic_folder(QString()), record);
}

void TestRecordNames::rate_message_data()
{
    QTest::addColumn<int>("flags");  // bit 0 sample rate, bit 1 data rate
    QTest::addColumn<bool>("drdy");
    QTest::addColumn<QString>("sample_text");  // "-": no entry
    QTest::addColumn<QString>("data_text");
    QTest::addColumn<bool>("decimation");
    QTest::addColumn<QString>("decimation_text");
    QTest::addColumn<QString>("message");
    const QString none = QStringLiteral("-");
    const QString sample = QStringLiteral("Recording with 100 Hz sample rate...");
    const QString data = QStringLiteral("Recording with 2000 Hz data rate...");
    // With both rates present, the pacing picks which one is named; the next rows show the other
    // standing in when the picked one has no entry.
    QTest::newRow("both, timer pacing") << 3 << false << "100" << "2000" << false << "" << sample;
    QTest::newRow("both, data-ready pacing") << 3 << true << "100" << "2000" << false << "" << data;
    QTest::newRow("both, no data-rate entry") << 3 << true << "100" << none << false << "" << sample;
    QTest::newRow("both, no sample-rate entry") << 3 << false << none << "2000" << false << "" << data;
    QTest::newRow("both, neither entry") << 3 << false << none << none << false << "" << QString();
    QTest::newRow("sample rate only") << 1 << true << "100" << "2000" << false << "" << sample;
    // The first combo's text stands in only when the sample rate is the sole rate; with both flags
    // set and neither entry, the message is empty.
    QTest::newRow("sample rate only, no entry: first combo")
        << 1 << true << none << none << false << "" << QStringLiteral("Recording with first Hz sample rate...");
    QTest::newRow("data rate only") << 2 << false << "100" << "2000" << false << "" << data;
    // The divisor is the decimation text plus one: "3" gives 2000 / 4, and text that is no number
    // counts as 0 and gives 2000 / 1.
    QTest::newRow("data rate with decimation")
        << 2 << false << none << "2000" << true << "3" << QStringLiteral("Recording with (2000 / 4) Hz data rate...");
    QTest::newRow("decimation text not a number")
        << 2 << false << none << "2000" << true << "x" << QStringLiteral("Recording with (2000 / 1) Hz data rate...");
    QTest::newRow("decimation ignored with both rates") << 3 << true << "100" << "2000" << true << "3" << data;
    QTest::newRow("neither flag") << 0 << true << "100" << "2000" << false << "" << QString();
}

void TestRecordNames::rate_message()
{
    QFETCH(int, flags);
    QFETCH(bool, drdy);
    QFETCH(QString, sample_text);
    QFETCH(QString, data_text);
    QFETCH(bool, decimation);
    QFETCH(QString, decimation_text);
    QFETCH(QString, message);

    RecordingRate rate;
    rate.sensor = true;
    rate.has_sample_rate = flags & 1;
    rate.has_data_rate = flags & 2;
    rate.drdy_pacing = drdy;
    // For "-" the field is left as constructed, which is how a missing entry differs from an entry
    // with some text.
    if (sample_text != QLatin1String("-"))
        rate.sample_rate_text = sample_text;
    if (data_text != QLatin1String("-"))
        rate.data_rate_text = data_text;
    // Set for every row, so a row that expects another message also proves this text does not leak
    // into it.
    rate.first_combo_text = QStringLiteral("first");
    rate.decimation_range = decimation;
    rate.decimation_text = decimation_text;
    QCOMPARE(rate.message(), message);

    // The same rates without a sensor must give no message, whatever the row expected above.
    rate.sensor = false;
    QCOMPARE(rate.message(), QString());
}

// Runs without a GUI application, since nothing here creates a widget.
QTEST_GUILESS_MAIN(TestRecordNames)
#include "tst_record_names.moc"
