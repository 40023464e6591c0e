#pragma once

#include <QOpenGLWindow>

class cube;

// The window the 3-D view draws in, inside the view's widget: a surface of its own, so that
// the main window is not composed through OpenGL. It hands Qt's calls, made with its context
// current, to the view.
class CubeSurface : public QOpenGLWindow
{
public:
    explicit CubeSurface(cube& view);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    cube& view;
};
