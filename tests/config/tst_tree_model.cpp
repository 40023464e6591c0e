// The tree model of the configuration tree and the register map: rows built from indented,
// TAB-separated text, cell edits with their notifications, and the model contract Qt's views
// rely on.
#include <QtTest>

#include <QAbstractItemModelTester>

#include "TreeItem.h"
#include "TreeModel.h"

namespace {

// The rows under `parent` as text: each row's cells joined by ':', its children in braces,
// siblings separated by blanks; an invalid cell is written as '-'.
QString dump(const TreeModel& model, const QModelIndex& parent = QModelIndex())
{
    // Everything is read through the model's public interface, so one string compares structure,
    // order and cell contents at once. A node with two children reads A:-{B:1 C:2}.
    QStringList rows;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(parent); ++c) {
            const QVariant value = model.data(model.index(r, c, parent), Qt::DisplayRole);
            // The dash keeps a cell that was never set apart from one holding an empty string,
            // which would print as nothing.
            cells << (value.isValid() ? value.toString() : QStringLiteral("-"));
        }
        QString row = cells.join(QLatin1Char(':'));
        // Children hang under the column 0 index of a row, so the recursion descends from there
        // whatever the column count is.
        const QModelIndex child_parent = model.index(r, 0, parent);
        if (model.rowCount(child_parent) > 0)
            row += QLatin1Char('{') + dump(model, child_parent) + QLatin1Char('}');
        rows << row;
    }
    return rows.join(QLatin1Char(' '));
}

const QStringList config_headers{QStringLiteral("Config"), QStringLiteral("Value")};

} // namespace

// QtTest runs the private slots as test functions. Each one builds its own model or items, so they
// share no state and do not depend on order.
class TestTreeModel : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs this table with builds_rows_from_text by the _data suffix and runs that
    // function once per row.
    void builds_rows_from_text_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows");

        QTest::newRow("one empty header, no text") << QStringList{QString()} << QString() << QString();
        // The TAB after A is trimmed, so A has a single cell and its Value stays invalid, hence
        // A:- and not an empty string.
        QTest::newRow("two levels, empty part after the last line break")
            << config_headers << "A\t\n  B\t1\n  C\t2\nD\t\n" << "A:-{B:1 C:2} D:-";
        // The split skips empty parts, so text cannot express an empty cell in the middle: b lands
        // in column 1.
        QTest::newRow("consecutive TABs leave no empty column") << config_headers << "a\t\tb" << "a:b";
        QTest::newRow("leading and trailing TABs and a carriage return are trimmed")
            << config_headers << "\tA\tx\t\r\n" << "A:x";
        // Depth 4 is deeper than the starting depth 0, but no row exists yet to go under, so a
        // becomes a top-level row. The second line is again deeper than 0 and now finds a, so it
        // becomes a child and not a sibling.
        QTest::newRow("first two lines both indented: the first has no parent yet")
            << config_headers << "    a\n    b" << "a:-{b:-}";
        // Depth 6 closes 8 and leaves 4 as the open level, whose rows belong to A, so D sits
        // beside B. Depth 6 itself is not opened as a level: E is still deeper than 4 and
        // therefore goes under D.
        QTest::newRow("depth 6 after 0, 4, 8 closes depth 8; the next 6 is its child")
            << config_headers << "A\n    B\n        C\n      D\n      E" << "A:-{B:-{C:-} D:-{E:-}}";
        // Blank lines must not affect the open levels either: B at depth 2 still goes under A
        // after a line of four spaces.
        QTest::newRow("a line of spaces only is no row")
            << config_headers << "A\n    \n  B\n   \t  \nC" << "A:-{B:-} C:-";
        // Only spaces count as indentation. The leading TAB is trimmed like any other, so D
        // returns to the top level from two levels down.
        QTest::newRow("TAB indentation is depth 0 and closes every level")
            << config_headers << "A\n  B\n    C\n\tD\t1" << "A:-{B:-{C:-}} D:1";
        QTest::newRow("columns beyond the headers are dropped") << config_headers << "a\tb\tc" << "a:b";
        // Rows shorter than the header list are padded with invalid cells at the end. The colon
        // inside [7:0] is cell text, not a separator of the dump.
        QTest::newRow("five register-map columns")
            << QStringList{"Address", "Name", "Value", "Reset", "Access"}
            << "0x0F\tWHO_AM_I\t0x33\t0x33\tR\n  [7:0]\tID\t0x33\n0x20\tCTRL1\t0x07"
            << "0x0F:WHO_AM_I:0x33:0x33:R{[7:0]:ID:0x33:-:-} 0x20:CTRL1:0x07:-:-";
    }

    void builds_rows_from_text()
    {
        // The fetched names and types must match the columns added in the _data function, or
        // QtTest fails the row at run time.
        QFETCH(QStringList, headers);
        QFETCH(QString, text);
        QFETCH(QString, rows);

        TreeModel model(headers, text);
        // The tester checks the model when it is attached and again on its signals, and reports
        // violations as test failures. Being declared after the model, it is destroyed first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), headers.size());
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
        QCOMPARE(dump(model), rows);
        if (model.rowCount() == 0)
            QVERIFY(!model.index(0, 0).isValid());
    }

    void indexes_and_parents()
    {
        TreeModel model(config_headers, "A\t\n  B\t1\n  C\t2\nD\t\n");
        const QModelIndex a = model.index(0, 0);
        const QModelIndex a_value = model.index(0, 1);
        const QModelIndex c = model.index(1, 0, a);
        QCOMPARE(model.item_for_index(c)->value(0).toString(), QStringLiteral("C"));
        QCOMPARE(model.parent(c), a);
        // A parent index is in column 0 even when asked for from a cell in column 1; views rely on
        // this to recognise the same parent.
        QCOMPARE(model.parent(model.index(1, 1, a)), a);
        QVERIFY(!model.parent(a).isValid());
        // The invalid index stands for the root item, which lets top-level rows be handled like
        // the children of any other node.
        QCOMPARE(model.item_for_index(QModelIndex()), model.root_item);

        // A value cell has no rows under it.
        QCOMPARE(model.rowCount(a_value), 0);
        QVERIFY(!model.index(0, 0, a_value).isValid());
        // A and D are rows 0 and 1, so 2 is the first row out of range.
        QVERIFY(!model.index(2, 0).isValid());
        QVERIFY(!model.index(-1, 0).isValid());

        QVERIFY(model.flags(a_value) & Qt::ItemIsEditable);
        QVERIFY(model.flags(c) & Qt::ItemIsEditable);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        QVERIFY(!model.data(a, Qt::ToolTipRole).isValid());
        QCOMPARE(model.data(model.index(0, 1, a), Qt::EditRole).toString(), QStringLiteral("1"));
        QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
        QVERIFY(!model.headerData(2, Qt::Horizontal, Qt::DisplayRole).isValid());
    }

    void set_data_by_role()
    {
        TreeModel model(config_headers, "A\t\n  B\t1\n");
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex b_value = model.index(0, 1, model.index(0, 0));

        // Only the edit role writes. A refused write must leave both the cell and the signal count
        // alone.
        QVERIFY(!model.setData(b_value, QStringLiteral("7"), Qt::DisplayRole));
        QCOMPARE(model.data(b_value, Qt::DisplayRole).toString(), QStringLiteral("1"));
        QCOMPARE(changed.count(), 0);

        QVERIFY(model.setData(b_value, QStringLiteral("7"), Qt::EditRole));
        QCOMPARE(model.data(b_value, Qt::DisplayRole).toString(), QStringLiteral("7"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>(), b_value);
        QCOMPARE(changed[0][1].value<QModelIndex>(), b_value);
        // Both roles are announced because they return the same stored value, so one edit changes
        // what is displayed and what an editor reads.
        QCOMPARE(changed[0][2].value<QList<int>>(), (QList<int>{Qt::DisplayRole, Qt::EditRole}));

        // The index does not check its column; the cell does.
        QVERIFY(!model.setData(model.index(0, 5), QStringLiteral("x"), Qt::EditRole));
        QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x"), Qt::EditRole));
        QCOMPARE(changed.count(), 1);

        QSignalSpy header_changed(&model, &QAbstractItemModel::headerDataChanged);
        QVERIFY(!model.setHeaderData(0, Qt::Vertical, QStringLiteral("x"), Qt::EditRole));
        QVERIFY(!model.setHeaderData(0, Qt::Horizontal, QStringLiteral("x"), Qt::DisplayRole));
        QVERIFY(!model.setHeaderData(2, Qt::Horizontal, QStringLiteral("x"), Qt::EditRole));
        QVERIFY(model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Setting"), Qt::EditRole));
        QCOMPARE(header_changed.count(), 1);
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Setting"));
    }

    void rows_and_columns_change_under_the_tester()
    {
        TreeModel model(config_headers, "A\t\n  B\t1\n  C\t2\nD\t3\n");
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // This plain index is kept across the changes below because A stays at row 0, column 0
        // until the final removal of all columns.
        const QModelIndex a = model.index(0, 0);

        QVERIFY(model.insertRows(1, 2, a));
        QCOMPARE(dump(model), QStringLiteral("A:-{B:1 -:- -:- C:2} D:3"));
        QVERIFY(model.removeRows(1, 2, a));
        // A column inserted at the top level reaches every node: B's value moves from column 1 to
        // column 2, giving B:-:1.
        QVERIFY(model.insertColumns(1, 1));
        QCOMPARE(dump(model), QStringLiteral("A:-:-{B:-:1 C:-:2} D:-:3"));
        QVERIFY(model.removeColumns(1, 1));
        QCOMPARE(dump(model), QStringLiteral("A:-{B:1 C:2} D:3"));

        // Out of range or empty: refused or a no-op, and nothing announced to the views.
        QSignalSpy about_to_insert(&model, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy about_to_remove(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
        QSignalSpy columns_about_to_insert(&model, &QAbstractItemModel::columnsAboutToBeInserted);
        QSignalSpy columns_about_to_remove(&model, &QAbstractItemModel::columnsAboutToBeRemoved);
        // A has two children, so position 2 would append and 3 is already refused.
        QVERIFY(!model.insertRows(3, 1, a));
        QVERIFY(!model.insertRows(-1, 1));
        QVERIFY(model.insertRows(0, 0));
        // Rows 1 and 2 are asked for but only row 1 exists; the whole request is refused and
        // nothing is removed in part.
        QVERIFY(!model.removeRows(1, 2, a));
        QVERIFY(!model.removeRows(-1, 1));
        QVERIFY(!model.insertColumns(3, 1));
        QVERIFY(!model.removeColumns(1, 2));
        QVERIFY(!model.removeColumns(0, -1));
        QCOMPARE(about_to_insert.count() + about_to_remove.count(), 0);
        QCOMPARE(columns_about_to_insert.count() + columns_about_to_remove.count(), 0);
        QCOMPARE(dump(model), QStringLiteral("A:-{B:1 C:2} D:3"));

        // Taking every column away takes every row with it.
        QVERIFY(model.removeColumns(0, model.columnCount()));
        QCOMPARE(model.columnCount(), 0);
        QCOMPARE(model.rowCount(), 0);
    }

    void item_operations()
    {
        // Items are exercised here without a model, so no notifications are involved. The root
        // starts with one column.
        TreeItem root({QStringLiteral("h")});
        QVERIFY(root.insert_children(0, 2, 1));
        root.child(0)->set_value(0, QStringLiteral("first"));
        root.child(1)->set_value(0, QStringLiteral("second"));
        // New nodes go in front of the node at the position.
        QVERIFY(root.insert_children(1, 1, 1));
        root.child(1)->set_value(0, QStringLiteral("middle"));
        QCOMPARE(root.child(1)->value(0).toString(), QStringLiteral("middle"));
        QCOMPARE(root.child(2)->value(0).toString(), QStringLiteral("second"));
        QCOMPARE(root.child(2)->row_in_parent(), 2);
        // The root has no parent and reports row 0, unlike the unlisted node below, which reports
        // -1.
        QCOMPARE(root.row_in_parent(), 0);
        QCOMPARE(root.child(1)->parent_item(), &root);
        QVERIFY(!root.child(3));
        QVERIFY(!root.child(-1));
        QVERIFY(!root.insert_children(4, 1, 1));
        QVERIFY(root.insert_children(0, 0, 1));

        // A node its parent does not list.
        TreeItem stray({QVariant()}, &root);
        QCOMPARE(stray.row_in_parent(), -1);

        QVERIFY(!root.value(1).isValid());
        QVERIFY(!root.set_value(1, 1));
        // With three children, positions 2 and 3 are requested and 3 does not exist, so the count
        // of children stays the same.
        QVERIFY(!root.remove_children(2, 2));
        QVERIFY(root.remove_children(0, 2));
        QCOMPARE(root.child_count(), 1);
        QCOMPARE(root.child(0)->value(0).toString(), QStringLiteral("second"));

        // Inserting columns recurses into the children: root and child both grow from 1 to 3
        // columns, and "second" shifts from column 0 to 2.
        QVERIFY(root.insert_columns(0, 2));
        QCOMPARE(root.column_count(), 3);
        QCOMPARE(root.child(0)->column_count(), 3);
        QCOMPARE(root.child(0)->value(2).toString(), QStringLiteral("second"));
        QVERIFY(!root.insert_columns(4, 1));
        QVERIFY(!root.remove_columns(2, 2));
        QVERIFY(root.remove_columns(0, 2));
        QCOMPARE(root.child(0)->value(0).toString(), QStringLiteral("second"));
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The moc include after
// it is required because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestTreeModel)
#include "tst_tree_model.moc"
