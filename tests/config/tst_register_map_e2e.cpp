// The register map against the emulated board through the real serial port: the board's table
// appears once complete, Write Map changes the board's registers, a change on the board shows
// once values are reported again, and a reconnect with another sensor fitted shows only that
// sensor's registers.
#include <QtTest>

#include "EmuRegisterFileService.h"
#include "EmuRegisterService.h"
#include "EmuSensorService.h"
#include "QSerialPortAsync.h"
#include "RegisterMapWindow.h"
#include "TreeItem.h"

namespace {

constexpr int timeout_ms = 30000;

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
