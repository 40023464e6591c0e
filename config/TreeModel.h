#pragma once

#include <QAbstractItemModel>
#include <QStringList>

class TreeItem;

// The editable tree behind the configuration tree and the register map. Its rows come from a
// block of text given at construction: one line per row, leading blanks give the depth and TABs
// separate the column values. A model is never reshaped afterwards; only cell values change.
class TreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    TreeModel(const QStringList& headers, const QString& text, QObject* parent = nullptr);
    ~TreeModel() override;

    // The node of an index; the root for an invalid index or one without a node.
    TreeItem* item_for_index(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int position, int columns, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int position, int columns, const QModelIndex& parent = QModelIndex()) override;

    TreeItem* root_item = nullptr;

private:
    void setup_model_data(const QStringList& lines, TreeItem* parent);
};
