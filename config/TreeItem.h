#pragma once

#include <QList>
#include <QVariant>

// One row of a TreeModel: a value per column and the rows below it, which it owns.
class TreeItem
{
public:
    explicit TreeItem(const QList<QVariant>& values, TreeItem* parent = nullptr);
    ~TreeItem();

    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;

    // Null for a row out of range.
    TreeItem* child(int row) const;
    int child_count() const;
    // 0 without a parent; -1 when the parent does not list this node.
    int row_in_parent() const;
    int column_count() const;
    // Invalid for a column out of range.
    QVariant value(int column) const;
    TreeItem* parent_item() const;
    // False, and nothing changed, for a column out of range.
    bool set_value(int column, const QVariant& value);

    // `count` new rows of `columns` empty values in front of the row now at `position`.
    bool insert_children(int position, int count, int columns);
    bool remove_children(int position, int count);
    // Column changes apply to this node and to every node below it.
    bool insert_columns(int position, int columns);
    bool remove_columns(int position, int columns);

    QList<TreeItem*> children;
    QList<QVariant> values;
    TreeItem* parent_node = nullptr;
};
