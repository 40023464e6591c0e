// Register configuration files (".klrc") through the real window: the bytes of a save, the
// save's file name and failure, the load of good files in either base, and the refusals, each
// with its text, leaving the map unlocked and every cell as it was.
#include <QtTest>

#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

#include "../app/SystemReason.h"
#include "RegisterMapWindow.h"

using namespace register_test;

namespace {

// Boxes are compared whole with these texts, so spelling, punctuation and case count: a letter
// changed here must change in the window too, or the tests that expect the text fail.
const QString title = QStringLiteral("Load sensor registery");
const QString save_title = QStringLiteral("Save sensor registery");
const QString open_failed = QStringLiteral("Load sensor registery file failed. select a valid file.");
// Expected when the lines do not fit the rows: too many lines, a blank line before a register
// line, an overlong line, or an address that is unreadable or not that of the row.
const QString rows_differ = QStringLiteral("Load sensor registery file corrupted. select a valid file.");
// Expected when a line has its row's address but another name, or a value that cannot be read.
const QString fields_differ = QStringLiteral("Load sensor registery file failed. file is corrupted. select a valid file.");
// Also the expected answer to an empty or binary file, since the family is compared before any
// register line and nothing there matches it.
const QString other_family = QStringLiteral(
    "current sensor family and loaded registery configuration file sensor family is not equal. cannot load it.");
const QString other_model = QStringLiteral(
    "current sensor model and loaded registery configuration file sensor model is not equal. cannot load it.");
const QString loaded_text = QStringLiteral(
    "sensor registery configuration file successfully loaded. click on \"Write Map\" to apply configuration on sensor.");

// Family, comma, model, line feed. Tests put register lines after it, so it has to stay the first
// part of the bytes.
const QByteArray sensor_line = "TVA6xx(D),TVA685\n";
// In a register line the third field is the value a load shows; the fourth can differ from it, as
// 0x08 and 0x00 do for POWER.
const QByteArray id_line = "0x00,DEVICE_ID,0x61,0x61,r,\n";
const QByteArray rate_line = "0x2C,RATE,0x0A,0x0A,w,\n";
const QByteArray power_line = "0x2D,POWER,0x08,0x00,w,\n";
const QByteArray format_line = "0x31,FORMAT,0x01,0x00,w,\n";
// The order is that of the map's rows. Lines are matched to rows by position, so another order
// would be a refused file.
const QByteArray table_lines = id_line + rate_line + power_line + format_line;

// Also the switch between the two maps: tests that serve both widths pick imu_window() when the
// bytes start with this line.
const QByteArray imu_sensor_line = "TVI73x,TVI731_1Q\n";
const QByteArray imu_first_lines = "0x005C,FILT_CTRL,0x0002,0x0000,w,\n0x0060,MSC_CTRL,0x0101,0x0000,w,\n";

// The last argument lists the models a file may switch to: a file for TVA682 loads and changes the
// combo box, one for TVA999 is refused.
std::unique_ptr<RegisterMapWindow> accel_window()
{
    return std::make_unique<RegisterMapWindow>(accel_family(), QStringLiteral("TVA685"), accel_rows(),
                                               QStringList{"TVA685", "TVA682", "TVA688"});
}

std::unique_ptr<RegisterMapWindow> imu_window()
{
    return std::make_unique<RegisterMapWindow>(imu_family(), QStringLiteral("TVI731_1Q"), imu_rows());
}

// The warning of a save that failed for the system error `error`.
QString save_failed(const QString& path, int error)
{
    // Both texts go into one arg() call, which fills %1 and %2 together, so a path that itself
    // contains "%2" stays as it is.
    return QStringLiteral("Save sensor registery file failed. Cannot write %1: %2.").arg(path, system_reason(error));
}

QString too_wide(int line, const char* field, const char* text, int width)
{
    // Each arg() call fills the lowest markers still open: the line takes %1, the pair %2 and %3,
    // the width %4. Reordering the calls would mix up the texts.
    return QStringLiteral("Load sensor registery file failed. line %1: the %2 \"%3\" does not fit the sensor's "
                          "%4-bit registers. select a valid file.")
        .arg(line)
        .arg(QLatin1String(field), QLatin1String(text))
        .arg(width);
}

// Every cell of the map, bitfield rows included.
QStringList all_cells(RegisterMapWindow& w)
{
    QStringList cells;
    for (int row = 0; row < w.model()->rowCount(); ++row) {
        for (int column = 0; column < 5; ++column)
            cells << w.text(w.cell(row, column));
        // For a row without bitfields the model has no child rows, so the loop adds nothing. Two
        // lists can be compared as long as the map keeps its rows.
        for (int field = 0; field < w.model()->rowCount(w.cell(row, 0)); ++field)
            cells << w.text(w.field_cell(row, field, 2)) << w.text(w.field_cell(row, field, 3));
    }
    return cells;
}

// Returns an empty name if the bytes could not be written. The file is opened without the Text
// flag so that CR and LF arrive exactly as the test gives them, and it is closed when the function
// returns, before a load reads it.
QString write_file(RegisterMapWindow& w, const QByteArray& bytes)
{
    const QString path = w.folder.filePath(QStringLiteral("map.klrc"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

// Drives saves and loads through a window built anew for each data row, so no lock, edit or file
// passes from one row to the next. A test sets the user's answer to a file dialog, clicks or calls
// load(), then reads the boxes shown, the cells, the lock and the frames sent. Files live in the
// window's own folder. Every refusal is checked against a state recorded before the load, and a
// good load against the four rows of the 8-bit map.
class TestRegisterFile : public QObject
{
    Q_OBJECT

private slots:
    // Expected values are written in hexadecimal for decimal files too, because the test leaves
    // the window in its starting base. Rows without a line in the file keep the table's 0x61,
    // 0x0A, 0x08 and 0x01.
    void good_files_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("model");
        QTest::newRow("hexadecimal") << sensor_line + id_line + rate_line + "0x2D,POWER,0x00,0x00,w,\n"
                                            + "0x31,FORMAT,0x81,0x00,w,\n"
                                     << QStringList{"0x61", "0x0A", "0x00", "0x81"} << "TVA685";
        // Padded decimal numbers are read as decimal: "  5" shows as 0x05, and " 97" is the 0x61
        // of DEVICE_ID.
        QTest::newRow("decimal") << sensor_line + "0x00,DEVICE_ID, 97, 97,r,\n0x2C,RATE,  5, 10,w,\n"
                                        "0x2D,POWER,  8,  0,w,\n0x31,FORMAT,  2,  0,w,\n"
                                 << QStringList{"0x61", "0x05", "0x08", "0x02"} << "TVA685";
        // POWER and FORMAT have no line here, so they show 0x08 and 0x01 from the table.
        QTest::newRow("fewer lines than rows") << sensor_line + id_line + "0x2C,RATE,0x03,0x0A,w,\n"
                                               << QStringList{"0x61", "0x03", "0x08", "0x01"} << "TVA685";
        QTest::newRow("sensor line alone") << sensor_line << QStringList{"0x61", "0x0A", "0x08", "0x01"} << "TVA685";
        QTest::newRow("sensor line alone, no line end")
            << sensor_line.chopped(1) << QStringList{"0x61", "0x0A", "0x08", "0x01"} << "TVA685";
        // The model is taken over even when no register line follows and the sensor line has no
        // end.
        QTest::newRow("another model alone, no line end")
            << QByteArray("TVA6xx(D),TVA682") << QStringList{"0x61", "0x0A", "0x08", "0x01"} << "TVA682";
        // An editor's last line end: blank lines after the last register line hold nothing.
        QTest::newRow("blank line at the end") << sensor_line + id_line + "0x2C,RATE,0x03,0x0A,w,\n\n"
                                               << QStringList{"0x61", "0x03", "0x08", "0x01"} << "TVA685";
        QTest::newRow("blank lines at the end, CR LF and blanks")
            << sensor_line + id_line + "0x2C,RATE,0x03,0x0A,w,\r\n\r\n  \n\t\r\n"
            << QStringList{"0x61", "0x03", "0x08", "0x01"} << "TVA685";
        QTest::newRow("blank line after the sensor line alone") << sensor_line + "\n"
                                                                << QStringList{"0x61", "0x0A", "0x08", "0x01"} << "TVA685";
        // A read-only register's line is checked, and its value left alone.
        QTest::newRow("read-only register") << sensor_line + "0x00,DEVICE_ID,0x62,0x61,r,\n"
                                            << QStringList{"0x61", "0x0A", "0x08", "0x01"} << "TVA685";
        QTest::newRow("another model of the family") << "TVA6xx(D),TVA682\n" + id_line + "0x2C,RATE,0x04,0x0A,w,\n"
                                                     << QStringList{"0x61", "0x04", "0x08", "0x01"} << "TVA682";
        QTest::newRow("carriage returns on register lines")
            << sensor_line + "0x00,DEVICE_ID,0x61,0x61,r,\r\n0x2C,RATE,0x01,0x0A,w,\r\n"
            << QStringList{"0x61", "0x01", "0x08", "0x01"} << "TVA685";
        // Saved by an editor that ends lines with CR LF, three fields to a line.
        QTest::newRow("CR LF throughout") << QByteArray("TVA6xx(D),TVA682\r\n0x00,DEVICE_ID,0x61\r\n0x2C,RATE,0x07\r\n"
                                                        "0x2D,POWER,0x00\r\n0x31,FORMAT,0x81\r\n")
                                          << QStringList{"0x61", "0x07", "0x00", "0x81"} << "TVA682";
        // Saved by an editor that ends lines with CR alone: the sensor line is the first line,
        // not the whole file.
        QTest::newRow("CR throughout") << QByteArray("TVA6xx(D),TVA682\r0x00,DEVICE_ID,0x61\r0x2C,RATE,0x07\r"
                                                     "0x2D,POWER,0x00\r0x31,FORMAT,0x81\r")
                                       << QStringList{"0x61", "0x07", "0x00", "0x81"} << "TVA682";
        // The first line has to end at its CR even though LF ends the others. Split at LF alone,
        // the DEVICE_ID line would become part of the model's name.
        QTest::newRow("CR after the sensor line, LF after the rest")
            << QByteArray("TVA6xx(D),TVA685\r") + id_line + "0x2C,RATE,0x03,0x0A,w,\n"
            << QStringList{"0x61", "0x03", "0x08", "0x01"} << "TVA685";
        // The last register line ends at the first of the three CRs; the other two make blank
        // lines, which are allowed as nothing follows.
        QTest::newRow("CR throughout, blank lines at the end")
            << QByteArray("TVA6xx(D),TVA685\r0x00,DEVICE_ID,0x61,0x61,r,\r0x2C,RATE,0x04,0x0A,w,\r\r\r")
            << QStringList{"0x61", "0x04", "0x08", "0x01"} << "TVA685";
    }
    void good_files()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, values);
        QFETCH(QString, model);
        auto w = accel_window();
        QVERIFY(w->build());
        // Row 2 is POWER. With "sensor line alone" it must show 0x08 again; a load that wrote just
        // the rows named in the file would leave 0x0F.
        QVERIFY(w->edit(w->cell(2, 2), QStringLiteral("0x0F")));  // unlocked: dropped by the load
        const QString path = write_file(*w, bytes);
        QVERIFY(w->load(path));

        QStringList shown;
        for (int row = 0; row < 4; ++row)
            shown << w->value(row);
        QCOMPARE(shown, values);
        // Bitfields show the fields of the loaded value.
        QCOMPARE(w->field_value(1, 0), values[1]);
        // The second field of FORMAT is 1 for 0x81 and 0 for the other values used, 0x01 and 0x02,
        // so it shows that a loaded value is split into its fields.
        QCOMPARE(w->field_value(3, 1), values[3] == QStringLiteral("0x81") ? QStringLiteral("0x01") : QStringLiteral("0x00"));
        // The test never clicks the lock, so a successful load is what locks the map.
        QVERIFY(w->window->txb->register_map_locked);
        QCOMPARE(w->combo("comboBox_sensor")->currentText(), model);
        QCOMPARE(w->user.boxes.size(), std::size_t(1));
        QCOMPARE(w->user.boxes[0].icon, QMessageBox::Information);
        QCOMPARE(w->user.boxes[0].title, title);
        QCOMPARE(w->user.boxes[0].text, loaded_text);
        // The table is unchanged: only the view shows the file.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(w->table()[std::size_t(row)].value, accel_rows()[row].value);
    }

    // Each row gives the file, whether the map is locked before the load, and the one warning
    // expected. Most rows differ from a good file in a single place, so the text tells which check
    // refused it.
    void refused_files_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("locked_before");
        QTest::addColumn<QString>("warning");
        // Address, name and value are those of row 0, and a fourth field of 5000 bytes follows.
        // The refusal is the one for rows, not the one for fields.
        QByteArray long_line = "0x00,DEVICE_ID,0x61,";
        long_line += QByteArray(5000, 'x') + "\n";
        QByteArray binary;
        // 7 and 256 share no factor, so 600 steps of 7 pass through every byte value at least
        // twice, among them zero, CR, LF and comma.
        for (int i = 0; i < 600; ++i)
            binary += char(i * 7);
        QTest::newRow("more lines than rows") << sensor_line + table_lines + "0x40,EXTRA,0x00,0x00,w,\n" << false
                                              << rows_differ;
        QTest::newRow("empty line") << sensor_line + id_line + "\n" + rate_line << false << rows_differ;
        // Two CRs in a row are a blank line, not one line end, so this is refused as its LF
        // counterpart is.
        QTest::newRow("empty line, CR throughout")
            << QByteArray("TVA6xx(D),TVA685\r0x00,DEVICE_ID,0x61,0x61,r,\r\r0x2C,RATE,0x0A,0x0A,w,\r") << false
            << rows_differ;
        // The text for fields proves that the file was split at CR: taken as one line, it would
        // have been refused for its model.
        QTest::newRow("another name, CR throughout")
            << QByteArray("TVA6xx(D),TVA685\r0x00,DEVICE,0x61,0x61,r,\r") << false << fields_differ;
        QTest::newRow("blank lines, then a register line") << sensor_line + id_line + "\n \n" + rate_line + "\n"
                                                          << false << rows_differ;
        QTest::newRow("another family") << "TVA720,TVA720\n" + table_lines << false << other_family;
        QTest::newRow("model not listed") << "TVA6xx(D),TVA999\n" + table_lines << true << other_model;
        QTest::newRow("unparsable address") << sensor_line + "zz,DEVICE_ID,0x61,0x61,r,\n" << false << rows_differ;
        // A valid register in the wrong place: the first register line belongs to row 0 at 0x00,
        // and RATE is not looked up by its address.
        QTest::newRow("address of another row") << sensor_line + "0x2C,RATE,0x0A,0x0A,w,\n" << false << rows_differ;
        QTest::newRow("another name") << sensor_line + "0x00,DEVICE,0x61,0x61,r,\n" << true << fields_differ;
        QTest::newRow("unparsable value") << sensor_line + id_line + "0x2C,RATE,zz,0x0A,w,\n" << false << fields_differ;
        // Three good lines come before the bad one, and still no cell may change: the whole file
        // has to be checked before the first value is shown.
        QTest::newRow("last line bad") << sensor_line + id_line + rate_line + power_line + "0x31,FORMAT,,\n" << false
                                       << fields_differ;
        QTest::newRow("5000-byte line") << sensor_line + long_line << false << rows_differ;
        QTest::newRow("binary file") << binary << false << other_family;
        QTest::newRow("empty file") << QByteArray() << false << other_family;
        // Numbers wider than the registers: cut, they would show and write what the file does not hold.
        QTest::newRow("8-bit: value of 17 bits") << sensor_line + id_line + "0x2C,RATE,0x12345,0x0A,w,\n" << true
                                                 << too_wide(3, "value", "0x12345", 8);
        // 256 is the first number past 8 bits; cut to the register it would turn into 0.
        QTest::newRow("8-bit: value 256") << sensor_line + id_line + rate_line + "0x2D,POWER, 256,  0,w,\n" << false
                                          << too_wide(4, "value", "256", 8);
        // Read-only values are checked for width as well. Cut to 8 bits, 0x161 would be 0x61, the
        // very value the register has, and the error would pass unseen.
        QTest::newRow("8-bit: read-only value 0x161") << sensor_line + "0x00,DEVICE_ID,0x161,0x61,r,\n" << false
                                                      << too_wide(2, "value", "0x161", 8);
        // Cut to 16 or to 8 bits this address is 0x2C, the right one for the row, so the width has
        // to be checked on the full number before addresses are compared.
        QTest::newRow("8-bit: address 0x1002C") << sensor_line + id_line + "0x1002C,RATE,0x0A,0x0A,w,\n" << false
                                                << too_wide(3, "address", "0x1002C", 8);
        // Cut to 8 bits, 0x100 is 0x00 and would match row 0.
        QTest::newRow("8-bit: address 0x100") << sensor_line + "0x100,DEVICE_ID,0x61,0x61,r,\n" << false
                                              << too_wide(2, "address", "0x100", 8);
        QTest::newRow("16-bit: value 0x10002") << imu_sensor_line + "0x005C,FILT_CTRL,0x10002,0x0000,w,\n" << true
                                               << too_wide(2, "value", "0x10002", 16);
        // A three-field line ends in the value, so the CR LF stands right after the number; the
        // warning must quote "65536" without it.
        QTest::newRow("16-bit: value 65536, CR LF") << imu_sensor_line + imu_first_lines + "0x0070,GPIO_CTRL,65536\r\n"
                                                    << false << too_wide(4, "value", "65536", 16);
        QTest::newRow("16-bit: address 0x10060") << imu_sensor_line + "0x005C,FILT_CTRL,0x0002,0x0000,w,\n"
                                                    "0x10060,MSC_CTRL,0x0101,0x0000,w,\n"
                                                 << false << too_wide(3, "address", "0x10060", 16);
    }
    void refused_files()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, locked_before);
        QFETCH(QString, warning);
        // A file of the 16-bit family goes to its map, any other to the 8-bit one.
        auto w = bytes.startsWith(imu_sensor_line) ? imu_window() : accel_window();
        QVERIFY(w->build());
        const QString model = w->combo("comboBox_sensor")->currentText();
        // A refusal must also unlock a map that was locked; rows with true check that change, the
        // others that the map stays unlocked.
        if (locked_before)
            w->click("pushButton_lock");
        // Taken after the lock click and before the load, so a difference later can come from the
        // load alone.
        const QStringList before = all_cells(*w);
        const QString path = write_file(*w, bytes);
        // load() returns false for an empty name too, without a box, so a failed write has to be
        // caught here.
        QVERIFY(!path.isEmpty());
        QVERIFY(!w->load(path));
        QCOMPARE(w->user.boxes.size(), std::size_t(1));
        QCOMPARE(w->user.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(w->user.boxes[0].title, title);
        QCOMPARE(w->user.boxes[0].text, warning);
        QVERIFY(!w->window->txb->register_map_locked);
        QVERIFY(!w->child<QPushButton>("pushButton_write_register_map")->isEnabled());
        QCOMPARE(all_cells(*w), before);
        QCOMPARE(w->combo("comboBox_sensor")->currentText(), model);
        // Nothing of the file reaches the sensor: locked again, the map writes nothing.
        w->click("pushButton_lock");
        w->click("pushButton_write_register_map");
        // The refusal left the map unlocked, so the click above locks it in every row. The cells
        // still equal the table, which leaves Write Map nothing to send.
        QVERIFY(w->sent().isEmpty());
    }

    // Values that fill the register width load whole, and Write Map sends them as the file has them.
    void widest_values_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("frames");
        // The frame is the address and then the value: 31 and ff. The three lines before FORMAT
        // repeat the table's values and cause no frame.
        QTest::newRow("8-bit 0xFF") << sensor_line + id_line + rate_line + power_line + "0x31,FORMAT,0xFF,0x00,w,\n"
                                    << with_requests({"S W 31ff"});
        QTest::newRow("8-bit 255, CR LF") << QByteArray("TVA6xx(D),TVA685\r\n0x00,DEVICE_ID,0x61\r\n0x2C,RATE,255\r\n")
                                          << with_requests({"S W 2cff"});
        // 16-bit addresses go out low byte first: 0x0070 becomes 7000. FILT_CTRL and MSC_CTRL are
        // loaded with the values they have, so they are not sent.
        QTest::newRow("16-bit 0xFFFF") << imu_sensor_line + imu_first_lines + "0x0070,GPIO_CTRL,0xFFFF,0x0000,w,\n"
                                       << with_requests({"S W 7000ffff"});
        QTest::newRow("16-bit 65535") << imu_sensor_line + "0x005C,FILT_CTRL,65535,0,w,\n" << with_requests({"S W 5c00ffff"});
    }
    void widest_values()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, frames);
        auto w = bytes.startsWith(imu_sensor_line) ? imu_window() : accel_window();
        QVERIFY(w->build());
        QVERIFY(w->load(write_file(*w, bytes)));
        QCOMPARE(w->user.boxes.size(), std::size_t(1));
        QCOMPARE(w->user.boxes[0].text, loaded_text);
        // Drops the frames sent up to here, so that the comparison covers Write Map alone.
        w->forget_sent();
        w->click("pushButton_write_register_map");
        QCOMPARE(w->sent(), frames);
    }

    void missing_files()
    {
        auto w = accel_window();
        QVERIFY(w->build());
        // An empty name is a cancelled dialog: nothing is said.
        QVERIFY(!w->load(QString()));
        QVERIFY(w->user.boxes.empty());
        QVERIFY(!w->window->txb->register_map_locked);

        // The first pass runs unlocked, the second locks the map. Unlike a file refused for its
        // content, one that cannot be opened leaves the lock alone.
        for (bool locked : {false, true}) {
            if (locked)
                w->click("pushButton_lock");
            w->user.boxes.clear();
            QVERIFY(!w->load(w->folder.filePath(QStringLiteral("none.klrc"))));
            QCOMPARE(w->user.boxes.size(), std::size_t(1));
            QCOMPARE(w->user.boxes[0].title, title);
            QCOMPARE(w->user.boxes[0].text, open_failed);
            // The lock is left as it was.
            QCOMPARE(w->window->txb->register_map_locked, locked);
        }
        // A folder is not a file.
        w->user.boxes.clear();
        QVERIFY(!w->load(w->folder.path()));
        QCOMPARE(w->user.boxes.size(), std::size_t(1));
    }

    // Saved in one base, loaded in the other, through the buttons; Write Map then sends the
    // loaded values that differ from the table.
    void round_trip_data()
    {
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<QByteArray>("saved");
        // The edit types 10, which is read as decimal in either base: the hexadecimal map saves it
        // as 0x0A, the decimal one as " 10". Addresses are hexadecimal in both files.
        QTest::newRow("hexadecimal") << false
                                     << sensor_line + id_line + rate_line + "0x2D,POWER,0x0A,0x00,w,\n" + format_line;
        QTest::newRow("decimal") << true
                                 << sensor_line + "0x00,DEVICE_ID, 97, 97,r,\n0x2C,RATE, 10, 10,w,\n"
                                                  "0x2D,POWER, 10,  0,w,\n0x31,FORMAT,  1,  0,w,\n";
    }
    void round_trip()
    {
        QFETCH(bool, decimal);
        QFETCH(QByteArray, saved);
        auto w = accel_window();
        QVERIFY(w->build());
        if (decimal)
            w->click("radioButton_dec");
        // The save locks the map; the edit is saved as shown.
        w->click("pushButton_lock");
        QVERIFY(w->edit(w->cell(2, 2), QStringLiteral("10")));
        // Given without a suffix; the save adds ".klrc", the name read back below.
        w->user.chosen_save_file = w->folder.filePath(QStringLiteral("config"));
        w->click("pushButton_save_registery");
        QVERIFY(w->window->txb->register_map_locked);
        QVERIFY(w->user.boxes.empty());
        const QString path = w->folder.filePath(QStringLiteral("config.klrc"));
        QCOMPARE(read_file(path), saved);

        // Unlocked, the map shows the table again; loaded in the other base, the file shows
        // the edit again.
        w->click("pushButton_lock");
        w->window->refresh_register_map(false);
        w->click(decimal ? "radioButton_hex" : "radioButton_dec");
        w->user.chosen_file = path;
        w->click("pushButton_load_registery");
        QCOMPARE(w->user.file_dialogs.last(),
                 title + "|" + QDir::currentPath() + "|Norvane registery configuration file (*.klrc)");
        QCOMPARE(w->user.boxes.size(), std::size_t(1));
        QCOMPARE(w->user.boxes[0].text, loaded_text);
        QCOMPARE(w->value(2), decimal ? QStringLiteral("0x0A") : QStringLiteral(" 10"));
        w->forget_sent();
        w->click("pushButton_write_register_map");
        // One frame, for POWER: the loaded 10 differs from the table's 0x08, while the other three
        // rows equal it.
        QCOMPARE(w->sent(), with_requests({"S W 2d0a"}));
    }

    void save_names_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("suffix added") << "config" << "config.klrc";
        QTest::newRow("suffix kept") << "config.klrc" << "config.klrc";
        // The suffix is compared with case, so ".KLRC" does not count as one and ".klrc" is added
        // after it.
        QTest::newRow("case counts") << "config.KLRC" << "config.KLRC.klrc";
    }
    void save_names()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        auto w = accel_window();
        QVERIFY(w->build());
        w->user.chosen_save_file = w->folder.filePath(chosen);
        w->click("pushButton_save_registery");
        // The dialog opens on a proposed name made from the current folder and the model. It is
        // recorded as title, path and filter with bars between.
        QCOMPARE(w->user.file_dialogs,
                 QStringList{"Save sensor registery|" + QDir::currentPath()
                             + "/TVA685-Registery-Configuration|Norvane registery configuration file (*.klrc)"});
        QCOMPARE(read_file(w->folder.filePath(written)), sensor_line + table_lines);
    }

    void save_cancelled_or_refused()
    {
        auto w = accel_window();
        QVERIFY(w->build());
        const QStringList before = QDir(w->folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // No save file has been chosen, which is a cancelled dialog: no box, no file, but the map
        // is locked all the same.
        w->click("pushButton_save_registery");
        QVERIFY(w->user.boxes.empty());
        QVERIFY(w->window->txb->register_map_locked);
        QCOMPARE(QDir(w->folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

        // A folder that cannot be written in: one that is not there, and a file in place of one.
        QFile blocker(w->folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A path through a folder that does not exist gives ENOENT, one through an ordinary file
        // gives ENOTDIR. Both must reach the warning as the system's own reason.
        const std::pair<const char*, int> cases[] = {{"missing/config", ENOENT}, {"blocker/config", ENOTDIR}};
        for (const auto& [name, error] : cases) {
            w->user.boxes.clear();
            w->user.chosen_save_file = w->folder.filePath(QLatin1String(name));
            w->click("pushButton_save_registery");
            QCOMPARE(w->user.boxes.size(), std::size_t(1));
            QCOMPARE(w->user.boxes[0].icon, QMessageBox::Warning);
            QCOMPARE(w->user.boxes[0].title, save_title);
            QCOMPARE(w->user.boxes[0].text, save_failed(w->user.chosen_save_file + QStringLiteral(".klrc"), error));
            QVERIFY(!QFile::exists(w->user.chosen_save_file + QStringLiteral(".klrc")));
            QVERIFY(w->window->txb->register_map_locked);
        }
        const QStringList after = QDir(w->folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Compared as sets, so the place of "blocker" in the listing does not matter; it is the
        // one entry the failed saves may find added.
        QCOMPARE(QSet<QString>(after.begin(), after.end()), QSet<QString>(before.begin(), before.end()) << "blocker");
    }

    // A write that fails after the file opened (the disk fills up, here a file-size limit of
    // the process) warns with the system's reason, leaves no cut file beside the target and
    // keeps an earlier save whole.
    void save_write_fails()
    {
        auto w = accel_window();
        QVERIFY(w->build());
        const QString earlier = w->folder.filePath(QStringLiteral("earlier.klrc"));
        // Written before the limit is set: an earlier save, in small, that the failing one must
        // not touch.
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept\n");
        file.close();

        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // EFBIG instead, which is the error under test.
        const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cut = previous;
        cut.rlim_cur = 20;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &cut), 0);
        QStringList said, expected;
        for (const char* name : {"earlier.klrc", "fresh"}) {
            w->user.boxes.clear();
            w->user.chosen_save_file = w->folder.filePath(QLatin1String(name));
            w->click("pushButton_save_registery");
            // A break and not a QVERIFY, which would return from the test with the limit and the
            // ignored signal still set for the tests after it. The size check below the loop
            // reports the failure.
            if (w->user.boxes.size() != 1)
                break;
            said << w->user.boxes[0].title + QLatin1Char('|') + w->user.boxes[0].text;
            // Takes the suffix off before adding it, so "earlier.klrc" and "fresh" both give a
            // name with a single ".klrc".
            const QString target = w->folder.filePath(QStringLiteral("%1.klrc").arg(QString::fromLatin1(name).remove(QLatin1String(".klrc"))));
            expected << save_title + QLatin1Char('|') + save_failed(target, EFBIG);
        }
        // The limit is raised before the signal gets its old handler back, so no write can meet
        // the low limit with the default action in force.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_handler);

        QCOMPARE(w->user.boxes.size(), std::size_t(1));
        QCOMPARE(w->user.boxes[0].icon, QMessageBox::Warning);
        // Said as a save, with the system's reason, for both files.
        QCOMPARE(said, expected);
        QCOMPARE(read_file(earlier), QByteArray("kept\n"));
        // Hidden files are listed too, so a temporary file left by either save would show, as
        // would a "fresh.klrc" cut short.
        QCOMPARE(QDir(w->folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("earlier.klrc")});
        QVERIFY(w->window->txb->register_map_locked);
    }

    // A map without rows saves the sensor line alone.
    void empty_map()
    {
        RegisterMapWindow w(QStringLiteral("TVG37x"), QStringLiteral("TVG370"), accel_rows());
        // Set by hand because this test does not call build(); the refresh then fills the view,
        // and the save finds no rows in it.
        w.window->txb->register_map_complete = true;
        w.window->refresh_register_map(false);
        w.user.chosen_save_file = w.folder.filePath(QStringLiteral("empty"));
        w.click("pushButton_save_registery");
        QCOMPARE(read_file(w.folder.filePath(QStringLiteral("empty.klrc"))), QByteArray("TVG37x,TVG370\n"));
    }
};

QTEST_MAIN(TestRegisterFile)
#include "tst_register_file.moc"
