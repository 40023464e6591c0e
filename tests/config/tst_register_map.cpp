// The register map page of the real window with a real 8-bit family and a 16-bit IMU: the tree
// built from the register table, the lock, which cells can be edited, the validation of edits,
// the display base, Write Map and the register update rate.
#include <QtTest>

#include "RegisterMapWindow.h"
#include "TreeItem.h"

using namespace register_test;

namespace {

using Edits = QList<QPair<int, QString>>;

// Each call makes a new window that the caller owns, so the lock, edits and table changes of one
// case do not reach the next. The map is not built yet: a test calls build(), or marks the table
// complete and refreshes.
std::unique_ptr<RegisterMapWindow> accel_window()
{
    return std::make_unique<RegisterMapWindow>(accel_family(), QStringLiteral("TVA685"), accel_rows());
}

// The 16-bit counterpart: addresses and values show four hexadecimal digits, and decimal values
// are padded to five places instead of three.
std::unique_ptr<RegisterMapWindow> imu_window()
{
    return std::make_unique<RegisterMapWindow>(imu_family(), QStringLiteral("TVI731_1Q"), imu_rows());
}

// The board's 'S','U' report of its register update rate, through the board object's dispatcher.
void report_rate(QTXB& txb, uint8_t rate)
{
    QParser::Message_t message;
    message.cmd = 'S';
    message.sub = 'U';
    message.payload = {rate};
    // The length is set by hand beside the payload and has to agree with it: the single byte that
    // holds the rate.
    message.length = 1;
    txb.on_payload(message);
}

// A built map of either sensor in the display base, locked for editing.
std::unique_ptr<RegisterMapWindow> locked_window(bool imu, int base)
{
    auto w = imu ? imu_window() : accel_window();
    // QVERIFY returns without a value, so it cannot be used in this function. A failed build
    // becomes a null pointer, which the calling test checks before it touches the window.
    if (!w->build())
        return nullptr;
    // Hexadecimal is the base a new window shows, so only 10 needs a click. The click comes after
    // the build because rows are built in hexadecimal, and before any edit because a base switch
    // redraws the values from the table.
    if (base == 10)
        w->click("radioButton_dec");
    w->click("pushButton_lock");
    return w;
}

// No box, or the one warning box the validation showed.
bool warned(RegisterMapWindow& w, const QString& title, const QString& text)
{
    // An empty expected text means that the edit must be taken silently; the title is then
    // ignored, so callers can pass the same one for good and bad input.
    if (text.isEmpty())
        return w.user.boxes.empty();
    // The size is compared first, so boxes[0] is not read from an empty list, and a second box for
    // the same edit fails the check.
    return w.user.boxes.size() == 1 && w.user.boxes[0].icon == QMessageBox::Warning && w.user.boxes[0].title == title
           && w.user.boxes[0].text == text;
}

} // namespace

// Checks of the page without a serial port: the tests fill the register table or hand messages to
// the board object, act through the widgets, then compare cells, boxes and recorded frames. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once per row with
// its own window.
class TestRegisterMap : public QObject
{
    Q_OBJECT

private slots:
    void build_from_the_table()
    {
        auto w = accel_window();
        // The flag is set by hand in place of a board that has delivered its whole table; the
        // refresh that follows then builds the tree.
        w->window->txb->register_map_complete = true;
        w->window->refresh_register_map(false);
        QVERIFY(w->window->register_map_built);
        // Once built, the board is asked to stop reporting values.
        QCOMPARE(w->sent(), QStringList{"S U 00"});

        TreeModel* model = w->model();
        QCOMPARE(model->columnCount(), 5);
        QStringList headers;
        for (int column = 0; column < 5; ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Address", "Register", "Value", "Reset Value", "Access"}));
        QCOMPARE(model->rowCount(), 4);
        QStringList row;
        for (int column = 0; column < 5; ++column)
            row << w->text(w->cell(1, column));
        QCOMPARE(row, (QStringList{"0x2C", "RATE", "0x0A", "0x0A", "w"}));
        // Bitfields are child rows of the register's first column, so their count is asked of the
        // cell in column 0.
        QCOMPARE(model->rowCount(w->cell(1, 0)), 2);
        QStringList field;
        for (int column = 0; column < 5; ++column)
            field << w->text(w->field_cell(1, 1, column));
        // A bitfield uses the same five columns, with its bit range in place of the address. Bits
        // 4-7 of 0x0A are 0, hence 0x00, and the field has its own access, r, although the
        // register is writable.
        QCOMPARE(field, (QStringList{"4-7", "RESERVED", "0x00", "0x00", "r"}));
        // A field of one bit shows just that bit's number here, while the warnings for refused
        // edits write such a field as a range, for example 7-7.
        QCOMPARE(w->text(w->field_cell(2, 0, 0)), QStringLiteral("3"));

        // A second complete table does not build again.
        w->forget_sent();
        // The frames of the first build were dropped just before, so another stop request from
        // this refresh would be the only thing in the list.
        w->window->refresh_register_map(false);
        QVERIFY(w->sent().isEmpty());
    }

    void no_rows_without_a_register_width()
    {
        // An analog family (type code 27) has no register width: the header and no rows.
        RegisterMapWindow w(QStringLiteral("TVG37x"), QStringLiteral("TVG370"), accel_rows());
        // The same filled table as for the 8-bit family is passed in, so the missing rows come
        // from the family and not from an empty table. The map still counts as built.
        w.window->txb->register_map_complete = true;
        w.window->refresh_register_map(false);
        QVERIFY(w.window->register_map_built);
        QCOMPARE(w.model()->rowCount(), 0);
        QCOMPARE(w.model()->columnCount(), 5);
    }

    void display_base()
    {
        auto a = accel_window();
        QVERIFY(a->build());
        a->click("radioButton_dec");
        QCOMPARE(a->window->register_display_base, uint8_t(10));
        // The base applies to values and reset values; addresses stay hexadecimal.
        QCOMPARE(a->text(a->cell(1, 0)), QStringLiteral("0x2C"));
        // Decimal values of an 8-bit register are padded with blanks to three places, the width of
        // 255, so 10 has one leading blank.
        QCOMPARE(a->value(1), QStringLiteral(" 10"));
        QCOMPARE(a->text(a->cell(2, 3)), QStringLiteral("  0"));
        QCOMPARE(a->field_value(1, 0), QStringLiteral(" 10"));
        // The register holds 0x08, and its field is bit 3 alone, so the field's value is 1.
        QCOMPARE(a->field_value(2, 0), QStringLiteral("  1"));
        a->click("radioButton_hex");
        QCOMPARE(a->value(1), QStringLiteral("0x0A"));
        QCOMPARE(a->field_value(2, 0), QStringLiteral("0x01"));

        auto imu = imu_window();
        QVERIFY(imu->build());
        QCOMPARE(imu->value(3), QStringLiteral("0x0730"));
        // The register holds 0x1234 and this field covers bits 8-15, so it shows 0x12, which is 18
        // in decimal. Fields use the digit count of their register, not of their own width.
        QCOMPARE(imu->field_value(2, 1), QStringLiteral("0x0012"));
        imu->click("radioButton_dec");
        QCOMPARE(imu->value(3), QStringLiteral(" 1840"));
        QCOMPARE(imu->field_value(2, 1), QStringLiteral("   18"));
        QCOMPARE(imu->text(imu->cell(3, 0)), QStringLiteral("0x0072"));
    }

    // Rows are built in hexadecimal; a decimal display shows them in decimal from the next refresh.
    void built_in_decimal_display()
    {
        auto w = accel_window();
        w->click("radioButton_dec");
        QVERIFY(w->build());
        w->window->refresh_register_map(false);
        QCOMPARE(w->value(1), QStringLiteral(" 10"));
        QCOMPARE(w->field_value(1, 0), QStringLiteral(" 10"));
        QCOMPARE(w->text(w->cell(1, 0)), QStringLiteral("0x2C"));
    }

    void lock_button()
    {
        auto w = accel_window();
        QVERIFY(w->build());
        auto* lock = w->child<QPushButton>("pushButton_lock");
        auto* write = w->child<QPushButton>("pushButton_write_register_map");
        // Write Map can be pressed only while the map is locked, so its enabled state has to
        // change together with the lock.
        QVERIFY(!write->isEnabled());
        QCOMPARE(lock->toolTip(), QStringLiteral("lock register map to edit it"));

        w->click("pushButton_lock");
        QVERIFY(w->window->txb->register_map_locked);
        // QIcon has no equality operator, so the icons are compared as images. The button shows
        // what the next click does: the unlock picture while the map is locked.
        QCOMPARE(icon_image(lock->icon()), resource_image("unlock.png"));
        QCOMPARE(lock->toolTip(), QStringLiteral("unlock register map without making any changes"));
        QVERIFY(write->isEnabled());

        w->click("pushButton_lock");
        QVERIFY(!w->window->txb->register_map_locked);
        QCOMPARE(icon_image(lock->icon()), resource_image("lock.png"));
        QCOMPARE(lock->toolTip(), QStringLiteral("lock register map to edit it"));
        QVERIFY(!write->isEnabled());
    }

    void edit_triggers_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("field");  // -1: the register row
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("editable");
        QTest::newRow("writable value") << true << 2 << -1 << 2 << true;
        QTest::newRow("read-only register") << true << 0 << -1 << 2 << false;
        // This row and the next use the same writable register: its low field can be edited and
        // its reserved field cannot, so the access of the bitfield itself decides.
        QTest::newRow("writable bitfield") << true << 1 << 0 << 2 << true;
        QTest::newRow("read-only bitfield") << true << 1 << 1 << 2 << false;
        QTest::newRow("name column") << true << 2 << -1 << 1 << false;
        QTest::newRow("reset value column") << true << 2 << -1 << 3 << false;
        QTest::newRow("unlocked") << false << 2 << -1 << 2 << false;
    }
    void edit_triggers()
    {
        QFETCH(bool, locked);
        QFETCH(int, row);
        QFETCH(int, field);
        QFETCH(int, column);
        QFETCH(bool, editable);
        auto w = accel_window();
        QVERIFY(w->build());
        if (locked)
            w->click("pushButton_lock");
        // The view's edit triggers follow the current cell, so the cell has to be selected after
        // the lock is set for the case to be decided.
        w->select(field < 0 ? w->cell(row, column) : w->field_cell(row, field, column));
        QCOMPARE(w->view()->editTriggers(),
                 editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::EditTriggers());
        // Unlocking takes the editing away from the current cell.
        if (locked) {
            // The second click unlocks while the same cell is still current. For the cases that
            // were not editable, this checks that unlocking does not turn editing on.
            w->click("pushButton_lock");
            QCOMPARE(w->view()->editTriggers(), QAbstractItemView::EditTriggers());
        }
    }

    // Each case types a text into the value cell of a register row and gives the register and
    // bitfield values shown afterwards. An empty warning means that the edit is taken; otherwise
    // the cells must show the old values again.
    void register_edits_data()
    {
        QTest::addColumn<bool>("imu");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("warning");
        // The prefix of the typed text decides its base, not the display: plain 10 is ten even in
        // hexadecimal display. 0x0A has bit 3 set, so the field shows 1.
        QTest::newRow("ten in hexadecimal display") << false << 16 << 2 << "10" << "0x0A" << QStringList{"0x01"} << "";
        QTest::newRow("0x prefix") << false << 16 << 2 << "0x10" << "0x10" << QStringList{"0x00"} << "";
        // The reverse case: 0x10 is read as sixteen although the display is decimal. Bit 3 of 16
        // is clear, so the field becomes 0.
        QTest::newRow("decimal display") << false << 10 << 2 << "0x10" << " 16" << QStringList{"  0"} << "";
        // Bits 4-7 are read-only and held 0, so only the low four bits of 0xFF are taken: the
        // register becomes 0x0F, and no warning is shown.
        QTest::newRow("read-only bits kept") << false << 16 << 1 << "0xFF" << "0x0F" << QStringList{"0x0F", "0x00"} << "";
        // 255 is the largest value that fits 8 bits; bits 0-1 then read 3 and bit 7 reads 1.
        QTest::newRow("all 8 bits") << false << 16 << 3 << "255" << "0xFF" << QStringList{"0x03", "0x01"} << "";
        QTest::newRow("all 16 bits") << true << 16 << 2 << "0xFFFF" << "0xFFFF" << QStringList{"0x00FF", "0x00FF"}
                                     << "";
        // A number wider than the register is refused, not cut to its low bits.
        QTest::newRow("above 8 bits") << false << 16 << 3 << "300" << "0x01" << QStringList{"0x01", "0x00"}
                                      << "Enter a valid data for 0x31 register: \"300\" does not fit its 8 bits.";
        // The address in the warning follows the display base: 0x31 is 49, padded to three places,
        // which gives the two blanks before it. The typed text is quoted as it was entered.
        QTest::newRow("above 8 bits, hexadecimal, decimal display")
            << false << 10 << 3 << "0x100" << "  1" << QStringList{"  1", "  0"}
            << "Enter a valid data for  49 register: \"0x100\" does not fit its 8 bits.";
        QTest::newRow("above 16 bits") << true << 16 << 2 << "0x1ABCD" << "0x1234" << QStringList{"0x0034", "0x0012"}
                                       << "Enter a valid data for 0x0070 register: \"0x1ABCD\" does not fit its 16 bits.";
        QTest::newRow("not a number") << false << 16 << 2 << "zz" << "0x08" << QStringList{"0x01"}
                                      << "Enter a valid data for 0x2D register";
        QTest::newRow("not a number, decimal") << false << 10 << 2 << "zz" << "  8" << QStringList{"  1"}
                                               << "Enter a valid data for  45 register";
        // A prefix with no digits after it is not a number, so it gets the warning without the
        // sentence about the width.
        QTest::newRow("16-bit, not a number") << true << 16 << 1 << "0x" << "0x0101" << QStringList{"0x0001", "0x0001"}
                                              << "Enter a valid data for 0x0060 register";
    }
    void register_edits()
    {
        QFETCH(bool, imu);
        QFETCH(int, base);
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(QStringList, fields);
        QFETCH(QString, warning);
        auto w = locked_window(imu, base);
        QVERIFY(w);
        // The result says that the text could be typed into the cell, not that it was accepted: it
        // is true for the refused cases as well.
        QVERIFY(w->edit(w->cell(row, 2), typed));
        QCOMPARE(w->value(row), value);
        QStringList shown;
        for (int field = 0; field < fields.size(); ++field)
            shown << w->field_value(row, field);
        QCOMPARE(shown, fields);
        QVERIFY(warned(*w, QStringLiteral("register value"), warning));
        // The table changes only when the board reports values.
        QCOMPARE(w->table()[std::size_t(row)].value, (imu ? imu_rows() : accel_rows())[row].value);
    }

    void bitfield_edits_data()
    {
        QTest::addColumn<bool>("imu");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field_value");
        QTest::addColumn<QString>("warning");
        // The register holds 0x01; putting 2 into bits 0-1 replaces the 1, so it becomes 0x02.
        QTest::newRow("fits") << false << 16 << 3 << 0 << "2" << "0x02" << "0x02" << "";
        // Bit 7 is added to the 0x01 already there, giving 0x81: the bits outside the edited field
        // are kept.
        QTest::newRow("one bit") << false << 16 << 3 << 1 << "1" << "0x81" << "0x01" << "";
        // 0xAB replaces the upper byte of 0x1234 and leaves the lower byte 0x34 alone.
        QTest::newRow("high byte of a 16-bit register") << true << 16 << 2 << 1 << "0xAB" << "0xAB34" << "0x00AB" << "";
        // A number wider than the field is refused, not reduced modulo its width.
        QTest::newRow("wider than its bits") << false << 16 << 3 << 0 << "6" << "0x01" << "0x01"
                                             << "Enter a valid data for 0x31 register and 0-1 bits: \"6\" does not fit "
                                                "its 2 bits.";
        QTest::newRow("wider than one bit") << false << 16 << 3 << 1 << "0x2" << "0x01" << "0x00"
                                            << "Enter a valid data for 0x31 register and 7-7 bits: \"0x2\" does not "
                                               "fit its 1 bit.";
        QTest::newRow("wider than a byte field of a 16-bit register")
            << true << 16 << 2 << 1 << "0x1AB" << "0x1234" << "0x0012"
            << "Enter a valid data for 0x0070 register and 8-15 bits: \"0x1AB\" does not fit its 8 bits.";
        // Bitfield edits show hexadecimal in either base.
        QTest::newRow("decimal display") << false << 10 << 3 << 0 << "3" << "0x03" << "0x03" << "";
        QTest::newRow("not a number") << false << 16 << 3 << 0 << "zz" << "0x01" << "0x01"
                                      << "Enter a valid data for 0x31 register and 0-1 bits.";
        QTest::newRow("16-bit, not a number") << true << 16 << 2 << 1 << "zz" << "0x1234" << "0x0012"
                                              << "Enter a valid data for 0x0070 register and 8-15 bits.";
    }
    void bitfield_edits()
    {
        QFETCH(bool, imu);
        QFETCH(int, base);
        QFETCH(int, row);
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(QString, field_value);
        QFETCH(QString, warning);
        auto w = locked_window(imu, base);
        QVERIFY(w);
        QVERIFY(w->edit(w->field_cell(row, field, 2), typed));
        // The edit is made in the child row, so the register row has to be recomputed from it;
        // when the edit is refused, both rows show their old values.
        QCOMPARE(w->value(row), value);
        QCOMPARE(w->field_value(row, field), field_value);
        QVERIFY(warned(*w, QStringLiteral("subregister value"), warning));
    }

    // Edits are validated only on a locked map, on a cell the user made current, and on a row
    // the register table holds.
    void edits_left_alone()
    {
        auto w = accel_window();
        QVERIFY(w->build());
        // The map is not locked here, so the text stays in the cell as typed, with no warning and
        // no return to the old value.
        QVERIFY(w->edit(w->cell(2, 2), QStringLiteral("zz")));
        QCOMPARE(w->value(2), QStringLiteral("zz"));

        auto fresh = accel_window();
        QVERIFY(fresh->build());
        fresh->click("pushButton_lock");
        // setData() changes the cell without making it current, which separates this case from an
        // edit by the user on the same locked map.
        fresh->model()->setData(fresh->cell(2, 2), QStringLiteral("zz"));
        QCOMPARE(fresh->value(2), QStringLiteral("zz"));

        // The table lost its last two entries after the build: those rows are out of it.
        auto cut = accel_window();
        QVERIFY(cut->build());
        // Only the table shrinks; the tree still has four rows, so rows 2 and 3 point past the end
        // of the table. Such a row must be skipped before its entry is looked up.
        cut->table().erase(cut->table().begin() + 2, cut->table().end());
        cut->click("pushButton_lock");
        QVERIFY(cut->edit(cut->cell(3, 2), QStringLiteral("zz")));
        QCOMPARE(cut->value(3), QStringLiteral("zz"));
        QCOMPARE(cut->view()->editTriggers(), QAbstractItemView::EditTriggers());
        // Now one entry is left, which puts row 1 out of the table too. That row has bitfields, so
        // the same check is made for an edit in a child row.
        cut->table().erase(cut->table().begin() + 1, cut->table().end());
        QVERIFY(cut->edit(cut->field_cell(1, 0, 2), QStringLiteral("zz")));
        QCOMPARE(cut->field_value(1, 0), QStringLiteral("zz"));
        for (RegisterMapWindow* window : {w.get(), fresh.get(), cut.get()})
            QVERIFY(window->user.boxes.empty());
    }

    void base_switch_while_locked()
    {
        auto w = accel_window();
        QVERIFY(w->build());
        w->click("pushButton_lock");
        QVERIFY(w->edit(w->cell(2, 2), QStringLiteral("0x0A")));
        QCOMPARE(w->value(2), QStringLiteral("0x0A"));
        // The switch redraws the values from the table, which still holds 8, so the typed 0x0A is
        // dropped while the lock stays on.
        w->click("radioButton_dec");
        QCOMPARE(w->value(2), QStringLiteral("  8"));
        QVERIFY(w->window->txb->register_map_locked);
        QVERIFY(w->child<QPushButton>("pushButton_write_register_map")->isEnabled());
        w->click("radioButton_hex");
        QCOMPARE(w->value(2), QStringLiteral("0x08"));
        QVERIFY(w->window->txb->register_map_locked);
    }

    // The unlocked map follows the table; a locked one only after unlocking.
    void follows_the_table()
    {
        auto w = accel_window();
        QVERIFY(w->build());
        // The entry is changed directly, as a report from the board would change it; the cells
        // follow only with the refresh.
        w->table()[2].value = 0x00;
        w->window->refresh_register_map(false);
        QCOMPARE(w->value(2), QStringLiteral("0x00"));
        QCOMPARE(w->field_value(2, 0), QStringLiteral("0x00"));

        w->click("pushButton_lock");
        w->table()[2].value = 0x08;
        w->window->refresh_register_map(false);
        QCOMPARE(w->value(2), QStringLiteral("0x00"));
        // After the refresh under lock left the old value, unlocking is followed by another
        // refresh, which brings in the value that arrived meanwhile.
        w->click("pushButton_lock");
        w->window->refresh_register_map(false);
        QCOMPARE(w->value(2), QStringLiteral("0x08"));
    }

    void update_rate_combo_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("warning_icon");
        QTest::addColumn<QString>("tool_tip");
        const QString synced = QStringLiteral(" Sensor Basic Configurations (configuration is sync)");
        QTest::newRow("never") << 0 << "S U 00" << true
                               << " Sensor Basic Configurations (configuration is not sync)";
        QTest::newRow("1 Hz") << 1 << "S U 01" << false << synced;
        QTest::newRow("2 Hz") << 2 << "S U 02" << false << synced;
        QTest::newRow("5 Hz") << 3 << "S U 05" << false << synced;
        // The frame carries the rate itself, not the combo's index, as two hexadecimal digits:
        // index 4 stands for 10 Hz and sends 0a.
        QTest::newRow("10 Hz") << 4 << "S U 0a" << false << synced;
    }
    void update_rate_combo()
    {
        QFETCH(int, index);
        QFETCH(QString, sent);
        QFETCH(bool, warning_icon);
        QFETCH(QString, tool_tip);
        auto w = accel_window();
        QVERIFY(w->build());
        QComboBox* combo = w->combo("comboBox_registry_update_rate");
        // The user steps to the entry with the arrow keys, which activates it.
        combo->setCurrentIndex(index == 0 ? 1 : index - 1);
        QTest::keyClick(combo, index == 0 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), index);
        // One frame is expected in all, so the step made from code must not have sent a rate of
        // its own.
        QCOMPARE(w->sent(), QStringList{sent});
        auto* tabs = w->child<QTabWidget>("tabWidget_conf_reg");
        // A tab without an icon gives a null image, which equals the empty QImage expected here.
        QCOMPARE(icon_image(tabs->tabIcon(0)), warning_icon ? resource_image("warning.png") : QImage());
        QCOMPARE(tabs->tabToolTip(0), tool_tip);
    }

    void reported_rate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("warning_icon");
        QTest::addColumn<QString>("tool_tip");
        const QString synced = QStringLiteral(" Sensor Basic Configurations (configuration is sync)");
        QTest::newRow("0") << 0 << 0 << true
                           << "Sensor Basic Configurations (configuration is not sync).\nGo to \"Register Map\" tab and "
                              "put \"Registry Update Rate to something other than \"Never Update\"";
        QTest::newRow("1") << 1 << 1 << false << synced;
        QTest::newRow("2") << 2 << 2 << false << synced;
        QTest::newRow("5") << 5 << 3 << false << synced;
        QTest::newRow("10") << 10 << 4 << false << synced;
        // A rate the combo does not list leaves it alone and still clears the warning.
        QTest::newRow("3") << 3 << 2 << false << synced;
    }
    void reported_rate()
    {
        QFETCH(int, rate);
        QFETCH(int, index);
        QFETCH(bool, warning_icon);
        QFETCH(QString, tool_tip);
        auto w = accel_window();
        QComboBox* combo = w->combo("comboBox_registry_update_rate");
        auto* tabs = w->child<QTabWidget>("tabWidget_conf_reg");
        // The combo starts at 2 and the tab with the warning icon, so a report that leaves the
        // combo alone can be told from one that resets it, and clearing the icon is a visible
        // change.
        combo->setCurrentIndex(2);
        tabs->setTabIcon(0, QIcon(QStringLiteral(":/files/warning.png")));
        report_rate(*w->window->txb, uint8_t(rate));
        QCOMPARE(combo->currentIndex(), index);
        QCOMPARE(icon_image(tabs->tabIcon(0)), warning_icon ? resource_image("warning.png") : QImage());
        QCOMPARE(tabs->tabToolTip(0), tool_tip);
        // Only the user's choice sends.
        QVERIFY(w->sent().isEmpty());
    }

    void write_map_data()
    {
        QTest::addColumn<bool>("imu");
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<QStringList>("frames");
        // The payload is the address followed by the value: 0x2D with 0x0A, then 0x31 with 255 as
        // ff. The writes are expected in row order.
        QTest::newRow("8-bit") << false << Edits{{2, "0x0A"}, {3, "255"}} << with_requests({"S W 2d0a", "S W 31ff"});
        // A refused edit leaves its register out.
        QTest::newRow("8-bit, one too wide") << false << Edits{{2, "0x0A"}, {3, "300"}} << with_requests({"S W 2d0a"});
        // Address and value both go out low byte first: 0x0070 becomes 7000 and 0xABCD becomes
        // cdab.
        QTest::newRow("16-bit") << true << Edits{{2, "0xABCD"}} << with_requests({"S W 7000cdab"});
        // The cell differs from the table, yet nothing may be sent, so Write Map has to look at
        // the access of the register and not only at the difference.
        QTest::newRow("read-only register") << false << Edits{{0, "0x62"}} << QStringList{};
        QTest::newRow("nothing changed") << false << Edits{} << QStringList{};
        QTest::newRow("edited back") << true << Edits{{0, "2"}} << QStringList{};
    }
    void write_map()
    {
        QFETCH(bool, imu);
        // The alias is needed because the comma inside QPair<int, QString> would otherwise split
        // the macro's arguments.
        QFETCH(Edits, edits);
        QFETCH(QStringList, frames);
        auto w = imu ? imu_window() : accel_window();
        QVERIFY(w->build());
        w->click("pushButton_lock");
        for (const auto& [row, typed] : edits) {
            if (w->table()[std::size_t(row)].access == 'r')
                // A read-only register's cell changed as a loaded file may show it.
                w->model()->item_for_index(w->cell(row, 2))->set_value(2, typed);
            else
                QVERIFY(w->edit(w->cell(row, 2), typed));
        }
        // Frames recorded before this point are dropped, so the comparison covers only what Write
        // Map sends.
        w->forget_sent();
        w->click("pushButton_write_register_map");
        QCOMPARE(w->sent(), frames);
        // Write Map ends the edit by unlocking, even when there was nothing to send, so the lock
        // icon and the button must return to their unlocked state.
        QVERIFY(!w->window->txb->register_map_locked);
        QCOMPARE(icon_image(w->child<QPushButton>("pushButton_lock")->icon()), resource_image("lock.png"));
        QVERIFY(!w->child<QPushButton>("pushButton_write_register_map")->isEnabled());
        // Write Map leaves the lock's tool tip as the lock set it.
        QCOMPARE(w->child<QPushButton>("pushButton_lock")->toolTip(),
                 QStringLiteral("unlock register map without making any changes"));
    }

    void expand_and_collapse()
    {
        auto w = accel_window();
        QVERIFY(w->build());
        w->click("pushButton_expand");
        // The register rows are the ones that expand, as the bitfields are their children; the
        // view keeps this state by the index in column 0.
        for (int row = 0; row < 4; ++row)
            QVERIFY(w->view()->isExpanded(w->cell(row, 0)));
        w->click("pushButton_collapse");
        for (int row = 0; row < 4; ++row)
            QVERIFY(!w->view()->isExpanded(w->cell(row, 0)));
    }

    // Resetting the sensor configuration empties the map and the table and unlocks.
    void sensor_reset()
    {
        auto w = accel_window();
        QVERIFY(w->build());
        w->click("pushButton_lock");
        w->window->clear_charts(ChartClearFlags::SensorConfig);
        QVERIFY(w->table().empty());
        QCOMPARE(w->model()->rowCount(), 0);
        // Both flags have to be cleared: a map still marked as built would not be built again when
        // the next sensor's table is complete.
        QVERIFY(!w->window->register_map_built);
        QVERIFY(!w->window->txb->register_map_complete);
        QVERIFY(!w->window->txb->register_map_locked);
        QCOMPARE(icon_image(w->child<QPushButton>("pushButton_lock")->icon()), resource_image("lock.png"));
        QVERIFY(!w->child<QPushButton>("pushButton_write_register_map")->isEnabled());
    }
};

// Supplies main() with the application object that the windows need, and runs each private slot as
// a test.
QTEST_MAIN(TestRegisterMap)
#include "tst_register_map.moc"
