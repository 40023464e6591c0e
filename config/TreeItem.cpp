/*
 * Holds one row's values and owns the rows below it, so the nodes form a tree that is freed from
 * the top. Row changes touch one node's child list, while column changes run down the whole
 * subtree. Positions are checked before a node is changed, and a bad one is answered with false,
 * null or an invalid value.
 */
#include "TreeItem.h"

TreeItem::TreeItem(const QList<QVariant>& values, TreeItem* parent)
    : values(values)
    , parent_node(parent)
{
}

TreeItem::~TreeItem()
{
    qDeleteAll(children);
}

TreeItem* TreeItem::child(int row) const
{
    if (row < 0 || row >= children.size())
        return nullptr;
    return children.at(row);
}

int TreeItem::child_count() const
{
    return int(children.size());
}

int TreeItem::row_in_parent() const
{
    if (!parent_node)
        return 0;
    // The list holds non-const pointers, so const is cast off for the comparison only; the search
    // is linear in the number of siblings.
    return int(parent_node->children.indexOf(const_cast<TreeItem*>(this)));
}

int TreeItem::column_count() const
{
    return int(values.size());
}

QVariant TreeItem::value(int column) const
{
    if (column < 0 || column >= values.size())
        return QVariant();
    return values.at(column);
}

TreeItem* TreeItem::parent_item() const
{
    return parent_node;
}

bool TreeItem::set_value(int column, const QVariant& value)
{
    if (column < 0 || column >= values.size())
        return false;
    values[column] = value;
    return true;
}

bool TreeItem::insert_children(int position, int count, int columns)
{
    if (position < 0 || position > children.size())
        return false;
    for (int i = 0; i < count; ++i) {
        QList<QVariant> empty(qMax(columns, 0));
        // Each new row goes in at the same position and pushes the earlier ones back; their order
        // does not matter, as all are empty.
        children.insert(position, new TreeItem(empty, this));
    }
    return true;
}

bool TreeItem::remove_children(int position, int count)
{
    if (position < 0 || count < 0 || position + count > children.size())
        return false;
    // takeAt closes the gap, so the next row to delete is again at `position`.
    for (int i = 0; i < count; ++i)
        delete children.takeAt(position);
    return true;
}

bool TreeItem::insert_columns(int position, int columns)
{
    if (position < 0 || position > values.size())
        return false;
    for (int i = 0; i < columns; ++i)
        values.insert(position, QVariant());
    for (TreeItem* child : std::as_const(children))
        child->insert_columns(position, columns);
    return true;
}

bool TreeItem::remove_columns(int position, int columns)
{
    if (position < 0 || columns < 0 || position + columns > values.size())
        return false;
    values.remove(position, columns);
    for (TreeItem* child : std::as_const(children))
        child->remove_columns(position, columns);
    return true;
}
