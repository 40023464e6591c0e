// The register map against the emulated board through the real serial port: the board's table
// appears once complete, Write Map changes the board's registers, a change on the board shows
// once values are reported again, what the host writes is what the map holds, and a reconnect
// with another sensor fitted shows only that sensor's registers.
#include <QtTest>

#include <QFile>

#include "EmuRegisterFileService.h"
#include "EmuRegisterService.h"
#include "EmuSensorService.h"
#include "QSerialPortAsync.h"
#include "RegisterFileLine.h"
#include "RegisterMapWindow.h"
#include "SensorWindow.h"
#include "TreeItem.h"
#include "WindowTabs.h"

namespace {

constexpr int timeout_ms = 30000;

// How the host writes the sensor's registers: options of the configuration tree, values typed
// into the map and written with Write Map, or a register file loaded and written with Write Map.
enum class HostWrite { Tree, WriteMap, RegisterFile };
// Tree options chosen in order: combo name, option index.
using Picks = QList<QPair<QString, int>>;
using Values = QMap<uint16_t, uint16_t>;

struct Bench
{
    Bench()
        : board(boards.add())
        , extra({window_test::ExtraPorts::entry(board.port_path(), window_test::board_description)})
    {
        QDir::setCurrent(folder.path());
    }
    ~Bench()
    {
        window.reset();
        QDir::setCurrent(previous);
    }

    // The board reports the family with the model fitted and holds the family's registers.
    bool fit(const QString& family, const QString& model)
    {
        return board.sensor().set_sensor(family, {model}) && board.register_file().load_family(family);
    }

    void open_window()
    {
        window = std::make_unique<MainWindow>();
        window->resize(1500, 1000);
        window->show();
    }

    template <class T>
    T* child(const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    void click(const char* name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }

    // Connects and waits until the map shows `rows` registers.
    bool connect_and_wait_for_map(int rows)
    {
        click("pushButton_connect");
        if (!window->serial->isOpen())
            return false;
        child<QTabWidget>("tabWidget_conf_reg")->setCurrentWidget(child<QWidget>("tab_reg_map"));
        return QTest::qWaitFor([&] { return window->register_map_built && model()->rowCount() == rows; },
                               timeout_ms);
    }

    TreeModel* model() { return window->reg_map_model; }
    QTreeView* view() { return child<QTreeView>("treeView_reg_map"); }
    QString cell(int row, int column) { return model()->index(row, column).data().toString(); }
    // The row of a register name (the board pads names with blanks).
    int row_of(const char* name)
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (cell(row, 1).trimmed() == QLatin1String(name))
                return row;
        }
        return -1;
    }

    // The board has stopped reporting values, and every values message it sent before has been
    // read: the reply to a request sent now comes after them.
    bool values_stopped()
    {
        if (!QTest::qWaitFor([&] { return board.registers().update_rate() == 0; }, timeout_ms))
            return false;
        QSignalSpy answered(window->txb, &QTXB::board_firmware_received);
        window->txb->request_firmware_version();
        return QTest::qWaitFor([&] { return !answered.isEmpty(); }, timeout_ms);
    }

    // The board's registers, by address, as the board holds them now.
    Values held()
    {
        Values values;
        for (const EmuRegisterService::Register& reg : board.register_file().registers())
            values[reg.address] = board.register_file().value(reg.address).value_or(0);
        return values;
    }
    bool holds(const Values& values)
    {
        return QTest::qWaitFor(
            [&] {
                for (auto it = values.cbegin(); it != values.cend(); ++it) {
                    if (board.register_file().value(it.key()) != it.value())
                        return false;
                }
                return true;
            },
            timeout_ms);
    }
    // The address of every row and its shown value, read from the map.
    QMap<uint16_t, QString> shown()
    {
        QMap<uint16_t, QString> values;
        for (int row = 0; row < model()->rowCount(); ++row)
            values[uint16_t(cell(row, 0).toUInt(nullptr, 16))] = cell(row, 2);
        return values;
    }
    static QMap<uint16_t, QString> as_cells(const Values& values)
    {
        QMap<uint16_t, QString> cells;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            cells[it.key()] = QString::asprintf("0x%02X", it.value());
        return cells;
    }

    // Locks the map, types the values into the rows of their registers and presses Write Map.
    bool write_map(const Values& values)
    {
        child<QTabWidget>("tabWidget_conf_reg")->setCurrentWidget(child<QWidget>("tab_reg_map"));
        if (!window->txb->register_map_locked)
            click("pushButton_lock");
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const int row = row_of_address(it.key());
            if (row < 0 || !register_test::type_into(view(), model()->index(row, 2), QString::asprintf("0x%02X", it.value())))
                return false;
        }
        click("pushButton_write_register_map");
        return !window->txb->register_map_locked;
    }
    int row_of_address(uint16_t address)
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (cell(row, 0) == QString::asprintf("0x%02X", address))
                return row;
        }
        return -1;
    }

    // A register file of the map as it shows, with some values replaced, loaded into the map.
    bool load_file_with(const Values& values)
    {
        QByteArray text = RegisterFileLine::sensor_line(child<QComboBox>("comboBox_family")->currentText(),
                                                        child<QComboBox>("comboBox_sensor")->currentText());
        for (int row = 0; row < model()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 5; ++column)
                cells << cell(row, column);
            const uint16_t address = uint16_t(cells[0].toUInt(nullptr, 16));
            if (values.contains(address))
                cells[2] = QString::asprintf("0x%02X", values[address]);
            text += RegisterFileLine::register_line(cells);
        }
        const QString path = folder.filePath(QStringLiteral("loaded.klrc"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return false;
        file.close();
        child<QTabWidget>("tabWidget_conf_reg")->setCurrentWidget(child<QWidget>("tab_reg_map"));
        user.chosen_file = path;
        click("pushButton_load_registery");
        return !user.boxes.empty() && user.boxes.back().icon == QMessageBox::Information;
    }

    // The register lines of a saved register file: address -> value field.
    static QMap<uint16_t, QString> saved_values(const QString& path)
    {
        QMap<uint16_t, QString> values;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return values;
        file.readLine();  // the sensor line
        while (!file.atEnd()) {
            const RegisterFileLine::Register line = RegisterFileLine::parse_register_line(file.readLine());
            values[uint16_t(line.address.toUInt(nullptr, 16))] = line.value;
        }
        return values;
    }

    window_test::UserStandIn user;
    QTemporaryDir folder;
    QString previous = QDir::currentPath();
    window_test::Boards boards;
    EmuBoard& board;
    window_test::ExtraPorts extra;
    std::unique_ptr<MainWindow> window;
};

} // namespace

class TestRegisterMapE2e : public QObject
{
    Q_OBJECT

private slots:
    void map_of_the_board()
    {
        Bench bench;
        QVERIFY(bench.fit(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685")));
        bench.open_window();
        QVERIFY(bench.connect_and_wait_for_map(4));

        // The board's table, in its order, with its names, values and access.
        const QList<EmuRegisterService::Register> table = bench.board.register_file().registers();
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(bench.cell(row, 0), QString::asprintf("0x%02X", table[row].address));
            QCOMPARE(bench.cell(row, 1).trimmed(), QString::fromLatin1(table[row].name));
            QCOMPARE(bench.cell(row, 2), QString::asprintf("0x%02X", table[row].default_value));
            QCOMPARE(bench.cell(row, 4), QString(QLatin1Char(table[row].access)));
        }
        // Once built, the board is told to stop reporting values.
        QTRY_COMPARE_WITH_TIMEOUT(int(bench.board.registers().update_rate()), 0, timeout_ms);
        const QList<EmuFrame> frames = bench.board.host_frames();
        QVERIFY(frames.contains(EmuFrame{'S', 'U', QByteArray(1, '\0')}));

        // Lock, edit a writable register, force a read-only one's cell, Write Map.
        const int rate = bench.row_of("RATE");
        const int id = bench.row_of("DEVICE_ID");
        QVERIFY(rate >= 0 && id >= 0);
        bench.click("pushButton_lock");
        QVERIFY(register_test::type_into(bench.view(), bench.model()->index(rate, 2), QStringLiteral("0x0C")));
        QCOMPARE(bench.cell(rate, 2), QStringLiteral("0x0C"));
        bench.model()->item_for_index(bench.model()->index(id, 2))->set_value(2, QStringLiteral("0x12"));
        bench.click("pushButton_write_register_map");
        QVERIFY(!bench.window->txb->register_map_locked);
        QTRY_COMPARE_WITH_TIMEOUT(bench.board.register_file().value(0x2C).value_or(0), uint16_t(0x0C), timeout_ms);
        QCOMPARE(bench.board.register_file().value(0x00).value_or(0), uint16_t(0x61));

        // Back at 1 Hz: the written value and a change made on the board both show.
        QComboBox* combo = bench.child<QComboBox>("comboBox_registry_update_rate");
        QCOMPARE(combo->currentIndex(), 0);
        QTest::keyClick(combo, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(int(bench.board.registers().update_rate()), 1, timeout_ms);
        const int power = bench.row_of("POWER");
        QVERIFY(bench.board.register_file().set_value(0x2D, 0x08));
        QTRY_COMPARE_WITH_TIMEOUT(bench.cell(power, 2), QStringLiteral("0x08"), timeout_ms);
        QTRY_COMPARE_WITH_TIMEOUT(bench.cell(rate, 2), QStringLiteral("0x0C"), timeout_ms);
        QCOMPARE(bench.cell(id, 2), QStringLiteral("0x61"));
        QVERIFY(bench.user.boxes.empty());
    }

    // Typed values wider than their register or bitfield, or no number at all, are refused with
    // a warning each and reach the board not at all; the values that fit, typed beside them,
    // are written.
    void typed_values_that_do_not_fit()
    {
        Bench bench;
        QVERIFY(bench.fit(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685")));
        bench.open_window();
        QVERIFY(bench.connect_and_wait_for_map(4));
        QTRY_COMPARE_WITH_TIMEOUT(int(bench.board.registers().update_rate()), 0, timeout_ms);
        const int rate = bench.row_of("RATE");
        const int power = bench.row_of("POWER");
        const int format = bench.row_of("FORMAT");
        QVERIFY(rate >= 0 && power >= 0 && format >= 0);
        const QModelIndex measure = bench.model()->index(0, 2, bench.model()->index(power, 0));
        bench.click("pushButton_lock");

        const struct
        {
            QModelIndex cell;
            const char* typed;
            const char* title;  // of the warning; null: taken
        } edits[] = {
            {bench.model()->index(rate, 2), "300", "register value"},
            {bench.model()->index(rate, 2), "0x100", "register value"},
            {bench.model()->index(rate, 2), "ten", "register value"},
            {measure, "2", "subregister value"},
            {measure, "1", nullptr},
            {bench.model()->index(format, 2), "0x03", nullptr},
        };
        for (const auto& edit : edits) {
            bench.user.boxes.clear();
            QVERIFY(register_test::type_into(bench.view(), edit.cell, QLatin1String(edit.typed)));
            if (!edit.title) {
                QVERIFY2(bench.user.boxes.empty(), edit.typed);
                continue;
            }
            QCOMPARE(bench.user.boxes.size(), size_t(1));
            QCOMPARE(bench.user.boxes[0].icon, QMessageBox::Warning);
            QCOMPARE(bench.user.boxes[0].title, QLatin1String(edit.title));
        }
        QCOMPARE(bench.cell(rate, 2), QStringLiteral("0x0A"));
        QCOMPARE(bench.cell(power, 2), QStringLiteral("0x08"));
        QCOMPARE(bench.cell(format, 2), QStringLiteral("0x03"));

        bench.click("pushButton_write_register_map");
        QTRY_COMPARE_WITH_TIMEOUT(bench.board.register_file().value(0x31).value_or(0), uint16_t(0x03), timeout_ms);
        QTRY_COMPARE_WITH_TIMEOUT(bench.board.register_file().value(0x2D).value_or(0), uint16_t(0x08), timeout_ms);
        QCOMPARE(bench.board.register_file().value(0x2C).value_or(0), uint16_t(0x0A));
        QList<QByteArray> writes;
        for (const EmuFrame& frame : bench.board.host_frames()) {
            if (frame.cmd == 'S' && frame.sub == 'W')
                writes << frame.payload;
        }
        QCOMPARE(writes, (QList<QByteArray>{QByteArray("\x2D\x08", 2), QByteArray("\x31\x03", 2)}));
    }

    // With the board no longer reporting values, what the host writes is what the sensor holds,
    // and so what the map shows, what Write Map compares against and what a saved file holds;
    // bits merged into a register keep the bits the host wrote there before.
    void the_map_holds_what_the_host_wrote_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<HostWrite>("path");
        QTest::addColumn<Picks>("picks");
        // Registers the host writes (the values Write Map or the file give) and what they then hold.
        QTest::addColumn<Values>("written");
        const QString tva = QStringLiteral("TVA6xx(D)");
        const QString tva685 = QStringLiteral("TVA685");
        // Measurement; 400 Hz (rate code 15 - option 3); ±8g, then the self test, both in FORMAT.
        QTest::newRow("configuration tree")
            << tva << tva685 << HostWrite::Tree
            << Picks{{"Power", 1}, {"Sample_Rate", 3}, {"Accel_Range", 2}, {"Self_Test", 1}}
            << Values{{0x2C, 0x0C}, {0x2D, 0x08}, {0x31, 0x82}};
        QTest::newRow("Write Map") << tva << tva685 << HostWrite::WriteMap << Picks{}
                                   << Values{{0x2C, 0x0C}, {0x2D, 0x08}};
        QTest::newRow("register file") << tva << tva685 << HostWrite::RegisterFile << Picks{}
                                       << Values{{0x2C, 0x0C}, {0x2D, 0x08}};
        // High Performance (clock, power and mode registers), then ±30g into the mode register
        // beside the mode.
        QTest::newRow("TVA806 mode, then range")
            << QStringLiteral("TVA80x") << QStringLiteral("TVA806") << HostWrite::Tree
            << Picks{{"Power", 10}, {"Accel_Range", 1}} << Values{{0x25, 0x02}, {0x26, 0x5C}, {0x27, 0xF0}};
    }

    void the_map_holds_what_the_host_wrote()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(HostWrite, path);
        QFETCH(Picks, picks);
        QFETCH(Values, written);
        Bench bench;
        QVERIFY(bench.fit(family, model));
        bench.open_window();
        const int rows = int(bench.board.register_file().registers().size());
        QVERIFY(bench.connect_and_wait_for_map(rows));
        QVERIFY(bench.values_stopped());
        const Values reported = bench.held();
        QCOMPARE(bench.shown(), Bench::as_cells(reported));

        switch (path) {
        case HostWrite::Tree:
            bench.child<QTabWidget>("tabWidget_conf_reg")->setCurrentIndex(conf_reg_tab_config);
            for (const auto& [name, index] : picks)
                QVERIFY2(config_test::SensorWindow::pick(bench.window->config_combo(name), index), qPrintable(name));
            break;
        case HostWrite::WriteMap:
            QVERIFY(bench.write_map(written));
            break;
        case HostWrite::RegisterFile:
            QVERIFY(bench.load_file_with(written));
            bench.click("pushButton_write_register_map");
            break;
        }
        QVERIFY(bench.holds(written));
        Values now = reported;
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            now[it.key()] = it.value();
        QCOMPARE(bench.held(), now);
        QTRY_COMPARE_WITH_TIMEOUT(bench.shown(), Bench::as_cells(now), timeout_ms);

        // Saved, the file holds the sensor's registers.
        bench.user.chosen_save_file = bench.folder.filePath(QStringLiteral("held.klrc"));
        bench.click("pushButton_save_registery");
        QCOMPARE(Bench::saved_values(bench.user.chosen_save_file), Bench::as_cells(now));

        // Back to what the board reported: Write Map sends each written register, as it differs
        // from what the sensor holds, and nothing else.
        const int sent_before = bench.board.host_frame_count();
        Values back;
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            back[it.key()] = reported[it.key()];
        QVERIFY(bench.write_map(back));
        QVERIFY(bench.holds(back));
        QList<EmuFrame> writes;
        for (const EmuFrame& frame : bench.board.host_frames().mid(sent_before)) {
            if (frame.cmd == 'S' && frame.sub == 'W')
                writes << frame;
        }
        QList<EmuFrame> expected;
        for (int row = 0; row < bench.model()->rowCount(); ++row) {
            const uint16_t address = uint16_t(bench.cell(row, 0).toUInt(nullptr, 16));
            if (back.contains(address))
                expected << EmuFrame{'S', 'W', QByteArray(1, char(address)) + char(back[address])};
        }
        QCOMPARE(writes, expected);
        QCOMPARE(bench.held(), reported);
        QTRY_COMPARE_WITH_TIMEOUT(bench.shown(), Bench::as_cells(reported), timeout_ms);
        for (const auto& box : bench.user.boxes)
            QVERIFY2(box.icon == QMessageBox::Information, qPrintable(box.text));
    }

    // Another sensor fitted between two connections: the map holds only its registers, as
    // 16-bit rows with their own names.
    void reconnect_with_another_sensor()
    {
        Bench bench;
        QVERIFY(bench.fit(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685")));
        bench.open_window();
        QVERIFY(bench.connect_and_wait_for_map(4));
        bench.click("pushButton_connect");
        QVERIFY(!bench.window->serial->isOpen());

        QVERIFY(bench.fit(QStringLiteral("TVI73x"), QStringLiteral("TVI731_1Q")));
        QVERIFY(bench.connect_and_wait_for_map(4));
        const QList<EmuRegisterService::Register> table = bench.board.register_file().registers();
        QCOMPARE(int(bench.window->txb->registry.entries.size()), 4);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(bench.cell(row, 0), QString::asprintf("0x%04X", table[row].address));
            QCOMPARE(bench.cell(row, 1).trimmed(), QString::fromLatin1(table[row].name));
            QCOMPARE(bench.cell(row, 3), QString::asprintf("0x%04X", table[row].default_value));
        }
        QCOMPARE(bench.row_of("DEVICE_ID"), -1);
    }
};

QTEST_MAIN(TestRegisterMapE2e)
#include "tst_register_map_e2e.moc"
