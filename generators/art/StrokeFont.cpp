/*
 * Turns short texts into stroked lines from a small built-in table, so no installed font takes
 * part. The glyph table gives each supported character as points on the grid; draw scales the
 * points, joins them into one path and strokes it with the pen the painter already has. Centring
 * relies on the width calculation, which uses the same grid unit and letter advance as draw, so a
 * change to the spacing has to reach both.
 */
#include "StrokeFont.h"

#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace {

// Polylines on the 4 x 6 grid (y grows downwards); a negative x starts a new polyline.
const std::vector<QPointF>& glyph(QChar letter)
{
    // Only the x of a point is tested when drawing, so no glyph may use a negative x as a real
    // coordinate. It stands first because the lists below copy it as they are initialised.
    static const QPointF cut(-1, -1);
    static const std::vector<QPointF> none;
    static const std::vector<QPointF> x = {{0, 0}, {4, 6}, cut, {4, 0}, {0, 6}};
    static const std::vector<QPointF> y = {{0, 0}, {2, 3}, {4, 0}, cut, {2, 3}, {2, 6}};
    static const std::vector<QPointF> z = {{0, 0}, {4, 0}, {0, 6}, {4, 6}};
    static const std::vector<QPointF> t = {{0, 0}, {4, 0}, cut, {2, 0}, {2, 6}};
    static const std::vector<QPointF> e = {{4, 0}, {0, 0}, {0, 6}, {4, 6}, cut, {0, 3}, {3, 3}};
    static const std::vector<QPointF> l = {{0, 0}, {0, 6}, {4, 6}};
    static const std::vector<QPointF> m = {{0, 6}, {0, 0}, {2, 3.5}, {4, 0}, {4, 6}};
    static const std::vector<QPointF> r = {{0, 6}, {0, 0}, {3, 0}, {4, 0.8}, {4, 2.2}, {3, 3}, {0, 3}, cut, {2, 3}, {4, 6}};
    static const std::vector<QPointF> o = {{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}};
    static const std::vector<QPointF> d = {{0, 0}, {2.5, 0}, {4, 1.5}, {4, 4.5}, {2.5, 6}, {0, 6}, {0, 0}};
    static const std::vector<QPointF> s = {{4, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}};
    static const std::vector<QPointF> zero = {{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}};
    static const std::vector<QPointF> one = {{1, 1}, {2, 0}, {2, 6}, cut, {1, 6}, {3, 6}};
    switch (letter.unicode()) {
    case 'X': return x;
    case 'Y': return y;
    case 'Z': return z;
    case 'T': return t;
    case 'E': return e;
    case 'L': return l;
    case 'M': return m;
    case 'R': return r;
    case 'O': return o;
    case 'D': return d;
    case 'S': return s;
    case '0': return zero;
    case '1': return one;
    // Any other character, lower case and the space included, has no strokes but still takes up a
    // full advance in draw and width.
    default: return none;
    }
}

// Glyphs are 4 units wide, so 5.5 leaves a gap of 1.5 units between neighbours.
const qreal advance = 5.5;   // grid units from one letter to the next

} // namespace

void StrokeFont::draw(QPainter& painter, const QString& text, const QPointF& origin, qreal height)
{
    const qreal unit = height / 6.0;
    QPainterPath path;
    for (int i = 0; i < text.size(); ++i) {
        const QPointF start = origin + QPointF(i * advance * unit, 0);
        // Each letter begins with a move; otherwise a line would join it to the last point of the
        // letter before.
        bool newLine = true;
        for (const QPointF& point : glyph(text.at(i))) {
            if (point.x() < 0) {
                newLine = true;
                continue;
            }
            const QPointF at = start + point * unit;
            if (newLine)
                path.moveTo(at);
            else
                path.lineTo(at);
            newLine = false;
        }
    }
    painter.save();
    // The path is only stroked. With a brush set, Qt would also fill the outlines, closing open
    // ones such as L into solid areas.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void StrokeFont::drawCentred(QPainter& painter, const QString& text, const QPointF& centre, qreal height)
{
    draw(painter, text, centre - QPointF(width(text, height) / 2, height / 2), height);
}

qreal StrokeFont::width(const QString& text, qreal height)
{
    if (text.isEmpty())
        return 0;
    const qreal unit = height / 6.0;
    // The last letter adds its 4 units without the gap after it. Three letters at height 12 have a
    // unit of 2 and measure (2 * 5.5 + 4) * 2 = 30, so drawCentred starts them 15 left of the
    // centre and 6 above it.
    return ((text.size() - 1) * advance + 4) * unit;
}
