#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right at their size hints and starts a new line where the next one
// would not fit, so that a row of option groups stays whole in a narrow window. Within a line
// the room left over goes to the items by their horizontal stretch factors, as a box layout
// gives it; hidden items take no room.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` when `apply` is set; returns the height the lines take.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items;
};
