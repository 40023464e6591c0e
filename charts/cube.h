#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

// The 3-D attitude view: a textured cube turned by the sensor's attitude.
class cube : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    explicit cube(QWidget* parent = nullptr);
    ~cube() override;

    // Whether a window of this platform can hold an OpenGL widget. Where it cannot (the offscreen
    // and other platforms without OpenGL composition), the first repaint of any window that holds
    // one crashes inside Qt, so the window must not keep the view there.
    static bool platform_supports_gl_widgets();
};
