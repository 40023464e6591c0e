/*
 * Presents a tree of TreeItem nodes to Qt's views. A hidden root node holds the column headers as
 * its values, and its value count is the width of the whole model; the top-level rows are its
 * children. Each index carries a pointer to its node, and the methods turn an index back into a
 * node through item_for_index, where an invalid index means the root. The constructor builds the
 * root first and then fills the rows from the text, since each row takes its width from the root.
 */
#include "TreeModel.h"

#include "TreeItem.h"

TreeModel::TreeModel(const QStringList& headers, const QString& text, QObject* parent)
    : QAbstractItemModel(parent)
{
    QList<QVariant> header_values;
    header_values.reserve(headers.size());
    for (const QString& header : headers)
        header_values.append(header);
    root_item = new TreeItem(header_values);
    setup_model_data(text.split(QLatin1Char('\n')), root_item);
}

TreeModel::~TreeModel()
{
    delete root_item;
}

TreeItem* TreeModel::item_for_index(const QModelIndex& index) const
{
    if (index.isValid()) {
        if (auto* item = static_cast<TreeItem*>(index.internalPointer()))
            return item;
    }
    return root_item;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 has children, matching rowCount, which reports none under the other columns.
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();
    TreeItem* node = item_for_index(parent);
    if (!node)
        return QModelIndex();
    if (TreeItem* child = node->child(row))
        return createIndex(row, column, child);
    return QModelIndex();
}

QModelIndex TreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    TreeItem* p = item_for_index(index)->parent_item();
    // The root has no index of its own: a top-level row answers with an invalid parent, which
    // item_for_index maps back to the root. Any other parent is given in column 0, the only column
    // that index() accepts as a parent.
    if (!p || p == root_item)
        return QModelIndex();
    return createIndex(p->row_in_parent(), 0, p);
}

int TreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() > 0)
        return 0;
    TreeItem* node = item_for_index(parent);
    return node ? node->child_count() : 0;
}

int TreeModel::columnCount(const QModelIndex&) const
{
    return root_item->column_count();
}

QVariant TreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return item_for_index(index)->value(index.column());
}

bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return false;
    // An invalid index resolves to the root with column -1, which set_value refuses, so a header
    // cannot be overwritten this way and no signal is sent.
    if (!item_for_index(index)->set_value(index.column(), value))
        return false;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return root_item->value(section);
    return QVariant();
}

bool TreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (role != Qt::EditRole || orientation != Qt::Horizontal)
        return false;
    if (!root_item->set_value(section, value))
        return false;
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
}

// The row and column changes announce only what they will do: a change that is out of range or
// empty is refused before the views are told of it, since an announced change that then does
// not happen leaves every attached view out of step with the model.
bool TreeModel::insertRows(int position, int rows, const QModelIndex& parent)
{
    TreeItem* node = item_for_index(parent);
    if (!node || position < 0 || position > node->child_count())
        return false;
    if (rows <= 0)
        return true;
    // Qt wants the first and last row inclusive: 3 rows at position 2 are announced as 2 to 4. The
    // tree may change only between the begin and end calls.
    beginInsertRows(parent, position, position + rows - 1);
    const bool done = node->insert_children(position, rows, root_item->column_count());
    endInsertRows();
    return done;
}

bool TreeModel::removeRows(int position, int rows, const QModelIndex& parent)
{
    TreeItem* node = item_for_index(parent);
    if (!node || position < 0 || rows < 0 || position + rows > node->child_count())
        return false;
    if (rows == 0)
        return true;
    beginRemoveRows(parent, position, position + rows - 1);
    const bool done = node->remove_children(position, rows);
    endRemoveRows();
    return done;
}

bool TreeModel::insertColumns(int position, int columns, const QModelIndex& parent)
{
    if (position < 0 || position > root_item->column_count())
        return false;
    if (columns <= 0)
        return true;
    beginInsertColumns(parent, position, position + columns - 1);
    // The change starts at the root whatever `parent` is, so the headers and the rows at every
    // depth change together.
    const bool done = root_item->insert_columns(position, columns);
    endInsertColumns();
    return done;
}

bool TreeModel::removeColumns(int position, int columns, const QModelIndex& parent)
{
    if (position < 0 || columns < 0 || position + columns > root_item->column_count())
        return false;
    if (columns == 0)
        return true;
    beginRemoveColumns(parent, position, position + columns - 1);
    const bool done = root_item->remove_columns(position, columns);
    endRemoveColumns();
    // Rows without a column could not be shown, so they go with the last column. This waits until
    // endRemoveColumns, because removeRows announces a change of its own.
    if (done && root_item->column_count() == 0)
        removeRows(0, rowCount());
    return done;
}

void TreeModel::setup_model_data(const QStringList& lines, TreeItem* parent)
{
    // The two lists form one stack: parents[i] takes the rows indented by depths[i]. For lines
    // indented 0, 2, 2, 0 the second opens a level under the first, the third joins it there, and
    // the fourth pops back to the root.
    QList<TreeItem*> parents{parent};
    QList<int> depths{0};

    for (const QString& line : lines) {
        int position = 0;
        while (position < line.size() && line.at(position) == QLatin1Char(' '))
            ++position;

        // Trimming also removes a carriage return at the end and TABs at either end, so a line of
        // blanks alone adds no row.
        const QString line_data = line.mid(position).trimmed();
        if (line_data.isEmpty())
            continue;
        const QStringList columns = line_data.split(QLatin1Char('\t'), Qt::SkipEmptyParts);

        if (position > depths.last()) {
            // Deeper than the rows before: a child of the last row of this level, if there is one.
            TreeItem* top = parents.last();
            if (top->child_count() > 0) {
                parents.append(top->child(top->child_count() - 1));
                depths.append(position);
            }
        } else {
            // The root level stays: no line is shallower than depth 0.
            while (parents.size() > 1 && position < depths.last()) {
                parents.removeLast();
                depths.removeLast();
            }
        }

        TreeItem* p = parents.last();
        p->insert_children(p->child_count(), 1, root_item->column_count());
        TreeItem* row = p->child(p->child_count() - 1);
        // Skipped empty parts close up: "a", two TABs and "b" fill columns 0 and 1. Values beyond
        // the header count are refused by set_value and dropped; columns without a value stay
        // invalid.
        for (int k = 0; k < columns.size(); ++k)
            row->set_value(k, columns.at(k));
    }
}
