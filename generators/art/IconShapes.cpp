/*
 * Draws the building blocks of the icons with a QPainter, in whatever logical coordinates the
 * caller has set up. Most shapes take their place and size as arguments, while the padlock, the
 * battery and the lamp have fixed coordinates. Compound shapes are put together from the line,
 * disc and arrow head, and later parts deliberately cover the ends of earlier ones, so the drawing
 * order matters. Each shape leaves the painter's pen and brush as it found them.
 */
#include "IconShapes.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

const QColor IconShapes::dark(0x37, 0x47, 0x4F);
const QColor IconShapes::blue(0x1E, 0x88, 0xE5);
const QColor IconShapes::green(0x43, 0xA0, 0x47);
const QColor IconShapes::red(0xE5, 0x39, 0x35);
const QColor IconShapes::orange(0xFB, 0x8C, 0x00);
const QColor IconShapes::yellow(0xFD, 0xD8, 0x35);
const QColor IconShapes::grey(0x9E, 0x9E, 0x9E);
const QColor IconShapes::light(0xEC, 0xEF, 0xF1);
const QColor IconShapes::white(0xFF, 0xFF, 0xFF);

static const qreal pi = 3.14159265358979323846;

// The round caps reach half the width beyond both end points, so a line of width 10 is 10 longer
// than the distance between them.
void IconShapes::line(QPainter& painter, const QPointF& from, const QPointF& to, qreal width, const QColor& colour)
{
    painter.save();
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(from, to);
    painter.restore();
}

// The angle is measured with y downwards: 0 points right and 90 points down. The size is the
// distance from tip to base, and the base is 1.2 times as wide. Size 10 at angle 0 puts the other
// two corners 10 to the left of the tip, 6 above and 6 below it.
void IconShapes::arrowHead(QPainter& painter, const QPointF& tip, qreal directionDegrees, qreal size,
                           const QColor& colour)
{
    const qreal angle = directionDegrees * pi / 180.0;
    const QPointF back(-std::cos(angle) * size, -std::sin(angle) * size);
    const QPointF side(-std::sin(angle) * size * 0.6, std::cos(angle) * size * 0.6);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF({tip, tip + back + side, tip + back - side}));
    painter.restore();
}

// The two points must differ, because the distance between them is a divisor.
void IconShapes::arrow(QPainter& painter, const QPointF& from, const QPointF& to, qreal width, const QColor& colour)
{
    const QPointF delta = to - from;
    const qreal length = std::hypot(delta.x(), delta.y());
    const qreal head = qMax(width * 2.6, 6.0);
    // The shaft stops short so that its round cap stays hidden in the head instead of blunting the
    // tip. For width 10 the head is 26 long, the shaft ends 20.8 before the tip and its cap
    // reaches to 15.8, where the head is still about 19 wide.
    const QPointF shaftEnd = to - delta * ((head * 0.8) / length);
    line(painter, from, shaftEnd, width, colour);
    arrowHead(painter, to, std::atan2(delta.y(), delta.x()) * 180.0 / pi, head, colour);
}

// Angles are in degrees, counter-clockwise from three o'clock; a negative span runs clockwise. The
// head is added at the end of the span.
void IconShapes::arcArrow(QPainter& painter, const QPointF& centre, qreal radius, qreal startDegrees,
                          qreal spanDegrees, qreal width, const QColor& colour)
{
    painter.save();
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt takes arc angles in sixteenths of a degree.
    painter.drawArc(box, int(startDegrees * 16), int(spanDegrees * 16));
    painter.restore();
    // End point and tangent, in screen coordinates (y down, angles counter-clockwise).
    const qreal end = (startDegrees + spanDegrees) * pi / 180.0;
    const QPointF tipBase(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    // The sign flips because arrowHead counts angles clockwise on the screen. Start 0 and span 90
    // end at the top with -180, pointing left; start 90 and span -90 end at the right with 90,
    // pointing down.
    const qreal tangent = spanDegrees > 0 ? -(startDegrees + spanDegrees + 90) : -(startDegrees + spanDegrees - 90);
    const qreal head = width * 2.4;
    const qreal t = tangent * pi / 180.0;
    // The tip lies 0.7 of the head beyond the arc's end, so the base overlaps the arc by the other
    // 0.3 and leaves no gap.
    arrowHead(painter, tipBase + QPointF(std::cos(t), std::sin(t)) * head * 0.7, tangent, head, colour);
}

void IconShapes::magnifier(QPainter& painter, const QPointF& centre, qreal radius, const QColor& colour)
{
    // 0.72 along both axes is about 1.02 radii from the centre, so the handle starts on the rim.
    // It is drawn before the lens, which then covers the inner part of its round cap.
    const QPointF handle = centre + QPointF(radius, radius) * 0.72;
    line(painter, handle, handle + QPointF(radius, radius) * 0.8, radius * 0.42, colour);
    painter.save();
    painter.setBrush(QColor(0xE3, 0xF2, 0xFD));
    painter.setPen(QPen(colour, radius * 0.28));
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void IconShapes::plus(QPainter& painter, const QPointF& centre, qreal half, qreal width, const QColor& colour)
{
    line(painter, centre - QPointF(half, 0), centre + QPointF(half, 0), width, colour);
    line(painter, centre - QPointF(0, half), centre + QPointF(0, half), width, colour);
}

void IconShapes::minus(QPainter& painter, const QPointF& centre, qreal half, qreal width, const QColor& colour)
{
    line(painter, centre - QPointF(half, 0), centre + QPointF(half, 0), width, colour);
}

// half is measured along each axis, so an arm is about 1.41 times as long as that of a plus with
// the same half.
void IconShapes::cross(QPainter& painter, const QPointF& centre, qreal half, qreal width, const QColor& colour)
{
    line(painter, centre - QPointF(half, half), centre + QPointF(half, half), width, colour);
    line(painter, centre + QPointF(-half, half), centre + QPointF(half, -half), width, colour);
}

void IconShapes::tick(QPainter& painter, const QPointF& centre, qreal half, qreal width, const QColor& colour)
{
    painter.save();
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // One polyline instead of two lines, so the elbow gets a single round join. For half 10 the
    // points are (-10, 0), (-3, 7) and (10, -7) from the centre.
    painter.drawPolyline(QPolygonF({centre + QPointF(-half, 0), centre + QPointF(-half * 0.3, half * 0.7),
                                    centre + QPointF(half, -half * 0.7)}));
    painter.restore();
}

void IconShapes::disc(QPainter& painter, const QPointF& centre, qreal radius, const QColor& colour)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

// The stroke is centred on the radius, so the ring reaches half its width further out; a disc,
// which has no outline, ends exactly at its radius.
void IconShapes::ring(QPainter& painter, const QPointF& centre, qreal radius, qreal width, const QColor& colour)
{
    painter.save();
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void IconShapes::document(QPainter& painter, const QRectF& rect, const QColor& paper, const QColor& edge)
{
    // The fold is taken from the width for both directions, so the cut corner is at 45 degrees
    // whatever the height.
    const qreal fold = rect.width() * 0.3;
    QPainterPath sheet;
    sheet.moveTo(rect.topLeft());
    sheet.lineTo(rect.right() - fold, rect.top());
    sheet.lineTo(rect.right(), rect.top() + fold);
    sheet.lineTo(rect.bottomRight());
    sheet.lineTo(rect.bottomLeft());
    sheet.closeSubpath();
    painter.save();
    painter.setPen(QPen(edge, 3, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    painter.setBrush(paper);
    painter.drawPath(sheet);
    // The turned-down corner is painted over the finished sheet, in a lighter shade of the edge
    // colour.
    painter.setBrush(edge.lighter(150));
    painter.drawPolygon(QPolygonF({QPointF(rect.right() - fold, rect.top()),
                                   QPointF(rect.right() - fold, rect.top() + fold),
                                   QPointF(rect.right(), rect.top() + fold)}));
    painter.restore();
}

void IconShapes::folder(QPainter& painter, const QRectF& rect, bool open)
{
    const QColor back(0xF9, 0xA8, 0x25);
    const QColor front(0xFF, 0xCA, 0x28);
    painter.save();
    painter.setPen(QPen(back.darker(130), 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    QPainterPath tab;
    tab.moveTo(rect.left(), rect.top() + rect.height() * 0.15);
    tab.lineTo(rect.left() + rect.width() * 0.35, rect.top() + rect.height() * 0.15);
    tab.lineTo(rect.left() + rect.width() * 0.45, rect.top() + rect.height() * 0.28);
    tab.lineTo(rect.right(), rect.top() + rect.height() * 0.28);
    tab.lineTo(rect.bottomRight());
    tab.lineTo(rect.bottomLeft());
    tab.closeSubpath();
    painter.setBrush(back);
    painter.drawPath(tab);
    painter.setBrush(front);
    if (open) {
        // The open front leans to the right: for a width of 100 its top edge runs from 18 to 105
        // and its bottom edge from 0 to 88. The caller has to leave room for the 5% beyond the
        // rectangle.
        painter.drawPolygon(QPolygonF({QPointF(rect.left() + rect.width() * 0.18, rect.top() + rect.height() * 0.45),
                                       QPointF(rect.right() + rect.width() * 0.05, rect.top() + rect.height() * 0.45),
                                       QPointF(rect.right() - rect.width() * 0.12, rect.bottom()),
                                       QPointF(rect.left(), rect.bottom())}));
    } else {
        // The front starts at 40% of the height and the back at 28%, so a strip of the back stays
        // visible above it.
        painter.drawRect(QRectF(rect.left(), rect.top() + rect.height() * 0.4, rect.width(), rect.height() * 0.6));
    }
    painter.restore();
}

// Laid out for a 64 x 64 canvas. Closed, the shackle has legs at x = 18 and x = 46; open, it is
// raised by 4 and moved right by 10, and only the right leg, at x = 56, comes down.
void IconShapes::padlock(QPainter& painter, bool open)
{
    painter.save();
    painter.setPen(QPen(grey.darker(140), 6, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF shackle(18, open ? 4 : 8, 28, 30);
    if (open)
        painter.drawArc(shackle.translated(10, 0), 0, 180 * 16);
    else
        painter.drawArc(shackle, 0, 180 * 16);
    painter.drawLine(QPointF(open ? 56 : 46, shackle.center().y()), QPointF(open ? 56 : 46, 30));
    if (!open)
        painter.drawLine(QPointF(18, shackle.center().y()), QPointF(18, 30));
    painter.setPen(QPen(orange.darker(130), 2));
    painter.setBrush(open ? QColor(0xFF, 0xCA, 0x28) : orange);
    // The body starts at y = 28 and the legs end at y = 30, so painting it after the shackle hides
    // the ends of the closed legs.
    painter.drawRoundedRect(QRectF(10, 28, 44, 32), 5, 5);
    painter.restore();
    disc(painter, QPointF(32, 40), 4.5, dark);
    line(painter, QPointF(32, 42), QPointF(32, 51), 4, dark);
}

void IconShapes::bolt(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    // Maps fractions of the rectangle to points, so the bolt stretches with it: in a 20 x 40
    // rectangle at the origin its top is at (12.4, 0) and its lowest point at (7.2, 40).
    const auto at = [&rect](qreal x, qreal y) {
        return QPointF(rect.left() + x * rect.width(), rect.top() + y * rect.height());
    };
    painter.save();
    painter.setPen(QPen(colour.darker(150), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF({at(0.62, 0), at(0.12, 0.58), at(0.46, 0.58), at(0.36, 1), at(0.88, 0.4),
                                   at(0.54, 0.4)}));
    painter.restore();
}

// The dot's diameter is 1.24 times the stem's width, so it does not look thinner than the stem.
// For height 40 it sits 16.8 above the centre, and the stem runs from 4.8 above to 20 below.
void IconShapes::letterI(QPainter& painter, const QPointF& centre, qreal height, qreal width, const QColor& colour)
{
    disc(painter, centre - QPointF(0, height * 0.42), width * 0.62, colour);
    line(painter, centre - QPointF(0, height * 0.12), centre + QPointF(0, height * 0.5), width, colour);
}

void IconShapes::exclamation(QPainter& painter, const QPointF& centre, qreal height, qreal width,
                             const QColor& colour)
{
    line(painter, centre - QPointF(0, height * 0.5), centre + QPointF(0, height * 0.18), width, colour);
    disc(painter, centre + QPointF(0, height * 0.45), width * 0.62, colour);
}

void IconShapes::question(QPainter& painter, const QPointF& centre, qreal height, qreal width, const QColor& colour)
{
    const qreal r = height * 0.25;
    painter.save();
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath hook;
    const QPointF bowl = centre - QPointF(0, height * 0.25);
    // Moves to the arc's start first; otherwise arcTo would join it to the path's origin with a
    // line.
    hook.arcMoveTo(QRectF(bowl.x() - r, bowl.y() - r, 2 * r, 2 * r), 160);
    // From 160 degrees, 250 clockwise ends at -90, the bottom of the bowl. The bowl's centre is
    // one radius above the given centre, so the hook arrives exactly there and the stem goes
    // straight down from it.
    hook.arcTo(QRectF(bowl.x() - r, bowl.y() - r, 2 * r, 2 * r), 160, -250);
    hook.lineTo(centre + QPointF(0, height * 0.16));
    painter.drawPath(hook);
    painter.restore();
    disc(painter, centre + QPointF(0, height * 0.45), width * 0.62, colour);
}

// Needs a canvas at least 76 wide, as the terminal ends at x = 76. The case has room for four
// bars: the fourth covers 53.5 to 65, just inside the outline, and a fifth would start on the
// case's edge at 68. Zero bars leave it empty.
void IconShapes::battery(QPainter& painter, int bars, const QColor& charge)
{
    painter.save();
    painter.setPen(QPen(dark, 4, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    painter.setBrush(white);
    painter.drawRoundedRect(QRectF(4, 12, 64, 36), 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark);
    painter.drawRoundedRect(QRectF(68, 22, 8, 16), 2, 2);
    painter.setBrush(charge);
    for (int i = 0; i < bars; ++i)
        painter.drawRect(QRectF(10 + i * 14.5, 18, 11.5, 24));
    painter.restore();
}

void IconShapes::led(QPainter& painter, const QColor& colour)
{
    // The bright spot is up and to the left of the lamp's centre. Parts of the lamp further than
    // 30 from the gradient's centre keep the darkest colour, which shades the lower right rim.
    QRadialGradient glow(QPointF(26, 24), 30, QPointF(24, 20));
    glow.setColorAt(0, colour.lighter(170));
    glow.setColorAt(0.5, colour);
    glow.setColorAt(1, colour.darker(160));
    painter.save();
    painter.setPen(QPen(QColor(0x26, 0x32, 0x38), 3));
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(32, 32), 26, 26);
    painter.restore();
}
