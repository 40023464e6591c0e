/*
 * Draws a text bubble whose pointer reaches to a chart value. set_text sizes the bubble,
 * set_anchor stores the value and update_geometry places the item beside it. The anchor's place in
 * item coordinates is worked out anew when needed, so the pointer still aims at the value after
 * the bubble is dragged.
 */
#include "Callout.h"

#include <QChart>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

Callout::Callout(QChart* chart)
    : QGraphicsItem(chart)
    , chart(chart)
{
}

Callout::~Callout() = default;

void Callout::set_text(const QString& new_text)
{
    text = new_text;
    font.setPointSize(10);
    const QFontMetrics metrics(font);
    // No wrap flag is given, so lines break only at newlines and a long line makes the box wider
    // than 150. The shift by 5 leaves room for the margin: a text of 60 by 20 gives a bubble of 70
    // by 30 at the item's origin.
    text_rect = QRectF(metrics.boundingRect(QRect(0, 0, 150, 150), Qt::AlignLeft, text)).translated(5, 5);
    // Must come before bubble_rect changes, because boundingRect depends on it and the scene has
    // to know the old area.
    prepareGeometryChange();
    bubble_rect = text_rect.adjusted(-5, -5, 5, 5);
}

void Callout::set_anchor(const QPointF& point)
{
    anchor = point;
}

void Callout::update_geometry()
{
    prepareGeometryChange();
    // The item's parent is the chart, so the mapped position can be used directly. A value at
    // (200, 100) puts the item at (210, 50), and the anchor is then (-10, 50) in item coordinates.
    setPos(chart->mapToPosition(anchor) + QPointF(10, -50));
}

QPointF Callout::anchor_in_item() const
{
    return mapFromParent(chart->mapToPosition(anchor));
}

QRectF Callout::boundingRect() const
{
    // The bubble and the pointer's tip, so that the whole drawing lies inside.
    const QPointF a = anchor_in_item();
    QRectF rect;
    rect.setLeft(std::min(bubble_rect.left(), a.x()));
    rect.setRight(std::max(bubble_rect.right(), a.x()));
    rect.setTop(std::min(bubble_rect.top(), a.y()));
    rect.setBottom(std::max(bubble_rect.bottom(), a.y()));
    return rect;
}

QPolygonF Callout::pointer(const QRectF& bubble, const QPointF& a)
{
    const double l = bubble.left();
    const double t = bubble.top();
    const double w = bubble.width();
    const double h = bubble.height();
    const double cx = l + w / 2;
    const double cy = t + h / 2;
    const double ax = a.x();
    const double ay = a.y();

    // One of the four vertical flags and one of the four horizontal flags is true; below they act
    // as factors of 0 or 1.
    const bool above = ay <= t;
    const bool above_centre = ay > t && ay <= cy;
    const bool below_centre = ay > cy && ay <= t + h;
    const bool below = ay > t + h;
    const bool on_left = ax <= l;
    const bool left_of_centre = ax > l && ax <= cx;
    const bool right_of_centre = ax > cx && ax <= l + w;
    const bool on_right = ax > l + w;

    // The nearest corner, from the item's origin.
    const double x = (on_right + right_of_centre) * w;
    const double y = (below + below_centre) * h;

    // Beyond a corner the base goes on the edge the point is farther out from.
    const bool corner_case = (above || below) && (on_left || on_right);
    // This names the direction of the edge that takes the base. For a 70 by 30 bubble and a point
    // at (-10, 50), the point is 10 out sideways and 20 out below, so the base lies on the bottom
    // edge, from x = 10 to 20.
    const bool vertical = std::abs(ax - x) > std::abs(ay - y);
    const bool sideways = corner_case && !vertical;
    const bool upright = corner_case && vertical;

    const QPointF first(x + 10 * left_of_centre - 20 * right_of_centre + sideways * (10 * on_left - 20 * on_right),
                        y + 10 * above_centre - 20 * below_centre + upright * (10 * above - 20 * below));
    const QPointF second(x + 20 * left_of_centre - 10 * right_of_centre + sideways * (20 * on_left - 10 * on_right),
                         y + 20 * above_centre - 10 * below_centre + upright * (20 * above - 10 * below));
    return QPolygonF({first, a, second});
}

QPainterPath Callout::outline(const QRectF& bubble, const QPointF& a, bool with_pointer)
{
    QPainterPath path;
    path.addRoundedRect(bubble, 5, 5);
    if (with_pointer && !bubble.contains(a)) {
        const QPolygonF tip = pointer(bubble, a);
        path.moveTo(tip[0]);
        path.lineTo(tip[1]);
        path.lineTo(tip[2]);
        // Merges the bubble and the triangle into one outline, so that no line crosses the
        // pointer's base.
        path = path.simplified();
    }
    return path;
}

void Callout::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // An anchor at (0, 0) is a callout that was never placed: no pointer.
    const QPainterPath path = outline(bubble_rect, anchor_in_item(), anchor != QPointF(0, 0));
    painter->setBrush(QColor(255, 255, 255));
    painter->drawPath(path);
    painter->drawText(text_rect, text);
}

void Callout::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // An ignored press would not make the item the mouse grabber, and no move events would follow.
    event->setAccepted(true);
}

void Callout::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        // The offset from the pressed spot keeps that spot under the cursor. The anchor is
        // unchanged, so the pointer stretches as the bubble moves.
        setPos(mapToParent(event->pos() - event->buttonDownPos(Qt::LeftButton)));
        event->setAccepted(true);
    } else {
        event->setAccepted(false);
    }
}
