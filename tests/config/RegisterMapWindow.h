#pragma once

// Test support: the real main window in a working folder of its own, with a real sensor object
// in its live board object and a register table filled as the board's messages fill it, the
// register map built from it, and the family and model combos as the detection fills them.
// Boxes and file dialogs are answered by the user's stand-in of the window tests; what the board
// object sends is kept as "cmd sub payload-hex".

#include <QtTest>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>

#include "../app/BoardWindow.h"
#include "MainWindow.h"
#include "QSensors.h"
#include "QTXB.h"
#include "SensorCatalogue.h"
#include "TreeModel.h"

namespace register_test {

struct Field
{
    uint8_t first_bit;
    uint8_t last_bit;
    const char* name;
    char access;
};

struct Row
{
    uint16_t address;
    const char* name;
    uint16_t value;
    uint16_t reset;
    char access;
    QList<Field> fields;
};

// An 8-bit family's registers: a read-only identity, one with a read-only upper half, two
// writable ones.
inline QList<Row> accel_rows()
{
    return {
        {0x00, "DEVICE_ID", 0x61, 0x61, 'r', {{0, 7, "ID", 'r'}}},
        {0x2C, "RATE", 0x0A, 0x0A, 'w', {{0, 3, "RATE", 'w'}, {4, 7, "RESERVED", 'r'}}},
        {0x2D, "POWER", 0x08, 0x00, 'w', {{3, 3, "MEASURE", 'w'}}},
        {0x31, "FORMAT", 0x01, 0x00, 'w', {{0, 1, "RANGE", 'w'}, {7, 7, "SELF_TEST", 'w'}}},
    };
}

// A 16-bit IMU's registers, one of them with a byte field in each half.
inline QList<Row> imu_rows()
{
    return {
        {0x5C, "FILT_CTRL", 0x0002, 0x0000, 'w', {{0, 2, "FIR_SIZE", 'w'}}},
        {0x60, "MSC_CTRL", 0x0101, 0x0000, 'w', {{0, 1, "SYNC", 'w'}, {8, 8, "BURST_SEL", 'w'}}},
        {0x70, "GPIO_CTRL", 0x1234, 0x0000, 'w', {{0, 7, "LOW", 'w'}, {8, 15, "HIGH", 'w'}}},
        {0x72, "PROD_ID", 0x0730, 0x0730, 'r', {{0, 15, "PROD_ID", 'r'}}},
    };
}

using window_test::UserStandIn;

// Types a text into a cell of the register map: the cell is made current as a click makes it,
// which opens its editor where the map allows editing, and the text is typed and committed with
// Return. A cell without an editor takes the text as the program writes cells. False when the
// text was not taken.
inline bool type_into(QTreeView* view, const QModelIndex& index, const QString& typed)
{
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(index))) {
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits and closes the editor from the event loop.
        return QTest::qWaitFor([&] { return view->indexWidget(index) == nullptr; }, 10000);
    }
    return view->model()->setData(index, typed);
}

class RegisterMapWindow
{
public:
    // A family and model the catalogue builds, with the rows as its register table.
    RegisterMapWindow(const QString& family, const QString& model, const QList<Row>& rows,
                      const QStringList& models = {})
        : previous(QDir::currentPath())
    {
        QDir::setCurrent(folder.path());
        window = std::make_unique<MainWindow>();
        QTXB& b = *window->txb;
        b.sensor = SensorCatalogue::create(family, model).release();
        b.sensor_state = Sensor_Detect_Status::Detected;
        width = b.sensor && b.sensor->type >= 20 && b.sensor->type <= 24 ? 16 : 8;
        for (const Row& row : rows) {
            QRegistry::Register_t reg(row.address, QLatin1String(row.name), row.reset, row.access, width);
            reg.value = row.value;
            for (const Field& field : row.fields) {
                QRegistry::Bitfield_t bits;
                bits.first_bit = field.first_bit;
                bits.last_bit = field.last_bit;
                bits.name = QLatin1String(field.name);
                bits.access = field.access;
                reg.bitfields.append(bits);
            }
            b.registry.entries.push_back(reg);
        }
        combo("comboBox_family")->addItem(family);
        combo("comboBox_sensor")->addItems(models.isEmpty() ? QStringList{model} : models);
        auto* tabs = child<QTabWidget>("tabWidget_conf_reg");
        tabs->setEnabled(true);
        tabs->setCurrentWidget(child<QWidget>("tab_reg_map"));
        window->resize(1500, 1000);
        window->show();
        exposed = QTest::qWaitForWindowExposed(window.get());
        sent_frames = std::make_unique<QSignalSpy>(window->txb, &QTXB::Write);
    }

    ~RegisterMapWindow()
    {
        sent_frames.reset();
        window.reset();
        QDir::setCurrent(previous);
    }

    // The table is complete and the next refresh builds the map; what that sent is forgotten.
    bool build()
    {
        window->txb->register_map_complete = true;
        window->refresh_register_map(false);
        const bool built = exposed && window->register_map_built && model()->rowCount() == int(table().size());
        sent_frames->clear();
        return built;
    }

    template <class T>
    T* child(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }
    QTreeView* view() const { return child<QTreeView>("treeView_reg_map"); }
    TreeModel* model() const { return window->reg_map_model; }
    std::vector<QRegistry::Register_t>& table() { return window->txb->registry.entries; }

    void click(const char* name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }

    QModelIndex cell(int row, int column) const { return model()->index(row, column); }
    QModelIndex field_cell(int row, int field, int column) const
    {
        return model()->index(field, column, model()->index(row, 0));
    }
    QString text(const QModelIndex& index) const { return index.data(Qt::DisplayRole).toString(); }
    QString value(int row) const { return text(cell(row, 2)); }
    QString field_value(int row, int field) const { return text(field_cell(row, field, 2)); }

    // The cell made current and selected, as a click makes it, so the view's handlers run.
    void select(const QModelIndex& index)
    {
        view()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }

    // Types into a Value cell of a register row or of one of its bitfields.
    bool edit(const QModelIndex& index, const QString& typed) { return type_into(view(), index, typed); }

    // The load a dropped ".klrc" runs (a slot of the window); true when the file was applied.
    bool load(const QString& path)
    {
        bool applied = false;
        const bool called = QMetaObject::invokeMethod(window.get(), "load_registery", Qt::DirectConnection,
                                                      Q_RETURN_ARG(bool, applied), Q_ARG(QString, path));
        return called && applied;
    }

    // What the board object sent since the map was built, as "cmd sub payload-hex".
    QStringList sent() const
    {
        QStringList frames;
        for (const QList<QVariant>& arguments : *sent_frames) {
            const QByteArray bytes = arguments.value(0).toByteArray();
            frames << QStringLiteral("%1 %2 %3")
                          .arg(QChar(bytes.at(2)))
                          .arg(QChar(bytes.at(3)))
                          .arg(QString::fromLatin1(bytes.mid(6, bytes.size() - 8).toHex()));
        }
        return frames;
    }
    void forget_sent() { sent_frames->clear(); }

    UserStandIn user;
    QTemporaryDir folder;
    QString previous;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QSignalSpy> sent_frames;
    int width = 8;
    bool exposed = false;
};

inline QString accel_family() { return QStringLiteral("TVA6xx(D)"); }
inline QString imu_family() { return QStringLiteral("TVI73x"); }

// Register writes as sent() lists them once the map is built: each with the battery request
// behind it, whose answer shows where in its stream the board took the write.
inline QStringList with_requests(const QStringList& writes)
{
    QStringList frames;
    for (const QString& write : writes)
        frames << write << QStringLiteral("M b ");
    return frames;
}

} // namespace register_test

namespace register_test {

inline QImage icon_image(const QIcon& icon)
{
    return icon.isNull() ? QImage() : icon.pixmap(QSize(16, 16)).toImage();
}

inline QImage resource_image(const char* name)
{
    return icon_image(QIcon(QStringLiteral(":/files/") + QLatin1String(name)));
}

} // namespace register_test
