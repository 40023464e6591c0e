#pragma once

#include <QImage>

class QPainter;

// The 3-D view's face texture: 3 x 2 tiles of 250 x 250 on a 750 x 500 RGB picture, each showing
// the two sensor axes that lie in its face (X red, Y green, Z blue) and the package marker.
class CubeTexture
{
public:
    enum class Direction { Up, Down, Left, Right };

    static QImage render();

private:
    struct Tile
    {
        int column;
        int row;   // 0: top row of the picture
        char firstAxis;
        Direction firstDirection;
        char secondAxis;
        Direction secondDirection;
    };

    static void drawTile(QPainter& painter, const Tile& tile);
};
