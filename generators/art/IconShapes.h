#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

// The drawing pieces the pictures share, on a 64 x 64 canvas unless a rectangle is given, and
// the colours they are drawn in.
class IconShapes
{
public:
    static const QColor dark;
    static const QColor blue;
    static const QColor green;
    static const QColor red;
    static const QColor orange;
    static const QColor yellow;
    static const QColor grey;
    static const QColor light;
    static const QColor white;

    static void line(QPainter& painter, const QPointF& from, const QPointF& to, qreal width, const QColor& colour);
    // A straight arrow from `from` with its filled head at `to`.
    static void arrow(QPainter& painter, const QPointF& from, const QPointF& to, qreal width, const QColor& colour);
    static void arrowHead(QPainter& painter, const QPointF& tip, qreal directionDegrees, qreal size,
                          const QColor& colour);
    // An arc of a circle (angles counter-clockwise from 3 o'clock) with an arrow head at its end.
    static void arcArrow(QPainter& painter, const QPointF& centre, qreal radius, qreal startDegrees,
                         qreal spanDegrees, qreal width, const QColor& colour);
    static void magnifier(QPainter& painter, const QPointF& centre, qreal radius, const QColor& colour);
    static void plus(QPainter& painter, const QPointF& centre, qreal half, qreal width, const QColor& colour);
    static void minus(QPainter& painter, const QPointF& centre, qreal half, qreal width, const QColor& colour);
    static void cross(QPainter& painter, const QPointF& centre, qreal half, qreal width, const QColor& colour);
    static void tick(QPainter& painter, const QPointF& centre, qreal half, qreal width, const QColor& colour);
    static void disc(QPainter& painter, const QPointF& centre, qreal radius, const QColor& colour);
    static void ring(QPainter& painter, const QPointF& centre, qreal radius, qreal width, const QColor& colour);
    static void document(QPainter& painter, const QRectF& rect, const QColor& paper, const QColor& edge);
    static void folder(QPainter& painter, const QRectF& rect, bool open);
    static void padlock(QPainter& painter, bool open);
    static void bolt(QPainter& painter, const QRectF& rect, const QColor& colour);
    // The letter i, an exclamation mark and a question mark, each `height` high, centred.
    static void letterI(QPainter& painter, const QPointF& centre, qreal height, qreal width, const QColor& colour);
    static void exclamation(QPainter& painter, const QPointF& centre, qreal height, qreal width,
                            const QColor& colour);
    static void question(QPainter& painter, const QPointF& centre, qreal height, qreal width, const QColor& colour);
    // A battery on an 80 x 60 canvas with `bars` of four charge bars filled.
    static void battery(QPainter& painter, int bars, const QColor& charge);
    static void led(QPainter& painter, const QColor& colour);
};
