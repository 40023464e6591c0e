// The register map page: the tree that follows the board's register table, its lock, the
// edits of Value cells and their validation, Write Map, the display base and the rate at
// which the board reports register values.
#include "MainWindow.h"

#include <QIcon>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTreeView>

#include <algorithm>
#include <iterator>

#include "DialogSteps.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "RegisterBits.h"
#include "RegisterText.h"
#include "TreeItem.h"
#include "TreeModel.h"
#include "ui_MainWindow.h"

namespace {

// The rates the update-rate combo offers, by index, in Hz (0: never).
constexpr uint8_t update_rates[] = {0, 1, 2, 5, 10};

// The end of the warning for a typed number wider than its register or bitfield.
QString too_wide(const QString& typed, int bits)
{
    // The typed text is quoted without its outer blanks, so 300 typed for an 8-bit register ends
    // the warning with: "300" does not fit its 8 bits.
    return QStringLiteral(": \"%1\" does not fit its %2 %3.")
        .arg(typed.trimmed())
        .arg(bits)
        .arg(bits == 1 ? QStringLiteral("bit") : QStringLiteral("bits"));
}

const QString synced_tip = QStringLiteral(" Sensor Basic Configurations (configuration is sync)");

// Row r is entry r of the table; another entry of the address is looked for only when they differ.
const QRegistry::Register_t* register_of_row(QRegistry& registry, int row, uint16_t address)
{
    // Rows are built from the entries in table order, so the row number normally finds the
    // register without a search. The sign is tested before the cast, since a negative row would
    // turn into a huge index.
    if (row >= 0 && std::size_t(row) < registry.entries.size() && registry.entries[std::size_t(row)].address == address)
        return &registry.entries[std::size_t(row)];
    // Either way the caller gets a pointer into the registry, not a copy. Code that shows a
    // message box, during which the table may grow, has to copy the register first.
    return registry.find_register(address);
}

// The table's register of a row whose Address and Value cells parse, with the shown value;
// null for any other row.
const QRegistry::Register_t* shown_register(const MainWindow& window, int row, uint16_t* address, uint16_t* shown)
{
    // The address is read first and a failure stops there, so after a null result neither output
    // can be relied on.
    if (!window.register_cell_value(row, 0, address) || !window.register_cell_value(row, 2, shown))
        return nullptr;
    return register_of_row(window.txb->registry, row, *address);
}

// The register with another value.
QRegistry::Register_t with_value(const QRegistry::Register_t& reg, uint16_t value)
{
    // A bitfield reads its number out of a whole register. A copy holding the reset, shown or
    // edited value lets the same field_value() call decode those too, and leaves the table entry
    // as the board reported it.
    QRegistry::Register_t copy = reg;
    copy.value = value;
    return copy;
}

} // namespace

// Returns 0 while there is no sensor. The formatting and validating methods take 0 as a sign to
// leave the cells alone.
int MainWindow::register_width() const
{
    return txb->sensor ? RegisterText::width_for_type(txb->sensor->type) : 0;
}

uint32_t MainWindow::parse_register_text(const QString& text, bool* ok) const
{
    return RegisterText::parse(text, ok);
}

uint32_t MainWindow::parse_register_number(const QVariant& cell, bool* ok) const
{
    return parse_register_text(cell.toString(), ok);
}

QString MainWindow::register_cell_text(int row, int column, int parent_row) const
{
    // A negative parent_row means a register row at the top level; otherwise row counts the
    // bitfields below that register, which hang on its column 0.
    const QModelIndex parent = parent_row < 0 ? QModelIndex() : reg_map_model->index(parent_row, 0);
    return reg_map_model->data(reg_map_model->index(row, column, parent), Qt::DisplayRole).toString();
}

// Writes the output just when the cell parses, so a caller's initial value survives a failure. A
// null output is allowed and turns the call into a plain test of the cell.
bool MainWindow::register_cell_value(int row, int column, uint16_t* out) const
{
    bool ok = false;
    const uint32_t value = parse_register_number(reg_map_model->data(reg_map_model->index(row, column), Qt::EditRole), &ok);
    if (ok && out)
        *out = uint16_t(value);
    return ok;
}

// Unlike register_cell_value(), this fills address, name and value even when a number does not
// parse, so the result has to be tested before they are used. The register's other members stay as
// the caller set them.
bool MainWindow::read_register_row(int row, QRegistry::Register_t* out) const
{
    bool address_ok = false;
    bool value_ok = false;
    const uint32_t address = parse_register_text(register_cell_text(row, 0), &address_ok);
    const uint32_t value = parse_register_text(register_cell_text(row, 2), &value_ok);
    if (out) {
        out->address = uint16_t(address);
        out->name = register_cell_text(row, 1);
        out->value = uint16_t(value);
    }
    return address_ok && value_ok;
}

bool MainWindow::register_row_address_value(int row, uint16_t* address, uint16_t* value) const
{
    // The address result is kept aside so that the value cell is read even when the address does
    // not parse. A short-circuit on the address would leave the value output untouched.
    const bool address_ok = register_cell_value(row, 0, address);
    return register_cell_value(row, 2, value) && address_ok;
}

// Rewrites the Value and Reset Value cells of a register and its bitfields from the register
// passed in, which may be a table entry or a copy with another value. Address, name and access
// stay as built. Whatever the user typed in the row's Value cells is replaced.
void MainWindow::format_register_row(int row, const QRegistry::Register_t& reg)
{
    const int width = register_width();
    const QModelIndex value_index = reg_map_model->index(row, 2);
    if (!width || !value_index.isValid())
        return;
    const int base = register_display_base;
    TreeItem* item = reg_map_model->item_for_index(value_index);
    // The bitfields' reset values are decoded from the register's default value, by way of a copy
    // that holds it as its current value.
    const QRegistry::Register_t reset = with_value(reg, reg.default_value);
    // The smaller of the two counts keeps the loops inside both the table's bitfields and the
    // row's children, should they differ.
    const int fields = std::min<int>(int(reg.bitfields.size()), item->child_count());

    // While the flag is set, on_register_data_changed() ignores the changes made here instead of
    // validating them as user edits. The earlier state is put back rather than false, so a caller
    // that had already set the flag keeps it set.
    const bool writing = register_cells_writing;
    register_cells_writing = true;
    reg_map_model->setData(value_index, RegisterText::format(reg.value, width, base));
    for (int c = 0; c < fields; ++c)
        item->child(c)->set_value(2, RegisterText::format(reg.bitfields[c].field_value(reg), width, base));
    reg_map_model->setData(reg_map_model->index(row, 3), RegisterText::format(reg.default_value, width, base));
    for (int c = 0; c < fields; ++c)
        item->child(c)->set_value(3, RegisterText::format(reg.bitfields[c].field_value(reset), width, base));
    register_cells_writing = writing;
    // The bitfield cells are set on their tree items and not through the model's setData(), so the
    // view is asked to repaint.
    ui->treeView_reg_map->viewport()->update();
}

void MainWindow::show_written_register(uint16_t address)
{
    // The sensor holds the value now: it replaces an unsaved edit of that register too, so that
    // the row, Write Map and a saved file go by what the sensor holds.
    const QRegistry::Register_t* reg = txb->registry.find_register(address);
    if (!register_map_built || !reg)
        return;
    // The loop does not stop at the first match: if several rows carry the address, they are all
    // brought up to date.
    for (int row = 0; row < reg_map_model->rowCount(); ++row) {
        uint16_t shown_address = 0;
        if (register_cell_value(row, 0, &shown_address) && shown_address == address)
            format_register_row(row, *reg);
    }
}

// Puts the table's value back in rows that show another one, which takes in new board values and
// drops unsaved edits alike. Numbers are compared, not texts, so a row showing the same value in
// another notation is left alone. Rows whose address or value does not parse are skipped.
void MainWindow::restore_register_rows()
{
    for (int row = 0; row < reg_map_model->rowCount(); ++row) {
        uint16_t address = 0;
        uint16_t shown = 0;
        const QRegistry::Register_t* reg = shown_register(*this, row, &address, &shown);
        if (reg && reg->value != shown)
            format_register_row(row, *reg);
    }
}

void MainWindow::refresh_register_map(bool force)
{
    // A locked map is the one being edited: ordinary refreshes stop here so that they do not
    // overwrite typed values. A forced refresh goes on and replaces them with the table's.
    if (!force && txb->register_map_locked)
        return;

    // A change of display base needs its own pass, because restore_register_rows() compares
    // numbers and would leave unchanged values in the old base. Only the address has to parse
    // here, so a row with an unreadable value is rewritten as well.
    if (register_display_base != register_base_applied) {
        register_base_applied = register_display_base;
        for (int row = 0; row < reg_map_model->rowCount(); ++row) {
            uint16_t address = 0;
            if (!register_cell_value(row, 0, &address))
                continue;
            if (const QRegistry::Register_t* reg = register_of_row(txb->registry, row, address))
                format_register_row(row, *reg);
        }
    }

    restore_register_rows();

    // The tree is built once, after the table is complete; later refreshes end here with the rows
    // already updated above.
    if (!txb->register_map_complete || register_map_built)
        return;
    const int width = register_width();
    QString text;
    if (width) {
        for (const QRegistry::Register_t& reg : txb->registry.entries)
            text += QRegistry::register_to_text(reg, width);
    }
    QTreeView* view = ui->treeView_reg_map;
    TreeModel* previous = reg_map_model;
    // Setting a model gives the view a new selection model and does not delete the old one, so the
    // old one is remembered here and deleted below. Both old objects go only after the view has
    // moved to the new model.
    QItemSelectionModel* previous_selection = view->selectionModel();
    reg_map_model = new TreeModel({QStringLiteral("Address"), QStringLiteral("Register"), QStringLiteral("Value"),
                                   QStringLiteral("Reset Value"), QStringLiteral("Access")},
                                  text, this);
    view->setModel(reg_map_model);
    delete previous_selection;
    delete previous;
    for (int column = 0; column < 5; ++column)
        view->resizeColumnToContents(column);
    // Both connections belong to objects just created, so they are made anew for each tree and
    // only after setModel(), when the new selection model exists.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::on_register_selection_changed);
    connect(reg_map_model, &TreeModel::dataChanged, this, &MainWindow::on_register_data_changed);
    // The old cursor held row numbers of the deleted tree. An invalid one keeps data changes from
    // being validated until a cell is selected.
    register_cursor = RegisterCursor();
    // The rows are built in hexadecimal: a decimal display reformats them on the next refresh.
    register_base_applied = 16;
    register_map_built = true;
    // Rate 0 is the "never" entry of update_rates. The combo is not moved here.
    txb->set_registry_update_rate(0);
}

// Lets the view open editors only on a Value cell that is not read-only, in a locked map. It
// depends on both the lock and the cursor, so it runs again whenever either changes.
void MainWindow::apply_register_edit_triggers()
{
    bool editable = false;
    const RegisterCursor& cursor = register_cursor;
    const std::vector<QRegistry::Register_t>& entries = txb->registry.entries;
    if (txb->register_map_locked && cursor.valid && cursor.column == 2) {
        if (cursor.parent_row < 0) {
            if (cursor.row >= 0 && std::size_t(cursor.row) < entries.size())
                editable = entries[std::size_t(cursor.row)].access != 'r';
        } else if (std::size_t(cursor.parent_row) < entries.size()) {
            // Here parent_row is not negative, so the cast is sound. The bitfield's own access
            // decides, whatever the access of its register.
            const QList<QRegistry::Bitfield_t>& fields = entries[std::size_t(cursor.parent_row)].bitfields;
            if (cursor.row >= 0 && cursor.row < fields.size())
                editable = fields[cursor.row].access != 'r';
        }
    }
    ui->treeView_reg_map->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers
                                                   : QAbstractItemView::NoEditTriggers);
}

void MainWindow::on_register_selection_changed(const QItemSelection& selected, const QItemSelection&)
{
    QTreeView* view = ui->treeView_reg_map;
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && view->isPersistentEditorOpen(current))
        view->closePersistentEditor(current);

    // The selection is made before the view's current index moves with the keyboard.
    const QModelIndexList cells = selected.indexes();
    // A change that only deselects brings no selected cells; the view's current index stands in
    // for them.
    const QModelIndex cell = cells.isEmpty() ? current : cells.first();
    register_cursor = RegisterCursor();
    if (cell.isValid()) {
        const QModelIndex parent = cell.parent();
        register_cursor.row = cell.row();
        register_cursor.column = cell.column();
        // The -1 is what later tells a register row from a bitfield: the edit triggers and the
        // validation both branch on a negative parent_row.
        register_cursor.parent_row = parent.isValid() ? parent.row() : -1;
        register_cursor.parent_column = parent.isValid() ? parent.column() : -1;
        register_cursor.valid = true;
    }
    apply_register_edit_triggers();
}

// An edit arrives here after the model has taken the text, so validation corrects the cell
// afterwards. The cell is taken from the cursor, not from the signal's indexes. Code that writes
// cells through setData() must set register_cells_writing first, or its change is treated as typed
// by the user.
void MainWindow::on_register_data_changed(const QModelIndex&, const QModelIndex&, const QList<int>&)
{
    if (!txb->register_map_locked || !register_cursor.valid || register_cells_writing)
        return;
    if (register_cursor.parent_row < 0)
        validate_register_edit();
    else
        validate_bitfield_edit();
}

void MainWindow::validate_register_edit()
{
    const int row = register_cursor.row;
    const int width = register_width();
    if (!width || row < 0 || std::size_t(row) >= txb->registry.entries.size())
        return;
    // A copy: the table may grow while a box is up.
    const QRegistry::Register_t table = txb->registry.entries[std::size_t(row)];
    // The cursor's row is used as an index into the table, so the address shown in that row must
    // match the entry before anything is judged against it.
    uint16_t address = 0;
    if (!register_cell_value(row, 0, &address) || address != table.address)
        return;
    const int base = register_display_base;
    const QString text = register_cell_text(row, 2);
    if (text == RegisterText::format(table.value, width, base))
        return;

    bool ok = false;
    const uint32_t typed = parse_register_text(text, &ok);
    // A number wider than the register is refused as one that does not parse: Write Map would
    // send its low bits, a value the user never typed.
    const bool fits = ok && RegisterBits::fits(typed, width);
    // For an 8-bit register 255 passes and 256 is refused. The width is added to the message only
    // when the text was a number, since otherwise the width was not the trouble.
    if (!fits) {
        QString message = QStringLiteral("Enter a valid data for ") + RegisterText::format(table.address, width, base)
                          + QStringLiteral(" register");
        if (ok)
            message += too_wide(text, width);
        DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("register value"), message);
        const bool writing = register_cells_writing;
        register_cells_writing = true;
        reg_map_model->setData(reg_map_model->index(row, 2), RegisterText::format(table.value, width, base));
        register_cells_writing = writing;
        return;
    }

    // Gathers the bits of the read-only bitfields. They are passed on with the typed number and
    // the table's value, so the edited register can differ from what was typed.
    uint16_t read_only = 0;
    for (const QRegistry::Bitfield_t& field : table.bitfields) {
        if (field.access == 'r')
            read_only = uint16_t(read_only | field.mask());
    }
    const QRegistry::Register_t edited = with_value(table, RegisterBits::keep_read_only(uint16_t(typed), table.value, read_only));
    TreeItem* item = reg_map_model->item_for_index(reg_map_model->index(row, 0));
    if (item == reg_map_model->root_item)
        return;
    // Spreads the new register value over its writable bitfields. Read-only ones are skipped.
    for (int c = 0; c < std::min<int>(int(table.bitfields.size()), item->child_count()); ++c) {
        if (table.bitfields[c].access != 'r')
            item->child(c)->set_value(2, RegisterText::format(table.bitfields[c].field_value(edited), width, base));
    }
    // The cell is written again even after a good entry, since the edited value may differ from
    // the typed one and the text may not be in the display base. Nothing is sent and the table is
    // not changed: Write Map later finds the edit by comparing the two.
    item->set_value(2, RegisterText::format(edited.value, width, base));
    ui->treeView_reg_map->viewport()->update();
}

// Folds an edited bitfield into its register's Value cell. The caller has already made sure that
// parent_row is not negative.
void MainWindow::validate_bitfield_edit()
{
    const int parent_row = register_cursor.parent_row;
    const int row = register_cursor.row;
    const int width = register_width();
    if (!width || std::size_t(parent_row) >= txb->registry.entries.size())
        return;
    const QRegistry::Register_t table = txb->registry.entries[std::size_t(parent_row)];
    if (row < 0 || row >= table.bitfields.size())
        return;
    uint16_t address = 0;
    if (!register_cell_value(parent_row, 0, &address) || address != table.address)
        return;
    const QRegistry::Bitfield_t field = table.bitfields[row];
    TreeItem* register_item = reg_map_model->item_for_index(reg_map_model->index(parent_row, 0));
    TreeItem* field_item = register_item->child(row);
    if (register_item == reg_map_model->root_item || !field_item)
        return;

    // Bitfield edits are shown in hexadecimal, whatever the display base.
    bool ok = false;
    const uint32_t shown = parse_register_text(register_cell_text(parent_row, 2), &ok);
    // Starts from the value the row shows, not the table's, so edits to several bitfields of one
    // register add up. If the row does not parse, the edit starts from 0.
    const QRegistry::Register_t shown_register = with_value(table, uint16_t(ok ? shown : 0));
    const QString text = register_cell_text(row, 2, parent_row);
    if (text == RegisterText::format(field.field_value(shown_register), width, 16))
        return;

    const uint32_t typed = parse_register_text(text, &ok);
    const QString refused = QStringLiteral("Enter a valid data for ") + RegisterText::format(table.address, width, 16)
                            + QStringLiteral(" register and ")
                            + QString::asprintf("%d-%d", field.first_bit, field.last_bit) + QStringLiteral(" bits");
    // Both end bits belong to the field: bits 4 to 6 make a width of 3, so 7 is accepted and 8 is
    // refused.
    const int field_width = field.last_bit - field.first_bit + 1;
    if (!ok) {
        DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("subregister value"),
                              refused + QLatin1Char('.'));
        field_item->set_value(2, RegisterText::format(field.field_value(table), width, 16));
    } else if (!RegisterBits::fits(typed, field_width)) {
        // Wider than the field: refused, not cut to its low bits; the field shows what it held.
        DialogSteps::show_box(this, QMessageBox::Warning, QStringLiteral("subregister value"),
                              refused + too_wide(text, field_width));
        field_item->set_value(2, RegisterText::format(field.field_value(shown_register), width, 16));
    } else {
        const uint16_t value = RegisterBits::with_field(shown_register.value, field.first_bit, field.last_bit, typed, width);
        // This cell is the one that counts for sending: Write Map and a saved file read the
        // register's row and never its bitfield rows.
        register_item->set_value(2, RegisterText::format(value, width, 16));
        field_item->set_value(2, RegisterText::format(RegisterBits::reduced_field(typed, field.first_bit, field.last_bit),
                                                      width, 16));
    }
    ui->treeView_reg_map->viewport()->update();
}

// Sets the lock and all that follows from it except the lock button's tool tip, which
// on_pushButton_lock_clicked() sets. The flag has to change before apply_register_edit_triggers(),
// which reads it.
void MainWindow::show_register_map_lock(bool locked)
{
    txb->register_map_locked = locked;
    ui->pushButton_lock->setIcon(QIcon(locked ? QStringLiteral(":/files/unlock.png") : QStringLiteral(":/files/lock.png")));
    ui->pushButton_write_register_map->setEnabled(locked);
    apply_register_edit_triggers();
}

// This is a toggle, so code that needs the map locked tests the flag before calling it; otherwise
// the call would unlock a locked map. Unlocking does not itself touch the cells: unsaved edits go
// at the next refresh, which is no longer held back.
void MainWindow::on_pushButton_lock_clicked()
{
    const bool locked = !txb->register_map_locked;
    show_register_map_lock(locked);
    ui->pushButton_lock->setToolTip(locked ? QStringLiteral("unlock register map without making any changes")
                                           : QStringLiteral("lock register map to edit it"));
}

void MainWindow::on_pushButton_write_register_map_clicked()
{
    // Chooses the write call for the whole map. Any width other than 16 uses the 8-bit call, with
    // address and value cut to a byte.
    const bool wide = register_width() == 16;
    for (int row = 0; row < reg_map_model->rowCount(); ++row) {
        uint16_t address = 0;
        uint16_t value = 0;
        const QRegistry::Register_t* reg = shown_register(*this, row, &address, &value);
        // Sends just the differences: with 0x10 in the table and 0x18 in the row there is one
        // write, and with 0x10 in both there is none. Rows that do not parse and read-only
        // registers are passed over.
        if (!reg || reg->access == 'r' || reg->value == value)
            continue;
        if (wide)
            txb->write_reg_16(address, value);
        else
            txb->write_reg(uint8_t(address), uint8_t(value));
    }
    // The tool tip stays as the lock button set it.
    show_register_map_lock(false);
    // Values the board sent before the writes would show the old registers again.
    if (serial->isOpen())
        serial->clear(QSerialPort::Input);
}

void MainWindow::on_pushButton_expand_clicked()
{
    ui->treeView_reg_map->expandAll();
}

void MainWindow::on_pushButton_collapse_clicked()
{
    ui->treeView_reg_map->collapseAll();
}

void MainWindow::on_radioButton_dec_clicked()
{
    register_display_base = 10;
    // The refresh is forced so that a locked map changes base too. Its unsaved edits are replaced
    // by the table's values.
    refresh_register_map(true);
}

void MainWindow::on_radioButton_hex_clicked()
{
    register_display_base = 16;
    // Clicking the base already in use skips the reformatting pass, but the forced refresh still
    // puts the table's values back over unsaved edits.
    refresh_register_map(true);
}

void MainWindow::on_comboBox_registry_update_rate_activated(int index)
{
    if (index < 0 || index >= int(std::size(update_rates)))
        return;
    // The combo's index picks the rate by position: index 3 asks the board for 5 Hz. The order of
    // update_rates must therefore match the order of the combo's items.
    txb->set_registry_update_rate(update_rates[index]);
    if (index == 0) {
        ui->tabWidget_conf_reg->setTabIcon(conf_reg_tab_config, QIcon(QStringLiteral(":/files/warning.png")));
        ui->tabWidget_conf_reg->setTabToolTip(conf_reg_tab_config, QStringLiteral(" Sensor Basic Configurations (configuration is not sync)"));
    } else {
        ui->tabWidget_conf_reg->setTabIcon(conf_reg_tab_config, QIcon());
        ui->tabWidget_conf_reg->setTabToolTip(conf_reg_tab_config, synced_tip);
    }
}

// Shows a rate in the combo and on the tab without sending it to the board. Setting the index from
// code does not emit activated(), so on_comboBox_registry_update_rate_activated() does not run in
// turn.
void MainWindow::change_registry_update_rate(registry_update_rate rate)
{
    const int hz = int(rate);
    if (hz == 0) {
        ui->comboBox_registry_update_rate->setCurrentIndex(0);
        ui->tabWidget_conf_reg->setTabIcon(conf_reg_tab_config, QIcon(QStringLiteral(":/files/warning.png")));
        ui->tabWidget_conf_reg->setTabToolTip(
            conf_reg_tab_config,
            QStringLiteral("Sensor Basic Configurations (configuration is not sync).\nGo to \"Register Map\" tab and "
                           "put \"Registry Update Rate to something other than \"Never Update\""));
        return;
    }
    // Looks the rate up from index 1, as 0 was dealt with above: 10 Hz selects index 4. A rate
    // missing from the table leaves the combo as it was, yet the tab is still marked as in sync
    // below.
    for (int index = 1; index < int(std::size(update_rates)); ++index) {
        if (update_rates[index] == hz)
            ui->comboBox_registry_update_rate->setCurrentIndex(index);
    }
    ui->tabWidget_conf_reg->setTabIcon(conf_reg_tab_config, QIcon());
    ui->tabWidget_conf_reg->setTabToolTip(conf_reg_tab_config, synced_tip);
}
