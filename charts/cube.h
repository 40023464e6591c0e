#pragma once

#include <QBasicTimer>
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QQuaternion>
#include <QString>
#include <QWidget>

class CubeSurface;
class GeometryEngine;
class QOpenGLTexture;
class QOpenGLWindow;

// The 3-D attitude view: a textured cube turned by three angles in degrees, read every 10 ms
// through pointers to cells its owner writes, and drawn again when the turn since its last
// frame moves a corner by a visible step. It knows nothing of sensors, and the user cannot turn
// it.
//
// It draws into an OpenGL window of its own that fills the widget. An OpenGL widget would make
// Qt compose the whole top-level window through OpenGL, so that every repaint of every chart
// went through it, which on a software rasteriser costs a few cores. The window is native:
// grab() leaves the view's area empty (surface()->grabFramebuffer() has the picture), and it
// is hidden and shown with the widget.
class cube : public QWidget, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    explicit cube(QWidget* parent = nullptr);
    ~cube() override;

    // Rotations about the view's x, y and z axes. The cells stay the caller's and must outlive
    // the widget; a cell not given reads as 0.
    void set_angle_sources(const double* x, const double* y, const double* z);

    // The window the view draws in; it has a context once it was first shown.
    QOpenGLWindow* surface() const;

    // Whether a window of this platform can hold an OpenGL widget. Where it cannot (the offscreen
    // and other platforms without OpenGL composition), the first repaint of any window that holds
    // one crashes inside Qt, so the window must not keep the view there.
    static bool platform_supports_gl_widgets();
    // GL_RENDERER of a context made on this platform; empty where none can be made current.
    static QString gl_renderer();
    // Whether a renderer string names one of Mesa's software rasterisers (llvmpipe, softpipe,
    // swrast): there the chart series cost more through OpenGL than through the painter.
    static bool is_software_renderer(const QString& renderer);
    // Whether the turn from one orientation to the other moves a corner of the cube by a visible
    // step on a surface `height` pixels high: the view draws a new frame only for such a turn.
    static bool turn_is_visible(const QQuaternion& from, const QQuaternion& to, int height);

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CubeSurface;
    // Called by the surface with its context current.
    void initializeGL();
    void resizeGL(int width, int height);
    void paintGL();

    void load_shaders();
    void load_texture();

    QBasicTimer frame_timer;
    QOpenGLShaderProgram shader_program;
    GeometryEngine* geometry_engine = nullptr;
    QOpenGLTexture* face_texture = nullptr;
    QMatrix4x4 projection_matrix;
    QQuaternion orientation;
    QQuaternion drawn_orientation;  // of the last frame drawn
    const double* angle_x_source = nullptr;
    const double* angle_y_source = nullptr;
    const double* angle_z_source = nullptr;
    CubeSurface* render_surface;   // owned by its container
    QWidget* surface_container;    // a child of this widget
};
