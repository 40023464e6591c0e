/*
 * Wraps items into lines through one routine, arrange, which serves both sides of Qt's layout
 * protocol: heightForWidth runs it only to measure, and setGeometry runs it again to place the
 * items. Both therefore break lines alike for the same width. The list owns its items until takeAt
 * hands one out, and adding or taking one invalidates the layout so that Qt measures again.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent)
    : QLayout(parent)
{
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items.size())
        return nullptr;
    QLayoutItem* item = items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The widest item on a line of its own.
    QSize size;
    for (const QLayoutItem* item : items) {
        // Counting the size hint, capped at the maximum size, keeps the minimum from falling below
        // what the widest item asks for.
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint().boundedTo(item->maximumSize())));
    }
    const QMargins margins = contentsMargins();
    return size.grownBy(margins);
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    if (shown > 1)
        width += (shown - 1) * spacing();
    const QMargins margins = contentsMargins();
    return QSize(width, height).grownBy(margins);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // A negative spacing counts as 0, so neighbours cannot overlap.
    const int gap = std::max(0, spacing());
    int top = area.top();

    QList<QLayoutItem*> line;
    int line_width = 0;
    const auto place_line = [&] {
        if (line.isEmpty())
            return;
        int line_height = 0;
        int stretch = 0;
        for (const QLayoutItem* item : line) {
            line_height = std::max(line_height, item->sizeHint().height());
            if (const QWidget* widget = item->widget())
                stretch += widget->sizePolicy().horizontalStretch();
        }
        if (apply) {
            int spare = std::max(0, area.width() - line_width);
            int left = area.left();
            for (QLayoutItem* item : line) {
                int width = std::min(item->sizeHint().width(), area.width());
                const int share = item->widget() ? item->widget()->sizePolicy().horizontalStretch() : 0;
                if (stretch > 0 && share > 0) {
                    // Dividing by the stretch still left hands out every spare pixel despite
                    // rounding: with 100 spare and factors 1 and 2, the first item gets 33 and the
                    // second 67 * 2 / 2 = 67.
                    const int extra = spare * share / stretch;
                    width += extra;
                    spare -= extra;
                    stretch -= share;
                }
                item->setGeometry(QRect(left, top, width, line_height));
                left += width + gap;
            }
        }
        top += line_height + gap;
        line.clear();
        line_width = 0;
    };

    for (QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        const int width = item->sizeHint().width();
        const int needed = line.isEmpty() ? width : line_width + gap + width;
        // An empty line takes its first item at any width, so an item wider than the area still
        // gets placed. With width 200 and gap 10, items of 90 and 90 need 190 and share a line; a
        // third of 50 would need 250 and wraps.
        if (!line.isEmpty() && needed > area.width()) {
            place_line();
            line_width = width;
        } else {
            line_width = needed;
        }
        line.append(item);
    }
    place_line();
    // The last line's trailing gap is dropped: lines of 20 and 30 with gap 5 move top by 60,
    // giving 55.
    const int height = top - area.top() - (top > area.top() ? gap : 0);
    return height + contentsMargins().top() + contentsMargins().bottom();
}
