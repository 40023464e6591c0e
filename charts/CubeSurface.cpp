#include "CubeSurface.h"

#include "cube.h"

CubeSurface::CubeSurface(cube& view)
    : view(view)
{
    QSurfaceFormat surface_format = format();
    // The faces are drawn with the depth test on.
    surface_format.setDepthBufferSize(24);
    setFormat(surface_format);
    // The view takes no input: a click on it must leave the keyboard focus in the main window,
    // or Tab would no longer move it on.
    setFlag(Qt::WindowDoesNotAcceptFocus);
}

void CubeSurface::initializeGL()
{
    view.initializeGL();
}

void CubeSurface::resizeGL(int width, int height)
{
    view.resizeGL(width, height);
}

void CubeSurface::paintGL()
{
    view.paintGL();
}
