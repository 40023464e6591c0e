/*
 * Paints the six face tiles into one picture. A table gives each tile its grid cell and its two
 * axes with their directions on the picture; from these directions alone the tile drawing works
 * out where the origin, the marker, the arrows and the letters go. Tiles do not overlap, so their
 * order in the table does not matter.
 */
#include "CubeTexture.h"

#include <QPainter>

#include "IconShapes.h"
#include "StrokeFont.h"

namespace {

// Directions are in picture coordinates, where y grows downwards, so Up is negative y.
QPointF unit(CubeTexture::Direction direction)
{
    switch (direction) {
    case CubeTexture::Direction::Up: return {0, -1};
    case CubeTexture::Direction::Down: return {0, 1};
    case CubeTexture::Direction::Left: return {-1, 0};
    case CubeTexture::Direction::Right: return {1, 0};
    }
    return {0, 0};
}

QColor axisColour(char axis)
{
    switch (axis) {
    case 'X': return IconShapes::red;
    case 'Y': return IconShapes::green;
    default: return IconShapes::blue;
    }
}

} // namespace

void CubeTexture::drawTile(QPainter& painter, const Tile& tile)
{
    // The 6-wide border is centred on a rectangle inset by 3, so it stays inside the tile and does
    // not run into its neighbours.
    const QRectF area(tile.column * 250, tile.row * 250, 250, 250);
    painter.save();
    painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 6));
    painter.setBrush(QColor(0xD6, 0xD6, 0xD6));
    painter.drawRect(area.adjusted(3, 3, -3, -3));
    painter.restore();

    // The two directions must be perpendicular for the layout to work. With Up and Right their sum
    // is (1, -1), which puts the origin 45 left of and 45 below the centre and the marker 88 left
    // and 88 below.
    const QPointF first = unit(tile.firstDirection);
    const QPointF second = unit(tile.secondDirection);
    // The origin sits away from both arrows, so that they have room.
    const QPointF origin = area.center() - (first + second) * 45;
    const qreal length = 120;

    // The package marker: a black square with a white triangle, in the corner the arrows leave free.
    const QPointF markerCentre = area.center() - (first + second) * 88;
    const QRectF marker(markerCentre - QPointF(22, 22), QSizeF(44, 44));
    painter.fillRect(marker, Qt::black);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({marker.center() + QPointF(-12, 10), marker.center() + QPointF(12, 10),
                                   marker.center() + QPointF(0, -12)}));
    painter.restore();

    const char names[] = {tile.firstAxis, tile.secondAxis};
    const QPointF directions[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const QColor colour = axisColour(names[i]);
        const QPointF tip = origin + directions[i] * length;
        IconShapes::arrow(painter, origin, tip, 10, colour);
        // The letter beside the tip, on the side away from the other arrow.
        const QPointF other = directions[1 - i];
        const QPointF labelCentre = tip - directions[i] * 20 - other * 32;
        painter.save();
        painter.setPen(QPen(colour, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        StrokeFont::drawCentred(painter, QString(QChar::fromLatin1(names[i])), labelCentre, 34);
        painter.restore();
    }
    // Drawn last, to cover the place where the two shafts meet.
    IconShapes::disc(painter, origin, 9, IconShapes::dark);
}

QImage CubeTexture::render()
{
    QImage image(750, 500, QImage::Format_RGB888);
    // A new QImage has undefined pixels, so it is filled before the tiles are painted.
    image.fill(QColor(0xD6, 0xD6, 0xD6));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Faces front, right, back, left, bottom, top, as the cube's texture coordinates place them.
    const Tile tiles[] = {
        {0, 1, 'Z', Direction::Up, 'X', Direction::Right},
        {0, 0, 'Z', Direction::Up, 'Y', Direction::Right},
        {2, 0, 'Z', Direction::Up, 'X', Direction::Left},
        {2, 1, 'Z', Direction::Up, 'Y', Direction::Left},
        {1, 1, 'X', Direction::Right, 'Y', Direction::Down},
        {1, 0, 'Y', Direction::Up, 'X', Direction::Right},
    };
    for (const Tile& tile : tiles)
        drawTile(painter, tile);
    return image;
}
