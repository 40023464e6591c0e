#pragma once

#include <QPointF>
#include <QString>

class QPainter;

// Capital letters, digits and a few signs drawn as strokes on a 4 x 6 grid. The pictures use it
// in place of a system font so that they come out the same on every machine.
class StrokeFont
{
public:
    // Draws text with its top-left corner at origin, letters `height` high, with the painter's pen.
    static void draw(QPainter& painter, const QString& text, const QPointF& origin, qreal height);
    // Draws text centred on centre.
    static void drawCentred(QPainter& painter, const QString& text, const QPointF& centre, qreal height);
    static qreal width(const QString& text, qreal height);
};
