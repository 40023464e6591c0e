#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

class QChart;

// The bubble that shows a chart value: a rounded box of text with a pointer towards the data
// point it is anchored to. A child item of its chart, placed by the chart's value-to-position
// mapping; the user may drag it away from its point with the left button.
class Callout : public QGraphicsItem
{
public:
    explicit Callout(QChart* chart);
    ~Callout() override;

    void set_text(const QString& text);
    void set_anchor(const QPointF& point);
    // Places the item 10 to the right of and 50 above the anchored point.
    void update_geometry();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The outline the bubble is drawn with, in item coordinates: the rounded bubble alone, or,
    // when `with_pointer` and the point `a` lies outside the bubble, the bubble joined with the
    // pointer towards `a`.
    static QPainterPath outline(const QRectF& bubble, const QPointF& a, bool with_pointer);
    // The pointer towards `a` outside the bubble: first base point, `a`, second base point. The
    // base sits on the bubble's edge nearest to `a`.
    static QPolygonF pointer(const QRectF& bubble, const QPointF& a);

    QString text;
    QRectF text_rect;
    QRectF bubble_rect;     // text_rect grown by 5 on every side
    QPointF anchor;         // in chart values
    QFont font;             // sizes the text
    QChart* chart;          // not owned

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // The anchored point in item coordinates.
    QPointF anchor_in_item() const;
};
