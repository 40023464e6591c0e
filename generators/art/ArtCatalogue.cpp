/*
 * Describes the program's icons, logos and animation as a list of entries and paints them as
 * images on demand. An entry gives a file name, a format, a size in pixels, a canvas in drawing
 * units and a function that draws on that canvas; most canvases are 64 by 64 with y growing
 * downwards. build() fills the list once for entries(), with the helper functions above it
 * supplying the larger or shared drawings. render() then scales the canvas to the pixels and calls
 * the function once per frame. An entry without a function gets its picture from CubeTexture
 * instead.
 */
#include "ArtCatalogue.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

#include "CubeTexture.h"
#include "IconShapes.h"
#include "StrokeFont.h"

using S = IconShapes;

namespace {

const qreal pi = 3.14159265358979323846;

// The program's mark: a sensor chip with its three axes.
void chipMark(QPainter& p)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(S::grey);
    for (int i = 0; i < 4; ++i) {
        // The four pins of a side start at 16, 25, 34 and 43 and the last one ends at 48, so the
        // row is centred on 32, the middle of the canvas.
        p.drawRect(QRectF(16 + i * 9, 4, 5, 8));
        p.drawRect(QRectF(16 + i * 9, 52, 5, 8));
        p.drawRect(QRectF(4, 16 + i * 9, 8, 5));
        p.drawRect(QRectF(52, 16 + i * 9, 8, 5));
    }
    p.setBrush(S::dark);
    // Painted after the pins: the body starts at 10 while the pins reach 12, so it hides their
    // inner ends and leaves no gap.
    p.drawRoundedRect(QRectF(10, 10, 44, 44), 6, 6);
    p.restore();
    const QPointF origin(24, 42);
    S::arrow(p, origin, QPointF(49, 42), 3.5, S::red);
    S::arrow(p, origin, QPointF(42, 24), 3.5, S::green);
    S::arrow(p, origin, QPointF(24, 15), 3.5, S::blue);
    // Last, so that it covers the point where the three arrows start.
    S::disc(p, origin, 3.5, S::white);
}

void logo(QPainter& p, qreal markSize, qreal letterHeight, qreal penWidth, const QSizeF& canvas)
{
    // The mark is centred in height and has the same margin at the left. With a canvas 100 high
    // and a mark of 72 the margin is 14, and letters 32 high start at 14 + 72 + 11.2 = 97.2.
    const qreal margin = (canvas.height() - markSize) / 2;
    p.save();
    p.translate(margin, margin);
    // chipMark draws in its own 64-unit square, so a mark of 72 is scaled by 1.125. The restore
    // after it puts the text back into canvas units.
    p.scale(markSize / 64.0, markSize / 64.0);
    chipMark(p);
    p.restore();
    p.save();
    p.setPen(QPen(S::dark, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal left = margin + markSize + letterHeight * 0.35;
    StrokeFont::draw(p, QStringLiteral("TRELMO"), QPointF(left, (canvas.height() - letterHeight) / 2), letterHeight);
    p.restore();
}

// Drawn round its own origin and then moved to `at` and turned by `angle`; at angle 0 the prongs
// point right. The body spans -6 to 14 and the prongs 12 to 22, so the body, painted second,
// covers their roots.
void plug(QPainter& p, const QPointF& at, qreal angle, const QColor& colour)
{
    p.save();
    p.translate(at);
    p.rotate(angle);
    p.setPen(Qt::NoPen);
    p.setBrush(S::grey.darker(120));
    p.drawRect(QRectF(12, -9, 10, 4));
    p.drawRect(QRectF(12, 5, 10, 4));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(-6, -14, 20, 28), 4, 4);
    p.restore();
}

void battery(QPainter& p, int bars, bool charging)
{
    // Bars 0 and 1 are red, 2 is orange, 3 and more are green.
    const QColor charge = bars <= 1 ? S::red : bars == 2 ? S::orange : S::green;
    S::battery(p, bars, charge);
    // The bolt comes last, over the bars, and is placed in the units of the 80 by 60 battery
    // canvas, not of the 64-unit icons.
    if (charging)
        S::bolt(p, QRectF(26, 6, 24, 48), S::yellow);
}

void zoomArrows(QPainter& p, bool horizontal, bool vertical, bool in)
{
    S::magnifier(p, QPointF(26, 26), 17, S::dark);
    const QColor c = S::blue;
    if (horizontal)
        S::line(p, QPointF(15, 26), QPointF(37, 26), 4, c);
    if (vertical)
        S::line(p, QPointF(26, 15), QPointF(26, 37), 4, c);
    // Heads are drawn only when exactly one direction is asked for; with both or neither, the lens
    // holds just the lines, if any. `in` puts the heads 4 units either side of the lens centre (22
    // and 30), otherwise they sit 13 units out (39 and 13).
    if (horizontal && !vertical) {
        S::arrowHead(p, in ? QPointF(22, 26) : QPointF(39, 26), 0, 7, c);
        S::arrowHead(p, in ? QPointF(30, 26) : QPointF(13, 26), 180, 7, c);
    } else if (vertical && !horizontal) {
        S::arrowHead(p, in ? QPointF(26, 22) : QPointF(26, 39), 90, 7, c);
        S::arrowHead(p, in ? QPointF(26, 30) : QPointF(26, 13), -90, 7, c);
    }
}

void zoomSign(QPainter& p, bool in)
{
    S::magnifier(p, QPointF(26, 26), 17, S::dark);
    if (in)
        S::plus(p, QPointF(26, 26), 9, 5, S::blue);
    else
        S::minus(p, QPointF(26, 26), 9, 5, S::blue);
}

void fourArrows(QPainter& p, bool outwards)
{
    const QPointF centre(32, 32);
    const QPointF corners[] = {{8, 8}, {56, 8}, {56, 56}, {8, 56}};
    for (const QPointF& corner : corners) {
        // The inner end lies 30 percent of the way from the centre to the corner: for (8, 8) that
        // is (24.8, 24.8). This leaves the middle free, and `outwards` only swaps the two ends.
        const QPointF inner = centre + (corner - centre) * 0.3;
        if (outwards)
            S::arrow(p, inner, corner, 5, S::dark);
        else
            S::arrow(p, corner, inner, 5, S::dark);
    }
}

void sync(QPainter& p, bool broken)
{
    const QColor c = broken ? S::grey : S::green;
    // The two arcs differ by 180 degrees in their start, so the second is the first one turned by
    // half a circle.
    S::arcArrow(p, QPointF(32, 32), 20, 20, 140, 6, c);
    S::arcArrow(p, QPointF(32, 32), 20, 200, 140, 6, c);
    if (broken)
        S::line(p, QPointF(12, 52), QPointF(52, 12), 5, S::red);
}

void arrowIcon(QPainter& p, qreal degrees, const QColor& colour)
{
    // As y grows downwards, positive angles turn clockwise on the screen: 90 gives d = (0, 1) and
    // an arrow from (32, 8) to (32, 58), pointing down, while -90 points up.
    const qreal a = degrees * pi / 180.0;
    const QPointF d(std::cos(a), std::sin(a));
    S::arrow(p, QPointF(32, 32) - d * 24, QPointF(32, 32) + d * 26, 9, colour);
}

void busyFrame(QPainter& p, int frame)
{
    // Twelve dots round a circle, the brightest one moving on by one dot per frame.
    for (int i = 0; i < 12; ++i) {
        // How many frames ago the bright spot was at dot i. In frame 3, dot 3 has age 0, dot 2 has
        // age 1 and dot 4 has age 11; adding 12 keeps the left side of % from going negative,
        // which would give a negative age.
        const int age = (frame - i + 12) % 12;
        // Dots are 30 degrees apart; taking off a quarter turn puts dot 0 at the top.
        const qreal a = i * 2 * pi / 12 - pi / 2;
        const QPointF at(32 + 22 * std::cos(a), 32 + 22 * std::sin(a));
        const QList<QRgb> palette = ArtCatalogue::animationPalette();
        // Ages 0 to 7 take palette entries 1 to 8 and older dots stay at 8, the palest. Entry 0 is
        // kept out because it is the transparent one, and QColor made from a QRgb ignores the
        // alpha, so it would paint black.
        const int shade = age < 8 ? age + 1 : 8;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(palette[shade]));
        p.drawEllipse(at, 5.5, 5.5);
    }
}

void trash(QPainter& p)
{
    p.save();
    p.setPen(QPen(S::dark, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(S::grey.lighter(130));
    // Body, lid and handle share edges: the lid ends at y 18 where the body starts, and the handle
    // ends at 11 where the lid starts.
    p.drawPolygon(QPolygonF({QPointF(14, 18), QPointF(50, 18), QPointF(46, 58), QPointF(18, 58)}));
    p.drawRect(QRectF(10, 11, 44, 7));
    p.drawRect(QRectF(25, 5, 14, 6));
    p.restore();
    for (int x : {24, 32, 40})
        S::line(p, QPointF(x, 25), QPointF(x, 51), 3, S::dark);
}

void speechBubble(QPainter& p)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(6, 8, 52, 36), 8, 8);
    QPainterPath tail;
    // The tail begins inside the bubble, at y 40 and 42 with the bubble's lower edge at 44.
    // Joining the two paths removes the edge between them; drawn one after the other, they would
    // show the outline running across the tail.
    tail.moveTo(16, 40);
    tail.lineTo(12, 58);
    tail.lineTo(30, 42);
    tail.closeSubpath();
    p.save();
    p.setPen(QPen(S::dark, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xFF, 0xF9, 0xC4));
    p.drawPath(bubble.united(tail));
    p.restore();
    S::disc(p, QPointF(32, 26), 5, S::red);
}

void chart(QPainter& p)
{
    S::line(p, QPointF(8, 6), QPointF(8, 56), 4, S::dark);
    S::line(p, QPointF(8, 56), QPointF(58, 56), 4, S::dark);
    p.save();
    p.setPen(QPen(S::blue, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // An open line, with no way back to the first point. The smallest y is the peak, here (42,
    // 16).
    p.drawPolyline(QPolygonF({QPointF(12, 44), QPointF(22, 30), QPointF(32, 38), QPointF(42, 16), QPointF(54, 24)}));
    p.restore();
}

void floppy(QPainter& p)
{
    p.save();
    p.setPen(QPen(S::dark, 3, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(S::blue);
    p.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(48, 6), QPointF(58, 16), QPointF(58, 58), QPointF(6, 58)}));
    // The white shutter and label go on top of the blue body, and the dark slot on top of the
    // shutter, so the order of these shapes matters.
    p.setBrush(S::white);
    p.drawRect(QRectF(16, 6, 28, 18));
    p.drawRect(QRectF(14, 34, 36, 24));
    p.setBrush(S::dark);
    p.drawRect(QRectF(34, 10, 6, 10));
    p.restore();
}

void eraser(QPainter& p)
{
    p.save();
    // The two halves are laid out level round the origin and meet at x = -6; the turn by -40
    // degrees then tilts them together round the canvas centre. The line below them is drawn after
    // the restore and so stays level.
    p.translate(32, 32);
    p.rotate(-40);
    p.setPen(QPen(S::dark, 3, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(QColor(0xF4, 0x8F, 0xB1));
    p.drawRoundedRect(QRectF(-6, -12, 30, 24), 3, 3);
    p.setBrush(S::blue);
    p.drawRoundedRect(QRectF(-26, -12, 20, 24), 3, 3);
    p.restore();
    S::line(p, QPointF(30, 58), QPointF(58, 58), 3, S::grey);
}

void hand(QPainter& p)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(16, 30, 34, 28), 10, 10);
    const qreal fingers[][2] = {{18, 14}, {26, 8}, {34, 8}, {42, 14}};
    for (const auto& finger : fingers)
        path.addRoundedRect(QRectF(finger[0], finger[1], 7, 30), 3.5, 3.5);
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(0, 0, 7, 22), 3.5, 3.5);
    // QTransform applies the last call first: the thumb is turned about its own corner (0, 0), and
    // that corner is then moved to (8, 30). The other order would swing the thumb away from the
    // palm.
    QTransform turn;
    turn.translate(8, 30);
    turn.rotate(-40);
    path = path.united(turn.map(thumb));
    p.save();
    p.setPen(QPen(S::dark, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xFF, 0xE0, 0xB2));
    p.drawPath(path.simplified());
    p.restore();
}

void pointer(QPainter& p)
{
    p.save();
    // The white edge keeps the dark arrow visible on a dark background, and the miter join keeps
    // its corners sharp.
    p.setPen(QPen(S::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(S::dark);
    p.drawPolygon(QPolygonF({QPointF(16, 6), QPointF(16, 52), QPointF(27, 41), QPointF(35, 58), QPointF(42, 55),
                             QPointF(34, 38), QPointF(49, 38)}));
    p.restore();
}

void sdCard(QPainter& p)
{
    p.save();
    p.setPen(QPen(S::dark, 3, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(S::blue);
    p.drawPolygon(QPolygonF({QPointF(14, 4), QPointF(42, 4), QPointF(52, 14), QPointF(52, 60), QPointF(14, 60)}));
    p.restore();
    // Contacts at x 20, 27, 34 and 41, which keeps them left of the cut corner that starts at 42.
    for (int i = 0; i < 4; ++i)
        S::line(p, QPointF(20 + i * 7, 8), QPointF(20 + i * 7, 16), 3, S::yellow);
    p.save();
    p.setPen(QPen(S::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The card spans x 14 to 52, so its middle is 33 and not the canvas centre 32.
    StrokeFont::drawCentred(p, QStringLiteral("SD"), QPointF(33, 40), 16);
    p.restore();
}

void magnet(QPainter& p)
{
    QPainterPath shoe;
    shoe.moveTo(8, 8);
    shoe.lineTo(24, 8);
    shoe.lineTo(24, 32);
    // Qt counts arc angles counter-clockwise from the right. The inner arc runs from 180 by +180
    // and the outer one from 0 by -180, so both pass through the bottom and the legs point up.
    // Each starts where the path already stands, (24, 32) and (56, 32), so no extra line is added.
    shoe.arcTo(QRectF(24, 24, 16, 16), 180, 180);
    shoe.lineTo(40, 8);
    shoe.lineTo(56, 8);
    shoe.lineTo(56, 32);
    shoe.arcTo(QRectF(8, 8, 48, 48), 0, -180);
    shoe.closeSubpath();
    p.save();
    p.setPen(QPen(S::dark, 2.5, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(S::red);
    p.drawPath(shoe);
    p.setBrush(S::light);
    // The pole tips are as wide as the legs, 8 to 24 and 40 to 56, and are painted over their
    // upper ends.
    p.drawRect(QRectF(8, 8, 16, 10));
    p.drawRect(QRectF(40, 8, 16, 10));
    p.restore();
}

void usb(QPainter& p)
{
    const QColor c = S::dark;
    // The stem is drawn first and both branches start on it, the left one at y 40 and the right
    // one at y 34. Their end shapes come after the lines and cover the line ends.
    S::line(p, QPointF(32, 14), QPointF(32, 54), 4, c);
    S::arrowHead(p, QPointF(32, 4), -90, 12, c);
    S::line(p, QPointF(32, 40), QPointF(18, 30), 4, c);
    S::line(p, QPointF(18, 30), QPointF(18, 22), 4, c);
    S::disc(p, QPointF(18, 20), 5, c);
    S::line(p, QPointF(32, 34), QPointF(46, 26), 4, c);
    S::line(p, QPointF(46, 26), QPointF(46, 18), 4, c);
    p.fillRect(QRectF(42, 12, 8, 8), c);
    S::disc(p, QPointF(32, 56), 6, c);
}

void bluetooth(QPainter& p)
{
    S::disc(p, QPointF(32, 32), 28, S::blue);
    p.save();
    p.setPen(QPen(S::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // One stroke draws the whole rune. The two long diagonals, (20, 22) to (42, 42) and (42, 22)
    // to (20, 42), both cross the upright at (31, 32), so moving one point means moving its mirror
    // point too.
    p.drawPolyline(QPolygonF({QPointF(20, 22), QPointF(42, 42), QPointF(31, 52), QPointF(31, 12), QPointF(42, 22),
                              QPointF(20, 42)}));
    p.restore();
}

void monitor(QPainter& p)
{
    p.save();
    p.setPen(QPen(S::dark, 3));
    p.setBrush(S::blue.lighter(140));
    p.drawRoundedRect(QRectF(6, 8, 52, 36), 3, 3);
    p.restore();
    S::line(p, QPointF(32, 44), QPointF(32, 54), 5, S::dark);
    S::line(p, QPointF(20, 56), QPointF(44, 56), 5, S::dark);
}

void isometricCube(QPainter& p)
{
    // The three faces share these corners, so they meet without gaps. Each slanted edge goes 24
    // across and 12 down, and each upright edge is 28 long: left at y 18 and bottomLeft at 46,
    // centre at 30 and bottom at 58.
    const QPointF top(32, 6), left(8, 18), right(56, 18), centre(32, 30), bottomLeft(8, 46), bottomRight(56, 46),
        bottom(32, 58);
    p.save();
    p.setPen(QPen(S::dark, 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(S::blue);
    p.drawPolygon(QPolygonF({top, right, centre, left}));
    p.setBrush(S::red);
    p.drawPolygon(QPolygonF({left, centre, bottom, bottomLeft}));
    p.setBrush(S::green);
    p.drawPolygon(QPolygonF({centre, right, bottomRight, bottom}));
    p.restore();
}

void pin(QPainter& p)
{
    QPainterPath drop;
    drop.moveTo(32, 60);
    drop.cubicTo(22, 44, 12, 34, 12, 24);
    // The first curve ends at (12, 24), the left end of this arc. The sweep of -180 goes over the
    // top to (52, 24), from where the second curve mirrors the first about x = 32.
    drop.arcTo(QRectF(12, 4, 40, 40), 180, -180);
    drop.cubicTo(52, 34, 42, 44, 32, 60);
    p.save();
    p.setPen(QPen(S::red.darker(130), 2.5));
    p.setBrush(S::red);
    p.drawPath(drop);
    p.restore();
    S::disc(p, QPointF(32, 24), 8, S::white);
}

void documentWithLines(QPainter& p, const QColor& edge)
{
    S::document(p, QRectF(12, 4, 40, 56), S::white, edge);
    // Lines at y 26, 34, 42 and 50, each keeping 8 units from both sides of the sheet.
    for (int i = 0; i < 4; ++i)
        S::line(p, QPointF(20, 26 + i * 8), QPointF(44, 26 + i * 8), 3, S::grey);
}

} // namespace

// Entry 0 is fully transparent and entries 1 to 8 go from dark to pale blue. busyFrame picks its
// shades by position up to index 8, so a new order changes the fading and a shorter list would be
// read past its end.
QList<QRgb> ArtCatalogue::animationPalette()
{
    return {qRgba(0, 0, 0, 0),   qRgb(0x0D, 0x47, 0xA1), qRgb(0x15, 0x65, 0xC0), qRgb(0x1E, 0x88, 0xE5),
            qRgb(0x42, 0xA5, 0xF5), qRgb(0x64, 0xB5, 0xF6), qRgb(0x90, 0xCA, 0xF9), qRgb(0xBB, 0xDE, 0xFB),
            qRgb(0xDD, 0xEE, 0xFD)};
}

// Neither name has an entry in build(), so render() does not produce these files.
QStringList ArtCatalogue::handWritten()
{
    return {QStringLiteral("vshader.glsl"), QStringLiteral("fshader.glsl")};
}

const QList<ArtCatalogue::Entry>& ArtCatalogue::entries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing.
    static const QList<Entry> list = build();
    return list;
}

QList<ArtCatalogue::Entry> ArtCatalogue::build()
{
    using F = Format;
    const QSize icon(64, 64);
    const QSizeF square(64, 64);
    const QSize batteryPixels(160, 120);
    const QSizeF batteryCanvas(80, 60);
    QList<Entry> list;
    const auto add = [&list](const char* name, F format, QSize pixels, QSizeF canvas,
                             std::function<void(QPainter&, int)> draw, int frames = 1) {
        // The name is read as Latin-1, and the drawing function is moved into the entry; without a
        // frame count the entry has a single picture.
        list.append(Entry{QString::fromLatin1(name), format, pixels, canvas, std::move(draw), frames});
    };
    const auto still = [&add, icon, square](const char* name, std::function<void(QPainter&)> draw) {
        // The inner lambda holds its own copy of `draw`, because the entry lives on after build()
        // has returned. The frame number is dropped, as a still picture has only one.
        add(name, F::Png, icon, square, [draw](QPainter& p, int) { draw(p); });
    };

    // Window and logos.
    add("Vestrel_Icon.ico", F::Ico, icon, square, [](QPainter& p, int) { chipMark(p); });
    // The same drawing on the same canvas at 128 pixels, so render() doubles every length.
    add("Vestrel_Icon.icns", F::Icns, QSize(128, 128), square, [](QPainter& p, int) { chipMark(p); });
    add("NV_Logo.png", F::Png, QSize(560, 200), QSizeF(280, 100),
        [](QPainter& p, int) { logo(p, 72, 32, 5.5, QSizeF(280, 100)); });
    add("NV_Logo_simple.png", F::Png, QSize(320, 80), QSizeF(160, 40),
        [](QPainter& p, int) { logo(p, 34, 20, 3.2, QSizeF(160, 40)); });

    // Connection and board.
    still("scan.png", [](QPainter& p) {
        S::arcArrow(p, QPointF(26, 26), 24, 100, 60, 3, S::green);
        S::magnifier(p, QPointF(26, 28), 15, S::dark);
    });
    still("connect.png", [](QPainter& p) {
        // The prongs end at 12 + 22 = 34, just short of the socket that starts at 36. In the
        // disconnected picture they end at 30 and the socket starts at 42.
        plug(p, QPointF(12, 32), 0, S::green);
        p.fillRect(QRectF(36, 18, 16, 28), S::dark);
        S::line(p, QPointF(0, 32), QPointF(6, 32), 5, S::dark);
        S::line(p, QPointF(52, 32), QPointF(64, 32), 5, S::dark);
    });
    still("disconnect.png", [](QPainter& p) {
        plug(p, QPointF(8, 32), 0, S::red);
        p.fillRect(QRectF(42, 18, 16, 28), S::dark);
        S::line(p, QPointF(34, 14), QPointF(38, 22), 3, S::orange);
        S::line(p, QPointF(34, 50), QPointF(38, 42), 3, S::orange);
    });
    still("restart.png", [](QPainter& p) {
        S::arcArrow(p, QPointF(32, 34), 22, 60, 300, 6, S::orange);
        S::line(p, QPointF(32, 6), QPointF(32, 30), 6, S::dark);
    });
    still("USB.png", usb);
    still("Bluetooth.png", bluetooth);
    still("Update.png", [](QPainter& p) {
        S::ring(p, QPointF(32, 32), 26, 5, S::blue);
        S::arrow(p, QPointF(32, 48), QPointF(32, 14), 7, S::blue);
    });
    still("SD.png", sdCard);
    still("current.png", [](QPainter& p) {
        S::ring(p, QPointF(32, 32), 26, 4, S::dark);
        S::bolt(p, QRectF(18, 10, 28, 44), S::yellow);
    });
    still("magnet.png", magnet);
    still("calibrated.png", [](QPainter& p) {
        S::disc(p, QPointF(32, 32), 28, S::green);
        S::tick(p, QPointF(32, 34), 14, 7, S::white);
    });

    // Link state lights.
    still("black.png", [](QPainter& p) { S::led(p, QColor(0x42, 0x42, 0x42)); });
    still("green.png", [](QPainter& p) { S::led(p, S::green); });
    still("red.png", [](QPainter& p) { S::led(p, S::red); });
    still("yellow.png", [](QPainter& p) { S::led(p, S::yellow); });

    // Battery.
    const auto batteryEntry = [&add, batteryPixels, batteryCanvas](const char* name,
                                                                   std::function<void(QPainter&)> draw) {
        // The 80 by 60 canvas goes onto 160 by 120 pixels, a factor of 2 both ways, so the battery
        // is not distorted.
        add(name, F::Png, batteryPixels, batteryCanvas, [draw](QPainter& p, int) { draw(p); });
    };
    batteryEntry("battery_state_not_detected.png", [](QPainter& p) {
        S::battery(p, 0, S::grey);
        S::question(p, QPointF(36, 30), 26, 4.5, S::grey.darker(130));
    });
    batteryEntry("battery_fully_charged.png", [](QPainter& p) {
        S::battery(p, 4, S::green);
        S::tick(p, QPointF(36, 30), 10, 5, S::white);
    });
    batteryEntry("battery_not_connected.png", [](QPainter& p) {
        S::battery(p, 0, S::grey);
        S::cross(p, QPointF(36, 30), 9, 5, S::red);
    });
    static const char* const levels[] = {"battery_q0.png", "battery_q1.png", "battery_q2.png", "battery_q3.png",
                                         "battery_q4.png"};
    static const char* const charging[] = {"battery_q0_charging.png", "battery_q1_charging.png",
                                           "battery_q2_charging.png", "battery_q3_charging.png",
                                           "battery_q4_charging.png"};
    // `bars` is captured by value: the drawing runs long after the loop, when the loop variable is
    // gone. It also indexes the name lists, which hold one name for each count from 0 to 4.
    for (int bars = 0; bars <= 4; ++bars)
        batteryEntry(levels[bars], [bars](QPainter& p) { battery(p, bars, false); });
    for (int bars = 0; bars <= 4; ++bars)
        batteryEntry(charging[bars], [bars](QPainter& p) { battery(p, bars, true); });

    // Message log.
    still("information.png", [](QPainter& p) {
        S::disc(p, QPointF(32, 32), 28, S::blue);
        S::letterI(p, QPointF(32, 32), 36, 7, S::white);
    });
    still("warning.png", [](QPainter& p) {
        p.save();
        p.setPen(QPen(S::dark, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(S::yellow);
        p.drawPolygon(QPolygonF({QPointF(32, 4), QPointF(61, 58), QPointF(3, 58)}));
        p.restore();
        S::exclamation(p, QPointF(32, 38), 26, 6, S::dark);
    });
    still("info.png", [](QPainter& p) {
        p.save();
        p.setPen(QPen(S::blue, 4));
        p.setBrush(S::white);
        p.drawRoundedRect(QRectF(6, 6, 52, 52), 10, 10);
        p.restore();
        S::letterI(p, QPointF(32, 32), 34, 7, S::blue);
    });
    still("help.png", [](QPainter& p) {
        S::disc(p, QPointF(32, 32), 28, S::dark);
        S::question(p, QPointF(32, 32), 36, 6, S::white);
    });

    // Chart tools.
    still("sync.png", [](QPainter& p) { sync(p, false); });
    still("async.png", [](QPainter& p) { sync(p, true); });
    still("Enlarge.png", [](QPainter& p) { fourArrows(p, true); });
    still("Shrink.png", [](QPainter& p) { fourArrows(p, false); });
    still("HVZI.png", [](QPainter& p) { zoomSign(p, true); });
    still("HVZO.png", [](QPainter& p) { zoomSign(p, false); });
    still("HZI.png", [](QPainter& p) { zoomArrows(p, true, false, false); });
    still("HZO.png", [](QPainter& p) { zoomArrows(p, true, false, true); });
    still("VZI.png", [](QPainter& p) { zoomArrows(p, false, true, false); });
    still("VZO.png", [](QPainter& p) { zoomArrows(p, false, true, true); });
    still("hand_cursor.png", hand);
    still("arrow_cursor.png", pointer);
    still("callout.png", speechBubble);
    still("chart.png", chart);
    still("reset.png", [](QPainter& p) { S::arcArrow(p, QPointF(32, 32), 22, 90, -300, 6, S::blue); });
    still("save.png", floppy);
    still("erase.png", eraser);
    still("close.png", [](QPainter& p) {
        S::disc(p, QPointF(32, 32), 28, S::red);
        S::cross(p, QPointF(32, 32), 12, 7, S::white);
    });
    still("up.png", [](QPainter& p) { arrowIcon(p, -90, S::green); });
    still("down.png", [](QPainter& p) { arrowIcon(p, 90, S::blue); });
    still("left.png", [](QPainter& p) { arrowIcon(p, 180, S::dark); });
    still("right.png", [](QPainter& p) { arrowIcon(p, 0, S::dark); });
    still("buffering.png", [](QPainter& p) {
        p.save();
        p.setPen(QPen(S::dark, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(S::light);
        // The outline narrows to a neck 4 units wide, from x 30 to 34 at y 32. The sand is painted
        // second, without a pen, and stays inside the glass.
        p.drawPolygon(QPolygonF({QPointF(16, 8), QPointF(48, 8), QPointF(34, 32), QPointF(48, 56), QPointF(16, 56),
                                 QPointF(30, 32)}));
        p.setPen(Qt::NoPen);
        p.setBrush(S::orange);
        p.drawPolygon(QPolygonF({QPointF(22, 14), QPointF(42, 14), QPointF(32, 28)}));
        p.drawPolygon(QPolygonF({QPointF(32, 40), QPointF(44, 54), QPointF(20, 54)}));
        p.restore();
    });
    // One frame for each of the twelve dots, so frame 0 follows frame 11 without a jump when the
    // animation repeats.
    add("buffering.gif", F::Gif, icon, square, busyFrame, 12);

    // Recording, files and register map.
    still("start.png", [](QPainter& p) {
        p.save();
        p.setPen(QPen(S::green.darker(130), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(S::green);
        p.drawPolygon(QPolygonF({QPointF(16, 8), QPointF(56, 32), QPointF(16, 56)}));
        p.restore();
    });
    still("stop.png", [](QPainter& p) {
        p.save();
        p.setPen(QPen(S::red.darker(130), 3));
        p.setBrush(S::red);
        p.drawRoundedRect(QRectF(10, 10, 44, 44), 5, 5);
        p.restore();
    });
    still("pause.png", [](QPainter& p) {
        p.fillRect(QRectF(14, 8, 13, 48), S::orange);
        p.fillRect(QRectF(37, 8, 13, 48), S::orange);
    });
    still("recording.png", [](QPainter& p) {
        S::ring(p, QPointF(32, 32), 26, 4, S::dark);
        S::disc(p, QPointF(32, 32), 16, S::red);
    });
    still("recorded.png", [](QPainter& p) {
        S::document(p, QRectF(12, 4, 40, 56), S::white, S::dark);
        p.save();
        p.setPen(QPen(S::blue, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(18, 40), QPointF(24, 30), QPointF(30, 44), QPointF(36, 26),
                                  QPointF(42, 38), QPointF(46, 34)}));
        p.restore();
        S::disc(p, QPointF(22, 52), 4, S::red);
    });
    still("open.png", [](QPainter& p) { S::folder(p, QRectF(4, 8, 54, 48), true); });
    still("folder.png", [](QPainter& p) { S::folder(p, QRectF(4, 8, 56, 48), false); });
    still("open_file.png", [](QPainter& p) { documentWithLines(p, S::blue); });
    still("file.png", [](QPainter& p) { documentWithLines(p, S::dark); });
    still("download.png", [](QPainter& p) {
        S::arrow(p, QPointF(32, 4), QPointF(32, 42), 7, S::blue);
        p.save();
        p.setPen(QPen(S::dark, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(8, 40), QPointF(8, 56), QPointF(56, 56), QPointF(56, 40)}));
        p.restore();
    });
    still("trash.png", trash);
    add("bin.png", F::Png, QSize(128, 128), square, [](QPainter& p, int) {
        S::document(p, QRectF(12, 4, 40, 56), S::white, S::grey.darker(120));
        p.save();
        p.setPen(QPen(S::grey, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Both rows of digits are centred on x 30, a little left of the sheet's middle, and the
        // arrow is drawn after them.
        StrokeFont::drawCentred(p, QStringLiteral("0101"), QPointF(30, 26), 9);
        StrokeFont::drawCentred(p, QStringLiteral("1001"), QPointF(30, 40), 9);
        p.restore();
        S::arrow(p, QPointF(46, 30), QPointF(46, 58), 5, S::blue);
    });
    still("lock.png", [](QPainter& p) { S::padlock(p, false); });
    still("unlock.png", [](QPainter& p) { S::padlock(p, true); });
    still("ExpandIcon.png", [](QPainter& p) {
        p.save();
        p.setPen(QPen(S::dark, 3));
        p.setBrush(S::white);
        p.drawRect(QRectF(8, 8, 48, 48));
        p.restore();
        S::plus(p, QPointF(32, 32), 14, 6, S::dark);
    });
    still("CollapseIcon.png", [](QPainter& p) {
        p.save();
        p.setPen(QPen(S::dark, 3));
        p.setBrush(S::white);
        p.drawRect(QRectF(8, 8, 48, 48));
        p.restore();
        S::minus(p, QPointF(32, 32), 14, 6, S::dark);
    });

    // Carried although no code shows them.
    still("PC.png", monitor);
    still("battery_charging.png", [](QPainter& p) {
        p.save();
        // Fits the 80 by 60 battery drawing into the square icon: it becomes 64 by 48, and the
        // shift, which is scaled as well, is 10 x 0.8 = 8, leaving 8 units free above and below.
        p.scale(0.8, 0.8);
        p.translate(0, 10);
        battery(p, 2, true);
        p.restore();
    });
    still("cube_logo.png", isometricCube);
    still("location.png", pin);

    // 3-D view.
    add("cube.png", F::Png, QSize(750, 500), QSizeF(750, 500), nullptr);
    return list;
}

QList<QImage> ArtCatalogue::render(const Entry& entry)
{
    // A missing drawing function marks the entry whose picture comes from CubeTexture. The entry's
    // pixel size and canvas are not used on this path.
    if (!entry.draw)
        return {CubeTexture::render()};
    QList<QImage> frames;
    for (int frame = 0; frame < entry.frames; ++frame) {
        QImage image(entry.pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it must be cleared before anything is painted on
        // it.
        image.fill(Qt::transparent);
        // A new painter for each frame, so a pen or brush left set by one drawing does not reach
        // the next.
        QPainter painter(&image);
        // The animation keeps to its palette: no blending at the edges.
        painter.setRenderHint(QPainter::Antialiasing, entry.format != Format::Gif);
        // Turns canvas units into pixels, separately for width and height: 560 / 280 and 200 / 100
        // both give 2. A canvas with other proportions than the pixels would stretch the picture.
        painter.scale(entry.pixels.width() / entry.canvas.width(), entry.pixels.height() / entry.canvas.height());
        entry.draw(painter, frame);
        // Painting has to be finished before the image is read. It was done in the premultiplied
        // format, which suits QPainter; the caller gets plain ARGB, with colours not multiplied by
        // their alpha.
        painter.end();
        frames.append(image.convertToFormat(QImage::Format_ARGB32));
    }
    return frames;
}
